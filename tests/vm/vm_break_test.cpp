// The break instruction's sub-operations: index checks, nested array writes and reads, owners and statics.
#include <gtest/gtest.h>

#include "core/array.h"
#include "core/rvalue.h"
#include "vm/vm_break.h"
#include "support/vm_fixture.h"

namespace {

class VMBreakTest : public VMFixture {
protected:
    // These globals outlive a test, so they are cleared here even when an assertion ends the body
    // early. Otherwise the next test could start with a pointer to a released array.
    void TearDown() override
    {
        g_pCurrentArrayReference = nullptr;
        g_pSavedArrayReference = nullptr;
        g_CurrentArrayOwner = 0;
        VMFixture::TearDown();
    }

    // The caller owns the returned value and has to release it.
    static RValue NewArray()
    {
        RValue v = V_Kind(VALUE_ARRAY);
        v.arr = RefDynamicArrayOfRValue::Create();
        return v;
    }

    // Runs with argument 0 and gives back its final value too.
    RValue RunWith(CCode* code, RValue* arg)
    {
        // A starting value no test expects, so a run that never stores its result shows up.
        RValue result = V_Real(-12345);
        VM_ExecCode(code, nullptr, nullptr, &result, nullptr, 1, arg, nullptr);
        return result;
    }
};

TEST_F(VMBreakTest, CheckedIndexKeepsTheIndexWithinItsLimit)
{
    struct Row {
        int32_t index;
        const char* error;
    };
    const Row rows[] = {{0, "<none>"}, {31999, "<none>"}, {32000, "Array index must be < 32000"},
                        {-1, "Array index must be positive"}};
    for (const Row& row : rows) {
        GDBytecode a;
        a.PushI(row.index);
        a.Break(-1);
        a.Ret(GD_I);
        CCode* code = Unit(a);
        EXPECT_EQ(RunError(code), row.error) << row.index;
        if (std::string(row.error) == "<none>") {
            EXPECT_EQ(RunReal(code), double(row.index)) << "the index stays";
        }
    }
}

TEST_F(VMBreakTest, NestedArrayWriteThenRead)
{
    // The write needs its operands in this order: value, container, index. pushac uses up the
    // argument and the 2 and leaves a pointer in the container's place, so popaf finds 7, pointer,
    // 3.
    GDBytecode a;
    a.PushI(7);
    a.PushVar(-13, 0);
    a.PushI(2);
    a.Break(-4); // pushac: a pointer to a[2], made an array
    a.PushI(3);
    a.Break(-3); // popaf: a[2][3] = 7
    // Reading goes one level at a time: the first pushaf yields the inner array, which then serves
    // as the container for the second.
    a.PushVar(-13, 0);
    a.PushI(2);
    a.Break(-2); // pushaf
    a.PushI(3);
    a.Break(-2);
    a.Ret(GD_V);
    CCode* code = Unit(a, 1);
    RValue array = NewArray();
    RValue r = RunWith(code, &array);
    EXPECT_EQ(RValue_ToReal(&r), 7.0);
    ASSERT_EQ(RValue_Kind(&array), VALUE_ARRAY);
    // Writing grows an array just far enough to hold the index: index 2 gives length 3, and index
    // 3 gives the inner array length 4.
    EXPECT_EQ(array.arr->m_length, 3);
    RValue* inner = RefDynamicArrayOfRValue::ElementAt(array.arr, 2);
    ASSERT_EQ(RValue_Kind(inner), VALUE_ARRAY);
    EXPECT_EQ(inner->arr->m_length, 4);
    EXPECT_EQ(g_pCurrentArrayReference, nullptr) << "popaf clears the current reference";
    RValue_Release(&array);
    RValue_Release(&r);
}

TEST_F(VMBreakTest, ArrayOperationErrors)
{
    struct Row {
        const char* what;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*emit)(GDBytecode&);
        const char* error;
    };
    // Every row runs against an empty array, which is why the range messages end in [0], its
    // length. The last message shows the sub-operation as unsigned hex: -10 becomes fffffff6.
    const Row rows[] = {
        {"pushaf past the end",
         [](GDBytecode& a) {
             a.PushVar(-13, 0);
             a.PushI(5);
             a.Break(-2);
         },
         "Variable Index [5] out of range [0]"},
        {"popaf without a pointer",
         [](GDBytecode& a) {
             // The second 1 stands where popaf expects the pointer left by pushac.
             a.PushI(1);
             a.PushI(1);
             a.PushI(0);
             a.Break(-3);
         },
         "Array setup incorrect"},
        {"pushac of a number",
         [](GDBytecode& a) {
             a.PushI(1);
             a.PushI(0);
             a.Break(-4);
         },
         "variable is not an array"},
        {"pushac of a negative index",
         [](GDBytecode& a) {
             a.PushVar(-13, 0);
             a.PushI(-2);
             a.Break(-4);
         },
         "Variable Index [-2] out of range [0]"},
        {"pushac past the array limit",
         [](GDBytecode& a) {
             a.PushVar(-13, 0);
             a.PushI(2000000000);
             a.Break(-4);
         },
         "index out of bounds request 2000000000 maximum size is 67108864"},
        {"an unknown sub-operation", [](GDBytecode& a) { a.Break(-10); }, "Unhandled break instruction fffffff6"},
    };
    for (const Row& row : rows) {
        GDBytecode a;
        row.emit(a);
        a.Ret(GD_V);
        CCode* code = Unit(a, 1);
        RValue array = NewArray();
        // The result is released only when the run returns; after a raise there is no value to
        // give back.
        std::string error = Raised([&] {
            RValue r = RunWith(code, &array);
            RValue_Release(&r);
        });
        EXPECT_EQ(error, row.error) << row.what;
        // A refused operation must not have grown the array first.
        EXPECT_EQ(array.arr->m_length, 0) << row.what;
        RValue_Release(&array);
    }
}

