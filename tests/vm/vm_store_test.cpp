// Stores: pop over every instance scope, delete mode, the rotate form and the stores that fail.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/array.h"
#include "core/run_state.h"
#include "core/rvalue.h"
#include "instance/variable_access.h"
#include "support/variable_fixture.h"
#include "support/vm_fixture.h"

namespace variable_test {
namespace {

class VMStoreTest : public VariableWorld, public VMUnits {
protected:
    void SetUp() override
    {
        VariableWorld::SetUp();
        Begin();
        g_GlobalObject = Keep(ZyObjectBase::Alloc(4, VALUE_UNSET, OBJECT_KIND_STRUCT, false));
    }
    void TearDown() override
    {
        // The last test turns this option on; clearing it here keeps it from reaching later tests
        // even if that one stops early.
        GameData_ScriptObjects = false;
        End();
        // Saved before the world's teardown, because the object is taken from the collector's
        // generations and destroyed only after it.
        ZyObjectBase* global = g_GlobalObject;
        VariableWorld::TearDown();
        GC_RemoveFromGenerations(global);
        ZyObjectBase::Destroy(global, false);
    }

    // -1 can stand for "no value" because the numbers stored in this file are all positive.
    double Read(ZyObjectBase* holder, int32_t id)
    {
        RValue out = {{0}, 0, VALUE_UNDEFINED};
        if (!Variable_GetFromObject(holder, id, ARRAY_INDEX_NONE, &out, false, false))
            return -1;
        double d = RValue_Kind(&out) == VALUE_UNSET ? -1 : RValue_ToReal(&out);
        RValue_Release(&out);
        return d;
    }

