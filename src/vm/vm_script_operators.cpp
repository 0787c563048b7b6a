// The operators by the script-object rules: conversions through the script-object runtime, number results.
#include <cmath>
#include <cstring>

#include "core/text.h"
#include "object/js_convert.h"
#include "vm/vm_opcodes.h"
#include "vm/vm_operand.h"
#include "vm/vm_operator_forms.h"
#include "vm/vm_stack.h"

namespace {

// Temporaries released however the handler leaves, a throw included.
struct Temporaries {
    // Slots 0 and 1 hold the left and right operands, or the single operand of a unary operator.
    // ScriptAdd puts the primitives in 2 and 3 and their strings in 4 and 5.
    RValue v[6];
    Temporaries()
    {
        // Each slot starts as undefined because the destructor releases all six, including those a
        // handler never filled.
        for (RValue& x : v)
            x = RValue{{0}, 0, VALUE_UNDEFINED};
    }
    ~Temporaries()
    {
        for (RValue& x : v)
            RValue_Release(&x);
    }
    // A copy would hold the same values and release them a second time.
    Temporaries(const Temporaries&) = delete;
    Temporaries& operator=(const Temporaries&) = delete;
};

// Reads a converted number as a double. Any kind other than the two integer ones is read as a
// real, so call it only after a conversion has succeeded.
double NumberOf(const RValue* v)
{
    switch (RValue_Kind(v)) {
    case VALUE_INT64: return double(v->v64);
    case VALUE_INT32: return v->v32;
    default: return v->real;
    }
}

// 0 done; else the failure, a type error with the text for code 1.
int Converted(int code, const char* failText)
{
    // Only JS_FAILED raises the type error; any other code goes back to the caller without one, as
    // does a failure with a null text.
    if (code == JS_FAILED && failText)
        JS_ThrowTypeError(failText);
    return code;
}

// On failure `*out` is left untouched, so callers start it at 0. The return value is the
// conversion code, JS_DONE on success.
int ToNumber(const RValue* value, double* out, const char* failText)
{
    RValue n = {{0}, 0, VALUE_UNDEFINED};
    int code = F_JS_ToNumber(&n, value, 0);
    if (code == JS_DONE)
        *out = NumberOf(&n);
    // Released before Converted, which may raise an error; nothing else would free this local if
    // that left by a throw.
    RValue_Release(&n);
    return Converted(code, failText);
}

// The signedness decides how the same 32 bits are read: -1 comes out as -1 when signed and as
// 4294967295 when unsigned.
int ToInt32(const RValue* value, bool asUnsigned, double* out, const char* failText)
{
    RValue n = {{0}, 0, VALUE_UNDEFINED};
    int code = asUnsigned ? F_JS_ToUint32(&n, value) : F_JS_ToInt32(&n, value);
    if (code == JS_DONE)
        *out = NumberOf(&n);
    RValue_Release(&n);
    return Converted(code, failText);
}

void SetNumber(RValue* slot, double d)
{
    // Whatever NaN the arithmetic made is replaced by the one from NumberConvert_NotANumber, so
    // all NaN results stored here are alike.
    if (std::isnan(d))
        d = NumberConvert_NotANumber();
    VM_SetReal(slot, d);
}

// The missing texts go to VM_PopScriptOperands, the fail texts to the number conversions.
struct ArithTexts {
    const char* missingLeft;
    const char* missingRight;
    const char* failLeft;
    const char* failRight;
};

// Indexed by op: 0 add, 1 subtract, 2 multiply, 3 divide, 5 remainder. The null row at 4 keeps
// remainder at its index, so rows can't be removed or reordered.
constexpr ArithTexts kArithTexts[] = {
    {"could not find variable before '+' operator", "could not find variable after '+' operator",
     "Could not convert left-hand-side of add operator to a number",
     "Could not convert right-hand-side of add operator to a number"},
    {"could not find variable before '-'", "could not find variable after '-'",
     "Could not convert left-hand-side of subtraction operator to a number",
     "Could not convert right-hand-side of subtraction operator to a number"},
    {"could not find lhs variable on multiply", "could not find lhs variable on multiply",
     "Could not convert left-hand-side of '*' operator to a number",
     "Could not convert right-hand-side of '*' operator to a number"},
    {"could not find lhs variable on div", "could not find lhs variable on div",
     "Could not convert left-hand-side of '/' operator to a number",
     "Could not convert right-hand-side of '/' operator to a number"},
    {nullptr, nullptr, nullptr, nullptr},
    {"could not find lhs variable on mod", "could not find lhs variable on mod",
     "Could not convert left-hand-side of '%' operator to a number",
     "Could not convert right-hand-side of '%' operator to a number"},
};

constexpr ArithTexts kNumericAddTexts = {
    "could not find variable before '+'", "could not find variable after '+'",
    "Could not convert left-hand-side of add operator to a number # 2",
    "Could not convert right-hand-side of add operator to a number # 2"};

// The result takes the sign of the dividend: -7 % 3 gives -1, and 5 % Infinity gives 5.
double ScriptRemainder(double l, double r)
{
    // Tested first so that 0 % 0 is NaN; the next test would otherwise return its left operand.
    if (std::isnan(l) || std::isnan(r) || std::isinf(l) || r == 0.0)
        return NumberConvert_NotANumber();
    if (std::isinf(r) || l == 0.0)
        return l;
    return std::fmod(l, r);
}

// add selector 1: the primitives, then a concatenation when either is a string, else a sum.
bool ScriptAdd(RValue* left, RValue* right, Temporaries& t, RValue* result)
{
    // Left is converted completely before right, and a failure here returns before the right
    // operand's conversion can run any script code.
    if (Converted(F_JS_ToPrimitive(&t.v[2], left, 0),
                  "Could not convert left-hand-side of add operator to a primitive") != JS_DONE)
        return false;
    if (Converted(F_JS_ToPrimitive(&t.v[3], right, 0),
                  "Could not convert right-hand-side of add operator to a primitive") != JS_DONE)
        return false;
    // The test looks at the primitives, not the operands, so an object whose primitive is a string
    // also concatenates: 1 + "2" gives "12".
    if (RValue_Kind(&t.v[2]) == VALUE_STRING || RValue_Kind(&t.v[3]) == VALUE_STRING) {
        if (F_JS_ToString(&t.v[4], &t.v[2]) != JS_DONE || F_JS_ToString(&t.v[5], &t.v[3]) != JS_DONE)
            return false;
        const char* a = t.v[4].str && t.v[4].str->text ? t.v[4].str->text : "";
        const char* b = t.v[5].str && t.v[5].str->text ? t.v[5].str->text : "";
        size_t la = std::strlen(a), lb = std::strlen(b);
        RefString* record = RefString_CreateInline(la + lb);
        std::memcpy(record->text, a, la);
        std::memcpy(record->text + la, b, lb);
        result->str = record;
        result->flags = 0;
        result->kind = VALUE_STRING;
        return true;
    }
    // The sum starts from the primitives, so an object operand isn't converted to a primitive
    // again. true + 1 gives 2.
    double l = 0, r = 0;
    if (ToNumber(&t.v[2], &l, kArithTexts[0].failLeft) != JS_DONE
        || ToNumber(&t.v[3], &r, kArithTexts[0].failRight) != JS_DONE)
        return false;
    SetNumber(result, l + r);
    return true;
}

struct BitTexts {
    const char* missingLeft;
    const char* missingRight;
    const char* failLeft;
    const char* failRight;
};

// Indexed by op, 0 to 4. Both right shifts share the last row.
constexpr BitTexts kBitTexts[] = {
    {"could not find variable before '&'", "could not find variable after '&'",
     "DoAnd - could not convert lhs expr to a number", "DoAnd - could not convert rhs expr to a number"},
    {"could not find variable before '|'", "could not find variable after '|'",
     "DoOr - could not convert lhs expr to a number", "DoOr - could not convert rhs expr to a number"},
    {"could not find variable before '^'", "could not find variable after '^'",
     "DoXor - could not convert lhs expr to a number", "DoXor - could not convert rhs expr to a number"},
    {"could not find variable before '<<'", "could not find variable after '<<'",
     "DoShl - could not convert lhs expr to a number", "DoShl - could not convert rhs expr to a number"},
    {"could not find variable before '>>'", "could not find variable after '>>'",
     "DoShr - could not convert lhs expr to a number", "DoShr - could not convert rhs expr to a number"},
};

} // namespace

