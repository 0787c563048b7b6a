// Sequence element builtins: creating elements with their instances, the transform and playback
// setters and getters, destroying with the instance's events, and asking whether a sequence plays.
#include "core/string_record.h"
#include "layer_builtins_fixture.h"

#include <string>

#include "anim/sequence.h"
#include "anim/sequence_manager.h"
#include "object/js_call.h"
#include "room/room_setup.h"
#include "room/room_table.h"

namespace {

// What the sequence's event handlers saw, in order.
std::string s_events;

// The handlers only append their name to `s_events`. Comparing that one string checks at once
// which events ran, how often and in what order.
void OnCreate(RValue&, CInstance*, CInstance*, int, RValue*) { s_events += "create;"; }
void OnDestroy(RValue&, CInstance*, CInstance*, int, RValue*) { s_events += "destroy;"; }
// Clean-up runs while the element is still counted as the room's: the id is already off its list.
void OnCleanUp(RValue&, CInstance*, CInstance*, int, RValue*) { s_events += "clean_up;"; }

// Registers a 60 frame sequence with create, destroy and clean-up handlers, and adds a layer
// called "Text" for its elements. `Create` and `InstanceOf` cover the way from a script call to
// the element and on to the playing instance.
class LayerSequences : public LayerBuiltinsFixture {
protected:
    void SetUp() override
    {
        LayerBuiltinsFixture::SetUp();
        // The record is shared by the whole file, so events from an earlier test would otherwise
        // show up in this one.
        s_events.clear();
        m_sequence = new CSequence();
        m_sequence->name = ZyStrDup("seq_intro");
        m_sequence->length = 60.0f;
        // Event handlers are ordinary members of the sequence object, found by name. They are
        // attached before any element exists, so the first one created already runs them.
        m_sequence->AddObject("event_create", JS_NewBuiltinFunction(OnCreate, 0, false), 0);
        m_sequence->AddObject("event_destroy", JS_NewBuiltinFunction(OnDestroy, 0, false), 0);
        m_sequence->AddObject("event_clean_up", JS_NewBuiltinFunction(OnCleanUp, 0, false), 0);
        m_index = SequenceManager_AddSequence(m_sequence);
        m_layer = CLayerManager::AddLayer(&m_room, 0, "Text");
    }
    void TearDown() override
    {
        // The elements are cleaned up while their sequence is still registered, and the base
        // fixture is taken down last because both steps need what it set up.
        CLayerManager::CleanRoomLayers(&m_room);
        SequenceManager_RemoveSequence(m_index);
        LayerBuiltinsFixture::TearDown();
    }
    // Takes the sequence as a value because the builtin accepts a name, an index or a struct. The
    // layer is found by name in the current target room, and the id of the new element is
    // returned.
    double Create(RValue sequence)
    {
        return Real("layer_sequence_create", {V_String("Text"), V_Real(10.6), V_Real(20), sequence});
    }
    // Goes from element id to element to the index of its instance. The element is used without a
    // check, so the id must name an existing sequence element.
    CSequenceInstance* InstanceOf(double id)
    {
        return SequenceManager_GetInstance(ElementOf<CLayerSequenceElement>(id)->instanceIndex);
    }

    CSequence* m_sequence = nullptr;
    int32_t m_index = -1;
    CLayer* m_layer = nullptr;
};

// An id far above those handed out in these tests, so it names no element.
const double MISSING_ELEMENT = 123456;

} // namespace

