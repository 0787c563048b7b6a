// The comparison instruction: the classic kinds by static type and value kind, and the script-object kinds.
#include "vm/vm_handlers.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "core/object_model.h"
#include "core/rvalue.h"
#include "core/text.h"
#include "object/js_convert.h"
#include "script/runtime_error.h"
#include "vm/vm_opcodes.h"
#include "vm/vm_operand.h"
#include "vm/vm_stack.h"

namespace {

// The values are those of bits 8 to 11 of the instruction word, and DoSet relies on SET_GT being
// the last classic kind.
enum SetKind { SET_LT = 1, SET_LE, SET_EQ, SET_NE, SET_GE, SET_GT };

// An operand reduced to a plain type; TYPE_UNDEFINED for undefined, array marks a 64-bit reference.
struct Plain {
    uint32_t type;
    // Holds the value for double and float; l holds it for int, long, bool and the references,
    // which are reduced to their addresses.
    double d;
    int64_t l;
    const char* text; // null for a string without text
    bool array;
};

// Fails only for a variable operand whose kind has no case below. The text is borrowed from the
// item, which must outlive the Plain; which is 1 for the right operand and 2 for the left, and
// serves the error message.
bool Reduce(Plain* out, const RValue* item, uint32_t staticType, int which)
{
    *out = Plain{staticType, 0.0, 0, nullptr, false};
    switch (staticType) {
    case TYPE_DOUBLE:
    case TYPE_FLOAT:
        out->d = RValue_Kind(item) == VALUE_INT32 ? item->v32 : RValue_Kind(item) == VALUE_INT64 ? double(item->v64) : item->real;
        return true;
    case TYPE_INT: out->l = RValue_Kind(item) == VALUE_INT32 ? item->v32 : VM_TruncInt32(item->real); return true;
    case TYPE_LONG: out->l = RValue_Kind(item) == VALUE_INT64 ? item->v64 : VM_TruncInt64(item->real); return true;
    case TYPE_BOOL: out->l = item->real != 0.0; return true;
    case TYPE_STRING: out->text = RValue_Kind(item) == VALUE_STRING && item->str ? item->str->text : nullptr; return true;
    case TYPE_VARIABLE: break;
    // Covers undefined and the types without a stack item, so item is not read for them.
    default: out->type = TYPE_UNDEFINED; return true;
    }
    switch (RValue_Kind(item)) {
    case VALUE_REAL:
    // A bool held in a variable becomes a double, so it misses the bool rules in Classic: a
    // variable true against "true" fails to parse as a number, while an operand of static type
    // bool equals it.
    case VALUE_BOOL: out->type = TYPE_DOUBLE; out->d = item->real; return true;
    case VALUE_STRING: out->type = TYPE_STRING; out->text = item->str ? item->str->text : nullptr; return true;
    case VALUE_INT32: out->type = TYPE_INT; out->l = item->v32; return true;
    case VALUE_INT64: out->type = TYPE_LONG; out->l = item->v64; return true;
    case VALUE_PTR:
    case VALUE_OBJECT: out->type = TYPE_LONG; out->l = int64_t(reinterpret_cast<intptr_t>(item->ptr)); return true;
    case VALUE_ARRAY:
        out->type = TYPE_LONG;
        out->l = int64_t(reinterpret_cast<intptr_t>(item->arr));
        // The address alone would look like a plain long; the mark lets DoSet refuse an ordering
        // of an array against a number.
        out->array = true;
        return true;
    case VALUE_UNDEFINED: out->type = TYPE_UNDEFINED; return true;
    default: VM_Error("DoSet :%d: Malformed variable", which); return false;
    }
}

bool ByDifference(int kind, double diff)
{
    // Differences up to and including the epsilon count as equal, and the bounds of the six kinds
    // match: for a number, exactly one of <, == and > holds. A NaN difference makes all six false,
    // != included.
    double e = Math_Epsilon;
    if (std::isnan(diff))
        return false;
    switch (kind) {
    case SET_LT: return diff < -e;
    case SET_LE: return diff <= e;
    case SET_EQ: return diff >= -e && diff <= e;
    case SET_NE: return diff < -e || diff > e;
    case SET_GE: return diff >= -e;
    default: return diff > e;
    }
}

bool ByOrder(int kind, int r)
{
    // Only the sign of r counts, as strcmp promises no particular size.
    switch (kind) {
    case SET_LT: return r < 0;
    case SET_LE: return r <= 0;
    case SET_EQ: return r == 0;
    case SET_NE: return r != 0;
    case SET_GE: return r >= 0;
    default: return r > 0;
    }
}

bool IsInteger(uint32_t t)
{
    return t == TYPE_INT || t == TYPE_LONG || t == TYPE_BOOL;
}

bool IsNumber(uint32_t t)
{
    return t == TYPE_DOUBLE || IsInteger(t);
}

double NumberOf(const Plain& p)
{
    return p.type == TYPE_DOUBLE || p.type == TYPE_FLOAT ? p.d : double(p.l);
}

// A bool against a text: 0 or 1, or -1 for a text that is neither.
int TextTruth(const char* text)
{
    char* end = nullptr;
    double d = std::strtod(text, &end);
    // A numeric prefix decides before the words do: "0.5" gives 0, "0.6" gives 1 and "1x" gives 1.
    if (end != text)
        return d > 0.5;
    if (strcasecmp(text, "true") == 0)
        return 1;
    if (strcasecmp(text, "false") == 0)
        return 0;
    return -1;
}

// A number against a text; the number is on the left when numberLeft.
bool NumberWithText(int kind, const Plain& number, const char* text, bool numberLeft)
{
    char* end = nullptr;
    double parsed;
    bool asFloat = number.type == TYPE_DOUBLE || number.type == TYPE_FLOAT;
    if (number.type == TYPE_BOOL) {
        int truth = TextTruth(text);
        if (truth < 0) {
            // A text that is neither is simply unequal, so == and != answer without an error. The
            // ordering kinds raise one and give false.
            if (kind != SET_EQ && kind != SET_NE)
                RaiseError("unable to convert string \"%s\" to bool", text);
            return kind == SET_NE;
        }
        parsed = truth;
    } else {
        // The number's type picks the parser. Against an integer "2.9" is read as 2 and so equals
        // 2, while against a double it stays 2.9.
        parsed = asFloat ? std::strtod(text, &end) : double(std::strtoll(text, &end, 10));
        if (end == text) {
            // An unreadable text differs from every number, which answers == and != without an
            // error; an ordering has no answer and raises one.
            if (kind == SET_EQ || kind == SET_NE)
                return kind == SET_NE;
            RaiseError(asFloat ? "unable to convert string \"%s\" to float" : "unable to convert string \"%s\" to int64",
                       text);
            return false;
        }
    }
    double n = NumberOf(number);
    // ByDifference expects left minus right. With the text "5" on the left and the number 3 on the
    // right it gets 2, so > holds.
    return ByDifference(kind, numberLeft ? n - parsed : parsed - n);
}

bool Classic(int kind, const Plain& a, const Plain& b)
{
    if (IsNumber(a.type) && IsNumber(b.type)) {
        double diff;
        if (IsInteger(a.type) && IsInteger(b.type)) {
            // Two 64-bit values can differ by more than 64 bits hold, so the subtraction is done
            // in 128. Only the difference is rounded to double: 9007199254740993 and
            // 9007199254740992 still differ by 1.
            diff = double(static_cast<__int128>(a.l) - b.l);
        } else {
            double l = NumberOf(a), r = NumberOf(b);
            // Infinity minus itself is NaN, which would make even == false; equal infinities are
            // given the difference 0 instead.
            diff = std::isinf(l) && l == r ? 0.0 : l - r;
            // A bool against a double ignores a difference below one: true against 1.9 gives -0.9,
            // truncated to zero, so they are equal.
            if ((a.type == TYPE_BOOL || b.type == TYPE_BOOL) && std::isfinite(diff))
                diff = std::trunc(diff);
        }
        return ByDifference(kind, diff);
    }
    bool aNumber = IsNumber(a.type) || a.type == TYPE_FLOAT, bNumber = IsNumber(b.type) || b.type == TYPE_FLOAT;
    if (aNumber && b.type == TYPE_STRING)
        return NumberWithText(kind, a, b.text ? b.text : "", true);
    if (a.type == TYPE_STRING && bNumber)
        return NumberWithText(kind, b, a.text ? a.text : "", false);
    if (a.type == TYPE_STRING && b.type == TYPE_STRING) {
        int r;
        // strcmp must not see a null. A string without text equals an empty one and sorts after
        // any other: on the left of "abc" it gives r = 1, so > holds.
        if (!a.text || !b.text) {
            const char* other = a.text ? a.text : b.text;
            r = (!a.text && !b.text) || (other && !*other) ? 0 : (a.text ? -1 : 1);
        } else {
            r = std::strcmp(a.text, b.text);
        }
        return ByOrder(kind, r);
    }
    // Two undefined values are equal, so the kinds that include equality hold.
    if (a.type == TYPE_UNDEFINED && b.type == TYPE_UNDEFINED)
        return kind == SET_EQ || kind == SET_LE || kind == SET_GE;
    // Pairs with no common ground, such as undefined and a number, are unequal and have no order.
    return kind == SET_NE;
}

// The script-object comparisons: relational, loose and strict equality and `in`.
struct Temps {
    RValue v[4];
    // Each slot starts as undefined, so the destructor can release those that were never filled.
    Temps()
    {
        for (RValue& x : v)
            x = RValue{{0}, 0, VALUE_UNDEFINED};
    }
    // Releases on every way out, which lets Relational and LooseEquals return in the middle of a
    // conversion.
    ~Temps()
    {
        for (RValue& x : v)
            RValue_Release(&x);
    }
    // A copy would release the same references a second time.
    Temps(const Temps&) = delete;
    Temps& operator=(const Temps&) = delete;
};

bool IsObject(const RValue* v)
{
    return RValue_Kind(v) == VALUE_OBJECT || RValue_Kind(v) == VALUE_ARRAY;
}

// Bools are left out, which keeps true and 1 apart under strict equality.
bool IsNumeric(const RValue* v)
{
    uint32_t k = RValue_Kind(v);
    return k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64;
}

// The default reads the real field, which holds the value of reals and bools; other kinds must be
// converted first.
double Num(const RValue* v)
{
    switch (RValue_Kind(v)) {
    case VALUE_INT32: return v->v32;
    case VALUE_INT64: return double(v->v64);
    default: return v->real;
    }
}

const char* Text(const RValue* v)
{
    return v->str && v->str->text ? v->str->text : "";
}

// ToNumber with failures as NaN; false when an exception propagates.
bool ToNumber(const RValue* v, double* out)
{
    RValue n = {{0}, 0, VALUE_UNDEFINED};
    int code = F_JS_ToNumber(&n, v, 0);
    *out = code == JS_DONE ? Num(&n) : std::nan("");
    // Released whatever the outcome; it starts as undefined, so this holds for a failed conversion
    // too.
    RValue_Release(&n);
    return code != JS_THROWN;
}

// Abstract relational comparison x < y: 1 true, 0 false, -1 undefined, -2 thrown.
int Relational(const RValue* x, const RValue* y, bool leftFirst)
{
    Temps t;
    // The script's left operand must be converted first, because a conversion can have effects or
    // throw. ScriptCompare asks for x > y as y < x with leftFirst false; first is then 1, and the
    // loop takes index 1 before 0.
    int first = leftFirst ? 0 : 1;
    const RValue* operands[2] = {x, y};
    for (int i = 0; i < 2; i++) {
        int n = first ^ i;
        if (F_JS_ToPrimitive(&t.v[n], operands[n], 0) == JS_THROWN)
            return -2;
    }
    // Two strings compare by bytes, not as numbers: "10" < "9" is true.
    if (RValue_Kind(&t.v[0]) == VALUE_STRING && RValue_Kind(&t.v[1]) == VALUE_STRING)
        return std::strcmp(Text(&t.v[0]), Text(&t.v[1])) < 0;
    double a, b;
    if (!ToNumber(&t.v[0], &a) || !ToNumber(&t.v[1], &b))
        return -2;
    // NaN has no order, and -1 keeps that apart from a plain false, so that <= and >= do not come
    // out true by negation.
    if (std::isnan(a) || std::isnan(b))
        return -1;
    return a < b;
}

bool StrictEquals(const RValue* x, const RValue* y)
{
    uint32_t kx = RValue_Kind(x), ky = RValue_Kind(y);
    // Numbers compare across kinds: a 32-bit 3 equals a real 3.0. Being tested first, this also
    // makes NaN unequal to itself.
    if (IsNumeric(x) && IsNumeric(y))
        return Num(x) == Num(y);
    if (kx != ky)
        return false;
    switch (kx) {
    case VALUE_UNDEFINED:
    case VALUE_NULL: return true;
    case VALUE_STRING: return std::strcmp(Text(x), Text(y)) == 0;
    case VALUE_BOOL: return (x->real != 0) == (y->real != 0);
    // Objects and the other reference kinds are equal only when they are the same one, whatever
    // their contents.
    default: return x->ptr == y->ptr;
    }
}

// Loose equality: 1 true, 0 false, -2 thrown.
int LooseEquals(const RValue* x, const RValue* y)
{
    uint32_t kx = RValue_Kind(x), ky = RValue_Kind(y);
    bool nullishX = kx == VALUE_UNDEFINED || kx == VALUE_NULL, nullishY = ky == VALUE_UNDEFINED || ky == VALUE_NULL;
    // Undefined and null equal each other and nothing else, so null == 0 is false without
    // converting anything.
    if (nullishX || nullishY)
        return nullishX && nullishY;
    if (kx == ky || (IsNumeric(x) && IsNumeric(y)) || (IsObject(x) && IsObject(y)))
        return StrictEquals(x, y);
    Temps t;
    // Exactly one side is an object here, as two objects were compared by identity above. It is
    // reduced to a primitive and the comparison starts again with that; t owns the primitive until
    // the inner call has returned.
    if (IsObject(x) || IsObject(y)) {
        const RValue* object = IsObject(x) ? x : y;
        const RValue* other = IsObject(x) ? y : x;
        if (F_JS_ToPrimitive(&t.v[0], object, 0) == JS_THROWN)
            return -2;
        return LooseEquals(&t.v[0], other);
    }
    // What is left is a mix of primitives, such as "5" and 5 or true and "1", compared as numbers.
    // An unreadable text becomes NaN and equals nothing.
    double a, b;
    if (!ToNumber(x, &a) || !ToNumber(y, &b))
        return -2;
    return a == b;
}

struct SetTexts {
    const char* left;
    const char* right;
};

// Kinds 7 to 15; false when nothing is to be pushed.
bool ScriptCompare(int kind, RValue* left, RValue* right, bool* truth)
{
    static const SetTexts kTexts[] = {
        {"could not find lhs variable on assignment", "could not find lhs variable on assignment"},
        {"could not find variable before 'in'", "could not find variable after 'in'"},
        {"could not find variable before comparison", "could not find variable after comparison"},
        {"could not find variable before '==='/'!=='", "could not find variable after '==='/'!=='"},
    };
    // Kinds 7 to 10 are the relational ones, 11 is in, 12 and 13 are loose and 14 and 15 strict
    // equality.
    const SetTexts& texts = kind <= 10 ? kTexts[0] : kind == 11 ? kTexts[1] : kind <= 13 ? kTexts[2] : kTexts[3];
    if (RValue_Kind(left) == VALUE_UNSET) {
        JS_ThrowReferenceError(texts.left);
        return false;
    }
    if (RValue_Kind(right) == VALUE_UNSET) {
        JS_ThrowReferenceError(texts.right);
        return false;
    }
    int r;
    switch (kind) {
    // Four kinds come from one less-than. 8 swaps the operands for >, while 9 and 10 take the
    // opposite of > and <: 3 <= 5 asks whether 5 < 3, gets 0 and is true. Testing for 0, not for
    // anything but 1, keeps NaN false in all four.
    case 7: r = Relational(left, right, true); *truth = r == 1; break;
    case 8: r = Relational(right, left, false); *truth = r == 1; break;
    case 9: r = Relational(right, left, false); *truth = r == 0; break;
    case 10: r = Relational(left, right, true); *truth = r == 0; break;
    case 11: {
        // Only a plain object will do; an array on the right raises the type error as well.
        if (RValue_Kind(right) != VALUE_OBJECT) {
            JS_ThrowTypeError("right-hand side of in operator must be an object");
            return false;
        }
        RValue name = {{0}, 0, VALUE_UNDEFINED};
        if (F_JS_ToString(&name, left) != JS_DONE) {
            RValue_Release(&name);
            JS_ThrowTypeError("could not convert left-hand side of in operator to a string");
            return false;
        }
        *truth = JS_HasProperty(right->obj, Text(&name));
        // The name owns the text that the property lookup reads, so it is released only
        // afterwards.
        RValue_Release(&name);
        return true;
    }
    case 12:
    // After a throw r is -2 and truth means nothing; the false returned below keeps it from being
    // pushed.
    case 13: r = LooseEquals(left, right); *truth = (r == 1) == (kind == 12); break;
    // Strict equality converts nothing and cannot throw, so r is set to 0 to pass the test below.
    default: r = 0; *truth = StrictEquals(left, right) == (kind == 14); break;
    }
    return r != -2;
}

} // namespace