RValue* VM_ScriptArithmetic(int op, uint32_t selector, uint32_t word, RValue* sp, VMExec* vm)
{
    (void)vm;
    // The first type in the word belongs to the right operand, the second to the left.
    uint32_t rightType = VM_FirstType(word), leftType = VM_SecondType(word);
    const ArithTexts& texts = op == 0 && selector == 2 ? kNumericAddTexts : kArithTexts[op];
    Temporaries t;
    // Kept out of Temporaries, whose destructor would release it; it is handed to
    // VM_ReplaceOperands instead.
    RValue result = {{0}, 0, VALUE_UNDEFINED};
    bool done = false;
    if (VM_PopScriptOperands(sp, word, &t.v[0], &t.v[1], texts.missingLeft, texts.missingRight)) {
        if (op == 0 && selector == 1) {
            done = ScriptAdd(&t.v[0], &t.v[1], t, &result);
        } else {
            double l = 0, r = 0;
            // A failed left conversion skips the right one. The switch still runs then, but `done`
            // stays false and reports the failure.
            done = ToNumber(&t.v[0], &l, texts.failLeft) == JS_DONE && ToNumber(&t.v[1], &r, texts.failRight) == JS_DONE;
            switch (op) {
            case 0: SetNumber(&result, l + r); break;
            case 1: SetNumber(&result, l - r); break;
            case 2: SetNumber(&result, l * r); break;
            // Division is on doubles, so 1 / 0 gives Infinity and 0 / 0 gives NaN with no special
            // case.
            case 3: SetNumber(&result, l / r); break;
            default: SetNumber(&result, ScriptRemainder(l, r)); break;
            }
        }
    }
    return VM_ReplaceOperands(sp, leftType, rightType, &result, done);
}