// In the running room a sequence starts at once: the instance exists and its create event has run
// by the time the call returns. The test then checks the starting values, the refused arguments
// and the struct form of the sequence argument.
TEST_F(LayerSequences, CreatedInTheRunningRoom)
{
    double id = Create(V_String("seq_intro"));
    ASSERT_GE(id, 0);
    EXPECT_EQ(s_events, "create;");
    CLayerSequenceElement* element = ElementOf<CLayerSequenceElement>(id);
    EXPECT_TRUE(element->built);
    // The position arrives as a double and is stored as a float, so it is compared with 10.6f; the
    // double 10.6 would not be equal.
    EXPECT_EQ(element->x, 10.6f);
    EXPECT_EQ(element->sequenceIndex, m_index);
    std::vector<LayerCase> cases;
    cases.push_back({"layer_sequence_get_headpos", {V_Real(id)}, 0});
    cases.push_back({"layer_sequence_get_speedscale", {V_Real(id)}, 1});
    cases.push_back({"layer_sequence_is_paused", {V_Real(id)}, 0});
    cases.push_back({"layer_sequence_is_finished", {V_Real(id)}, 0});
    cases.push_back({"layer_sequence_get_length", {V_Real(id)}, 60});
    // The getters do not share one answer for a missing element: the direction falls back to 1, a
    // valid direction, and the head position to -1.
    cases.push_back({"layer_sequence_get_headdir", {V_Real(MISSING_ELEMENT)}, 1});
    cases.push_back({"layer_sequence_get_headpos", {V_Real(MISSING_ELEMENT)}, -1});
    cases.push_back({"layer_sequence_exists", {V_String("text"), V_Real(id)}, 1});
    cases.push_back({"layer_sequence_exists", {V_String("text"), V_Real(MISSING_ELEMENT)}, 0});
    cases.push_back({"layer_sequence_create", {V_String("Text"), V_Real(0), V_Real(0), V_String("nothing")}, 0,
                     "layer_sequence_create() - couldn't find specified sequence\n"});
    // An index nothing is registered under raises the same error as an unknown name.
    cases.push_back({"layer_sequence_create", {V_String("Text"), V_Real(0), V_Real(0), V_Real(m_index + 50)}, 0,
                     "layer_sequence_create() - couldn't find specified sequence\n"});
    cases.push_back({"layer_sequence_create", {V_String("gone"), V_Real(0), V_Real(0), V_Real(m_index)}, 0,
                     "layer_sequence_create() - could not find specified layer in current room"});
    cases.push_back(
        {"layer_sequence_create", {V_String("Text")}, 0, "layer_sequence_create() - wrong number of arguments"});
    cases.push_back({"layer_sequence_destroy", {}, 0, "layer_sequence_destroy() - wrong number of arguments"});
    cases.push_back({"layer_sequence_get_x", {}, 0, "layer_sequence_get_x() - wrong number of arguments"});
    Check(cases);

    // A struct that is not a sequence counts as missing; one that is, is taken.
    RValue seqValue = V_Kind(VALUE_OBJECT);
    // The struct is the registered sequence itself, so the element must end up with the same index
    // as one created by name.
    seqValue.obj = m_sequence;
    double byStruct = Create(seqValue);
    EXPECT_EQ(ElementOf<CLayerSequenceElement>(byStruct)->sequenceIndex, m_index);
    RValue notSequence = V_Kind(VALUE_OBJECT);
    // A room instance is also an object value, but not a sequence. The kind of the object has to
    // be checked before it is used as one.
    notSequence.obj = Add(m_object);
    EXPECT_EQ(Error("layer_sequence_create", {V_String("Text"), V_Real(0), V_Real(0), notSequence}),
              "layer_sequence_create() - couldn't find specified sequence\n");

    // The argument is the index of a sequence, not an element id. The answer is true because the
    // elements created above are playing it, and it comes back as a real boolean, not as a number.
    RValue exists = Call("sequence_instance_exists", {V_Real(m_index)});
    EXPECT_EQ(RValue_Kind(&exists), VALUE_BOOL);
    EXPECT_EQ(exists.real, 1.0);
    exists = Call("sequence_instance_exists", {V_Real(m_index + 1)});
    EXPECT_EQ(RValue_Kind(&exists), VALUE_BOOL);
    EXPECT_EQ(exists.real, 0.0);
}

// A wrong count caught as a recorded error leaves each builtin's preset as its result.
TEST_F(LayerSequences, AWrongCountLeavesThePreset)
{
    // Pairs a builtin with the value its result holds before the arguments are looked at.
    struct Preset {
        const char* name;
        double result;
    };
    const Preset presets[] = {
        {"layer_sequence_get_headdir", 1}, {"layer_sequence_get_headpos", -1}, {"layer_sequence_get_x", -1},
        {"layer_sequence_exists", 0}, {"layer_sequence_x", -1}, {"sequence_instance_exists", 0},
    };
    CatchingScope catching;
    for (const Preset& p : presets) {
        // Cleared on each round, or the error of one builtin would pass for an error of the next.
        g_ErrorFlag = false;
        // No arguments at all is a wrong count for each builtin in the list, since they take one
        // or two.
        RValue r = Call(p.name, {});
        EXPECT_TRUE(g_ErrorFlag) << p.name;
        EXPECT_EQ(r.real, p.result) << p.name;
        RValue_Release(&r);
    }
}

