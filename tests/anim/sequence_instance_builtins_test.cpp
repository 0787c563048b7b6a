// A playing sequence element's instance seen by scripts: its properties, and the override that points
// its instance tracks of an object at a given instance.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "anim/anim_setup.h"
#include "anim/sequence_instance.h"
#include "core/rvalue.h"
#include "instance/instance.h"
#include "instance/instance_id_map.h"
#include "instance/instance_ops.h"
#include "instance/object.h"
#include "instance/object_table.h"
#include "script/builtin_table.h"
#include "script/code_variable.h"
#include "instance/variable_access.h"
#include "sequence_playback_fixture.h"
#include "support/builtin_calls.h"
#include "support/script_values.h"

namespace {

class SequenceInstanceScripts : public SequencePlaybackFixture {
protected:
    void SetUp() override
    {
        SequencePlaybackFixture::SetUp();
        // Override looks the function up by name, so the built-ins have to be registered before a
        // test body runs.
        SequenceBuiltins_Register();
    }
    void TearDown() override
    {
        Code_Function_Free();
        SequencePlaybackFixture::TearDown();
    }

    static std::string Override(std::vector<RValue> args)
    {
        // The argument count is taken from the vector, so a test reaches the wrong-count error
        // just by passing fewer values.
        return Builtin_TryIndex(nullptr, Builtin_Index("sequence_instance_override_object"), int(args.size()),
                                args.data());
    }
    static RValue Struct(ZyObjectBase* object)
    {
        RValue v = V_Kind(VALUE_OBJECT);
        v.obj = object;
        return v;
    }
    // Resets the result to unset before reading, so a read that raises cannot leave the value of
    // an earlier read looking like an answer.
    static std::string Read(ZyObjectBase* object, const char* name, RValue* out)
    {
        *out = V_Kind(VALUE_UNSET);
        return Raised([&] {
            Variable_GetFromObject(object, Code_Variable_FindOrAddMember(name), ARRAY_INDEX_NONE, out, false, false);
        });
    }
    // Both checks are EXPECTs: after a failed read the caller's own comparison still runs, on
    // whatever the value holds.
    static double ReadReal(ZyObjectBase* object, const char* name)
    {
        RValue v;
        EXPECT_EQ(Read(object, name, &v), "<none>") << name;
        EXPECT_EQ(RValue_Kind(&v), VALUE_REAL) << name;
        return v.real;
    }
    // What the write printed.
    static std::string Write(ZyObjectBase* object, const char* name, RValue value)
    {
        // The capture spans the assignment alone and ends before the expectation below, so gtest's
        // failure text is not swallowed with the output.
        testing::internal::CaptureStdout();
        std::string raised = Raised(
            [&] { Variable_SetOnObject(object, Code_Variable_FindOrAddMember(name), ARRAY_INDEX_NONE, &value); });
        std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(raised, "<none>") << name;
        RValue_Release(&value);
        return printed;
    }
};

TEST_F(SequenceInstanceScripts, OverrideObjectDrivesTheGivenInstance)
{
    int32_t object = Object_Add("driven");
    int32_t other = Object_Add("stand_in");
    m_sequence->AddTrack(PlaybackTrack(TRACK_INSTANCE, {{0, 61, object}}));
    CSequenceInstance* instance = Play();
    ASSERT_NE(instance, nullptr);
    // The given instance belongs to another object than the one the track names, which shows that
    // the override does not ask for a matching object.
    CInstance* mine = Run_InstanceCreateDepth(other, 0, nullptr, 0.0f, 0.0f);
    ASSERT_NE(mine, nullptr);

    EXPECT_EQ(Override({Struct(instance), V_Real(object), V_Real(mine->i_id)}), "<none>");
    EXPECT_EQ(g_SequenceEvalPath.count, 0);
    // The override shows in the evaluated tracks, so activeTracks is looked at only after an
    // update.
    Update();
    ASSERT_NE(instance->activeTracks, nullptr);
    EXPECT_EQ(instance->activeTracks->instanceId, mine->i_id);
    EXPECT_EQ(Object_Data(object)->m_instances.count, 0); // the track made none of its own
    EXPECT_EQ(g_SequenceEvalPath.count, 0);

    // Three refusals: two arguments instead of three, a sequence where its instance is wanted, and
    // the instance's number, which is not accepted in place of the object itself.
    EXPECT_EQ(Override({Struct(instance), V_Real(object)}),
        "sequence_instance_override_object() - wrong number of arguments");
    EXPECT_EQ(Override({Struct(m_sequence), V_Real(object), V_Real(mine->i_id)}),
        "sequence_instance_override_object() - specified sequence instance is not valid");
    EXPECT_EQ(Override({V_Real(instance->index), V_Real(object), V_Real(mine->i_id)}),
        "sequence_instance_override_object() - specified sequence instance is not valid");
}

TEST_F(SequenceInstanceScripts, InstanceProperties)
{
    CSequenceInstance* instance = Play();
    ASSERT_NE(instance, nullptr);
    EXPECT_STREQ(instance->m_className, "SequenceInstance");
    RValue v;
    EXPECT_EQ(Read(instance, "sequence", &v), "<none>");
    // Scripts read the sequence object here, while the instance's own field holds the table index,
    // as the comparisons with 0 and 1 further down show.
    EXPECT_EQ(v.obj, m_sequence);

    // The head stays within 0 .. the sequence's length, in the last head too.
    EXPECT_EQ(Write(instance, "headPosition", V_Real(-5)), "");
    EXPECT_EQ(instance->headPosition, 0.0f);
    Write(instance, "headPosition", V_Real(1e9));
    EXPECT_EQ(instance->headPosition, 60.0f);
    EXPECT_EQ(instance->lastHeadPosition, 60.0f);
    // The direction reads back as a sign: 0 counts as forward and gives 1, and a value as small as
    // -0.001 gives -1.
    Write(instance, "headDirection", V_Real(0));
    EXPECT_EQ(ReadReal(instance, "headDirection"), 1.0);
    Write(instance, "headDirection", V_Real(-0.001));
    EXPECT_EQ(ReadReal(instance, "headDirection"), -1.0);
    Write(instance, "volume", V_Real(-1));
    EXPECT_EQ(ReadReal(instance, "volume"), 0.0);
    EXPECT_EQ(ReadReal(instance, "paused"), 0.0);
    m_sequence->AddTrack(PlaybackTrack(TRACK_GROUP));
    m_sequence->AddTrack(PlaybackTrack(TRACK_GROUP));
    Update();
    ASSERT_NE(instance->activeTracks, nullptr);
    EXPECT_EQ(Read(instance, "activeTracks", &v), "<none>");
    ASSERT_EQ(RValue_Kind(&v), VALUE_ARRAY);
    // The array has one entry per active track in the order of the linked list, so entry 0 is the
    // head and entry 1 its next. The length must hold before the two are indexed.
    ASSERT_EQ(v.arr->m_length, 2);
    EXPECT_EQ(v.arr->m_items[0].obj, instance->activeTracks);
    EXPECT_EQ(v.arr->m_items[1].obj, instance->activeTracks->next);
    RValue_Release(&v);

    // A refused assignment raises nothing: it prints its reason and leaves the instance on
    // sequence 0.
    EXPECT_EQ(Write(instance, "sequence", V_Real(9999)), "sequence property - specified sequence does not exist\n");
    EXPECT_EQ(instance->sequence, 0);
    EXPECT_EQ(Write(instance, "sequence", Struct(instance)), "sequence property - specified object is not a sequence\n");
    CSequence* second = Keep(new CSequence());
    // A length of 10 instead of 60 makes the switch visible: the same write of 1e9 now stops the
    // head at 10.
    second->length = 10.0f;
    SequenceManager_SetSequence(1, second);
    EXPECT_EQ(Write(instance, "sequence", V_Real(1)), "setting sequence ID 1!!!\n");
    EXPECT_EQ(instance->sequence, 1);
    Write(instance, "headPosition", V_Real(1e9));
    EXPECT_EQ(instance->headPosition, 10.0f);

    // The element playing it, from the running room.
    CRoom* saved = g_RunRoom;
    // The element is searched for in g_RunRoom, so the test points it at its own room and puts the
    // old value back at the end.
    g_RunRoom = &m_room;
    EXPECT_EQ(ReadReal(instance, "elementID"), double(m_element->id));
    g_RunRoom = nullptr;
    EXPECT_EQ(ReadReal(instance, "elementID"), -1.0);
    g_RunRoom = saved;
}

// The element that plays an instance is found on whichever layer holds it, moved there or not, and
// kept as the instance's elementID; without a room, or once no element plays it, it reads -1.
TEST_F(SequenceInstanceScripts, ElementIdFindsThePlayingElementOnAnyLayer)
{
    CSequenceInstance* first = Play();
    // Play leaves its element in m_element, so this one is saved before the second Play replaces
    // it.
    CLayerSequenceElement* firstElement = m_element;
    m_layer = CLayerManager::AddLayer(&m_room, 10, "Later");
    CSequenceInstance* second = Play();
    CLayerSequenceElement* secondElement = m_element;
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    CRoom* saved = g_RunRoom;
    g_RunRoom = &m_room;
    EXPECT_EQ(ReadReal(second, "elementID"), double(secondElement->id));
    EXPECT_EQ(second->elementID, secondElement->id);
    EXPECT_EQ(ReadReal(first, "elementID"), double(firstElement->id));
    // Both elements now share a layer. A lookup tied to the layer where the first was found would
    // miss it here.
    CLayerManager::MoveElementToLayer(&m_room, firstElement, m_layer);
    EXPECT_EQ(ReadReal(first, "elementID"), double(firstElement->id));
    EXPECT_EQ(ReadReal(second, "elementID"), double(secondElement->id));
    firstElement->instanceIndex = -1; // nothing plays the first instance now
    EXPECT_EQ(ReadReal(first, "elementID"), -1.0);
    // The id kept by the earlier reads has to be overwritten too, or the field would go on naming
    // an element that no longer plays the instance.
    EXPECT_EQ(first->elementID, -1);
    g_RunRoom = nullptr;
    EXPECT_EQ(ReadReal(second, "elementID"), -1.0);
    EXPECT_EQ(second->elementID, -1);
    g_RunRoom = saved;
    firstElement->instanceIndex = first->index; // the layers' clean-up ends it with its element
}

} // namespace
