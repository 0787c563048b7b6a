// The variable builtins over the real builtin-variable table: globals, struct properties with prototypes,
// removal from the property table, instances named by id and by object, and names in table order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/object_base.h"
#include "core/property_map.h"
#include "data/data_setup.h"
#include "instance/instance_setup.h"
#include "instance/variable_builtins.h"
#include "instance/instance.h"
#include "instance/instance_id_map.h"
#include "instance/object_table.h"
#include "instance/room_entry.h"
#include "room/room_operations.h"
#include "room_record/room.h"
#include "runner/pending_instances.h"
#include "script/builtin_table.h"
#include "script/code_variable.h"
#include "support/builtin_calls.h"
#include "support/builtin_rows.h"
#include "support/scoped_room.h"

namespace {

// Gives each test its own variable names, global object, room and three objects. A test calls a
// builtin by its script name through Call and compares the result as text through Shown, so one
// string comparison checks both the kind and the value.
class VariableBuiltins : public ::testing::Test {
protected:
    void SetUp() override
    {
        Rows_Init();
        // Names left from earlier are dropped before the table is set up again, so no test depends
        // on which names another one has used.
        Code_Variable_Free();
        Code_Variable_Init(0, 0, 0);
        Variable_Global_InitDeclared();
        g_GlobalObject = ZyObjectBase::Alloc(3, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
        g_RunRoom = &m_room;
        m_ship = Object_Add("oShip");
        m_rock = Object_Add("oRock");
        m_empty = Object_Add("oEmpty");
    }
    void TearDown() override
    {
        // Takes the head of the active list afresh each round, because the instance is unlinked
        // and then deleted. The unlinking must come first: it moves the head on and ends the loop,
        // and a saved next pointer is not needed.
        while (m_room.m_active.first) {
            CInstance* instance = m_room.m_active.first;
            Room_DeleteInstance(&m_room, instance);
            delete instance;
        }
        // The pending lists hold plain instance pointers, and the instances are gone by now, so an
        // entry left here would dangle in the next test.
        PendingInstanceList_Clear(&Run_PendingActivations);
        PendingInstanceList_Clear(&Run_PendingObjectChanges);
        // The room is a member of the fixture and dies with it, so the global must not keep
        // pointing at it.
        g_RunRoom = nullptr;
        g_GlobalObject = nullptr;
        GlobalState_FreeDeclared();
        InstanceIdMap_Clear();
        Object_FreeAll();
        Code_Variable_Free();
        BuiltinVariable_ClearProvided();
        Variable_Shutdown();
    }

    // Runs a builtin by name, with self null unless a test passes one. The arguments stay the
    // caller's: tests pass the same struct value to many calls, and strings from Name are released
    // only in the destructor.
    static RValue Call(const char* name, std::vector<RValue> args, CInstance* self = nullptr)
    {
        int32_t index = -1;
        // The lookup serves only to see whether the name is known. The builtins are registered
        // when it is not, so later calls by a known name skip the registration.
        if (!Code_Function_Find(name, &index))
            VariableBuiltins_Register();
        return Builtin_CallKeeping(name, std::move(args), self);
    }

    // The result shown as text: a number, a quoted string, a bool, undefined.
    static std::string Shown(RValue v)
    {
        // Releases its argument at the end, so it is meant for a fresh result that nobody uses
        // afterwards. The text is a copy and outlives the value.
        std::string text;
        switch (RValue_Kind(&v)) {
        case VALUE_REAL:
            // The cast drops the fraction: 7.9 would show as 7, so these comparisons see whole
            // numbers only.
            text = std::to_string(static_cast<int64_t>(v.real));
            break;
        case VALUE_BOOL:
            text = v.real != 0 ? "true" : "false";
            break;
        case VALUE_STRING:
            text = "'" + V_Text(v) + "'";
            break;
        case VALUE_UNDEFINED:
            text = "undefined";
            break;
        default:
            // A kind no test expects still gives a text, so the comparison fails and prints the
            // kind number.
            text = "kind " + std::to_string(RValue_Kind(&v));
        }
        RValue_Release(&v);
        return text;
    }

    // Wraps the object without taking a reference, and the tests never release the value, so it
    // can be copied and passed repeatedly.
    static RValue Struct(ZyObjectBase* object)
    {
        RValue v{};
        v.obj = object;
        v.kind = VALUE_OBJECT;
        return v;
    }

    static ZyObjectBase* NewStruct() { return ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false); }

    // A string argument that lives for the test.
    RValue Name(const char* text)
    {
        // The list keeps the reference, and the returned copy shares the same string. Returning by
        // value keeps the result usable when a later push moves the list's storage.
        m_texts.push_back(V_String(text));
        return m_texts.back();
    }

    std::vector<RValue> m_texts;
    ScopedRoom m_room;
    // Object indexes filled in by SetUp. No test adds an instance of m_empty, so it stands for an
    // object that exists but has none.
    int32_t m_ship = 0, m_rock = 0, m_empty = 0;

public:
    // Runs after TearDown, so the argument strings outlast every call and the whole cleanup.
    ~VariableBuiltins() override
    {
        for (RValue& v : m_texts)
            RValue_Release(&v);
    }
};

} // namespace