// One instance goes through all the setters in turn, so later steps depend on earlier ones: the
// direction left by the second loop decides where the finished instance restarts.
TEST_F(LayerSequences, PlaybackSettersAndTransforms)
{
    double id = Create(V_Real(m_index));
    CSequenceInstance* instance = InstanceOf(id);
    ASSERT_NE(instance, nullptr);
    struct Head {
        double value;
        float stored;
    };
    // Positions are held between 0 and the length of 60: -5 becomes 0, 75 becomes 60, and 12.5 is
    // kept as it is. The last position is set along with the current one, so the jump does not
    // look like played time.
    for (Head h : {Head{-5, 0}, Head{75, 60}, Head{12.5, 12.5f}}) {
        Release(Call("layer_sequence_headpos", {V_Real(id), V_Real(h.value)}));
        EXPECT_EQ(instance->headPosition, h.stored) << h.value;
        EXPECT_EQ(instance->lastHeadPosition, h.stored) << h.value;
    }
    struct Direction {
        double value;
        float stored;
    };
    instance->headDirection = -1.0f;
    // Only the sign matters, not the size: 0.01 gives 1 and -3 gives -1. Zero reads back the -1
    // set just above. The loop ends on -1, which the backwards restart below needs.
    for (Direction d : {Direction{0, -1}, Direction{0.01, 1}, Direction{-3, -1}}) {
        Release(Call("layer_sequence_headdir", {V_Real(id), V_Real(d.value)}));
        EXPECT_EQ(Real("layer_sequence_get_headdir", {V_Real(id)}), d.stored) << d.value;
    }

    // Playing a finished instance running backwards starts it at the length - 1.
    Release(Call("layer_sequence_pause", {V_Real(id)}));
    EXPECT_EQ(Real("layer_sequence_is_paused", {V_Real(id)}), 1);
    instance->finished = true;
    Release(Call("layer_sequence_play", {V_Real(id)}));
    EXPECT_EQ(Real("layer_sequence_is_paused", {V_Real(id)}), 0);
    // Running backwards, the restart begins at the far end: 60 - 1 = 59. The finished mark is
    // cleared too, so the next call to play finds an instance that is merely running.
    EXPECT_EQ(instance->headPosition, 59.0f);
    EXPECT_EQ(instance->lastHeadPosition, 59.0f);
    EXPECT_FALSE(instance->finished);
    // Not finished: it only resumes.
    Release(Call("layer_sequence_play", {V_Real(id)}));
    EXPECT_EQ(instance->headPosition, 59.0f);

    Release(Call("layer_sequence_speedscale", {V_Real(id), V_Real(2.5)}));
    EXPECT_EQ(Real("layer_sequence_get_speedscale", {V_Real(id)}), 2.5);
    // The new speed goes to the playing instance, while the element keeps the 1 it was created
    // with. Code that needs the current speed has to read it from the instance.
    EXPECT_EQ(ElementOf<CLayerSequenceElement>(id)->speedScale, 1.0f);

    Release(Call("layer_sequence_x", {V_Real(id), V_Real(3)}));
    Release(Call("layer_sequence_angle", {V_Real(id), V_Real(90)}));
    EXPECT_EQ(Real("layer_sequence_get_x", {V_Real(id)}), 3);
    EXPECT_EQ(Real("layer_sequence_get_angle", {V_Real(id)}), 90);
    // Each transform setter marks what it changed in the mask and leaves earlier marks alone: two
    // bits after the position and the angle, a third, 0x8000, after the scale. The playback
    // setters used before have left no mark.
    EXPECT_EQ(ElementOf<CLayerSequenceElement>(id)->modifiedMask, 0x4000u | 0x80000u);
    Release(Call("layer_sequence_yscale", {V_Real(id), V_Real(2)}));
    EXPECT_EQ(ElementOf<CLayerSequenceElement>(id)->modifiedMask, 0x4000u | 0x8000u | 0x80000u);

    // A sprite element is no sequence element: a console line, nothing changes, getters give -1.
    CLayerSpriteElement* sprite = CLayerManager::NewSpriteElement();
    CLayerManager::AddElement(&m_room, m_layer, sprite, true);
    std::vector<LayerCase> cases;
    cases.push_back({"layer_sequence_x", {V_Real(sprite->id), V_Real(7)}, -1, nullptr,
                     "layer_sequence_x() - invalid sequence element specified"});
    cases.push_back({"layer_sequence_yscale", {V_Real(MISSING_ELEMENT), V_Real(7)}, -1, nullptr,
                     "layer_sequence_yscale() - invalid sequence element specified"});
    cases.push_back({"layer_sequence_get_x", {V_Real(sprite->id)}, -1});
    cases.push_back({"layer_sequence_get_headpos", {V_Real(sprite->id)}, -1});
    // The value is text, yet the expected answer is the plain -1 and not a type error, because the
    // element has already been refused.
    cases.push_back({"layer_sequence_headpos", {V_Real(sprite->id), V_String("text")}, -1});
    Check(cases);
    // The sprite has an `x` of its own, so this shows that the refused call did not write the 7
    // into an element of the wrong kind.
    EXPECT_EQ(sprite->x, 0.0f);
}

