// The arithmetic instructions: add, sub, mul, div, rem (integer quotient) and mod (remainder).
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/rvalue.h"
#include "core/text.h"
#include "script/runtime_error.h"
#include "vm/vm_handlers.h"
#include "vm/vm_opcodes.h"
#include "vm/vm_operand.h"
#include "vm/vm_operator_forms.h"
#include "vm/vm_stack.h"

namespace {

// Executes the six arithmetic instructions on the value stack, where the right operand lies on top
// of the left. Each handler passes its operation to Arithmetic, which checks the operand types and
// the stack depth, takes a short path for two reals, passes some selectors to VM_ScriptArithmetic,
// and otherwise resolves both operands and computes by their types. The result replaces both
// operands; a failure is reported and leaves undefined in their place. These values index the name
// and error tables, so all three must keep the same order.
enum VMArith { ARITH_ADD, ARITH_SUB, ARITH_MUL, ARITH_DIV, ARITH_REM, ARITH_MOD };

constexpr VMOperatorNames kArithNames[] = {
    {"DoAdd", false, false, false}, {"DoSub", false, false, false}, {"DoMul", true, false, false},
    {"DoDiv", false, false, true},  {"DoRem", false, false, true},  {"DoMod", false, false, false},
};

constexpr const char* kArithExecError[] = {
    "DoAdd :: Execution Error", "DoSub:: Execution Error", "DoMul :: Execution Error",
    "DoDiv :: Execution Error", "DoRem :: Execution Error", "DoMod :: Execution Error",
};

// OUTCOME_EXEC_ERROR makes Arithmetic print the general message, while OUTCOME_REPORTED means a
// more specific one was already given. Both end in an undefined result.
enum VMOutcome { OUTCOME_DONE, OUTCOME_EXEC_ERROR, OUTCOME_REPORTED };

// The pairs each handler computes.
bool ArithAccepts(int op, uint32_t l, uint32_t r)
{
    if (VMType_IsNumeric(l) && VMType_IsNumeric(r))
        return true;
    // A string is accepted with a number only on the right: 1 + "2" is computed, "2" + 1 is not.
    if (r != TYPE_STRING)
        return false;
    switch (op) {
    case ARITH_ADD: return VMType_IsNumeric(l) || l == TYPE_STRING;
    // Repeating takes a real or int count; a long on the left is refused.
    case ARITH_MUL: return l == TYPE_DOUBLE || l == TYPE_INT;
    default: return false;
    }
}

bool VariableSlot(uint32_t a, uint32_t b)
{
    auto partner = [](uint32_t t) { return VMType_IsNumeric(t) || t == TYPE_STRING || t == TYPE_VARIABLE; };
    // True when at least one side is a variable and the other is a number, a string or a variable
    // too.
    return (a == TYPE_VARIABLE && partner(b)) || (b == TYPE_VARIABLE && partner(a));
}

double RealOf(const VMOperand& x)
{
    // Operands that are not doubles carry their value in l.
    return x.type == TYPE_DOUBLE ? x.d : double(x.l);
}

// Truncating quotient and remainder that wrap where the quotient overflows.
int64_t Quotient64(int64_t a, int64_t b)
{
    // The lowest 64-bit value divided by -1 has no 64-bit result and is undefined in C++, so the
    // case is done as a wrapping negation. The callers have already excluded b == 0.
    return b == -1 ? VM_Sub64(0, a) : a / b;
}

int64_t Remainder64(int64_t a, int64_t b)
{
    // Division by -1 leaves no remainder; answering 0 directly avoids the same overflow in %.
    return b == -1 ? 0 : a % b;
}

void SetString(RValue* out, const char* a, size_t la, const char* b, size_t lb)
{
    // The old contents of out are overwritten and not released, so out must not hold a reference
    // on entry.
    RefString* record = RefString_CreateInline(la + lb);
    std::memcpy(record->text, a, la);
    std::memcpy(record->text + la, b, lb);
    out->str = record;
    out->flags = 0;
    out->kind = VALUE_STRING;
}

VMOutcome Repeat(RValue* out, int32_t count, const char* text)
{
    int64_t length = int64_t(std::strlen(text));
    // A zero or negative count, or an empty text, gives an empty string and no error.
    if (count < 1 || length == 0) {
        SetString(out, "", 0, "", 0);
        return OUTCOME_DONE;
    }
    // Multiplied in 64 bits and tested before anything is allocated, so the product of two large
    // factors does not wrap at 32 bits.
    if (length * count > g_StringLengthLimit) {
        RaiseError("unable to repeat string: result too long");
        return OUTCOME_REPORTED;
    }
    RefString* record = RefString_CreateInline(size_t(length * count));
    for (int64_t i = 0; i < count; i++)
        std::memcpy(record->text + i * length, text, size_t(length));
    out->str = record;
    out->flags = 0;
    out->kind = VALUE_STRING;
    return OUTCOME_DONE;
}

VMOutcome DivideByZero(int op)
{
    VM_Error("%s :: Divide by zero", kArithNames[op].name);
    return OUTCOME_REPORTED;
}

// Number with string: add and repeat.
VMOutcome ComputeWithString(int op, const VMOperand& a, const VMOperand& b, RValue* out)
{
    // ArithAccepts lets a left string through only for add with a right string, so this branch is
    // always a join.
    if (a.type == TYPE_STRING) {
        size_t la = std::strlen(a.text), lb = std::strlen(b.text);
        if (!Operators_JoinFits(la, lb))
            return OUTCOME_REPORTED;
        SetString(out, a.text, la, b.text, lb);
        return OUTCOME_DONE;
    }
    // A real count is cut to a whole number first: 2.9 * "ab" gives "abab".
    if (op == ARITH_MUL)
        return Repeat(out, a.type == TYPE_DOUBLE ? VM_TruncInt32(a.d) : int32_t(a.l), b.text);
    char* end = nullptr;
    if (a.type == TYPE_DOUBLE) {
        double t = std::strtod(b.text, &end);
        if (end == b.text)
            RaiseError("unable to convert string \"%s\" to float", b.text);
        // The parsed number loses its fraction before the addition, so 1.5 + "2.7" gives 3.5.
        VM_SetReal(out, a.d + double(VM_TruncInt32(t)));
        return OUTCOME_DONE;
    }
    // Reads the leading decimal digits and ignores what follows them: "12abc" counts as 12.
    long long n = std::strtoll(b.text, &end, 10);
    if (end == b.text)
        RaiseError("unable to convert string \"%s\" to int64", b.text);
    // The kind of the left number decides the result: an int wraps to 32 bits, a long keeps 64.
    if (a.type == TYPE_INT)
        VM_SetInt(out, VM_Wrap32(VM_Add64(a.l, n)));
    else
        VM_SetLong(out, VM_Add64(a.l, n));
    return OUTCOME_DONE;
}

// rem: the truncating integer quotient, by the conversions of each pair.
VMOutcome ComputeRem(const VMOperand& a, const VMOperand& b, RValue* out)
{
    // A real divisor is truncated before the division, so anything between -1 and 1 would become
    // 0; 0.5 is thus a division by zero here.
    if (b.type == TYPE_DOUBLE ? std::fabs(b.d) < 1.0 : b.l == 0)
        return DivideByZero(ARITH_REM);
    if (a.type == TYPE_INT && b.type == TYPE_INT) {
        VM_SetInt(out, VM_Wrap32(Quotient64(a.l, b.l)));
        return OUTCOME_DONE;
    }
    if (a.type == TYPE_INT && b.type == TYPE_DOUBLE) {
        // The quotient is whole but returned as a real: 7 rem 2.9 divides 7 by 2 and gives 3.0.
        VM_SetReal(out, double(VM_Wrap32(Quotient64(a.l, VM_TruncInt32(b.d)))));
        return OUTCOME_DONE;
    }
    int64_t l = a.type == TYPE_DOUBLE ? VM_TruncInt64(a.d) : a.l;
    int64_t r = b.type == TYPE_DOUBLE ? VM_TruncInt64(b.d) : b.l;
    int64_t q = Quotient64(l, r);
    // Real for a double with a double or int, and for a long with a double. A double on the left
    // of a long gives a long, as do the integer pairs that remain.
    bool asReal = (a.type == TYPE_DOUBLE && b.type != TYPE_LONG) || (a.type == TYPE_LONG && b.type == TYPE_DOUBLE);
    if (asReal)
        VM_SetReal(out, double(q));
    else
        VM_SetLong(out, q);
    return OUTCOME_DONE;
}

VMOutcome ComputeNumbers(int op, const VMOperand& a, const VMOperand& b, RValue* out)
{
    if (op == ARITH_REM)
        return ComputeRem(a, b, out);
    // One double is enough to compute both sides as doubles. Division has no zero test on this
    // path, so it follows floating-point rules: 5.0 / 0 gives infinity.
    if (a.type == TYPE_DOUBLE || b.type == TYPE_DOUBLE) {
        double l = RealOf(a), r = RealOf(b);
        switch (op) {
        case ARITH_ADD: VM_SetReal(out, l + r); break;
        case ARITH_SUB: VM_SetReal(out, l - r); break;
        case ARITH_MUL: VM_SetReal(out, l * r); break;
        case ARITH_DIV: VM_SetReal(out, l / r); break;
        default:
            // A real divisor counts as zero below 1e-10 in magnitude, an integer one only when it
            // is exactly 0.
            if (b.type == TYPE_DOUBLE ? std::fabs(r) < 1e-10 : b.l == 0)
                return DivideByZero(ARITH_MOD);
            VM_SetReal(out, std::fmod(l, r));
            break;
        }
        return OUTCOME_DONE;
    }
    int64_t l = a.l, r = b.l, v = 0;
    switch (op) {
    case ARITH_ADD: v = VM_Add64(l, r); break;
    case ARITH_SUB: v = VM_Sub64(l, r); break;
    case ARITH_MUL: v = VM_Mul64(l, r); break;
    case ARITH_DIV:
        if (r == 0)
            return DivideByZero(op);
        // Truncates toward zero, so the integers 7 and 2 give 3 where the reals give 3.5.
        v = Quotient64(l, r);
        break;
    default:
        if (r == 0)
            return DivideByZero(op);
        v = Remainder64(l, r);
        break;
    }
    // Computed in 64 bits and then wrapped: 2147483647 + 1 as ints gives -2147483648. With a long
    // on either side the full value stays.
    if (a.type == TYPE_INT && b.type == TYPE_INT)
        VM_SetInt(out, VM_Wrap32(v));
    else
        VM_SetLong(out, v);
    return OUTCOME_DONE;
}

RValue* Arithmetic(int op, uint32_t word, RValue* sp, VMExec* vm)
{
    // The first type in the instruction word describes the right operand, which is on top of the
    // stack. Both types and the stack depth are checked before any item is read.
    uint32_t rightType = VM_FirstType(word), leftType = VM_SecondType(word);
    if (!VM_OperandTypeValid(rightType) || !VM_OperandTypeValid(leftType)
        || VM_Items(vm, sp) < VM_OperandItems(rightType) + VM_OperandItems(leftType))
        return VM_Malformed(vm, sp);
    uint32_t selector = (word >> 8) & 0xF;
    // Two numbers of kind number under d or v: what the table gives d·d, without the general frame.
    if (selector == 0 && op <= ARITH_MUL && (rightType == TYPE_DOUBLE || rightType == TYPE_VARIABLE)
        && (leftType == TYPE_DOUBLE || leftType == TYPE_VARIABLE) && RValue_Kind(&sp[0]) == VALUE_REAL
        && RValue_Kind(&sp[1]) == VALUE_REAL) {
        // The left value was pushed first and sits at sp[1]. The result goes into that slot and sp
        // + 1 drops the right one; plain reals hold no reference that would need releasing.
        double l = sp[1].real, r = sp[0].real;
        VM_SetReal(&sp[1], op == ARITH_ADD ? l + r : op == ARITH_SUB ? l - r : l * r);
        return sp + 1;
    }
    if (selector == 1 || (op == ARITH_ADD && selector == 2)) {
        // rem does not go to the script path and continues below even with selector 1.
        if (op != ARITH_REM)
            return VM_ScriptArithmetic(op, selector, word, sp, vm);
    }
    const VMOperatorNames* names = &kArithNames[op];
    VMOperand a, b;
    VM_ResolveOperand(&b, sp, rightType, 1, names);
    // The position of the left operand depends on how much room the right one takes, so it is
    // found from rightType.
    VM_ResolveOperand(&a, VM_LeftItem(sp, rightType), leftType, 2, names);
    uint32_t slotLeft = leftType, slotRight = rightType;
    // Add and mul are left out because strings have a meaning of their own there, joining and
    // repeating. For the rest, an operand read from a string counts as a double from here on.
    if (op != ARITH_ADD && op != ARITH_MUL) {
        if (VM_ReadStringOperand(&b, 1, names))
            slotRight = TYPE_DOUBLE;
        if (VM_ReadStringOperand(&a, 2, names))
            slotLeft = TYPE_DOUBLE;
    }
    // Uses the declared types, adjusted for strings just read, and not a.type and b.type, so a
    // variable operand counts as a variable whatever kind of value it held.
    bool slot = VariableSlot(slotLeft, slotRight) || ArithAccepts(op, slotLeft, slotRight);
    RValue result = {{0}, 0, VALUE_UNDEFINED};
    VMOutcome outcome = OUTCOME_EXEC_ERROR;
    // The second test uses the types the operands really have. A pair it refuses leaves the
    // outcome at OUTCOME_EXEC_ERROR. A numeric right side picks the number path, otherwise it is a
    // string.
    if (ArithAccepts(op, a.type, b.type))
        outcome = VMType_IsNumeric(b.type) ? ComputeNumbers(op, a, b, &result) : ComputeWithString(op, a, b, &result);
    if (outcome == OUTCOME_EXEC_ERROR)
        VM_Error("%s", kArithExecError[op]);
    if (outcome != OUTCOME_DONE)
        VM_SetUndefined(&result);
    // Takes both operands off the stack, puts the result in their place and returns the new stack
    // pointer, which the handlers pass on.
    return VM_ReplaceOperands(sp, leftType, rightType, &result, slot);
}

} // namespace

