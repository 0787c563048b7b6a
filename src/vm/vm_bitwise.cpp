// The bitwise, shift and unary instructions: and, or, xor, shl, shr, neg and not.
#include <cstdint>
#include <cstdlib>

#include "script/runtime_error.h"
#include "vm/vm_handlers.h"
#include "vm/vm_opcodes.h"
#include "vm/vm_operand.h"
#include "vm/vm_operator_forms.h"
#include "vm/vm_stack.h"

namespace {

// Runs the five two-operand bit instructions through one path and neg and not through another.
// Bitwise checks types and item count, resolves both operands, lets Compute choose the width and
// type of the result, and puts that result in their place. Unary rewrites the top item where it
// lies, so the stack depth does not change. The order of these enumerators is part of the logic:
// tests such as op <= BIT_XOR separate the logical operations from the shifts, and the same values
// index kBitNames.
enum VMBitOp { BIT_AND, BIT_OR, BIT_XOR, BIT_SHL, BIT_SHR };

constexpr VMOperatorNames kBitNames[] = {
    {"DoAnd", false, false, false}, {"DoOr", false, false, false}, {"DoXor", false, false, false},
    {"DoShl", false, true, false},  {"DoShr", false, false, false},
};

// Two bools are taken by and, or and xor but by no shift; a bool beside a double only by and and
// or, so bool xor double is refused.
bool BitAccepts(int op, uint32_t l, uint32_t r)
{
    if (VMType_IsNumeric(l) && VMType_IsNumeric(r))
        return true;
    if (l == TYPE_BOOL && r == TYPE_BOOL)
        return op <= BIT_XOR;
    if ((l == TYPE_BOOL && r == TYPE_DOUBLE) || (l == TYPE_DOUBLE && r == TYPE_BOOL))
        return op <= BIT_OR;
    return false;
}

// Judges the types alone: a variable on either side needs a partner that is numeric, a string,
// another variable, or, for and and or, a bool. Bitwise joins the answer with BitAccepts for the
// last argument of VM_ReplaceOperands.
bool VariableSlot(int op, uint32_t a, uint32_t b)
{
    auto partner = [op](uint32_t t) {
        return VMType_IsNumeric(t) || t == TYPE_STRING || t == TYPE_VARIABLE || (t == TYPE_BOOL && op <= BIT_OR);
    };
    return (a == TYPE_VARIABLE && partner(b)) || (b == TYPE_VARIABLE && partner(a));
}

int64_t Integer(const VMOperand& x)
{
    return x.type == TYPE_DOUBLE ? VM_TruncInt64(x.d) : x.l;
}

// Must not be given a shift: the default branch would compute it as xor.
int64_t Apply(int op, int64_t l, int64_t r)
{
    switch (op) {
    case BIT_AND: return l & r;
    case BIT_OR: return l | r;
    default: return l ^ r;
    }
}

// false for a pair the handler does not compute.
bool Compute(int op, bool unsignedShift, const VMOperand& a, const VMOperand& b, RValue* out)
{
    if (!BitAccepts(op, a.type, b.type))
        return false;
    if (a.type == TYPE_BOOL && b.type == TYPE_BOOL) {
        // Each side is reduced to 0 or 1 first, so two true values stored as 2 and 1 still give
        // true under and, where 2 & 1 would be 0.
        VM_SetBool(out, Apply(op, a.l != 0, b.l != 0) != 0);
        return true;
    }
    // A bool counts as a double here, so 6.0 or true is 6 | 1 = 7, stored as the real 7.0.
    bool anyDouble = a.type == TYPE_DOUBLE || b.type == TYPE_DOUBLE || a.type == TYPE_BOOL || b.type == TYPE_BOOL;
    bool bothInt = a.type == TYPE_INT && b.type == TYPE_INT;
    if (op <= BIT_XOR) {
        int64_t v = Apply(op, Integer(a), Integer(b));
        if (anyDouble)
            VM_SetReal(out, double(v));
        else if (bothInt)
            VM_SetInt(out, int32_t(v));
        else
            VM_SetLong(out, v);
        return true;
    }
    int64_t count = Integer(b);
    // The 32-bit shift needs an int on the left and an int or double count; an int shifted by a
    // long goes on to the 64-bit path.
    if (a.type == TYPE_INT && (b.type == TYPE_INT || b.type == TYPE_DOUBLE)) {
        // Shifting by the width or more, or by a negative count, is undefined in C++. The mask
        // keeps the count in 0 to 31: 33 shifts by 1, and -1 by 31.
        uint32_t c = uint32_t(count) & 31;
        int32_t l = int32_t(a.l);
        // The left shift is done on unsigned bits, so that losing the top ones is no signed
        // overflow.
        int32_t v = op == BIT_SHL ? int32_t(uint32_t(l) << c) : l >> c;
        if (op == BIT_SHR && unsignedShift)
            v &= 0x7fffffff;
        if (b.type == TYPE_INT)
            VM_SetInt(out, v);
        else
            VM_SetReal(out, op == BIT_SHR ? double(uint32_t(v)) : double(v));
        return true;
    }
    uint32_t c = uint32_t(count) & 63;
    int64_t l = Integer(a);
    int64_t v = op == BIT_SHL ? int64_t(uint64_t(l) << c) : l >> c;
    if (op == BIT_SHR && unsignedShift)
        v &= INT64_MAX;
    if (anyDouble)
        VM_SetReal(out, op == BIT_SHR ? double(uint64_t(v)) : double(v));
    else
        VM_SetLong(out, v);
    return true;
}

RValue* Bitwise(int op, uint32_t word, RValue* sp, VMExec* vm)
{
    uint32_t rightType = VM_FirstType(word), leftType = VM_SecondType(word);
    if (!VM_OperandTypeValid(rightType) || !VM_OperandTypeValid(leftType)
        || VM_Items(vm, sp) < VM_OperandItems(rightType) + VM_OperandItems(leftType))
        return VM_Malformed(vm, sp);
    // A nonzero selector in bits 8 to 11 hands the instruction over before any operand has been
    // resolved.
    if ((word >> 8) & 0xF)
        return VM_ScriptBitwise(op, word, sp, vm);
    const VMOperatorNames* names = &kBitNames[op];
    VMOperand a, b;
    // The right operand is on top; where the left one starts depends on how many items the right
    // one's type takes.
    VM_ResolveOperand(&b, sp, rightType, 1, names);
    VM_ResolveOperand(&a, VM_LeftItem(sp, rightType), leftType, 2, names);
    uint32_t slotLeft = leftType, slotRight = rightType;
    // When this returns true the side counts as a double for the slot decision, while the word's
    // own types are still what VM_ReplaceOperands receives.
    if (VM_ReadStringOperand(&b, 1, names))
        slotRight = TYPE_DOUBLE;
    if (VM_ReadStringOperand(&a, 2, names))
        slotLeft = TYPE_DOUBLE;
    bool slot = VariableSlot(op, slotLeft, slotRight) || BitAccepts(op, slotLeft, slotRight);
    RValue result = {{0}, 0, VALUE_UNDEFINED};
    // Bit 15 matters to shr alone. A refused pair gets an undefined result, so failure passes
    // through the same replacement of operands as success.
    if (!Compute(op, (word & 0x8000) != 0, a, b, &result)) {
        VM_Error("%s :: Execution Error", names->name);
        VM_SetUndefined(&result);
    }
    return VM_ReplaceOperands(sp, leftType, rightType, &result, slot);
}

// A text read as a number for the unary operators; 0 with the errors when it is not one.
double UnaryText(const char* text, const char* name)
{
    char* end = nullptr;
    double d = std::strtod(text, &end);
    // strtod stops at the first character it cannot use, so "12ab" gives 12 without an error; end
    // equals text only when nothing was converted.
    if (end == text) {
        RaiseError("unable to convert string \"%s\" to float", text);
        VM_Error("%s :: Execution Engine - Cannot operate on string type", name);
    }
    return d;
}

// Kinds without a number, such as strings and arrays, read as 0.0 and never have their pointer
// bits taken for a value.
double ItemReal(const RValue* item)
{
    switch (RValue_Kind(item)) {
    case VALUE_REAL:
    case VALUE_BOOL: return item->real;
    case VALUE_INT32: return item->v32;
    case VALUE_INT64: return double(item->v64);
    default: return 0.0;
    }
}

// Works on a 64-bit integer: 5.0 becomes ~5 = -6 and is stored as -6.0.
double NotOfReal(double x)
{
    return double(~VM_TruncInt64(x));
}

RValue* Unary(bool isNot, uint32_t word, RValue* sp, VMExec* vm)
{
    uint32_t type = VM_FirstType(word);
    uint32_t selector = (word >> 8) & 0xF;
    const char* name = isNot ? "DoNot" : "DoNeg";
    // This comes before the item count check, so such a type is a silent no-op even on an empty
    // stack.
    if (type == TYPE_UNDEFINED || !VM_OperandTypeValid(type))
        return sp;
    if (VM_Items(vm, sp) < 1)
        return VM_Malformed(vm, sp);
    if (selector == 1 || selector == 2)
        return VM_ScriptUnary(isNot, selector, word, sp, vm);
    // Typed items are read by value whatever they hold, so code whose types lie cannot corrupt them.
    switch (type) {
    case TYPE_DOUBLE:
    case TYPE_FLOAT: {
        double x = ItemReal(sp);
        RValue_Release(sp);
        if (type == TYPE_FLOAT)
            VM_SetReal(sp, isNot ? double(float(~VM_TruncInt32(x))) : -x);
        else
            VM_SetReal(sp, isNot ? NotOfReal(x) : -x);
        return sp;
    }
    case TYPE_INT: {
        int32_t x = RValue_Kind(sp) == VALUE_INT32 ? sp->v32 : VM_TruncInt32(ItemReal(sp));
        RValue_Release(sp);
        // Negated in 64 bits because the lowest 32-bit value has no positive counterpart in 32
        // bits.
        VM_SetInt(sp, isNot ? ~x : VM_Wrap32(-int64_t(x)));
        return sp;
    }
    case TYPE_LONG: {
        int64_t x = RValue_Kind(sp) == VALUE_INT64 ? sp->v64 : VM_TruncInt64(ItemReal(sp));
        RValue_Release(sp);
        VM_SetLong(sp, isNot ? ~x : VM_Sub64(0, x));
        return sp;
    }
    case TYPE_BOOL: {
        double x = ItemReal(sp);
        RValue_Release(sp);
        // For a typed bool, not is logical: 0.0 gives 1.0 and anything else 0.0. The item stays a
        // bool even when neg stores -1.0 in it.
        sp->real = isNot ? (x == 0.0 ? 1.0 : 0.0) : -x;
        sp->flags = 0;
        sp->kind = VALUE_BOOL;
        return sp;
    }
    case TYPE_STRING: {
        const char* text = RValue_Kind(sp) == VALUE_STRING && sp->str && sp->str->text ? sp->str->text : "";
        // The text belongs to the item, so it must be parsed before the release below.
        double d = UnaryText(text, name);
        RValue_Release(sp);
        VM_SetReal(sp, isNot ? NotOfReal(d) : -d);
        return sp;
    }
    default: break;
    }
    // For types without a case above, the item's own kind decides. Numbers are changed in place
    // and keep their kind; the kinds that only report an error leave the item as it was.
    switch (RValue_Kind(sp)) {
    case VALUE_REAL:
    case VALUE_BOOL: sp->real = isNot ? NotOfReal(sp->real) : -sp->real; break;
    case VALUE_INT32: sp->v32 = isNot ? ~sp->v32 : VM_Wrap32(-int64_t(sp->v32)); break;
    case VALUE_INT64: sp->v64 = isNot ? ~sp->v64 : VM_Sub64(0, sp->v64); break;
    case VALUE_STRING: {
        double d = UnaryText(sp->str && sp->str->text ? sp->str->text : "", name);
        RValue_Release(sp);
        VM_SetReal(sp, isNot ? NotOfReal(d) : -d);
        break;
    }
    case VALUE_ARRAY: VM_Error(isNot ? "DoNot :: illegal array use" : "DoNeg :1: illegal array use"); break;
    case VALUE_PTR: VM_Error(isNot ? "DoNot :: Malformed variable" : "DoNeg :1: illegal pointer use"); break;
    case VALUE_UNDEFINED: VM_Error(isNot ? "DoNot :: Malformed variable" : "DoNeg :1: undefined value"); break;
    default: VM_Error(isNot ? "DoNot :: Malformed variable" : "DoNeg :1: Malformed variable"); break;
    }
    return sp;
}

} // namespace

