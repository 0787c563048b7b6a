// Pushes: constants of every type and variable reads over the interpreter's targets with their reports.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "core/rvalue.h"
#include "core/gc.h"
#include "core/gc_table.h"
#include "object/global_variables.h"
#include "script/code_variable.h"
#include "instance/variable_access.h"
#include "script/code_tables.h"
#include "support/variable_fixture.h"
#include "support/vm_fixture.h"

namespace variable_test {
namespace {

// Runs short bytecode units that push a value and return it, then checks the kind, number or text
// that comes back, or the message raised. The fixture joins a world of objects and variables with
// a unit builder: SetUp brings the world up first, then adds a global object and a two-entry
// string table, and TearDown takes them away again. The failure tests run one unit several times
// and flip interpreter-wide switches in between, so the order of those runs matters.
class VMPushTest : public VariableWorld, public VMUnits {
protected:
    void SetUp() override
    {
        VariableWorld::SetUp();
        Begin();
        g_GlobalObject = Keep(ZyObjectBase::Alloc(4, VALUE_UNSET, OBJECT_KIND_STRUCT, false));
        CodeStrings_SetTable(reinterpret_cast<const uint8_t*>(kImage), 4, 2);
    }
    void TearDown() override
    {
        CodeStrings_SetTable(nullptr, 0, 0);
        End();
        // The pointer is saved first because the object is destroyed only after the world's own
        // teardown, which may change g_GlobalObject.
        ZyObjectBase* global = g_GlobalObject;
        VariableWorld::TearDown();
        // The object leaves the collector's generations before it is destroyed, so that they keep
        // no pointer to freed memory.
        GC_RemoveFromGenerations(global);
        ZyObjectBase::Destroy(global, false);
    }

    // The value one push leaves, returned through ret.v.
    RValue PushResult(const GDBytecode& push, CInstance* self = nullptr)
    {
        // The return is added to a copy, so the caller's unit stays as it was. Returning as GD_V
        // keeps the kind the push produced, which the tests check.
        GDBytecode a = push;
        a.Ret(GD_V);
        return RunUnit(Unit(a), {}, self);
    }