RValue* DoAdd(uint32_t word, RValue* sp, const uint8_t* operand, VMExec* vm)
{
    (void)operand;
    return Arithmetic(ARITH_ADD, word, sp, vm);
}

RValue* DoSub(uint32_t word, RValue* sp, const uint8_t* operand, VMExec* vm)
{
    (void)operand;
    return Arithmetic(ARITH_SUB, word, sp, vm);
}

RValue* DoMul(uint32_t word, RValue* sp, const uint8_t* operand, VMExec* vm)
{
    (void)operand;
    return Arithmetic(ARITH_MUL, word, sp, vm);
}

RValue* DoDiv(uint32_t word, RValue* sp, const uint8_t* operand, VMExec* vm)
{
    (void)operand;
    return Arithmetic(ARITH_DIV, word, sp, vm);
}

// Gives the whole quotient, not the remainder: -7 rem 2 on ints is -3.
RValue* DoRem(uint32_t word, RValue* sp, const uint8_t* operand, VMExec* vm)
{
    (void)operand;
    return Arithmetic(ARITH_REM, word, sp, vm);
}

// Gives the remainder with the sign of the left operand: -7 mod 3 is -1, for integers and reals
// alike.
RValue* DoMod(uint32_t word, RValue* sp, const uint8_t* operand, VMExec* vm)
{
    (void)operand;
    return Arithmetic(ARITH_MOD, word, sp, vm);
}
