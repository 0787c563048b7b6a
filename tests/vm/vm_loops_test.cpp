// The fast loop against the debugger's checking loop: every program gives the same result and the same
// error in both.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "core/object_base.h"
#include "core/rvalue.h"
#include "script/code_unit.h"
#include "instance/variable_access.h"
#include "support/vm_fixture.h"

namespace {

// Ids of local slots (kA, kB, kI, kArr) and of members of the struct self (kX, kY). Run gives a
// unit 16 locals, so the local ids lie within its slots. kArr is the local the cases index as an
// array.
constexpr int32_t kA = 100000, kB = 100001, kI = 100002, kArr = 100003, kX = 100010, kY = 100011;

struct LoopCase {
    const char* name;
    std::function<void(GDBytecode&)> build;
    std::vector<double> args = {};
    // Runs the program with a struct as self whose kX is 0 and kY is 1.25; otherwise self is null.
    bool structSelf = false;
    // Instructions the run may execute; 0 sets no limit.
    int64_t budget = 0;
    // NaN marks a case that names no number. Such a case is still compared between the loops, and
    // the test recognises it because NaN differs from itself.
    double expected = __builtin_nan(""); // the number the program computes, where the case names one
};

// What a run gave: its message, or its result's kind and contents.
struct Outcome {
    std::string message;
    uint32_t kind = 0;
    uint64_t bits = 0;
    bool operator==(const Outcome&) const = default;
};

// The conversion to GD_V makes the local hold a real even for whole numbers. Cases that want an
// int32 local push the integer and pop it without this helper.
void SetLocal(GDBytecode& a, int32_t local, double value)
{
    a.PushD(value);
    a.Conv(GD_D, GD_V);
    a.PopLocal(local);
}

// for (local = 0; local < n; local += 1) body
void Loop(GDBytecode& a, int32_t local, int32_t n, const std::function<void()>& body)
{
    // The test comes before the body, so with n = 2 the body runs for 0 and 1 and Bf leaves at 2.
    // The counter starts as a real and stays one when the int32 1 is added. The body must leave
    // the stack as it found it, or items would pile up from round to round.
    int top = a.NewLabel(), done = a.NewLabel();
    SetLocal(a, local, 0);
    a.Bind(top);
    a.PushLocal(local);
    a.PushI(n);
    a.Set(1, GD_I, GD_V);
    a.Bf(done);
    body();
    a.PushLocal(local);
    a.PushImmediate(1);
    a.Add(GD_I, GD_V);
    a.PopLocal(local);
    a.B(top);
    a.Bind(done);
}

// A program comparing two constants of the given types with each kind, summing kind k's truth as 2^k.
void Comparisons(GDBytecode& a, double left, GDType leftType, double right, GDType rightType)
{
    auto push = [&](double v, GDType t) {
        if (t == GD_I)
            a.PushI(int32_t(v));
        else
            a.PushD(v);
    };
    SetLocal(a, kA, 0);
    // The powers of two make the sum tell which kinds were true: 10 means kinds 1 and 3, as 2 + 8.
    // One result thus covers all six kinds, and a difference between the loops in a single kind
    // changes it.
    for (int kind = 1; kind <= 6; kind++) {
        int skip = a.NewLabel();
        push(left, leftType);
        push(right, rightType);
        // The right operand is pushed last and lies on top, so its type is named first.
        a.Set(kind, rightType, leftType);
        a.Bf(skip);
        a.PushLocal(kA);
        a.PushD(double(1 << kind));
        a.Add(GD_D, GD_V);
        a.PopLocal(kA);
        a.Bind(skip);
    }
    a.PushLocal(kA);
    a.Ret(GD_V);
}

std::vector<LoopCase> Cases()
{
    std::vector<LoopCase> cases = {
        {"int32 addition wraps", [](GDBytecode& a) { a.PushI(2147483647); a.PushI(1); a.Add(GD_I, GD_I); a.Ret(GD_I); }},
        {"int32 product wraps", [](GDBytecode& a) { a.PushI(65536); a.PushI(65536); a.Mul(GD_I, GD_I); a.Ret(GD_I); }},
        {"int32 with a number gives a number",
         [](GDBytecode& a) { a.PushD(1.5); a.PushI(3); a.Sub(GD_I, GD_D); a.Ret(GD_D); }},
        {"variable int32 with an int32 item stays int32",
         [](GDBytecode& a) { a.PushI(7); a.Conv(GD_I, GD_V); a.Conv(GD_V, GD_I); a.PushI(5); a.Mul(GD_I, GD_I); a.Ret(GD_I); }},
        {"int32 division by zero", [](GDBytecode& a) { a.PushI(1); a.PushI(0); a.Binary(0x09, GD_I, GD_I); a.Ret(GD_I); }},
        {"int32 division truncates", [](GDBytecode& a) { a.PushI(-7); a.PushI(2); a.Binary(0x09, GD_I, GD_I); a.Ret(GD_I); }},
        {"number division by zero is infinite",
         [](GDBytecode& a) { a.PushD(1); a.PushD(0); a.Binary(0x09, GD_D, GD_D); a.Ret(GD_D); }},
        {"number remainder", [](GDBytecode& a) { a.PushD(7.5); a.PushD(2); a.Binary(0x0B, GD_D, GD_D); a.Ret(GD_D); }},
        {"bool operands are no numbers to add",
         [](GDBytecode& a) { a.PushB(true); a.PushD(2); a.Add(GD_D, GD_B); a.Ret(GD_V); }},
        {"a variable holding a bool adds as a number",
         [](GDBytecode& a) { a.PushB(true); a.Conv(GD_B, GD_V); a.PushD(2); a.Add(GD_D, GD_V); a.Ret(GD_V); }},
        {"comparisons within the epsilon", [](GDBytecode& a) { Comparisons(a, 1, GD_D, 1.000001, GD_D); }},
        {"comparisons of int32 items", [](GDBytecode& a) { Comparisons(a, 3, GD_I, 2, GD_I); }},
        {"comparisons of int32 with number", [](GDBytecode& a) { Comparisons(a, 2, GD_I, 2.5, GD_D); }},
        {"comparisons with infinity", [](GDBytecode& a) { Comparisons(a, __builtin_inf(), GD_D, __builtin_inf(), GD_D); }},
        {"comparisons with NaN", [](GDBytecode& a) { Comparisons(a, __builtin_nan(""), GD_D, 1, GD_D); }},
        {"a counted loop of locals",
         [](GDBytecode& a) {
             // Sums 3 * i for i from 0 to 99, which is 3 * 4950 = 14850.
             SetLocal(a, kB, 0);
             Loop(a, kI, 100, [&] {
                 a.PushLocal(kB);
                 a.PushLocal(kI);
                 a.PushI(3);
                 a.Mul(GD_I, GD_V);
                 a.Add(GD_V, GD_V);
                 a.PopLocal(kB);
             });
             a.PushLocal(kB);
             a.Ret(GD_V);
         },
         {}, false, 0, 14850},
        {"a jump into the middle of a local step",
         [](GDBytecode& a) {
             // The branch passes over the push of kA, so the addition must use the 2 already on
             // the stack and store 3. If the push, addition and pop ran as one step starting from
             // kA, the result would be 6.
             int mid = a.NewLabel();
             SetLocal(a, kA, 5);
             SetLocal(a, kB, 0);
             a.PushD(2);
             a.Conv(GD_D, GD_V);
             a.B(mid);
             a.PushLocal(kA);
             a.Bind(mid);
             a.PushImmediate(1);
             a.Add(GD_I, GD_V);
             a.PopLocal(kB);
             a.PushLocal(kB);
             a.Ret(GD_V);
         },
         {}, false, 0, 3},
        {"a local test on an int32 local",
         [](GDBytecode& a) {
             // The 7 is popped into kA without a conversion, so the local holds an int32 when it
             // meets the int32 constant. Kind 3 is equality: equal operands return 1, unequal ones
             // 2.
             int no = a.NewLabel();
             a.PushImmediate(7);
             a.PopLocal(kA);
             a.PushLocal(kA);
             a.PushImmediate(7);
             a.Set(3, GD_I, GD_V);
             a.Bf(no);
             a.PushD(1);
             a.Ret(GD_D);
             a.Bind(no);
             a.PushD(2);
             a.Ret(GD_D);
         },
         {}, false, 0, 1},
        {"an int32 local and a number local as indices",
         [](GDBytecode& a) {
             // The fraction in -2.75 shows how the conversion to an index rounds: cutting it off
             // gives -2 and a sum of 1, rounding down gives -3 and a sum of 0. The loops have to
             // agree on it.
             a.PushImmediate(3);
             a.PopLocal(kA);
             SetLocal(a, kB, -2.75);
             a.PushLocal(kA);
             a.Conv(GD_V, GD_I);
             a.PushLocal(kB);
             a.Conv(GD_V, GD_I);
             a.Add(GD_I, GD_I);
             a.Ret(GD_I);
         }},
        {"an array filled and summed",
         [](GDBytecode& a) {
             // The first loop stores i in element i, with the value pushed before the index, so
             // the index is on top for the array pop. The second loop adds the elements 0 to 9,
             // which gives 45.
             Loop(a, kI, 10, [&] {
                 a.PushLocal(kI);
                 a.PushLocal(kI);
                 a.Conv(GD_V, GD_I);
                 a.Pop(GD_V, GD_V, -7, kArr, GD_REF_INSTANCE_IN_WORD);
             });
             SetLocal(a, kB, 0);
             Loop(a, kI, 10, [&] {
                 a.PushLocal(kB);
                 a.PushLocal(kI);
                 a.Conv(GD_V, GD_I);
                 a.PushVar(-7, kArr, GD_REF_INSTANCE_IN_WORD);
                 a.Add(GD_V, GD_V);
                 a.PopLocal(kB);
             });
             a.PushLocal(kB);
             a.Ret(GD_V);
         },
         {}, false, 0, 45},
        {"an array read past its end",
         [](GDBytecode& a) {
             // The write at index 2 creates the array, so the read at 5 misses the end of an
             // existing array and not a local without one.
             a.PushD(1);
             a.PushI(2);
             a.Pop(GD_V, GD_D, -7, kArr, GD_REF_INSTANCE_IN_WORD);
             a.PushI(5);
             a.PushVar(-7, kArr, GD_REF_INSTANCE_IN_WORD);
             a.Ret(GD_V);
         }},
        {"elements written and read at a fractional number local's index",
         [](GDBytecode& a) {
             // 1.75 is converted anew for both writes and for the read. The 11 comes back only if
             // the three conversions name the same element, and the second write must replace the
             // 9 there.
             SetLocal(a, kA, 1.75);
             for (double v : {9.0, 11.0}) {
                 a.PushD(v);
                 a.Conv(GD_D, GD_V);
                 a.PushLocal(kA);
                 a.Conv(GD_V, GD_I);
                 a.Pop(GD_V, GD_V, -7, kArr, GD_REF_INSTANCE_IN_WORD);
             }
             a.PushLocal(kA);
             a.Conv(GD_V, GD_I);
             a.PushVar(-7, kArr, GD_REF_INSTANCE_IN_WORD);
             a.Ret(GD_V);
         },
         {}, false, 0, 11},
        {"an element read at a number local's index past the end",
         [](GDBytecode& a) {
             // The array holds just element 0, while the index comes from a local holding the real
             // 3. This takes the out-of-range read through a converted local instead of a
             // constant.
             SetLocal(a, kA, 3);
             a.PushD(1);
             a.PushI(0);
             a.Pop(GD_V, GD_D, -7, kArr, GD_REF_INSTANCE_IN_WORD);
             a.PushLocal(kA);
             a.Conv(GD_V, GD_I);
             a.PushVar(-7, kArr, GD_REF_INSTANCE_IN_WORD);
             a.Ret(GD_V);
         }},
        {"an element written at a negative number local's index",
         [](GDBytecode& a) {
             // The array exists before the write at -1. Element 0 is read last, so a loop that
             // ignored the bad index, or wrote to another place, would give a different outcome
             // from one that raises.
             SetLocal(a, kA, -1);
             a.PushD(1);
             a.PushI(0);
             a.Pop(GD_V, GD_D, -7, kArr, GD_REF_INSTANCE_IN_WORD);
             a.PushD(5);
             a.Conv(GD_D, GD_V);
             a.PushLocal(kA);
             a.Conv(GD_V, GD_I);
             a.Pop(GD_V, GD_V, -7, kArr, GD_REF_INSTANCE_IN_WORD);
             a.PushI(0);
             a.PushVar(-7, kArr, GD_REF_INSTANCE_IN_WORD);
             a.Ret(GD_V);
         }},
        {"an argument past the count", [](GDBytecode& a) { a.PushVar(-13, 3); a.Ret(GD_V); }, {1}},
        {"a local read before it is set", [](GDBytecode& a) { a.PushLocal(kB); a.Ret(GD_V); }},
        {"members of a struct self",
         [](GDBytecode& a) {
             // kX starts at 0 and gains kY = 1.25 in each of 50 rounds, which is 62.5. These
             // values are exact in binary, so the sum can be compared without a tolerance.
             Loop(a, kI, 50, [&] {
                 a.PushVar(-1, kX);
                 a.PushVar(-1, kY);
                 a.Add(GD_V, GD_V);
                 a.Pop(GD_V, GD_V, -1, kX);
             });
             a.PushVar(-1, kX);
             a.Ret(GD_V);
         },
         {}, true, 0, 62.5},
        {"a member self does not have", [](GDBytecode& a) { a.PushVar(-1, 100020); a.Ret(GD_V); }, {}, true},
        {"arguments read",
         [](GDBytecode& a) {
             a.PushVar(-13, 0);
             a.PushVar(-13, 1);
             a.Add(GD_V, GD_V);
             a.Ret(GD_V);
         },
         {4, 5}, false, 0, 9},
        {"a branch on an int32", [](GDBytecode& a) {
             // 2 is true but has its lowest bit clear, so a loop that looked at that bit alone
             // would take the other way and return 10.
             int yes = a.NewLabel();
             a.PushImmediate(2);
             a.Bt(yes);
             a.PushImmediate(10);
             a.Ret(GD_I);
             a.Bind(yes);
             a.PushImmediate(20);
             a.Ret(GD_I);
         }},
        {"a branch on a number", [](GDBytecode& a) {
             // 0.25 lies between zero and one half. A test for nonzero, a cast to an integer and a
             // threshold at one half do not all agree on it, so loops using different rules would
             // part here.
             int yes = a.NewLabel();
             a.PushD(0.25);
             a.Bf(yes);
             a.PushImmediate(10);
             a.Ret(GD_I);
             a.Bind(yes);
             a.PushImmediate(20);
             a.Ret(GD_I);
         }},
        {"a runaway loop meets the budget", [](GDBytecode& a) {
             int top = a.NewLabel();
             a.Bind(top);
             a.B(top);
         }, {}, false, 1000},
        {"two number locals multiplied into a local",
         [](GDBytecode& a) {
             // 1.5 * -4 = -6, with both operands and the target being locals.
             SetLocal(a, kA, 1.5);
             SetLocal(a, kB, -4);
             a.PushLocal(kA);
             a.PushLocal(kB);
             a.Mul(GD_V, GD_V);
             a.PopLocal(kI);
             a.PushLocal(kI);
             a.Ret(GD_V);
         },
         {}, false, 0, -6},
        {"two int32 locals: the sum wraps and is no value a local takes bitwise",
         [](GDBytecode& a) {
             // Both locals hold int32 values, pushed as integers and popped unconverted.
             // 2147483647 + 1 does not fit, so the sum must wrap in the same way in both loops and
             // keep its int32 kind.
             a.PushI(2147483647);
             a.PopLocal(kA);
             a.PushImmediate(1);
             a.PopLocal(kB);
             a.PushLocal(kA);
             a.PushLocal(kB);
             a.Add(GD_V, GD_V);
             a.PopLocal(kI);
             a.PushLocal(kI);
             a.Ret(GD_V);
         }},
        {"two int32 locals divided",
         [](GDBytecode& a) {
             // An int32 7 over an int32 0, with both read from locals. Operation 0x09 is the
             // division, and what it does with the zero must match in both loops, be it a value or
             // a message.
             a.PushImmediate(7);
             a.PopLocal(kA);
             a.PushImmediate(0);
             a.PopLocal(kB);
             a.PushLocal(kA);
             a.PushLocal(kB);
             a.Binary(0x09, GD_V, GD_V);
             a.Ret(GD_V);
         }},
        {"a pair of locals, one never set",
         [](GDBytecode& a) { SetLocal(a, kA, 2); a.PushLocal(kA); a.PushLocal(kB); a.Sub(GD_V, GD_V); a.Ret(GD_V); }},
        {"a pair of locals pushed for a later instruction",
         [](GDBytecode& a) {
             // The difference 2 - 3 = -1 is not popped into a local but stays on the stack for the
             // multiplication by 10, giving -10. The subtraction of the two locals must therefore
             // leave its result as an ordinary item.
             SetLocal(a, kA, 2);
             SetLocal(a, kB, 3);
             a.PushLocal(kA);
             a.PushLocal(kB);
             a.Sub(GD_V, GD_V);
             a.PushD(10);
             a.Mul(GD_D, GD_V);
             a.Ret(GD_V);
         },
         {}, false, 0, -10},
        {"a pair into a local holding an array",
         [](GDBytecode& a) {
             // kArr holds an array when the sum 2 + 2 = 4 is stored in it. The store has to
             // release the old array before the number takes its place, so plainly copying the
             // bits over it is not enough.
             SetLocal(a, kA, 2);
             a.PushD(6);
             a.PushI(0);
             a.Pop(GD_V, GD_D, -7, kArr, GD_REF_INSTANCE_IN_WORD);
             a.PushLocal(kA);
             a.PushLocal(kA);
             a.Add(GD_V, GD_V);
             a.PopLocal(kArr);
             a.PushLocal(kArr);
             a.Ret(GD_V);
         },
         {}, false, 0, 4},
        {"a jump to the second push of a pair",
         [](GDBytecode& a) {
             // With the first push jumped over, the left operand is the 100 from before the
             // branch: 100 - 7 = 93. Running the two pushes as a unit would give 5 - 7 = -2.
             int mid = a.NewLabel();
             SetLocal(a, kA, 5);
             SetLocal(a, kB, 7);
             a.PushD(100);
             a.Conv(GD_D, GD_V);
             a.B(mid);
             a.PushLocal(kA);
             a.Bind(mid);
             a.PushLocal(kB);
             a.Sub(GD_V, GD_V);
             a.Ret(GD_V);
         },
         {}, false, 0, 93},
        {"arguments subtracted, one past the count", [](GDBytecode& a) {
             // Two arguments are passed, so slot 2 is past the count. The subtraction meets the
             // missing value as its right operand.
             a.PushVar(-13, 0); a.PushVar(-13, 2); a.Sub(GD_V, GD_V); a.Ret(GD_V); }, {4, 5}},
        {"arguments multiplied into a local", [](GDBytecode& a) {
             SetLocal(a, kA, 0);
             a.PushVar(-13, 1); a.PushVar(-13, 0); a.Mul(GD_V, GD_V); a.PopLocal(kA); a.PushLocal(kA); a.Ret(GD_V); },
         {4, 5}, false, 0, 20},
        {"members of a struct self, one it does not have",
         [](GDBytecode& a) { a.PushVar(-1, kX); a.PushVar(-1, 100021); a.Add(GD_V, GD_V); a.Ret(GD_V); }, {}, true},
        {"members of a struct self into a local",
         [](GDBytecode& a) {
             // Both operands are the same member, so the result is 1.25 * 1.25 = 1.5625.
             SetLocal(a, kA, 0);
             a.PushVar(-1, kY);
             a.PushVar(-1, kY);
             a.Mul(GD_V, GD_V);
             a.PopLocal(kA);
             a.PushLocal(kA);
             a.Ret(GD_V);
         },
         {}, true, 0, 1.5625},
        {"a local with a product of a local added into a local",
         [](GDBytecode& a) {
             // kA is pushed first and is the left operand: 10 - 2.5 * 4 = 0. Swapping the operands
             // would go unseen with these numbers, but grouping them as (10 - 2.5) * 4 would give
             // 30.
             SetLocal(a, kA, 10);
             SetLocal(a, kB, 2.5);
             a.PushLocal(kA);
             a.PushLocal(kB);
             a.PushI(4);
             a.Mul(GD_I, GD_V);
             a.Sub(GD_V, GD_V);
             a.PopLocal(kI);
             a.PushLocal(kI);
             a.Ret(GD_V);
         },
         {}, false, 0, 0},
        {"an int32 local with a product of a local, into a local holding an array",
         [](GDBytecode& a) {
             // The inner operation here is an addition, 0.5 + 2 = 2.5, and the int32 3 on its left
             // makes 5.5. The target kArr holds an array that the store must release.
             a.PushImmediate(3);
             a.PopLocal(kA);
             SetLocal(a, kB, 0.5);
             a.PushD(6);
             a.PushI(0);
             a.Pop(GD_V, GD_D, -7, kArr, GD_REF_INSTANCE_IN_WORD);
             a.PushLocal(kA);
             a.PushLocal(kB);
             a.PushImmediate(2);
             a.Add(GD_I, GD_V);
             a.Add(GD_V, GD_V);
             a.PopLocal(kArr);
             a.PushLocal(kArr);
             a.Ret(GD_V);
         },
         {}, false, 0, 5.5},
        {"a product of an int32 local is left to the singles",
         [](GDBytecode& a) {
             // kB holds an int32 while kA holds a real, so the product 7 * 3 = 21 is made from
             // integers before it is added to the real 1.
             SetLocal(a, kA, 1);
             a.PushImmediate(7);
             a.PopLocal(kB);
             a.PushLocal(kA);
             a.PushLocal(kB);
             a.PushImmediate(3);
             a.Mul(GD_I, GD_V);
             a.Add(GD_V, GD_V);
             a.PopLocal(kI);
             a.PushLocal(kI);
             a.Ret(GD_V);
         }},
        {"a loop stepping one local and testing another",
         [](GDBytecode& a) {
             // kB is stepped and its new value plus 1 becomes kA, which the test reads. kA goes 0,
             // 2, 3, 4, 5 while kB goes 0, 1, 2, 3, 4, so the loop ends with kB at 4. Testing the
             // stepped local by mistake would give 5.
             int top = a.NewLabel(), done = a.NewLabel();
             SetLocal(a, kA, 0);
             SetLocal(a, kB, 0);
             a.Bind(top);
             a.PushLocal(kA);
             a.PushI(5);
             a.Set(1, GD_I, GD_V);
             a.Bf(done);
             a.PushLocal(kB);
             a.PushImmediate(1);
             a.Add(GD_I, GD_V);
             a.PopLocal(kB);
             a.PushLocal(kB);
             a.PushImmediate(1);
             a.Add(GD_I, GD_V);
             a.PopLocal(kA);
             a.B(top);
             a.Bind(done);
             a.PushLocal(kB);
             a.Ret(GD_V);
         },
         {}, false, 0, 4},
        {"a loop counting down with a bt",
         [](GDBytecode& a) {
             // The exit is a Bt on "less than or equal to 0". kA takes the values 10, 7, 4 and 1,
             // which add up to 22, and the test ends the loop at -2.
             int top = a.NewLabel(), done = a.NewLabel();
             SetLocal(a, kA, 10);
             SetLocal(a, kB, 0);
             a.Bind(top);
             a.PushLocal(kA);
             a.PushI(0);
             a.Set(2, GD_I, GD_V);
             a.Bt(done);
             a.PushLocal(kB);
             a.PushLocal(kA);
             a.Add(GD_V, GD_V);
             a.PopLocal(kB);
             a.PushLocal(kA);
             a.PushImmediate(3);
             a.Sub(GD_I, GD_V);
             a.PopLocal(kA);
             a.B(top);
             a.Bind(done);
             a.PushLocal(kB);
             a.Ret(GD_V);
         },
         {}, false, 0, 22},
        {"members of a struct self into its other member",
         [](GDBytecode& a) {
             // kY is both an operand and the target, so it must be read before it is written: 0 -
             // 1.25 = -1.25.
             a.PushVar(-1, kX);
             a.PushVar(-1, kY);
             a.Sub(GD_V, GD_V);
             a.Pop(GD_V, GD_V, -1, kY);
             a.PushVar(-1, kY);
             a.Ret(GD_V);
         },
         {}, true, 0, -1.25},
        {"a counted loop meets the budget",
         [](GDBytecode& a) {
             // 100000 rounds cannot finish within 500 instructions, so the budget must also stop a
             // loop that does real work, not just a bare branch.
             SetLocal(a, kB, 0);
             Loop(a, kI, 100000, [&] {
                 a.PushLocal(kB);
                 a.PushLocal(kI);
                 a.Add(GD_V, GD_V);
                 a.PopLocal(kB);
             });
             a.PushLocal(kB);
             a.Ret(GD_V);
         },
         {}, false, 500},
        {"an addition on an empty stack", [](GDBytecode& a) { a.Add(GD_V, GD_V); a.Ret(GD_V); }},
        {"a pop of an empty stack", [](GDBytecode& a) { a.PopLocal(kA); a.PushLocal(kA); a.Ret(GD_V); }},
        {"popz of an unset value", [](GDBytecode& a) { a.PushVar(-14, kA); a.Popz(GD_V); a.Exit(); }},
    };
    return cases;
}

class VMLoopsTest : public VMFixture {
protected:
    // Run switches the checking loop off by itself; this covers a test that is left before it gets
    // there.
    void TearDown() override
    {
        g_VMCheckingLoop = false;
        VMFixture::TearDown();
    }