// A global, since a builtin is a bare function and has nowhere else to keep a count.
int g_InitialiserRuns;
void CountRun(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    g_InitialiserRuns++;
    result = V_Real(0);
}

TEST_F(VMBreakTest, StaticInitialiserRunsOnce)
{
    Code_Function_Add("count_run", CountRun, 0, false);
    GDBytecode a;
    int done = a.NewLabel();
    // Leaves true once setstatic has run for this code, and the branch then skips both the
    // initialiser and setstatic. The mark has to last between runs, so one CCode is run three
    // times.
    a.Break(-6); // isstaticok
    a.Bt(done);
    a.Call(0, 0);
    // Drops the builtin's result, so both paths reach the label with the same stack.
    a.Popz(GD_V);
    a.Break(-7); // setstatic
    a.Bind(done);
    a.PushI(1);
    a.Ret(GD_I);
    CCode* code = Unit(a);
    g_InitialiserRuns = 0;
    RunReal(code);
    RunReal(code);
    RunReal(code);
    EXPECT_EQ(g_InitialiserRuns, 1);
}

TEST_F(VMBreakTest, OwnerAndSavedArrayReference)
{
    GDBytecode a;
    // The owner is set before pushac, because the array that pushac creates at a[1] takes the
    // owner current at that moment, 77.
    a.PushI(77);
    a.Break(-5); // setowner
    a.PushI(0);
    a.PushVar(-13, 0);
    a.PushI(1);
    a.Break(-4); // pushac: the current reference is a[1]
    a.Break(-8); // savearef
    // The discards mirror the pushes: first the variable left by pushac, then the integer 0
    // beneath it.
    a.Popz(GD_V);
    a.Popz(GD_I);
    a.PushI(5);
    a.Ret(GD_I);
    CCode* code = Unit(a, 1);
    RValue array = NewArray();
    RValue r = RunWith(code, &array);
    RefDynamicArrayOfRValue* inner = RefDynamicArrayOfRValue::ElementAt(array.arr, 1)->arr;
    EXPECT_EQ(g_pSavedArrayReference, inner);
    EXPECT_EQ(RefDynamicArrayOfRValue::Owner(inner), 77);

    GDBytecode restore;
    restore.Break(-9); // restorearef
    restore.PushI(1);
    restore.Ret(GD_I);
    // Cleared first, so finding the inner array here afterwards proves that restorearef put it
    // back. The saved reference is moved, not copied, and ends up null.
    g_pCurrentArrayReference = nullptr;
    RunReal(Unit(restore));
    EXPECT_EQ(g_pCurrentArrayReference, inner);
    EXPECT_EQ(g_pSavedArrayReference, nullptr);
    // The inner array belongs to the outer one, so the global must let go of it before the release
    // below.
    g_pCurrentArrayReference = nullptr;
    RValue_Release(&array);
    RValue_Release(&r);
}

} // namespace
