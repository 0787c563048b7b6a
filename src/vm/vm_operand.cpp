// Resolution of operator operands, integer truncation and the replacement of operands by a result.
#include "vm/vm_operand.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/text.h"
#include "object/js_convert.h"
#include "script/runtime_error.h"
#include "vm/vm_exec.h"
#include "vm/vm_opcodes.h"

bool VM_OperandTypeValid(uint32_t type)
{
    // The types 0 to 6 are contiguous, so one comparison takes them all; undefined is 9 and needs
    // its own test. 7, 8 and 15 are refused.
    return type <= TYPE_STRING || type == TYPE_UNDEFINED;
}

// Goes by the kind the item really holds, whatever its static type says. Strings, undefined and
// other kinds without a number read as 0.0.
static double VM_ItemReal(const RValue* item)
{
    switch (RValue_Kind(item)) {
    case VALUE_REAL:
    case VALUE_BOOL: return item->real;
    case VALUE_INT32: return item->v32;
    case VALUE_INT64: return double(item->v64);
    default: return 0.0;
    }
}

// Integers stay exact here, where VM_ItemReal would round a large 64-bit one. Reals truncate
// toward zero: -2.7 gives -2, and NaN gives INT64_MIN.
static int64_t VM_ItemInteger(const RValue* item)
{
    switch (RValue_Kind(item)) {
    case VALUE_INT32: return item->v32;
    case VALUE_INT64: return item->v64;
    case VALUE_REAL:
    case VALUE_BOOL: return VM_TruncInt64(item->real);
    default: return 0;
    }
}

// The result is never null, so callers can hand it straight to strtod. It points into the item's
// own string and must be used before that item is released.
static const char* VM_ItemText(const RValue* item)
{
    if (RValue_Kind(item) != VALUE_STRING || !item->str || !item->str->text)
        return "";
    return item->str->text;
}


// The kind-error text of a variable operand holding kind.
static void VM_KindError(uint32_t kind, int which, const VMOperatorNames* names)
{
    const char* tail;
    switch (kind) {
    case VALUE_ARRAY: tail = "illegal array use"; break;
    case VALUE_PTR: tail = "illegal pointer use"; break;
    case VALUE_UNDEFINED: tail = "undefined value"; break;
    default: tail = names->mulTexts ? "Variable is malformed" : "Malformed variable"; break;
    }
    // In this style an array as operand 2 gets the malformed text, while as operand 1 it keeps
    // "illegal array use".
    if (names->mulTexts) {
        VM_Error("%s", kind == VALUE_ARRAY && which == 2 ? "Variable is malformed" : tail);
        return;
    }
    if (names->shlTexts && which == 1) {
        VM_Error("%s :: %s", names->name, tail);
        return;
    }
    VM_Error("%s :%d: %s", names->name, which, tail);
}

void VM_ResolveOperand(VMOperand* out, const RValue* item, uint32_t staticType, int which, const VMOperatorNames* names)
{
    *out = VMOperand{staticType, staticType, 0.0, 0, ""};
    switch (staticType) {
    case TYPE_DOUBLE:
    case TYPE_FLOAT: out->d = VM_ItemReal(item); return;
    // Keeps the low 32 bits of the 64-bit reading: an item of 4294967297 gives 1, not the
    // INT32_MIN that VM_TruncInt32 would give.
    case TYPE_INT: out->l = int32_t(VM_ItemInteger(item)); return;
    case TYPE_LONG: out->l = VM_ItemInteger(item); return;
    // The real reading is what catches fractions: 0.5 truncates to the integer 0 but still counts
    // as true.
    case TYPE_BOOL: out->l = VM_ItemReal(item) != 0.0 || VM_ItemInteger(item) != 0; return;
    case TYPE_STRING: out->text = VM_ItemText(item); return;
    case TYPE_VARIABLE: break;
    default: return;
    }
    // Only a variable operand gets this far; its working type comes from the value, while
    // staticType keeps TYPE_VARIABLE for the later steps.
    uint32_t kind = RValue_Kind(item);
    switch (kind) {
    case VALUE_REAL:
    case VALUE_BOOL: out->type = TYPE_DOUBLE; out->d = item->real; return;
    case VALUE_INT32: out->type = TYPE_INT; out->l = item->v32; return;
    case VALUE_INT64: out->type = TYPE_LONG; out->l = item->v64; return;
    case VALUE_STRING: out->type = TYPE_STRING; out->text = VM_ItemText(item); return;
    default: VM_KindError(kind, which, names); return;
    }
}

