// An instance's properties as script code sees them, in the running game: every builtin-variable
// accessor is an own property ahead of the rest, whichever look or write reaches the instance first.
#include "game_fixture.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/array.h"
#include "core/object_base.h"
#include "core/property_map.h"
#include "data/buffer.h"
#include "instance/instance.h"
#include "instance/instance_ops.h"
#include "object/js_global_functions.h"
#include "object/js_get_put.h"
#include "script/builtin_table.h"
#include "script/builtin_variable.h"
#include "script/code_variable.h"
#include "debugger/debug_records.h"
#include "support/builtin_calls.h"

namespace {

constexpr int32_t OBJECT_BULLET = 21;

RValue ObjectValue(ZyObjectBase* object)
{
    RValue v{};
    v.obj = object;
    v.kind = VALUE_OBJECT;
    return v;
}

RValue Call(const char* name, std::vector<RValue> arguments)
{
    return Builtin_Call(name, std::move(arguments), reinterpret_cast<CInstance*>(g_GlobalObject));
}

// The name of the game's instance variable of that number, when it is no builtin variable's name.
std::string OwnVariableName(int32_t number)
{
    const char* name = Code_Variable_GetName(nullptr, 0, OBJECT_FIRST_SLOT_ID + number);
    return name && Variable_BuiltIn_Find(name) < 0 ? name : "";
}

// The first plain variable of the game's list at or after `number`.
std::string PlainVariableFrom(int32_t number)
{
    for (; number < g_CodeVariables.instances.count; number++)
        if (!OwnVariableName(number).empty())
            return OwnVariableName(number);
    return "";
}

std::vector<std::string> Names(ZyObjectBase* object)
{
    RValue array = Call("variable_instance_get_names", {ObjectValue(object)});
    std::vector<std::string> names;
    if (RValue_Kind(&array) == VALUE_ARRAY)
        for (int32_t i = 0; i < array.arr->m_length; i++)
            names.push_back(GameHarness_Describe(&array.arr->m_items[i]));
    RValue_Release(&array);
    return names;
}

std::vector<std::string> ForInKeys(ZyObjectBase* object)
{
    std::vector<std::string> keys;
    PropertyIterator* it = JS_PropertyIterator_New(object);
    RValue key{};
    while (JS_PropertyIterator_Next(it, &key)) {
        keys.push_back(Take(key));
        key = RValue{};
    }
    JS_PropertyIterator_Free(it);
    return keys;
}

// A struct given at once, in the builtin table's order, an own member for each instance builtin variable
// that the game does not also list as an instance variable (those sit in slots), then the named member:
// what an instance showed when it got its accessors at creation.
ZyObjectBase* EagerlyFilled(const char* member)
{
    ZyObjectBase* object = ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    for (int32_t i = 0; i < g_BuiltinVariables.count; i++) {
        const char* name = g_BuiltinVariables.rows[i].name;
        int32_t id = name ? Code_Variable_FindSlot(nullptr, name) : -1;
        bool inSlot = id >= OBJECT_FIRST_SLOT_ID && id - OBJECT_FIRST_SLOT_ID < g_CodeVariables.instances.count;
        if (name && !JS_IsGlobalBuiltinVariable(name) && !inSlot)
            object->AddReal(name, 0, 1);
    }
    object->AddReal(member, 7, 7);
    return object;
}

std::string DebugView(ZyObjectBase* object)
{
    IBuffer* buffer = Buffer_Make(64, BUFFER_GROW, 1);
    Debug_WriteStructMembers(buffer, object, true);
    std::string bytes(reinterpret_cast<const char*>(buffer->m_data), size_t(buffer->m_position));
    Buffer_Destroy(buffer);
    return bytes;
}

class InstanceProperties : public GameTest {};

TEST_F(InstanceProperties, AccessorsComeFirstWhateverTouchesTheInstanceFirst)
{
    m_game.Step();
    // Made before the member's name exists, so the member lives in each instance's map, after the
    // accessors; each instance is first reached otherwise: by a write of the member, by a read of the
    // names, by the for-in walk, by the debugger's view.
    std::vector<CInstance*> made;
    for (int i = 0; i < 4; i++)
        made.push_back(Run_InstanceCreateDepth(OBJECT_BULLET, 0, nullptr, 100, 120));
    CInstance* written = made[0];
    CInstance* named = made[1];
    CInstance* walked = made[2];
    CInstance* viewed = made[3];
    Call("variable_instance_set", {ObjectValue(written), Text("qsl_probe"), Real(7)});
    std::vector<std::string> namedBefore = Names(named);
    Call("variable_instance_set", {ObjectValue(named), Text("qsl_probe"), Real(7)});
    std::vector<std::string> walkedBefore = ForInKeys(walked);
    Call("variable_instance_set", {ObjectValue(walked), Text("qsl_probe"), Real(7)});
    std::string firstView = DebugView(viewed);
    m_game.Step();

    ZyObjectBase* reference = EagerlyFilled("qsl_probe");
    GC_PushContext(reference);
    std::vector<std::string> expected = Names(reference);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(namedBefore.size(), expected.size() - 1);
    EXPECT_EQ(walkedBefore.size(), expected.size() - 1);
    for (CInstance* instance : {written, named, walked}) {
        EXPECT_EQ(Names(instance), expected);
        EXPECT_EQ(Take(Call("variable_instance_names_count", {ObjectValue(instance)})),
                  std::to_string(expected.size()));
    }
    // The walk lists the accessors in the same order whichever way each instance was first reached.
    std::vector<std::string> walk = ForInKeys(written);
    EXPECT_GE(walk.size(), expected.size() - 1);
    EXPECT_EQ(ForInKeys(named), walk);
    EXPECT_EQ(ForInKeys(walked), walk);
    EXPECT_EQ(firstView, DebugView(viewed));
    GC_PopContext(1);
}

TEST_F(InstanceProperties, StructReadsAndWritesGoThroughTheSharedAccessors)
{
    m_game.Step();
    CInstance* a = Run_InstanceCreateDepth(OBJECT_BULLET, 0, nullptr, 100, 120);
    CInstance* b = Run_InstanceCreateDepth(OBJECT_BULLET, 0, nullptr, 300, 40);
    EXPECT_EQ(Take(Call("variable_struct_get", {ObjectValue(a), Text("x")})), "100");
    EXPECT_EQ(Take(Call("variable_struct_get", {ObjectValue(b), Text("x")})), "300");
    Call("variable_struct_set", {ObjectValue(b), Text("y"), Real(55)});
    m_game.Step();
    EXPECT_EQ(Take(Call("variable_instance_get", {ObjectValue(b), Text("y")})), Take(Real(b->i_y)));
    EXPECT_EQ(Take(Call("variable_instance_get", {ObjectValue(a), Text("y")})), Take(Real(a->i_y)));
    EXPECT_NE(a->i_y, b->i_y);
}

// A bullet's code keeps no variables of its own in the game's long list, so it makes no slots; a
// script that sets variables by name far apart widens its slots to hold them, values kept through
// each widening and through the steps (marking, events) that follow.
TEST_F(InstanceProperties, SlotsAreMadeForTheVariablesAnInstanceReaches)
{
    m_game.Step();
    int32_t limit = g_CodeVariables.instances.count;
    ASSERT_GT(limit, 1000);
    CInstance* bullet = Run_InstanceCreateDepth(OBJECT_BULLET, 0, nullptr, 100, 120);
    m_game.Step(3);
    EXPECT_LT(bullet->m_slotCount, uint32_t(limit / 16));
    Call("variable_instance_set", {ObjectValue(bullet), Text("qsl_probe"), Real(1)});

    std::string late = PlainVariableFrom(limit / 2);
    std::string early = PlainVariableFrom(1);
    std::string middle = PlainVariableFrom(limit / 4);
    ASSERT_FALSE(late.empty() || early.empty() || middle.empty());
    Call("variable_instance_set", {ObjectValue(bullet), Text(late.c_str()), Real(31)});
    Call("variable_instance_set", {ObjectValue(bullet), Text(early.c_str()), Text("kite")});
    Call("variable_instance_set", {ObjectValue(bullet), Text(middle.c_str()), Real(-4)});
    EXPECT_LE(bullet->m_slotCount, uint32_t(limit));
    m_game.Step(2);
    GC_Collect(-1);
    EXPECT_EQ(Take(Call("variable_instance_get", {ObjectValue(bullet), Text(late.c_str())})), "31");
    EXPECT_EQ(Take(Call("variable_instance_get", {ObjectValue(bullet), Text(early.c_str())})), "\"kite\"");
    EXPECT_EQ(Take(Call("variable_instance_get", {ObjectValue(bullet), Text(middle.c_str())})), "-4");
    EXPECT_EQ(Take(Call("variable_instance_get", {ObjectValue(bullet), Text("qsl_probe")})), "1");
    EXPECT_EQ(Take(Call("variable_instance_exists", {ObjectValue(bullet), Text(late.c_str())})), "bool:1");
    std::string unset = PlainVariableFrom(limit / 2 + 1);
    EXPECT_EQ(Take(Call("variable_instance_exists", {ObjectValue(bullet), Text(unset.c_str())})), "bool:0");
    // Another bullet made afterwards holds none of them.
    CInstance* next = Run_InstanceCreateDepth(OBJECT_BULLET, 0, nullptr, 10, 10);
    EXPECT_EQ(Take(Call("variable_instance_get", {ObjectValue(next), Text(late.c_str())})), "undefined");
}

// Names of builtin variables that the game also lists as instance variables: whichever way a slot of
// theirs is made (a widening to a neighbour, a look at every property), it holds the shared accessor,
// as a slot made at creation did, and the instance's text form and copies see the same.
TEST_F(InstanceProperties, SlotsOfBuiltinNamedVariablesHoldTheSharedAccessors)
{
    m_game.Step();
    int32_t limit = g_CodeVariables.instances.count;
    std::vector<int32_t> inSlots;
    for (int32_t i = 0; i < g_InstanceAccessors.count; i++)
        if (g_InstanceAccessors.ids[i] - OBJECT_FIRST_SLOT_ID < limit)
            inSlots.push_back(i);
    ASSERT_FALSE(inSlots.empty());
    auto holdsAccessors = [&](CInstance* instance) {
        for (int32_t i : inSlots) {
            RValue* slot = Object_MadeSlotForId(instance, g_InstanceAccessors.ids[i]);
            if (!slot || RValue_Kind(slot) != VALUE_OBJECT || slot->obj != g_InstanceAccessors.pairs[i])
                return std::string(Code_Variable_GetName(nullptr, 0, g_InstanceAccessors.ids[i]));
        }
        return std::string();
    };

    CInstance* widened = Run_InstanceCreateDepth(OBJECT_BULLET, 0, nullptr, 100, 120);
    std::string before = PlainVariableFrom(1);
    Call("variable_instance_set", {ObjectValue(widened), Text(before.c_str()), Real(2)});
    std::string after = Code_Variable_GetName(nullptr, 0, OBJECT_FIRST_SLOT_ID + limit - 1);
    Call("variable_instance_set", {ObjectValue(widened), Text(after.c_str()), Real(3)});
    EXPECT_EQ(holdsAccessors(widened), "");

    CInstance* looked = Run_InstanceCreateDepth(OBJECT_BULLET, 0, nullptr, 300, 40);
    Names(looked);
    EXPECT_EQ(holdsAccessors(looked), "");
    EXPECT_EQ(Take(Call("variable_struct_get", {ObjectValue(looked), Text("x")})), "300");

    CInstance* copied = Run_InstanceCreateDepth(OBJECT_BULLET, 0, nullptr, 50, 60);
    Call("variable_instance_set", {ObjectValue(copied), Text(before.c_str()), Real(9)});
    RValue copy = Builtin_Call("instance_copy", {Real(0)}, copied);
    m_game.Step();
    CInstance* made = GameHarness::InstancesOf(OBJECT_BULLET).back();
    EXPECT_NE(made, copied);
    EXPECT_EQ(Take(Call("variable_instance_get", {copy, Text(before.c_str())})), "9");
    EXPECT_EQ(holdsAccessors(made), "");
    EXPECT_EQ(Names(made), Names(copied));
    RValue_Release(&copy);
    // A fresh bullet's text form matches one whose accessors all took their slots.
    CInstance* fresh = Run_InstanceCreateDepth(OBJECT_BULLET, 0, nullptr, 7, 8);
    CInstance* entered = Run_InstanceCreateDepth(OBJECT_BULLET, 0, nullptr, 7, 8);
    Names(entered);
    std::string freshText = Take(Call("json_stringify", {ObjectValue(fresh)}));
    EXPECT_EQ(freshText, Take(Call("json_stringify", {ObjectValue(entered)})));
    EXPECT_EQ(holdsAccessors(fresh), "");
}

} // namespace