// set: kinds 1 to 6 are <, <=, ==, !=, >=, > by the classic rules, 7 to 15 the script-object comparisons.
RValue* DoSet(uint32_t word, RValue* sp, const uint8_t* operand, VMExec* vm)
{
    (void)operand;
    uint32_t rightType = VM_FirstType(word), leftType = VM_SecondType(word);
    int kind = int((word >> 8) & 0xF);
    int32_t rightItems = rightType <= TYPE_STRING ? 1 : 0, leftItems = leftType <= TYPE_STRING ? 1 : 0;
    // Checked before any slot is read: kind 0 and a stack with too few items both end as malformed
    // code.
    if (kind < 1 || VM_Items(vm, sp) < rightItems + leftItems)
        return VM_Malformed(vm, sp);
    // The right operand was pushed last and lies at sp. If it has no item, the left one is at sp
    // itself.
    const RValue* rightItem = sp;
    const RValue* leftItem = sp + rightItems;
    // Two numbers under d or v compare by their difference, as the classic rules do.
    if (kind <= SET_GT && rightItems && leftItems && (rightType == TYPE_DOUBLE || rightType == TYPE_VARIABLE)
        && (leftType == TYPE_DOUBLE || leftType == TYPE_VARIABLE) && RValue_Kind(rightItem) == VALUE_REAL
        && RValue_Kind(leftItem) == VALUE_REAL) {
        // Same rule as in Classic, equal infinities included, so both paths must change together.
        // Reals own nothing, so no release is needed, and the result overwrites the left operand's
        // slot.
        double l = leftItem->real, r = rightItem->real;
        bool result = ByDifference(kind, std::isinf(l) && l == r ? 0.0 : l - r);
        VM_SetBool(&sp[1], result);
        return sp + 1;
    }
    bool truth = false, pushed = true;
    if (kind >= 7) {
        RValue left, right;
        // The temporaries hold their own references, so they are released here apart from the
        // stack items, which go below.
        VM_ItemValue(&left, leftItem, leftItems ? leftType : TYPE_UNDEFINED);
        VM_ItemValue(&right, rightItem, rightItems ? rightType : TYPE_UNDEFINED);
        pushed = ScriptCompare(kind, &left, &right, &truth);
        RValue_Release(&left);
        RValue_Release(&right);
    } else {
        Plain a, b;
        // The right operand is reduced first, so its error is the one reported when both are
        // malformed. If VM_Error returns, truth is still false and gets pushed.
        if (Reduce(&b, rightItem, rightItems ? rightType : TYPE_UNDEFINED, 1)
            && Reduce(&a, leftItem, leftItems ? leftType : TYPE_UNDEFINED, 2)) {
            // Arrays may be tested for equality with anything, but ordered only against another
            // array or undefined: an array < 5 is an error.
            bool arrayAllowed = kind == SET_EQ || kind == SET_NE || (a.array && b.array)
                                || (a.array && b.type == TYPE_UNDEFINED) || (b.array && a.type == TYPE_UNDEFINED);
            if ((a.array || b.array) && !arrayAllowed)
                VM_Error("illegal array use");
            else
                truth = Classic(kind, a, b);
        }
    }
    // Released only now, because the texts in a and b point into these items.
    for (int32_t i = 0; i < rightItems + leftItems; i++)
        RValue_Release(&sp[i]);
    sp += rightItems + leftItems;
    // An exception was raised: the operands are gone and no result takes their place.
    if (!pushed)
        return sp;
    // Two operands without items freed no slot, so room for the result has to be asked for.
    if (rightItems + leftItems == 0) {
        sp = VM_Room(vm, sp, 1);
        if (!sp)
            return vm->pStack;
    }
    // With two items sp has moved up by two and comes back one, so the result lands where the
    // short path puts it.
    sp--;
    VM_SetBool(sp, truth);
    return sp;
}