bool VM_ReadStringOperand(VMOperand* op, int which, const VMOperatorNames* names)
{
    // False does not mean failure: it is also returned for an operand that is no string, and for a
    // variable whose text was read well.
    if (op->type != TYPE_STRING)
        return false;
    char* end = nullptr;
    double d = std::strtod(op->text, &end);
    // A numeric prefix is enough: "12abc" gives 12. Only a text where strtod consumes nothing goes
    // on to the errors, and its type stays TYPE_STRING.
    if (end != op->text) {
        op->type = TYPE_DOUBLE;
        op->d = d;
        return op->staticType == TYPE_STRING;
    }
    RaiseError("unable to convert string \"%s\" to float", op->text);
    if (names->stringVarOne && which == 1 && op->staticType == TYPE_VARIABLE)
        VM_Error("%s :1: Execution Engine - Cannot operate on string type", names->name);
    else
        VM_Error("%s :: Execution Engine - Cannot operate on string type", names->name);
    return false;
}

void VM_SetLong(RValue* slot, int64_t v)
{
    // Overwrites the slot without releasing it, so the slot must not still own a reference.
    slot->v64 = v;
    slot->flags = 0;
    slot->kind = VALUE_INT64;
}


RValue* VM_ReplaceOperands(RValue* sp, uint32_t leftType, uint32_t rightType, const RValue* result, bool pushed)
{
    // The operands are released before the result is stored, so the result needs a reference of
    // its own if it shares data with them.
    int32_t n = VM_OperandItems(leftType) + VM_OperandItems(rightType);
    for (int32_t i = 0; i < n; i++)
        RValue_Release(&sp[i]);
    // Two undefined operands free no slot, so there is nowhere to put the result; it is released
    // here, since this function owns it once pushed is true.
    if (!pushed || n == 0) {
        if (pushed) {
            RValue drop = *result;
            RValue_Release(&drop);
        }
        return sp + n;
    }
    // The stack grows downward. With two items the result lands in sp[1], the left operand's slot;
    // with one it lands in sp[0].
    sp += n - 1;
    *sp = *result;
    return sp;
}

void VM_ItemValue(RValue* out, const RValue* item, uint32_t staticType)
{
    *out = RValue{{0}, 0, VALUE_UNDEFINED};
    switch (staticType) {
    case TYPE_DOUBLE:
    case TYPE_FLOAT:
    case TYPE_INT:
    // All four numeric types come out as reals, so a 64-bit integer beyond 2^53 may be rounded.
    case TYPE_LONG: out->real = VM_ItemReal(item); out->kind = VALUE_REAL; return;
    case TYPE_BOOL: out->real = VM_ItemReal(item) != 0.0 ? 1.0 : 0.0; out->kind = VALUE_BOOL; return;
    case TYPE_VARIABLE: RValue_InitCopy(out, item); return;
    case TYPE_STRING:
        if (RValue_Kind(item) == VALUE_STRING) {
            RValue_InitCopy(out, item);
            return;
        }
        // An item typed as a string but holding something else becomes an empty string, so the
        // caller still gets a string to release.
        RValue_InitString(out, "");
        return;
    default: return;
    }
}

bool VM_PopScriptOperands(RValue* sp, uint32_t word, RValue* left, RValue* right, const char* missingLeft,
                          const char* missingRight)
{
    uint32_t rightType = VM_FirstType(word), leftType = VM_SecondType(word);
    // The stack is only read here: sp does not move, and its items keep their references. An
    // undefined right operand has no item, so both pointers are then equal.
    const RValue* rightItem = sp;
    const RValue* leftItem = VM_LeftItem(sp, rightType);
    *left = RValue{{0}, 0, VALUE_UNDEFINED};
    *right = RValue{{0}, 0, VALUE_UNDEFINED};
    // The left operand is tested first, so its message is the one raised when both are unset. Both
    // outputs are undefined by then and can be released on failure too.
    if (leftType == TYPE_VARIABLE && RValue_Kind(leftItem) == VALUE_UNSET) {
        JS_ThrowReferenceError(missingLeft);
        return false;
    }
    if (rightType == TYPE_VARIABLE && RValue_Kind(rightItem) == VALUE_UNSET) {
        JS_ThrowReferenceError(missingRight);
        return false;
    }
    VM_ItemValue(right, rightItem, rightType);
    VM_ItemValue(left, leftItem, leftType);
    return true;
}