TEST_F(VariableBuiltins, Globals)
{
    EXPECT_EQ(Shown(Call("variable_global_get", {Name("x")})), "undefined") << "an instance builtin";
    EXPECT_EQ(Shown(Call("variable_global_get", {Name("never_named")})), "undefined");
    EXPECT_EQ(Shown(Call("variable_global_exists", {Name("score_bonus")})), "false");
    Call("variable_global_set", {Name("score_bonus"), V_Real(12)});
    EXPECT_EQ(Shown(Call("variable_global_exists", {Name("score_bonus")})), "true");
    EXPECT_EQ(Shown(Call("variable_global_get", {Name("score_bonus")})), "12");
    Call("variable_global_set", {Name("x"), V_Real(5)});
    EXPECT_EQ(Shown(Call("variable_global_get", {Name("x")})), "undefined") << "an instance builtin is not written";

    // A global builtin goes through its accessors.
    Call("variable_global_set", {Name("score"), V_Real(42)});
    EXPECT_EQ(Shown(Call("variable_global_get", {Name("score")})), "42");
    EXPECT_EQ(Shown(Call("variable_global_exists", {Name("score")})), "true");
    // Writes 0 back through the setter so the 42 does not outlive this test.
    Call("variable_global_set", {Name("score"), V_Real(0)});
}

TEST_F(VariableBuiltins, StructPropertiesAndPrototypes)
{
    ZyObjectBase* proto = NewStruct();
    ZyObjectBase* s = NewStruct();
    s->m_prototype = proto;
    RValue sv = Struct(s);
    Call("variable_struct_set", {Struct(proto), Name("hp"), V_Real(9)});
    EXPECT_EQ(Shown(Call("variable_struct_get", {sv, Name("hp")})), "9") << "found on the prototype";
    EXPECT_EQ(Shown(Call("variable_struct_exists", {sv, Name("hp")})), "true");
    EXPECT_EQ(Shown(Call("variable_struct_exists", {sv, Name("mp")})), "false");
    EXPECT_EQ(Shown(Call("variable_struct_get", {sv, Name("mp")})), "undefined");

    // The write makes an own hp on s that hides the prototype's 9. From here hp goes 3, 4, 5: the
    // post form returns the value before its write (3), the pre form the value after it (5).
    Call("variable_struct_set", {sv, Name("hp"), V_Real(3)});
    EXPECT_EQ(Shown(Call("variable_struct_set_post", {sv, Name("hp"), V_Real(4)})), "3");
    EXPECT_EQ(Shown(Call("variable_struct_set_pre", {sv, Name("hp"), V_Real(5)})), "5");
    EXPECT_EQ(Shown(Call("variable_struct_get", {sv, Name("hp")})), "5");
    EXPECT_EQ(Shown(Call("variable_struct_get", {Struct(proto), Name("hp")})), "9") << "the prototype keeps its own";
    // There is no earlier value to return, hence undefined, yet the write still creates the
    // property, as the next read shows.
    EXPECT_EQ(Shown(Call("variable_struct_set_post", {sv, Name("fresh"), V_Real(1)})), "undefined");
    EXPECT_EQ(Shown(Call("variable_struct_get", {sv, Name("fresh")})), "1");
}

// Enough properties that removal meets displaced entries: the backward shift must keep every other
// property reachable, and the table must still accept and find new ones.
TEST_F(VariableBuiltins, RemoveKeepsTheOtherPropertiesReachable)
{
    // Removes p0, p5, p10, p15 and p20 in turn, each from a new struct with all 24 properties, so
    // the gap opens at different places in the table.
    for (int removed = 0; removed < 24; removed += 5) {
        ZyObjectBase* s = NewStruct();
        RValue sv = Struct(s);
        for (int i = 0; i < 24; ++i)
            Call("variable_struct_set", {sv, Name(("p" + std::to_string(i)).c_str()), V_Real(i)});
        EXPECT_EQ(Shown(Call("variable_struct_names_count", {sv})), "24");
        // Removing an unknown name must change nothing. The count of 23 below checks both calls:
        // 24, less none, less one.
        Call("variable_struct_remove", {sv, Name("not_there")});
        Call("variable_struct_remove", {sv, Name(("p" + std::to_string(removed)).c_str())});
        EXPECT_EQ(Shown(Call("variable_struct_names_count", {sv})), "23");
        for (int i = 0; i < 24; ++i) {
            std::string name = "p" + std::to_string(i);
            EXPECT_EQ(Shown(Call("variable_struct_get", {sv, Name(name.c_str())})),
                      i == removed ? "undefined" : std::to_string(i))
                << name << " after removing p" << removed;
            // Asked separately because a property that holds undefined would read the same as a
            // missing one.
            EXPECT_EQ(Shown(Call("variable_struct_exists", {sv, Name(name.c_str())})), i == removed ? "false" : "true");
        }
        // 99 lies outside the values 0 to 23 stored before, so a stale entry cannot pass for the
        // new one. The count returning to 24 shows that the name was added once.
        Call("variable_struct_set", {sv, Name(("p" + std::to_string(removed)).c_str()), V_Real(99)});
        EXPECT_EQ(Shown(Call("variable_struct_get", {sv, Name(("p" + std::to_string(removed)).c_str())})), "99");
        EXPECT_EQ(Shown(Call("variable_struct_names_count", {sv})), "24");
    }
}

