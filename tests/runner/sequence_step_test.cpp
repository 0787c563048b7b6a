// Sequences in the step: their event functions before the instances' events of each step pass, the
// update between the mouse and Step passes with its messages delivered at its end, and the
// asynchronous system event before the instances'.
#include "support/run_loop_fixture.h"

#include "anim/sequence.h"
#include "anim/sequence_eval.h"
#include "anim/sequence_manager.h"
#include "anim/sequence_keys.h"
#include "core/gc.h"
#include "core/run_state.h"
#include "core/string_record.h"
#include "data/ds_native.h"
#include "instance/instance_ops.h"
#include "object/js_call.h"
#include "room_record/layer.h"
#include "room/layer_manager.h"
#include "runner/async_pass.h"
#include "runner/step.h"
#include "anim/anim_setup.h"

namespace {

class SequenceStep : public RunLoopFixture {
protected:
    // The sequence and its instance are the tables' roots only in a loaded game; here the step's
    // collector slice is off.
    void SetUp() override
    {
        RunLoopFixture::SetUp();
        m_autoCollect = g_GCSettings.autoCollect;
        g_GCSettings.autoCollect = false;
    }
    void TearDown() override
    {
        SequenceManager_FreeAll();
        DS_FreeAll();
        RunLoopFixture::TearDown();
        g_GCSettings.autoCollect = m_autoCollect;
    }
    bool m_autoCollect = false;
    // Stores a function logging "sequence <name>" in the sequence's property of that name.
    template <int N>
    static void Logged(RValue&, CInstance*, CInstance*, int, RValue*)
    {
        s_log.push_back(std::string("sequence ") + s_names[N]);
    }
    static inline const char* s_names[5] = {"event_step_begin", "event_step", "event_step_end",
        "event_broadcast_message", "event_async_system"};
    void Start(CSequence* sequence)
    {
        ZyBuiltinFunction natives[5] = {Logged<0>, Logged<1>, Logged<2>, Logged<3>, Logged<4>};
        for (int i = 0; i < 5; i++)
            sequence->AddObject(s_names[i], JS_NewBuiltinFunction(natives[i], 0, false), 0);
        SequenceManager_SetSequence(0, sequence);
        CLayer* layer = CLayerManager::AddLayer(g_RunRoom, 0, "Sequences");
        CLayerSequenceElement* element = CLayerManager::NewSequenceElement();
        element->sequenceIndex = 0;
        element->speedScale = 1.0f;
        element->xscale = element->yscale = element->alpha = 1.0f;
        element->blend = 0xFFFFFF;
        CLayerManager::AddElement(g_RunRoom, layer, element, true);
    }
};

TEST_F(SequenceStep, SequenceCallsFallInTheirPlaceInTheStep)
{
    int32_t a = AddObject("a");
    for (auto [type, number] : {std::pair{EVENT_STEP, 1}, {EVENT_STEP, 0}, {EVENT_STEP, 2}, {EVENT_OTHER, 76},
                                {EVENT_OTHER, 75}})
        On(a, type, number);
    Link();
    MakeRooms(1);
    Run_StartGame();
    CInstance* instance = Run_InstanceCreate(a, 0, 0);
    auto* sequence = new CSequence();
    sequence->length = 100.0f;
    sequence->playbackSpeedType = 1;
    sequence->playbackSpeed = 1.0f;
    auto* data = new CTrackKeyBase(KEY_KIND_MESSAGE_EVENT);
    data->channel = 0;
    data->messageCount = 1;
    data->messages = static_cast<char**>(MemoryManager::Alloc(sizeof(char*), __FILE__, __LINE__, true));
    data->messages[0] = ZyStrDup("hello");
    ChannelMap map{};
    ChannelMap_Insert(&map, 0, data);
    sequence->messageEventKeyframes->AddKeyframe(0.5f, 0.0f, false, false, &map);
    Start(sequence);
    int32_t id = instance->i_id;
    s_log.clear();
    DoAStep();
    EXPECT_EQ(s_log, (std::vector<std::string>{"sequence event_step_begin", Line(0, id, a, EVENT_STEP, 1),
                         "sequence event_broadcast_message", Line(0, id, a, EVENT_OTHER, 76), "sequence event_step",
                         Line(0, id, a, EVENT_STEP, 0), "sequence event_step_end", Line(0, id, a, EVENT_STEP, 2)}));
    EXPECT_EQ(g_SequenceEvalPath.count, 0);

    s_log.clear();
    Async_PerformOther(75);
    Async_PerformOther(65);
    EXPECT_EQ(s_log, (std::vector<std::string>{"sequence event_async_system", Line(1, id, a, EVENT_OTHER, 75)}));
}

// A sequence element that a room's definition holds plays once the room has started, as one added by
// a script does; the element the room leaves with no longer holds an instance.
TEST_F(SequenceStep, ARoomsOwnSequenceElementPlaysFromRoomStart)
{
    struct NewFormat {
        bool saved = GameData_NewFormat;
        NewFormat() { GameData_NewFormat = true; }
        ~NewFormat() { GameData_NewFormat = saved; }
    } layers;
    Link();
    MakeRooms(2);
    Run_StartGame();
    auto* sequence = new CSequence();
    sequence->length = 100.0f;
    sequence->playbackSpeedType = 1;
    sequence->playbackSpeed = 1.0f;
    SequenceManager_SetSequence(0, sequence);
    CLayer* defined = CLayerManager::AddLayer(Room_Data(1), 0, "Sequences");
    CLayerSequenceElement* element = CLayerManager::NewSequenceElement();
    element->sequenceIndex = 0;
    element->speedScale = 1.0f;
    element->xscale = element->yscale = element->alpha = 1.0f;
    CLayerManager::AddElement(Room_Data(1), defined, element, false);
    ASSERT_FALSE(element->built);

    SwitchRoom(1);
    CLayer* layer = CLayerManager::GetLayerFromName(g_RunRoom, "Sequences");
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(layer->first, nullptr);
    auto* running = static_cast<CLayerSequenceElement*>(layer->first);
    ASSERT_EQ(running->kind, LAYER_ELEMENT_SEQUENCE);
    CSequenceInstance* instance = SequenceManager_GetInstance(running->instanceIndex);
    ASSERT_NE(instance, nullptr) << "built at room start";
    EXPECT_FALSE(element->built) << "the definition's own element stays as it was";
    float head = instance->headPosition;
    DoAStep();
    EXPECT_GT(instance->headPosition, head);

    int32_t index = running->instanceIndex;
    SwitchRoom(0);
    EXPECT_EQ(SequenceManager_GetInstance(index), nullptr) << "the room's end cleans it";
}

} // namespace