    Outcome Run(const LoopCase& c, bool checking)
    {
        // The program is assembled afresh for each run, so nothing one loop might leave in a code
        // unit reaches the other.
        GDBytecode a;
        c.build(a);
        CCode* code = Unit(a, int32_t(c.args.size()), 16);
        ZyObjectBase* self = nullptr;
        // The struct is also made anew. Several cases write to its members, and a second run on
        // the same object would start from the values left by the first.
        if (c.structSelf) {
            self = ZyObjectBase::Alloc(4, VALUE_UNSET, OBJECT_KIND_STRUCT, true);
            RValue zero = V_Real(0), one = V_Real(1.25);
            Variable_SetOnObject(self, kX, ARRAY_INDEX_NONE, &zero);
            Variable_SetOnObject(self, kY, ARRAY_INDEX_NONE, &one);
        }
        std::vector<RValue> args;
        for (double d : c.args)
            args.push_back(V_Real(d));
        g_VMCheckingLoop = checking;
        g_VMInstructionBudget = c.budget;
        Outcome o;
        // If the run raises, the assignment inside the lambda is not reached and this value stays.
        // The kind and bits are then the same for both loops, and the message decides.
        RValue result = V_Real(-12345);
        o.message = Raised([&] { result = RunUnit(code, args, reinterpret_cast<CInstance*>(self)); });
        g_VMCheckingLoop = false;
        g_VMInstructionBudget = 0;
        o.kind = RValue_Kind(&result);
        // Copied before the release below, since the outcome keeps plain bits and no reference to
        // the value.
        std::memcpy(&o.bits, &result, 8);
        // An int32 fills just the low half of the eight bytes copied. The rest may hold anything,
        // so it is cut off to keep it out of the comparison.
        if (o.kind == VALUE_INT32)
            o.bits &= 0xFFFFFFFFu;
        RValue_Release(&result);
        return o;
    }
};

TEST_F(VMLoopsTest, EveryProgramGivesTheSameResultAndErrorInBothLoops)
{
    // A script both loops call: f(n) = n <= 0 ? 0 : f(n - 1) + n.
    int32_t id = AddScript(nullptr, "sum_down");
    // The script was registered without code because its body needs the id to call itself. The
    // unit is put into the table further down, once it is assembled.
    GDBytecode f;
    int recurse = f.NewLabel();
    f.PushVar(-13, 0);
    f.PushImmediate(0);
    f.Set(2, GD_I, GD_V);
    f.Bf(recurse);
    f.PushImmediate(0);
    f.Ret(GD_I);
    f.Bind(recurse);
    f.PushVar(-13, 0);
    f.PushImmediate(1);
    f.Sub(GD_I, GD_V);
    f.Call(id, 1);
    f.PushVar(-13, 0);
    f.Add(GD_V, GD_V);
    f.Ret(GD_V);
    g_Scripts.scripts[id - 100000]->m_code = Unit(f, 1);

    // Scripts for the calls both loops make, each taking another way out of its frame.
    auto script = [&](const char* name, int32_t args, int32_t flags, const std::function<void(GDBytecode&)>& build) {
        // Assembles the body, registers the name and puts the unit into the script's slot. The
        // unit gets 8 locals; args and flags set its declared argument count and its code flags.
        GDBytecode code;
        build(code);
        int32_t n = AddScript(nullptr, name);
        g_Scripts.scripts[n - 100000]->m_code = Unit(code, args, 8, flags);
        return n;
    };
    int32_t third = script("third", 3, 0, [](GDBytecode& a) { a.PushVar(-13, 2); a.Ret(GD_V); });
    int32_t fallsOff = script("falls_off", 0, 0, [](GDBytecode& a) { a.PushImmediate(4); a.Popz(GD_I); });
    int32_t exits = script("exits", 0, 0, [](GDBytecode& a) { a.Exit(); });
    int32_t same = script("same", 1, 0, [](GDBytecode& a) { a.PushVar(-13, 0); a.Ret(GD_V); });
    // Returns the 8 with the 7 still beneath it. The 7 belongs to this frame and must not be seen
    // by the caller.
    int32_t leaves = script("leaves_an_item", 0, 0, [](GDBytecode& a) { a.PushD(7); a.PushD(8); a.Ret(GD_D); });
    int32_t localSquare = script("local_square", 1, 0, [](GDBytecode& a) {
        a.PushVar(-13, 0);
        a.PopLocal(kA);
        a.PushLocal(kA);
        a.PushLocal(kA);
        a.Mul(GD_V, GD_V);
        a.Ret(GD_V);
    });
    int32_t noLocals = script("no_locals", 1, CODE_FLAG_NO_LOCALS, [](GDBytecode& a) {
        a.PushVar(-13, 0);
        a.PushImmediate(1);
        a.Add(GD_I, GD_V);
        a.Ret(GD_V);
    });
    // Returns slot 0 minus slot 1. The item pushed last becomes slot 0, so pushing 3 and then 4
    // gives 4 - 3 = 1.
    int32_t difference = script("difference", 2, 0, [](GDBytecode& a) {
        a.PushVar(-13, 0);
        a.PushVar(-13, 1);
        a.Sub(GD_V, GD_V);
        a.Ret(GD_V);
    });
    int32_t bad = script("bad_entry", 0, 0, [](GDBytecode& a) { a.PushD(1); a.Ret(GD_D); });
    // Offset 4 lies inside the operand of the PushD at 0. It is set after assembly, so the unit
    // itself is well formed and just its entry is not.
    g_Scripts.scripts[bad - 100000]->m_code->m_entryOffset = 4;
    int32_t missing = script("missing", 0, 0, [](GDBytecode& a) { a.Exit(); });
    // The id stays within the table while its slot is empty, which differs from an id beyond the
    // table's end.
    g_Scripts.scripts[missing - 100000] = nullptr;

    std::vector<LoopCase> cases = Cases();
    // 40 + 39 + ... + 1 = 40 * 41 / 2 = 820.
    cases.push_back({"a recursive script", [id](GDBytecode& a) { a.PushD(40); a.Call(id, 1); a.Ret(GD_V); }, {}, false, 0, 820});
    // 3000 * 3001 / 2 = 4501500. The additions are made while the calls return, so frames from
    // before a stack growth must still hold their argument afterwards.
    cases.push_back({"recursion deep enough to grow the stack",
                     [id](GDBytecode& a) { a.PushD(3000); a.Call(id, 1); a.Ret(GD_V); }, {}, false, 0, 4501500});
    // 500 nested calls need more than 100 instructions, so the run ends inside the recursion. A
    // loop that started a new count at a call would finish and return a number instead.
    cases.push_back({"calls count against the budget",
                     [id](GDBytecode& a) { a.PushD(500); a.Call(id, 1); a.Ret(GD_V); }, {}, false, 100});
    cases.push_back({"a script given fewer arguments than it takes",
                     [third](GDBytecode& a) { a.PushD(1); a.Call(third, 1); a.Ret(GD_V); }});
    // 2 and 3 end up in slots 1 and 2, beyond the one declared argument. They have to be removed
    // with the frame, and the 4 in slot 0 is returned.
    cases.push_back({"a script given more arguments than it takes",
                     [same](GDBytecode& a) { a.PushD(2); a.PushD(3); a.PushD(4); a.Call(same, 3); a.Ret(GD_V); },
                     {}, false, 0, 4});
    cases.push_back({"a script that falls off its end", [fallsOff](GDBytecode& a) { a.Call(fallsOff, 0); a.Ret(GD_V); },
                     {}, false, 0, 0});
    cases.push_back({"a script that exits", [exits](GDBytecode& a) { a.Call(exits, 0); a.Ret(GD_V); }});
    // The 1 below the call must be what the addition finds: 1 + 8 = 9. If the script's leftover 7
    // stayed on the stack, the sum would be 15.
    cases.push_back({"a script returning over an item it left",
                     [leaves](GDBytecode& a) { a.PushD(1); a.Call(leaves, 0); a.Add(GD_V, GD_V); a.Ret(GD_V); },
                     {}, false, 0, 9});
    // The script stores to its own kA while the caller keeps its sum in kB, so the two sets of
    // locals must stay apart. The squares of 0 to 19 add up to 2470.
    cases.push_back({"a script with locals of its own, called in a loop",
                     [localSquare](GDBytecode& a) {
                         SetLocal(a, kB, 0);
                         Loop(a, kI, 20, [&] {
                             a.PushLocal(kB);
                             a.PushLocal(kI);
                             a.Call(localSquare, 1);
                             a.Add(GD_V, GD_V);
                             a.PopLocal(kB);
                         });
                         a.PushLocal(kB);
                         a.Ret(GD_V);
                     },
                     {}, false, 0, 2470});
    cases.push_back({"a script without a locals object",
                     [noLocals](GDBytecode& a) { a.PushD(41); a.Call(noLocals, 1); a.Ret(GD_V); }, {}, false, 0, 42});
    // The array goes in as an argument and comes back as the return value into kB. Reading 6 at
    // index 1 through kB shows that it survived the end of the frame.
    cases.push_back({"an array passed through a script",
                     [same](GDBytecode& a) {
                         a.PushD(6);
                         a.PushI(1);
                         a.Pop(GD_V, GD_D, -7, kArr, GD_REF_INSTANCE_IN_WORD);
                         a.PushLocal(kArr);
                         a.Call(same, 1);
                         a.PopLocal(kB);
                         a.PushI(1);
                         a.PushVar(-7, kB, GD_REF_INSTANCE_IN_WORD);
                         a.Ret(GD_V);
                     },
                     {}, false, 0, 6});
    cases.push_back({"a one-expression script on numbers",
                     [difference](GDBytecode& a) { a.PushD(3); a.PushD(4); a.Call(difference, 2); a.Ret(GD_V); },
                     {}, false, 0, 1});
    // Slot 0 is 1 and slot 1 is -2147483647, so the difference is 2147483648, one more than an
    // int32 can hold. Both loops must treat the overflow alike.
    cases.push_back({"a one-expression script on int32 items",
                     [difference](GDBytecode& a) { a.PushI(-2147483647); a.PushI(1); a.Call(difference, 2); a.Ret(GD_V); }});
    // The true is pushed first and becomes slot 1, so the bool is the right operand of 4 - true.
    cases.push_back({"a one-expression script on a bool",
                     [difference](GDBytecode& a) {
                         a.PushB(true);
                         a.Conv(GD_B, GD_V);
                         a.PushD(4);
                         a.Call(difference, 2);
                         a.Ret(GD_V);
                     }});
    // The array is pushed first and lands in slot 2, which the script does not declare. 10 - 3 = 7
    // uses the numbers alone, but the array still has to be released with the arguments.
    cases.push_back({"a one-expression script given an array beside its numbers",
                     [difference](GDBytecode& a) {
                         a.PushD(6);
                         a.PushI(1);
                         a.Pop(GD_V, GD_D, -7, kArr, GD_REF_INSTANCE_IN_WORD);
                         a.PushLocal(kArr);
                         a.PushD(3);
                         a.PushD(10);
                         a.Call(difference, 3);
                         a.Ret(GD_V);
                     },
                     {}, false, 0, 7});
    // kI is pushed last and is slot 0, so each round sets kB to i - kB. From 0 it goes 0, 1, 1, 2,
    // 2, 3, 3, 4, 4, 5.
    cases.push_back({"a one-expression script called in a loop",
                     [difference](GDBytecode& a) {
                         SetLocal(a, kB, 0);
                         Loop(a, kI, 10, [&] {
                             a.PushLocal(kB);
                             a.PushLocal(kI);
                             a.Call(difference, 2);
                             a.PopLocal(kB);
                         });
                         a.PushLocal(kB);
                         a.Ret(GD_V);
                     },
                     {}, false, 0, 5});
    // The 3 is slot 0 and slot 1 was not passed, so the subtraction meets an undefined right
    // operand.
    cases.push_back({"a one-expression script given one argument too few",
                     [difference](GDBytecode& a) { a.PushD(3); a.Call(difference, 1); a.Ret(GD_V); }});
    cases.push_back({"a script whose entry is no instruction start",
                     [bad](GDBytecode& a) { a.Call(bad, 0); a.Ret(GD_V); }});
    cases.push_back({"a call of a script slot left empty", [missing](GDBytecode& a) { a.Call(missing, 0); a.Ret(GD_V); }});
    // The stack is empty, so the call asks for an argument that is not there.
    cases.push_back({"a call with fewer items than arguments", [same](GDBytecode& a) { a.Call(same, 1); a.Ret(GD_V); }});
    for (const LoopCase& c : cases) {
        Outcome fast = Run(c, false);
        Outcome checking = Run(c, true);
        EXPECT_EQ(fast.message, checking.message) << c.name;
        EXPECT_EQ(fast.kind, checking.kind) << c.name;
        // Compares bits, not numbers: two NaN results with the same bits match, while 0 and -0 do
        // not.
        EXPECT_EQ(fast.bits, checking.bits) << c.name;
        // False for NaN, so cases without an expected number skip the check. The others must give
        // a real; an int32 with the same number would fail on its kind.
        if (c.expected == c.expected) {
            double value;
            std::memcpy(&value, &fast.bits, 8);
            EXPECT_EQ(fast.kind, VALUE_REAL) << c.name;
            EXPECT_EQ(value, c.expected) << c.name;
        }
    }
}

} // namespace