RValue* DoAnd(uint32_t word, RValue* sp, const uint8_t* operand, VMExec* vm)
{
    (void)operand;
    return Bitwise(BIT_AND, word, sp, vm);
}

RValue* DoOr(uint32_t word, RValue* sp, const uint8_t* operand, VMExec* vm)
{
    (void)operand;
    return Bitwise(BIT_OR, word, sp, vm);
}

RValue* DoXor(uint32_t word, RValue* sp, const uint8_t* operand, VMExec* vm)
{
    (void)operand;
    return Bitwise(BIT_XOR, word, sp, vm);
}

RValue* DoShl(uint32_t word, RValue* sp, const uint8_t* operand, VMExec* vm)
{
    (void)operand;
    return Bitwise(BIT_SHL, word, sp, vm);
}

RValue* DoShr(uint32_t word, RValue* sp, const uint8_t* operand, VMExec* vm)
{
    (void)operand;
    return Bitwise(BIT_SHR, word, sp, vm);
}

// neg and not share Unary; the flag picks the operation and the name used in the error texts.
RValue* DoNeg(uint32_t word, RValue* sp, const uint8_t* operand, VMExec* vm)
{
    (void)operand;
    return Unary(false, word, sp, vm);
}

RValue* DoNot(uint32_t word, RValue* sp, const uint8_t* operand, VMExec* vm)
{
    (void)operand;
    return Unary(true, word, sp, vm);
}
