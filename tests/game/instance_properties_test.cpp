// An instance's properties as script code sees them, in the running game: every builtin-variable
// accessor is an own property ahead of the rest, whichever look or write reaches the instance first.
#include "game_fixture.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/array.h"
#include "core/object_base.h"
#include "data/buffer.h"
#include "data/buffer_table.h"
#include "instance/instance.h"
#include "instance/instance_ops.h"
#include "object/js_global_functions.h"
#include "object/js_property_iterator.h"
#include "script/builtin_call.h"
#include "script/builtin_table.h"
#include "script/builtin_variable.h"
#include "script/code_variable.h"
#include "script/debug/debug_records.h"
#include "script/globals.h"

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
    int32_t index = -1;
    EXPECT_TRUE(Code_Function_Find(name, &index)) << name;
    std::vector<RValue*> pointers;
    for (RValue& argument : arguments)
        pointers.push_back(&argument);
    RValue result{};
    result.kind = VALUE_UNDEFINED;
    CInstance* self = reinterpret_cast<CInstance*>(g_GlobalObject);
    CallBuiltinByIndex(self, self, result, int(pointers.size()), index, pointers.data());
    for (RValue& argument : arguments)
        RValue_Release(&argument);
    return result;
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

} // namespace