// Compares the two ways a sequence element can go. The sequence's own destroy builtin runs the
// destroy event and then the clean-up, while removal by another builtin runs the clean-up alone.
TEST_F(LayerSequences, DestroyingRunsTheEventsInOrder)
{
    double id = Create(V_String("seq_intro"));
    // Read before the call, since the element that holds the index is gone afterwards.
    int32_t index = ElementOf<CLayerSequenceElement>(id)->instanceIndex;
    // Drops the create event, so that only what the destroy call causes is compared.
    s_events.clear();
    Release(Call("layer_sequence_destroy", {V_Real(id)}));
    EXPECT_EQ(s_events, "destroy;clean_up;");
    EXPECT_EQ(ElementOf<CLayerElementBase>(id), nullptr);
    // The instance must go with its element; otherwise it would stay in the manager with nothing
    // left to refer to it.
    EXPECT_EQ(SequenceManager_GetInstance(index), nullptr);
    EXPECT_EQ(m_room.m_sequenceElementCount, 0);

    // Any other destroy: clean-up only.
    id = Create(V_String("seq_intro"));
    s_events.clear();
    Release(Call("layer_sprite_destroy", {V_Real(id)}));
    EXPECT_EQ(s_events, "clean_up;");

    // A tile's id: the tile goes.
    CLayerTileElement* tile = CLayerManager::NewTileElement();
    int32_t tileId = CLayerManager::AddElement(&m_room, m_layer, tile, true);
    Release(Call("layer_sequence_destroy", {V_Real(tileId)}));
    EXPECT_EQ(ElementOf<CLayerElementBase>(tileId), nullptr);
}

// An element created in a room that is not running is only a description: no instance and no
// events until it is built. The test creates one through the target room, checks that nothing has
// started, then builds it by hand.
TEST_F(LayerSequences, CreatedInAnotherRoomStartsWithIt)
{
    int32_t index = Room_Add();
    CRoom* stored = Room_Data(index);
    // `Create` looks for "Text" in the target room, so the stored room needs a layer of that name
    // besides the one in the running room.
    CLayerManager::AddLayer(stored, 0, "Text");
    Layer_SetTargetRoomIndex(index);
    double id = Create(V_String("seq_intro"));
    CLayerSequenceElement* element =
        static_cast<CLayerSequenceElement*>(CLayerManager::GetElementFromID(stored, int32_t(id)));
    ASSERT_NE(element, nullptr);
    EXPECT_FALSE(element->built);
    // -1 means that no instance belongs to the element yet.
    EXPECT_EQ(element->instanceIndex, -1);
    EXPECT_EQ(s_events, "");
    EXPECT_EQ(Real("layer_sequence_get_headpos", {V_Real(id)}), -1); // no instance yet
    RValue exists = Call("sequence_instance_exists", {V_Real(m_index)});
    // The sequence itself is registered. The answer is false because no instance of it is playing.
    EXPECT_EQ(exists.real, 0.0);
    // The room's start builds it.
    CLayerManager::BuildElement(stored, element->layer, element);
    EXPECT_EQ(s_events, "create;");
    EXPECT_EQ(Real("layer_sequence_get_headpos", {V_Real(id)}), 0);
    // The target is reset before the stored room is cleaned and freed, so that no later call is
    // sent to a room that is gone.
    Layer_SetTargetRoomIndex(-1);
    CLayerManager::CleanRoomLayers(stored);
    Room_Free();
}

// Before the game data's sequences are read, a script's sequence index still makes its element: the
// menus start their sequences on "Text" this way.
TEST_F(LayerBuiltinsFixture, SequenceIndexNamingNoSequenceIsRefused)
{
    // This test uses the plain fixture, where no sequence has been registered. Both indexes, 1 and
    // -1, must raise the error for an unknown sequence.
    CLayer* layer = CLayerManager::AddLayer(&m_room, 0, "Text");
    for (double index : {1.0, -1.0})
        EXPECT_EQ(Error("layer_sequence_create", {V_String("Text"), V_Real(0), V_Real(0), V_Real(index)}),
                  "layer_sequence_create() - couldn't find specified sequence\n")
            << index;
    // The sequence is checked before an element is added, so a refused call leaves the layer
    // empty.
    EXPECT_EQ(layer->first, nullptr);
    CLayerManager::CleanRoomLayers(&m_room);
}

namespace {

// Scripts get the playing instance itself as an object value, so changes made through it reach the
// playback. A missing element gives the number -1 instead.
TEST_F(LayerSequences, GetInstanceGivesTheInstanceObject)
{
    double id = Create(V_Real(m_index));
    RValue instance = Call("layer_sequence_get_instance", {V_Real(id)});
    ASSERT_EQ(RValue_Kind(&instance), VALUE_OBJECT);
    // Compares pointers: the result must be the manager's own instance, not a copy.
    EXPECT_EQ(instance.obj, InstanceOf(id));
    EXPECT_EQ(instance.obj->m_objectKind, SEQUENCE_KIND_INSTANCE);
    EXPECT_EQ(Real("layer_sequence_get_instance", {V_Real(MISSING_ELEMENT)}), -1.0);
}

} // namespace