    // The argument count goes both into the unit and into the call, so the two agree. The
    // arguments are taken by value, so a store to one is not seen by the caller.
    std::string Run(const GDBytecode& a, CInstance* self, CInstance* other = nullptr, std::vector<RValue> args = {})
    {
        CCode* code = Unit(a, int32_t(args.size()));
        return Raised([&] {
            RValue result = V_Real(0);
            VM_ExecCode(code, self, other, &result, nullptr, int(args.size()), args.empty() ? nullptr : args.data(),
                        nullptr);
            RValue_Release(&result);
        });
    }
};

TEST_F(VMStoreTest, StoresOverTheInstanceScopes)
{
    CInstance* ship = AddInstance(m_objShip);
    CInstance* second = AddInstance(m_objShip);
    CInstance* enemy = AddInstance(m_objEnemy);
    ZyObjectBase* pod = NewStruct();
    int32_t hp = m_hp;
    struct Case {
        const char* what;
        std::function<void(GDBytecode&)> emit;
        std::function<double()> read;
    };
    // Each row stores its own number, 11 to 21, so a value found later tells which row wrote it.
    // An instance id is too large for the 16-bit target, so that row passes the id less 100000 and
    // marks it with GD_REF_INSTANCE_ID. The stack order differs by form: with GD_V the target is
    // on top of the value, with GD_I the value is on top of the target.
    const Case cases[] = {
        {"object index: every instance",
         [&](GDBytecode& a) { a.PushD(11); a.Pop(GD_V, GD_D, int16_t(m_objShip), hp); },
         [&] { return Read(ship, hp) + Read(second, hp); }},
        {"instance id",
         [&](GDBytecode& a) { a.PushD(12); a.Pop(GD_V, GD_D, int16_t(second->i_id - 100000), hp, GD_REF_PLAIN | GD_REF_INSTANCE_ID); },
         [&] { return Read(second, hp); }},
        {"self", [&](GDBytecode& a) { a.PushD(13); a.Pop(GD_V, GD_D, -1, hp); }, [&] { return Read(ship, hp); }},
        {"other", [&](GDBytecode& a) { a.PushD(14); a.Pop(GD_V, GD_D, -2, hp); }, [&] { return Read(enemy, hp); }},
        {"global", [&](GDBytecode& a) { a.PushD(15); a.Pop(GD_V, GD_D, -5, hp); }, [&] { return Read(g_GlobalObject, hp); }},
        {"undeclared global or self",
         [&](GDBytecode& a) { a.PushD(16); a.Pop(GD_V, GD_D, -6, hp); },
         [&] { return Read(ship, hp); }},
        {"local without locals is dropped",
         [&](GDBytecode& a) { a.PushD(17); a.Pop(GD_V, GD_D, -7, hp); },
         [&] { return Read(ship, hp); }},
        {"stack target number: first instance",
         [&](GDBytecode& a) { a.PushD(18); a.PushI(m_objEnemy); a.Pop(GD_V, GD_D, -9, hp); },
         [&] { return Read(enemy, hp); }},
        {"stack target instance id",
         [&](GDBytecode& a) { a.PushD(19); a.PushI(second->i_id); a.Pop(GD_V, GD_D, -9, hp); },
         [&] { return Read(second, hp); }},
        {"stack target: self",
         [&](GDBytecode& a) { a.PushD(20); a.PushI(-1); a.Pop(GD_V, GD_D, -9, hp); },
         [&] { return Read(ship, hp); }},
        {"pop.i: the value first, then the target",
         [&](GDBytecode& a) { a.PushI(-2); a.PushD(21); a.Pop(GD_I, GD_D, -9, hp); },
         [&] { return Read(enemy, hp); }},
    };
    for (const Case& c : cases) {
        GDBytecode a;
        c.emit(a);
        // The pop has used up the stack, so a 0 is pushed to give the return something to take.
        a.PushI(0);
        a.Ret(GD_I);
        EXPECT_EQ(Run(a, ship, enemy), "<none>") << c.what;
        EXPECT_NE(c.read(), -1) << c.what;
    }
    // The last store to reach each object wins: ship takes 11, 13, 16 and then 20, second takes
    // 11, 12 and 19, enemy takes 14, 18 and 21, and the global object only 15.
    EXPECT_EQ(Read(ship, hp), 20);
    EXPECT_EQ(Read(second, hp), 19);
    EXPECT_EQ(Read(enemy, hp), 21);
    EXPECT_EQ(Read(g_GlobalObject, hp), 15);
    (void)pod;
}

TEST_F(VMStoreTest, StoresThroughAContainerAndKey)
{
    CInstance* ship = AddInstance(m_objShip);
    ZyObjectBase* pod = NewStruct();
    // A struct by key: the member named by the key's text.
    GDBytecode byName;
    // Target -10 takes container and key from the stack: the value goes first, then the key, with
    // the container on top. The unit is reused below and only its arguments change, so what the
    // container holds decides the outcome.
    byName.PushD(5);
    byName.PushVar(-13, 0); // the key
    byName.PushVar(-13, 1); // the container
    byName.Pop(GD_V, GD_D, -10, m_hp);
    byName.PushI(0);
    byName.Ret(GD_I);
    RValue container = V_Kind(VALUE_OBJECT);
    container.obj = pod;
    EXPECT_EQ(Run(byName, ship, nullptr, {V_String("hp"), container}), "<none>");
    EXPECT_EQ(Read(pod, m_hp), 5);

    RValue array = V_Kind(VALUE_ARRAY);
    array.arr = RefDynamicArrayOfRValue::Create();
    RefDynamicArrayOfRValue* arr = array.arr;
    // The count is raised so the array can still be inspected after the run, when the arguments'
    // own reference may be gone.
    arr->m_refCount++; // the test's reference
    // The array starts empty, so storing at key 2 has to grow it to length 3.
    EXPECT_EQ(Run(byName, ship, nullptr, {V_Real(2), array}), "<none>");
    ASSERT_EQ(arr->m_length, 3);
    EXPECT_EQ(RValue_ToReal(RefDynamicArrayOfRValue::ElementAt(arr, 2)), 5.0);
    // The extra reference is wrapped in a value so that the ordinary release gives it back.
    RValue mine = V_Kind(VALUE_ARRAY);
    mine.arr = arr;
    RValue_Release(&mine);

    // A real number is neither struct nor array, so the key cannot be applied to it; the report
    // shows the key in brackets.
    std::string message = Run(byName, ship, nullptr, {V_String("hp"), V_Real(3)});
    EXPECT_NE(message.find("[hp]("), std::string::npos) << message;
    EXPECT_NE(message.find(") cannot be resolved."), std::string::npos) << message;
    g_VMBadRefsIgnore = true;
    EXPECT_EQ(Run(byName, ship, nullptr, {V_String("hp"), V_Real(3)}), "<none>");
}

TEST_F(VMStoreTest, StoresThatFail)
{
    CInstance* ship = AddInstance(m_objShip);
    int32_t hp = m_hp;
    struct Case {
        const char* what;
        std::function<void(GDBytecode&)> emit;
        std::string message;
        bool prefixOnly = false;
    };
    // In the enclosing-argument row, 0x102 holds argument 2 in its low byte and 1 above it, which
    // the message prints as '2 / 1'. The last row writes its two instruction words by hand,
    // because it needs a form that the interpreter rejects.
    const Case cases[] = {
        {"no instance of the object", [&](GDBytecode& a) { a.PushD(1); a.PushI(m_objBase + 50); a.Pop(GD_V, GD_D, -9, hp); },
         "Unable to find instance for object index " + std::to_string(m_objBase + 50)},
        {"a text as the target", [&](GDBytecode& a) { a.PushD(1); a.PushVar(-13, 0); a.Pop(GD_V, GD_D, -9, hp); },
         "Variable ", true},
        {"an invalid scope", [&](GDBytecode& a) { a.PushD(1); a.Pop(GD_V, GD_D, -3, hp); },
         "Pop :: Execution Error - Variable references invalid object (-3).hp"},
        {"no scope", [&](GDBytecode& a) { a.PushD(1); a.Pop(GD_V, GD_D, -14, hp); },
         "Pop :: Execution Error - Variable references invalid object (-14).hp"},
        {"an argument past the count", [&](GDBytecode& a) { a.PushD(1); a.Pop(GD_V, GD_D, -13, 3); },
         "Pop :: Execution Error - Variable set failed", true},
        {"an enclosing argument without the scope", [&](GDBytecode& a) { a.PushD(1); a.Pop(GD_V, GD_D, -13, 0x102); },
         "Unable to find any instance for argument scope '2 / 1'"},
        {"an enclosing variable that is nowhere", [&](GDBytecode& a) { a.PushD(1); a.Pop(GD_V, GD_D, -12, hp); },
         "Pop :: Execution Error - Variable set failed", true},
        {"a static slot that does not exist", [&](GDBytecode& a) { a.PushD(1); a.Pop(GD_V, GD_D, -16, hp); },
         "Pop :: Execution Error - Variable set failed", true},
        {"pop.d", [&](GDBytecode& a) { a.PushD(1); a.Word(0x45000000u | (GD_F << 16) | 0xFFFF); a.Word(uint32_t(hp)); },
         "Pop :: Execution Error - Instruction malformed"},
    };
    for (const Case& c : cases) {
        GDBytecode a;
        c.emit(a);
        a.PushI(0);
        a.Ret(GD_I);
        // The single argument "abc" serves two rows: it is the text used as a target, and it sets
        // the count to 1, which puts argument 3 out of range.
        std::string message = Run(a, ship, nullptr, {V_String("abc")});
        if (c.prefixOnly)
            EXPECT_EQ(message.rfind(c.message, 0), 0u) << c.what << ": " << message;
        else
            EXPECT_EQ(message, c.message) << c.what;
    }
    // The bad-references switch lets a text target pass.
    g_VMBadRefsIgnore = true;
    // The same code as the text-target row above, which raised with the switch off.
    GDBytecode text;
    text.PushD(1);
    text.PushVar(-13, 0);
    text.Pop(GD_V, GD_D, -9, hp);
    text.PushI(0);
    text.Ret(GD_I);
    EXPECT_EQ(Run(text, ship, nullptr, {V_String("abc")}), "<none>");
}

// Gives the last test a way to put an unset value on the stack: a call whose result is unset.
void UnsetResult(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    result = Unset();
}

TEST_F(VMStoreTest, ArgumentsDeleteModeAndRotate)
{
    CInstance* ship = AddInstance(m_objShip);
    // Argument 1 through -13 within the count: the caller sees the new value.
    GDBytecode args;
    args.PushD(42);
    args.Pop(GD_V, GD_D, -13, 1);
    args.PushI(0);
    args.Ret(GD_I);
    CCode* code = Unit(args, 2);
    RValue values[2] = {V_Real(1), V_Real(2)};
    RValue result = V_Real(0);
    // Called directly and not through Run, since Run works on its own copy of the arguments and
    // the change from 2 to 42 would be lost.
    VM_ExecCode(code, ship, nullptr, &result, nullptr, 2, values, nullptr);
    EXPECT_EQ(values[1].real, 42.0);

    // Delete mode on a local without locals pushes false.
    GDBytecode del;
    // The instruction is spelled out word by word to set the delete bit. 0xFFF9 is -7 as a signed
    // 16-bit number, the local scope, and the next word carries the variable id.
    del.Word(0x45000000u | (GD_DEL << 20) | (GD_V << 16) | 0xFFF9);
    del.Word(GD_REF_PLAIN | uint32_t(m_hp));
    del.Ret(GD_V);
    RValue r = RunUnit(Unit(del), {}, ship);
    EXPECT_EQ(RValue_Kind(&r), VALUE_BOOL);
    EXPECT_EQ(r.real, 0.0);

    // Rotate with n = d swaps the top two: 1 2 -> 2 1, so the subtraction gives 1.
    GDBytecode rot;
    // Without the rotate the subtraction would be 1 - 2 = -1; after the swap it is 2 - 1 = 1, so
    // the sign shows whether the swap took place.
    rot.PushD(1);
    rot.PushD(2);
    rot.Rotate(GD_V, 1, 0);
    rot.Sub(GD_D, GD_D);
    rot.Ret(GD_V);
    EXPECT_EQ(RunReal(Unit(rot)), 1.0);

    // With the arguments option an unset value is refused.
    GameData_ScriptObjects = true;
    // The unit below calls function index 0, so the function has to be registered before it runs.
    Code_Function_Add("unset_result", UnsetResult, 0, false);
    GDBytecode unset;
    unset.Call(0, 0);
    unset.Pop(GD_V, GD_V, -1, m_hp);
    unset.PushI(0);
    unset.Ret(GD_I);
    std::string message = Run(unset, ship);
    EXPECT_NE(message.find("Attempting to set variable hp to an invalid value"), std::string::npos) << message;
}

} // namespace
} // namespace variable_test