TEST_F(VariableBuiltins, NamesFollowTableOrder)
{
    ZyObjectBase* s = NewStruct();
    RValue sv = Struct(s);
    for (const char* name : {"alpha", "beta", "gamma", "delta", "epsilon", "zeta"})
        Call("variable_struct_set", {sv, Name(name), V_Real(1)});
    std::vector<std::string> expected;
    // Walks the raw table by capacity rather than by count, since used entries are scattered. A
    // hash of 0 marks a free entry.
    for (int32_t i = 0; i < s->m_propertyMap->m_capacity; ++i)
        if (s->m_propertyMap->m_entries[i].hash != 0)
            expected.push_back(Code_Variable_GetName(nullptr, 0, s->m_propertyMap->m_entries[i].key));
    RValue names = Call("variable_struct_get_names", {sv});
    ASSERT_EQ(RValue_Kind(&names), VALUE_ARRAY);
    std::vector<std::string> got;
    for (int32_t i = 0; i < names.arr->m_length; ++i)
        got.push_back(V_Text(names.arr->m_items[i]));
    RValue_Release(&names);
    EXPECT_EQ(got, expected);
    // Both lists above come from the same table, so a name lost on insertion would be missing from
    // both. The fixed list catches that, and sorting makes it independent of the hash order.
    std::vector<std::string> sorted = got;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{"alpha", "beta", "delta", "epsilon", "gamma", "zeta"}));

    // A number that names no instance gives an empty array, while the count builtin answers -1 for
    // the same number.
    RValue none = Call("variable_struct_get_names", {V_Real(424242)});
    ASSERT_EQ(RValue_Kind(&none), VALUE_ARRAY);
    EXPECT_EQ(none.arr->m_length, 0);
    RValue_Release(&none);
}

TEST_F(VariableBuiltins, InstancesByIdAndByObject)
{
    CInstance* first = RoomEntry_AddInstance(&m_room, m_ship, 0, 0);
    CInstance* second = RoomEntry_AddInstance(&m_room, m_ship, 0, 0);
    CInstance* rock = RoomEntry_AddInstance(&m_room, m_rock, 0, 0);
    Call("variable_instance_set", {V_Real(second->i_id), Name("armor"), V_Real(7)});
    Call("variable_instance_set", {V_Real(rock->i_id), Name("armor"), V_Real(2)});
    // The rock gets its armor first, so the false expected for its object below can only come from
    // the deactivation.
    rock->SetDeactivated(true);

    // The first ship has no armor, so this true comes from the second: the object form asks
    // whether some instance has the variable.
    EXPECT_EQ(Shown(Call("variable_instance_exists", {V_Real(m_ship), Name("armor")})), "true") << "any active one";
    EXPECT_EQ(Shown(Call("variable_instance_exists", {V_Real(first->i_id), Name("armor")})), "false");
    EXPECT_EQ(Shown(Call("variable_instance_exists", {V_Real(m_rock), Name("armor")})), "false") << "deactivated";
    EXPECT_EQ(Shown(Call("variable_instance_get", {V_Real(second->i_id), Name("armor")})), "7");
    EXPECT_EQ(Shown(Call("variable_instance_get", {V_Real(first->i_id), Name("armor")})), "undefined");

    // Builtin instance variables go through their accessors.
    Call("variable_instance_set", {V_Real(first->i_id), Name("x"), V_Real(40)});
    EXPECT_EQ(first->i_x, 40);
    EXPECT_EQ(Shown(Call("variable_instance_get", {V_Real(first->i_id), Name("x")})), "40");
    EXPECT_EQ(Shown(Call("variable_instance_exists", {V_Real(first->i_id), Name("x")})), "true");

    // Self is the caller's.
    EXPECT_EQ(Shown(Call("variable_instance_get", {V_Real(-1), Name("armor")}, second)), "7");

    // An id no instance has, an object without instances and a negative target all give -1, which
    // keeps them apart from an instance with 0 names.
    for (double nothing : {424242.0, double(m_empty), -4.0})
        EXPECT_EQ(Shown(Call("variable_instance_names_count", {V_Real(nothing)})), "-1") << nothing;
    // Only armor is counted. Builtin variables such as x, which the instance also has, are not.
    EXPECT_EQ(Shown(Call("variable_instance_names_count", {V_Real(second->i_id)})), "1");
}