    // Two strings, "alpha" and "", in the layout of the game file's table.
    static constexpr char kImage[] = "\0\0\0\0\x02\0\0\0\x10\0\0\0\x1a\0\0\0\x05\0\0\0alpha\0\0\0\0\0";
};

TEST_F(VMPushTest, ConstantsOfEveryType)
{
    struct Case {
        const char* what;
        void (*emit)(GDBytecode&);
        uint32_t kind;
        double number;
        const char* text;
    };
    // 2.25 and 0.5 are exact in binary, so plain equality works. -70000 does not fit in 16 bits
    // and would come back as -4464 if cut short; 1 << 40 does the same job for 32 bits.
    const Case cases[] = {
        {"push.d", [](GDBytecode& a) { a.PushD(2.25); }, VALUE_REAL, 2.25, nullptr},
        {"push.f", [](GDBytecode& a) { a.PushF(0.5f); }, VALUE_REAL, 0.5, nullptr},
        {"push.i", [](GDBytecode& a) { a.PushI(-70000); }, VALUE_INT32, -70000, nullptr},
        {"push.l", [](GDBytecode& a) { a.PushL(int64_t(1) << 40); }, VALUE_INT64, double(int64_t(1) << 40), nullptr},
        {"push.b", [](GDBytecode& a) { a.PushB(true); }, VALUE_BOOL, 1, nullptr},
        {"push.e", [](GDBytecode& a) { a.PushE(-2); }, VALUE_INT32, -2, nullptr},
        {"pushi.e", [](GDBytecode& a) { a.PushImmediate(-300); }, VALUE_INT32, -300, nullptr},
        {"push.s", [](GDBytecode& a) { a.PushS(0); }, VALUE_STRING, 0, "alpha"},
        {"push.s of an empty text", [](GDBytecode& a) { a.PushS(1); }, VALUE_STRING, 0, ""},
        {"push of type 7 without debugger texts", [](GDBytecode& a) { a.PushDS(4); }, VALUE_STRING, 0, ""},
    };
    for (const Case& c : cases) {
        GDBytecode a;
        c.emit(a);
        RValue r = PushResult(a);
        EXPECT_EQ(RValue_Kind(&r), c.kind) << c.what;
        // A non-null text picks the string comparison and leaves number unused. The rows expecting
        // "" also come here, since an empty text is not a null pointer.
        if (c.text)
            EXPECT_EQ(V_Text(r), c.text) << c.what;
        else
            EXPECT_EQ(RValue_ToReal(&r), c.number) << c.what;
        RValue_Release(&r);
    }
    // A string past the table is an error, not a read outside it.
    GDBytecode past;
    // SetUp registers two strings, so 0 and 1 are the valid indexes.
    past.PushS(9);
    past.Ret(GD_V);
    EXPECT_EQ(RunError(Unit(past)), "Push :: Execution Error - no string 9");
}

TEST_F(VMPushTest, VariablesOverTheTargets)
{
    CInstance* ship = AddInstance(m_objShip);
    RValue hp = V_Real(30);
    Variable_SetOnObject(ship, m_hp, ARRAY_INDEX_NONE, &hp);
    RValue g = V_Real(8);
    Variable_Global_Set(m_speed, ARRAY_INDEX_NONE, &g);
    // The pod holds its own hp of 4, which no case expects, so a read that lands on the wrong
    // object shows up as a wrong number.
    ZyObjectBase* pod = NewStruct();
    RValue podHp = V_Real(4);
    Variable_SetOnObject(pod, m_hp, ARRAY_INDEX_NONE, &podHp);

    // The local uses the id m_missing, which this test stores on no object, so the 12 it reads
    // back has to come from the local itself.
    int32_t hpId = m_hp, speedId = m_speed, localId = m_missing, shipObject = m_objShip;
    struct Case {
        const char* what;
        std::function<void(GDBytecode&)> emit;
        double expected;
    };
    const Case cases[] = {
        {"self", [&](GDBytecode& a) { a.PushVar(-1, hpId); }, 30},
        {"global", [&](GDBytecode& a) { a.PushVar(-5, speedId); }, 8},
        {"local", [&](GDBytecode& a) {
             a.PushD(12);
             a.PopLocal(localId);
             a.PushVar(-7, localId);
         }, 12},
        {"object index", [&](GDBytecode& a) { a.PushVar(int16_t(shipObject), hpId); }, 30},
        {"instance on the stack", [&](GDBytecode& a) {
             // Target -9 takes the object from the stack, so it is pushed before the read. Here it
             // is an object index, and the read lands on ship, the instance this test made of it.
             a.PushI(shipObject);
             a.PushVar(-9, hpId);
         }, 30},
        {"builtin row through self", [&](GDBytecode& a) { a.PushVar(-1, Variable_BuiltIn_Find("room")); }, 7},
    };
    for (const Case& c : cases) {
        GDBytecode a;
        c.emit(a);
        RValue r = PushResult(a, ship);
        EXPECT_EQ(RValue_ToReal(&r), c.expected) << c.what;
        RValue_Release(&r);
    }
    (void)pod;
}

TEST_F(VMPushTest, ReadsThatFailReportInOrder)
{
    CInstance* ship = AddInstance(m_objShip);
    GDBytecode unassigned;
    // SetUp made a fresh global object and nothing here gives it an hp, so this read finds no
    // value.
    unassigned.PushVar(-5, m_hp);
    unassigned.Ret(GD_V);
    CCode* code = Unit(unassigned);
    std::string message = Raised([&] { RValue r = RunUnit(code, {}, ship); RValue_Release(&r); });
    // rfind with position 0 can match only at the start, so this is a "starts with" test. The part
    // between "Variable " and ".hp" is left open.
    EXPECT_EQ(message.rfind("Variable ", 0), 0u) << message;
    EXPECT_NE(message.find(".hp(100000, -2147483648) not set before reading it."), std::string::npos) << message;
    // The same unit runs again with only the switch changed: the read now hands back an unset
    // value where it raised before.
    g_VMUnsetReadAllowed = true;
    RValue quiet = RunUnit(code, {}, ship);
    EXPECT_EQ(RValue_Kind(&quiet), VALUE_UNSET);
    g_VMUnsetReadAllowed = false;

    // A read of self that fails (a builtin id no row holds), with unset reads allowed: the report names
    // the object self belongs to.
    int32_t noRow = g_BuiltinVariables.count;
    // The id is one past the last filled row, but it must stay below the row limit to count as a
    // builtin id at all.
    ASSERT_LT(noRow, BUILTIN_VARIABLE_MAX_ROWS);
    g_VMUnsetReadAllowed = true;
    GDBytecode failing;
    failing.PushVar(-1, noRow);
    failing.Ret(GD_V);
    message = Raised([&] { RValue r = RunUnit(Unit(failing), {}, ship); RValue_Release(&r); });
    EXPECT_EQ(message.rfind("Push :: Execution Error - Variable Get " + std::to_string(m_objShip) + ".", 0), 0u)
        << message;
    EXPECT_NE(message.find("(" + std::to_string(noRow) + ", -2147483648)"), std::string::npos) << message;
    g_VMUnsetReadAllowed = false;

    // Index 5 of a three-element array of self.
    RValue three = V_Real(0);
    // Assigning indexes 0, 1 and 2 gives the array length 3, the number the report prints in its
    // second brackets.
    for (int i = 0; i < 3; i++) {
        RValue e = V_Real(i);
        RValue_AssignAt(&three, &e, ship, i);
    }
    Variable_SetOnObject(ship, m_speed, ARRAY_INDEX_NONE, &three);
    // This drops the test's own hold on the array; the member on ship keeps it alive for the read
    // below.
    RValue_Release(&three);
    GDBytecode outOfRange;
    // With this reference form the target -1 sits in the instruction and the array index comes
    // from the stack, so 5 is pushed first.
    outOfRange.PushImmediate(5);
    outOfRange.PushVar(-1, m_speed, GD_REF_INSTANCE_IN_WORD);
    outOfRange.Ret(GD_V);
    message = Raised([&] { RValue r = RunUnit(Unit(outOfRange), {}, ship); RValue_Release(&r); });
    EXPECT_EQ(message.rfind("Push :: Execution Error - Variable Index [5] out of range [3] - -1.", 0), 0u) << message;

    // noone: first the not-set line, then the instance line.
    GDBytecode noone;
    noone.PushVar(-4, m_hp);
    noone.Ret(GD_V);
    CCode* nooneCode = Unit(noone);
    message = Raised([&] { RValue r = RunUnit(nooneCode, {}, ship); RValue_Release(&r); });
    EXPECT_NE(message.find("not set before reading it."), std::string::npos) << message;
    // Allowing unset reads gets the second run past the not-set report, and only then does the
    // instance report appear.
    g_VMUnsetReadAllowed = true;
    message = Raised([&] { RValue r = RunUnit(nooneCode, {}, ship); RValue_Release(&r); });
    EXPECT_EQ(message.rfind("Unable to find any instance for object index '-4' name '", 0), 0u) << message;
    g_VMUnsetReadAllowed = false;

    // An undefined value as the target: cannot be resolved, or undefined with bad references ignored.
    GDBytecode resolve;
    resolve.Call(500000, 0); // an extension call answers undefined
    resolve.PushVar(-9, m_hp);
    resolve.Ret(GD_V);
    CCode* resolveCode = Unit(resolve);
    message = Raised([&] { RValue r = RunUnit(resolveCode, {}, ship); RValue_Release(&r); });
    EXPECT_NE(message.find(".hp(100000, -2147483648) cannot be resolved."), std::string::npos) << message;
    // The same unit now returns undefined where the previous run raised.
    g_VMBadRefsIgnore = true;
    RValue ignored = RunUnit(resolveCode, {}, ship);
    EXPECT_EQ(RValue_Kind(&ignored), VALUE_UNDEFINED);
}

// A variable read copies its value onto the stack, which the collector scans itself: the copy records
// no store against the object a caller is writing into, however old that object is.
TEST_F(VMPushTest, AVariableReadRecordsNoStoreAgainstTheObjectBeingWritten)
{
    // The generations built here are the state under test: no collection may move them.
    GCStressScope noCollection(0);
    ZyObjectBase* holder = NewStruct();
    ZyObjectBase* young = NewStruct();
    int32_t savedGeneration = g_GCNewObjectGeneration;
    // Objects allocated while this is 2 start out old, so no collection is needed to age one. The
    // saved value goes back right after, leaving later allocations as usual.
    g_GCNewObjectGeneration = 2;
    ZyObjectBase* writing = NewStruct();
    g_GCNewObjectGeneration = savedGeneration;
    // The test means something only if the written object is well older than the value read: with
    // young in generation 0 and writing in 2, 2 > 1 holds.
    ASSERT_GT(writing->m_generation, young->m_generation + 1);
    RValue member = {{0}, 0, VALUE_OBJECT};
    member.obj = young;
    Variable_SetOnObject(holder, m_hp, ARRAY_INDEX_NONE, &member);
    // A generation may have no remembered set, which counts as the object not being recorded.
    auto inSet = [](int32_t generation, ZyObjectBase* object) {
        GCObjectSet* set = g_GCGenerations[generation].rememberedSet;
        return set && set->Find(object) != nullptr;
    };
    GDBytecode a;
    a.PushVar(-1, m_hp);
    // The copied value is dropped at once; the 1 returned afterwards shows that the unit ran to
    // its end.
    a.Popz(GD_V);
    a.PushD(1);
    a.Ret(GD_V);
    CCode* code = Unit(a);
    {
        // While this scope lasts, writing is the object that stores are recorded against, so a
        // record made by the read's copy would name it.
        GCContextScope context(writing);
        RValue r = RunUnit(code, {}, reinterpret_cast<CInstance*>(holder));
        EXPECT_EQ(RValue_ToReal(&r), 1.0);
    }
    EXPECT_FALSE(inSet(1, writing));
}

TEST_F(VMPushTest, ArgumentsPastTheCountFailToRead)
{
    int32_t argument0 = Variable_BuiltIn_Find("argument_relative") + 2;
    // If the lookup gave -1, the sum would be 1 and the test would stop here.
    ASSERT_GE(argument0, 2);
    GDBytecode reads;
    reads.PushVar(-15, argument0);
    // One argument is passed, so the first read succeeds and this one, one past the count, fails.
    reads.PushVar(-15, argument0 + 1);
    reads.Ret(GD_V);
    CCode* code = Unit(reads);
    std::string message = RunError(code, {V_Real(5)});
    EXPECT_NE(message.find("not set before reading it."), std::string::npos) << message;
    g_VMUnsetReadAllowed = true;
    message = RunError(code, {V_Real(5)});
    EXPECT_EQ(message.rfind("Push :: Execution Error - Variable Get -15.", 0), 0u) << message;
    // The counterpart: the same scope with an index inside the count returns the argument, 5.
    GDBytecode first;
    first.PushVar(-15, argument0);
    first.Ret(GD_V);
    EXPECT_EQ(RunReal(Unit(first), {V_Real(5)}), 5.0);
}

} // namespace
} // namespace variable_test