RValue* VM_ScriptBitwise(int op, uint32_t word, RValue* sp, VMExec* vm)
{
    (void)vm;
    uint32_t rightType = VM_FirstType(word), leftType = VM_SecondType(word);
    // Bit 0x8000 of the word selects the zero-filling right shift, and counts only for op 4.
    bool logical = op == 4 && (word & 0x8000);
    const BitTexts& texts = kBitTexts[op];
    Temporaries t;
    RValue result = {{0}, 0, VALUE_UNDEFINED};
    bool done = false;
    bool popped = VM_PopScriptOperands(sp, word, &t.v[0], &t.v[1], texts.missingLeft, texts.missingRight);
    if (popped) {
        double l = 0, r = 0;
        done = ToInt32(&t.v[0], logical, &l, texts.failLeft) == JS_DONE
               && ToInt32(&t.v[1], op == 4, &r, texts.failRight) == JS_DONE;
        if (done) {
            // Goes through int64_t because an unsigned conversion can give up to 4294967295, too
            // large for int32_t. Narrowing then keeps the low 32 bits.
            int64_t li = int64_t(l), ri = int64_t(r);
            int32_t a = int32_t(uint32_t(li)), b = int32_t(uint32_t(ri));
            // Only the low five bits count, so a shift by 33 moves one place and a shift by -1
            // moves 31.
            uint32_t count = uint32_t(ri) & 31;
            switch (op) {
            case 0: VM_SetReal(&result, double(a & b)); break;
            case 1: VM_SetReal(&result, double(a | b)); break;
            case 2: VM_SetReal(&result, double(a ^ b)); break;
            // Shifted as unsigned so that bits can move into the sign: 1 << 31 gives -2147483648.
            case 3: VM_SetReal(&result, double(int32_t(uint32_t(a) << count))); break;
            default:
                // With -8 shifted by 1, the logical form gives 2147483644 and the arithmetic form
                // gives -4.
                VM_SetReal(&result, logical ? double(uint32_t(li) >> count) : double(a >> count));
                break;
            }
        }
    }
    // The shift right keeps its slot when a conversion fails; it holds undefined then.
    return VM_ReplaceOperands(sp, leftType, rightType, &result, done || (op == 4 && popped));
}

// With isNot, selector 1 is the logical not and any other the bitwise one. Without it, selector 1
// negates and any other only converts to a number.
RValue* VM_ScriptUnary(bool isNot, uint32_t selector, uint32_t word, RValue* sp, VMExec* vm)
{
    (void)vm;
    uint32_t type = VM_FirstType(word);
    const char* missing = isNot ? (selector == 1 ? "could not find lhs variable in logical not"
                                                 : "could not find lhs variable in binary not")
                                : (selector == 1 ? "could not find lhs variable in unary-"
                                                 : "could not find lhs variable in unary - #2");
    Temporaries t;
    RValue result = {{0}, 0, VALUE_UNDEFINED};
    bool done = false;
    // Tested before the value is read, so an unset variable raises a reference error and `done`
    // stays false.
    if (type == TYPE_VARIABLE && RValue_Kind(sp) == VALUE_UNSET) {
        JS_ThrowReferenceError(missing);
    } else {
        VM_ItemValue(&t.v[0], sp, type);
        double x = 0;
        if (isNot && selector == 1) {
            // The one operator here with a boolean result; its conversion reports no failure, so
            // `done` is set outright.
            VM_SetBool(&result, !JS_ToBoolean(&t.v[0]));
            done = true;
        } else if (isNot) {
            done = ToInt32(&t.v[0], false, &x, "Unary ~ could not convert expr to a number") == JS_DONE;
            // Inverts the 32-bit integer: ~5 gives -6.
            VM_SetReal(&result, double(~int32_t(uint32_t(int64_t(x)))));
        } else {
            done = ToNumber(&t.v[0], &x, "Unary - could not convert expr to a number") == JS_DONE;
            SetNumber(&result, selector == 1 ? -x : x);
        }
    }
    // There is no left operand, so TYPE_UNDEFINED stands in for its type.
    return VM_ReplaceOperands(sp, TYPE_UNDEFINED, type, &result, done);
}
