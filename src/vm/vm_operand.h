// The operator handlers' shared frame: operands resolved by static type and value kind, and results.
#pragma once
#include <cstdint>

#include "core/rvalue.h"

struct VMExec;

// How a handler words its errors.
struct VMOperatorNames {
    const char* name;   // "DoSub"
    bool mulTexts;      // kind errors without the name prefix (DoMul)
    bool shlTexts;      // operand 1 kind errors with "::" (DoShl)
    bool stringVarOne;  // the string error names ":1:" for a variable operand 1 (DoDiv, DoRem)
};

// One resolved operand; type is the working type (a VMType), TYPE_VARIABLE after a kind error.
struct VMOperand {
    uint32_t type;
    uint32_t staticType;
    double d;
    int64_t l;
    const char* text;
};

// Whether the static type is one the operator handlers take (d f i l b v s u).
bool VM_OperandTypeValid(uint32_t type);
// Items a static type takes on the stack: none for undefined, else one.
inline int32_t VM_OperandItems(uint32_t type)
{
    return type == 9 ? 0 : 1;
}

// Resolves the item by its static type; kind errors go through VM_Error with operand number which.
void VM_ResolveOperand(VMOperand* out, const RValue* item, uint32_t staticType, int which, const VMOperatorNames* names);
// Reads a string operand by strtod; raises the conversion and the handler's string error when the
// text is not numeric. Returns whether the static type now reads as double.
bool VM_ReadStringOperand(VMOperand* op, int which, const VMOperatorNames* names);

// Double to integer, truncating toward zero; NaN, the infinities and values out of range give the
// most negative value of the target.
inline int32_t VM_TruncInt32(double d)
{
    if (!(d > -2147483649.0 && d < 2147483648.0))
        return INT32_MIN;
    return int32_t(d);
}

inline int64_t VM_TruncInt64(double d)
{
    if (!(d > -9223372036854775808.0 && d < 9223372036854775808.0))
        return INT64_MIN;
    return int64_t(d);
}

// Wrapping integer arithmetic.
inline int32_t VM_Wrap32(int64_t v) { return int32_t(uint32_t(uint64_t(v))); }
inline int64_t VM_Add64(int64_t a, int64_t b) { return int64_t(uint64_t(a) + uint64_t(b)); }
inline int64_t VM_Sub64(int64_t a, int64_t b) { return int64_t(uint64_t(a) - uint64_t(b)); }
inline int64_t VM_Mul64(int64_t a, int64_t b) { return int64_t(uint64_t(a) * uint64_t(b)); }

// Values the results take.
void VM_SetLong(RValue* slot, int64_t v);
inline void VM_SetBool(RValue* slot, bool v)
{
    slot->real = v ? 1.0 : 0.0;
    slot->flags = 0;
    slot->kind = VALUE_BOOL;
}

// Replaces the two operands (sp[0] right, sp[1] left, as many items as their static types take)
// with the result, or with nothing when pushed is false. Returns the new stack pointer.
RValue* VM_ReplaceOperands(RValue* sp, uint32_t leftType, uint32_t rightType, const RValue* result, bool pushed);

// The item below the right operand: the left one.
inline RValue* VM_LeftItem(RValue* sp, uint32_t rightType)
{
    return sp + VM_OperandItems(rightType);
}

// The script-object forms: the operands popped into temporaries (step 1), with the reference errors
// for unset operands; false when one was raised (the operands are released).
bool VM_PopScriptOperands(RValue* sp, uint32_t word, RValue* left, RValue* right, const char* missingLeft,
                          const char* missingRight);
// A typed item as a value: numbers, bools, strings (a new reference), undefined.
void VM_ItemValue(RValue* out, const RValue* item, uint32_t staticType);
