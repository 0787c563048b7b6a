// Sequence events: the event functions of playing instances, broadcast messages with their maps,
// moments, and the order in which crossed keys are collected.
#include <string>
#include <vector>

#include "core/script_ref.h"
#include "core/string_record.h"
#include "data/ds_map.h"
#include "instance/event_lists.h"
#include "data/ds_native.h"
#include "instance/room_entry.h"
#include "object/js_call.h"
#include "script/event.h"
#include "sequence_playback_fixture.h"
#include "anim/anim_setup.h"

namespace {

// These tests build a sequence in memory, put event functions, message keys or moment keys on it,
// then advance it or raise events directly and compare what was logged with the expected order.
// Native functions have a fixed signature and cannot capture locals, so they write to these two
// file-wide vectors, while object event bodies are lambdas that write to a vector owned by the
// test. SetUp empties both vectors and resets g_EventDataMap to -1, so a case sees only its own
// calls.
std::vector<std::string> s_calls;
std::vector<ZyObjectBase*> s_selves;

void LogCall(RValue&, CInstance* self, CInstance*, int, RValue*)
{
    s_calls.push_back("call");
    s_selves.push_back(reinterpret_cast<ZyObjectBase*>(self));
}

// Logs the handle found in g_EventDataMap during the call, so a test can tell whether a map was in
// place: "moment -1" means there was none.
void LogEventData(RValue&, CInstance*, CInstance*, int, RValue*)
{
    s_calls.push_back("moment " + std::to_string(g_EventDataMap));
}

// A function object over the native, as a stored method value is; held for the rest of the case.
ZyObjectBase* Function(ZyBuiltinFunction native)
{
    return Keep(JS_NewBuiltinFunction(native, 0, false));
}

std::string MapText(int32_t map, const char* key)
{
    CDS_Map* m = DsMap_Get(map);
    if (!m)
        return "<no map>";
    // The temporary key is released right after the lookup, before either early return below it,
    // so no path leaks it.
    RValue k = V_String(key);
    DsMapEntry* entry = m->Find(&k);
    RValue_Release(&k);
    if (!entry)
        return "<no entry>";
    if (RValue_Kind(&entry->value) == VALUE_STRING)
        return V_Text(entry->value);
    // Numbers go through int64_t so that an id prints as "42" and not "42.000000", which lets
    // tests build the expected text with std::to_string on an integer.
    return std::to_string(int64_t(entry->value.real));
}

// A message key with the texts at the frame of the sequence.
void AddMessage(CSequence* sequence, float frame, std::vector<const char*> texts)
{
    auto* data = Keep(new CTrackKeyBase(KEY_KIND_MESSAGE_EVENT));
    data->channel = 0;
    data->messageCount = int32_t(texts.size());
    // The key gets its own array and its own copy of each text, so it does not depend on the
    // caller's vector, which is gone once this function returns.
    data->messages = static_cast<char**>(MemoryManager::Alloc(sizeof(char*) * texts.size(), __FILE__, __LINE__, true));
    for (size_t i = 0; i < texts.size(); i++)
        data->messages[i] = ZyStrDup(texts[i]);
    ChannelMap map{};
    ChannelMap_Insert(&map, 0, data);
    sequence->messageEventKeyframes->AddKeyframe(frame, 0.0f, false, false, &map);
}

void AddMoment(CSequence* sequence, float frame, ZyObjectBase* function)
{
    auto* data = Keep(new CTrackKeyBase(KEY_KIND_MOMENT_EVENT));
    data->channel = 0;
    // A null function stores the number -1 under "event", which gives a key that exists and is
    // crossed but has nothing to call.
    if (function)
        data->AddObject("event", function, 0);
    else
        data->AddReal("event", -1.0, 0);
    ChannelMap map{};
    ChannelMap_Insert(&map, 0, data);
    sequence->momentKeyframes->AddKeyframe(frame, 0.0f, false, false, &map);
}

class SequenceEvents : public SequencePlaybackFixture {
protected:
    void SetUp() override
    {
        SequencePlaybackFixture::SetUp();
        s_calls.clear();
        s_selves.clear();
        g_EventDataMap = -1;
    }
    void TearDown() override
    {
        // Maps live outside the fixture, so those a case leaves behind, such as the one a handler
        // keeps, are freed here.
        DS_FreeAll();
        SequencePlaybackFixture::TearDown();
    }
    // An object whose Broadcast Message event records the message text and the map's other entries.
    int32_t Listener(const char* name, std::vector<std::string>* heard)
    {
        int32_t object = Object_Add(name);
        AddEvent(object, EVENT_OTHER, 76, 0, {object});
        Object_BuildEventLists();
        SetBody(0, [heard](CInstance* self, CInstance*) {
            heard->push_back(std::to_string(self->i_id) + " " + MapText(g_EventDataMap, "event_type") + " " +
                MapText(g_EventDataMap, "element_id") + " " + MapText(g_EventDataMap, "message"));
        });
        return object;
    }
};

TEST_F(SequenceEvents, EventFunctionsRunForPlayingInstancesWithTheInstanceAsSelf)
{
    CSequenceInstance* playing = Play();
    CSequenceInstance* paused = Play();
    CSequenceInstance* finished = Play();
    paused->Pause();
    finished->finished = true;
    // Still -1: nothing runs.
    SequenceManager_PerformEvent(&m_room, EVENT_STEP, 0);
    EXPECT_TRUE(s_calls.empty());

    // The call gets the instance, and the function keeps no bound self afterwards.
    auto* function = static_cast<CScriptRef*>(Function(LogCall));
    ZyObjectBase* bound = ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, true);
    function->m_boundSelf = RValue{{0}, 0, VALUE_OBJECT};
    function->m_boundSelf.obj = bound;
    // The bound object was written straight into the function's field, so the collector has to be
    // told about the new reference by hand.
    GC_WriteBarrier(function, bound);
    m_sequence->AddObject("event_step", function, 0);
    SequenceManager_PerformEvent(&m_room, EVENT_STEP, 0);
    // Three instances share the sequence, but only the one neither paused nor finished is called.
    EXPECT_EQ(s_selves, std::vector<ZyObjectBase*>{playing});
    EXPECT_EQ(RValue_Kind(&function->m_boundSelf), VALUE_REAL);
    EXPECT_EQ(function->m_boundSelf.real, 0.0);
    // Other steps and events name other properties.
    SequenceManager_PerformEvent(&m_room, EVENT_STEP, 1);
    SequenceManager_PerformEvent(&m_room, EVENT_OTHER, 70);
    EXPECT_EQ(s_calls.size(), 1u);

    // Only the selves are cleared; s_calls keeps growing but is not looked at again in this case.
    s_selves.clear();
    m_sequence->AddObject("event_clean_up", Function(LogCall), 0);
    m_sequence->AddObject("event_async_system", Function(LogCall), 0);
    // An event aimed at one instance runs even when that instance is paused or finished. The
    // room-wide event after it reaches only the playing one, hence the order paused, finished,
    // playing.
    SequenceManager_PerformInstanceEvent(paused, EVENT_CLEANUP);
    SequenceManager_PerformInstanceEvent(finished, EVENT_CLEANUP);
    SequenceManager_PerformEvent(&m_room, EVENT_OTHER, 75);
    EXPECT_EQ(s_selves, (std::vector<ZyObjectBase*>{paused, finished, playing}));
}

TEST_F(SequenceEvents, AMessageKeyBroadcastsEachTextWithItsOwnMap)
{
    std::vector<std::string> heard;
    int32_t object = Listener("listener", &heard);
    CInstance* first = Add(object);
    CInstance* late = nullptr;
    AddMessage(m_sequence, 0.25f, {"a", "b", "c"});
    m_sequence->AddObject("event_broadcast_message", Function(LogEventData), 0);
    Play();
    // The first broadcast makes an instance, which hears only the later ones.
    SetBody(1, [](CInstance*, CInstance*) {});
    // Handles are kept so that the maps can be looked up once the update is over.
    std::vector<int32_t> maps;
    SetBody(0, [&](CInstance* self, CInstance*) {
        maps.push_back(g_EventDataMap);
        heard.push_back(std::to_string(self->i_id) + " " + MapText(g_EventDataMap, "event_type") + " " +
            MapText(g_EventDataMap, "element_id") + " " + MapText(g_EventDataMap, "message"));
        // The guard limits this to one new instance; without it every handler call would add
        // another listener.
        if (!late)
            late = Add(object);
    });
    EXPECT_EQ(g_EventDataMap, -1);
    Update();
    EXPECT_EQ(g_EventDataMap, -1);
    std::string id = std::to_string(m_element->id);
    std::string a = std::to_string(first->i_id);
    // Stops the case before late is dereferenced for its id.
    ASSERT_NE(late, nullptr);
    std::string b = std::to_string(late->i_id);
    EXPECT_EQ(heard, (std::vector<std::string>{a + " sequence event " + id + " a", a + " sequence event " + id + " b",
                         b + " sequence event " + id + " b", a + " sequence event " + id + " c",
                         b + " sequence event " + id + " c"}));
    // The sequences' broadcast functions ran first, each time, inside the broadcast.
    ASSERT_EQ(s_calls.size(), 3u);
    EXPECT_NE(s_calls[0], "moment -1");
    // Each map was the broadcast's own and is gone.
    ASSERT_EQ(maps.size(), 5u);
    EXPECT_EQ(DsMap_Get(maps[0]), nullptr);
}

TEST_F(SequenceEvents, AMapAHandlerPutInTheBroadcastsSlotIsKept)
{
    int32_t object = Object_Add("listener");
    AddEvent(object, EVENT_OTHER, 76, 0, {object});
    Object_BuildEventLists();
    Add(object);
    int32_t kept = -1;
    SetBody(0, [&kept](CInstance*, CInstance*) {
        int32_t slot = g_EventDataMap;
        // Destroying the broadcast's map frees its slot, and the new map takes the same index.
        // Cleanup that went by the index alone would therefore destroy the handler's map, which
        // must survive the update.
        DsMap_Destroy(slot);
        kept = CreateDsMap(1, "mine", 1.0, nullptr);
        EXPECT_EQ(kept, slot);
    });
    AddMessage(m_sequence, 0.25f, {"x"});
    Play();
    g_EventDataMap = -1;
    Update();
    EXPECT_EQ(g_EventDataMap, -1);
    EXPECT_NE(DsMap_Get(kept), nullptr);
}

TEST_F(SequenceEvents, MomentsRunWithTheInstanceAsSelfAndSkipKeysWithoutAFunction)
{
    AddMoment(m_sequence, 0.1f, Function(LogEventData));
    AddMoment(m_sequence, 0.2f, nullptr);
    AddMoment(m_sequence, 0.3f, Function(LogCall));
    CSequenceInstance* instance = Play();
    Update();
    // One update crosses all three keys. The key at 0.2 leaves no entry, and the -1 shows that a
    // moment runs without an event data map.
    EXPECT_EQ(s_calls, (std::vector<std::string>{"moment -1", "call"}));
    EXPECT_EQ(s_selves, std::vector<ZyObjectBase*>{instance});
    // Paused: nothing is collected.
    instance->Pause();
    // Rewinding puts the keys ahead of the head again, so the unchanged count is due to the pause
    // and not to the keys being already passed.
    instance->headPosition = 0.0f;
    Update();
    EXPECT_EQ(s_calls.size(), 2u);
}

TEST_F(SequenceEvents, CrossedKeysAreCollectedInWalkingOrder)
{
    std::vector<std::string> heard;
    Listener("listener", &heard);
    // One listener serves all the cases and its id is read once, so it has to survive the layer
    // cleanup at the end of each pass.
    CInstance* listener = RoomEntry_AddInstance(&m_room, Object_Find("listener"), 0, 0);
    std::string who = std::to_string(listener->i_id) + " sequence event ";
    m_sequence->length = 10.0f;
    m_sequence->playbackSpeedType = 1;
    // With this speed type the head moves 3 frames per update at scale 1.
    m_sequence->playbackSpeed = 3.0f;
    AddMessage(m_sequence, 1.0f, {"one"});
    AddMessage(m_sequence, 5.0f, {"five"});
    AddMessage(m_sequence, 9.0f, {"nine"});
    struct Case {
        const char* name;
        int32_t loopMode;
        float head, direction;
        // From 8.5 the head reaches 11.5 and wraps to 1.5, crossing 9 and then 1. Backward at
        // scale 2 it goes from 5.5 to -0.5, crossing 5 and then 1. Forward from 0.5 it stops at
        // 3.5, so only 1 is crossed.
        std::vector<const char*> texts;
    } cases[] = {
        {"a looping wrap: to the end, then from the start", 1, 8.5f, 1, {"nine", "one"}},
        {"backward from the higher index down", 0, 5.5f, -1, {"five", "one"}},
        {"forward", 0, 0.5f, 1, {"one"}},
    };
    for (const Case& c : cases) {
        heard.clear();
        m_sequence->loopMode = c.loopMode;
        CSequenceInstance* instance = Play(0, c.head);
        instance->headDirection = c.direction;
        instance->speedScale = c.direction < 0 ? 2.0f : 1.0f;
        Update();
        std::vector<std::string> expected;
        for (const char* text : c.texts)
            expected.push_back(who + std::to_string(m_element->id) + " " + text);
        EXPECT_EQ(heard, expected) << c.name;
        // Removes this case's sequence element, which would otherwise go on playing and broadcast
        // into the next case. The next Play needs a layer, so a new one is made.
        CLayerManager::CleanRoomLayers(&m_room);
        m_layer = CLayerManager::AddLayer(&m_room, 0, "Sequences");
    }
}

TEST_F(SequenceEvents, SpriteMessagesGoOutAsSpriteEvents)
{
    std::vector<std::string> heard;
    int32_t object = Listener("listener", &heard);
    CInstance* listener = Add(object);
    CSequence* own = Keep(new CSequence()); // a sprite's own sequence, held by nothing but this test
    own->length = 10.0f;
    own->playbackSpeedType = 1;
    own->playbackSpeed = 1.0f;
    AddMessage(own, 2.0f, {"spark"});
    // The key at 2.0 lies between the positions 1.5 and 2.5. Collecting only queues the message;
    // listeners hear it at the dispatch, where 42 arrives as the element id.
    own->CollectMessageEvents(42, 60.0, 1.0f, 1.0f, 1.5f, 2.5f);
    EXPECT_EQ(SequenceEvents_PendingSpriteMessageCount(), 1);
    SequenceEvents_DispatchSpriteMessages();
    SequenceEvents_ResetSpriteMessages();
    EXPECT_EQ(heard, std::vector<std::string>{std::to_string(listener->i_id) + " sprite event 42 spark"});
    EXPECT_EQ(SequenceEvents_PendingSpriteMessageCount(), 0);
    EXPECT_EQ(g_EventDataMap, -1);
}

TEST_F(SequenceEvents, AGraphicKeysSpriteSequenceCollectsItsMessagesAsItsLocalPositionPasses)
{
    CSequence* own = Keep(new CSequence()); // the sprite's, held by nothing but this test
    own->length = 10.0f;
    own->playbackSpeedType = 0;
    own->playbackSpeed = 30.0f;
    own->AddTrack(PlaybackTrack(TRACK_SPRITE_FRAMES, {{0, 10, 0}}));
    AddMessage(own, 2.5f, {"spark"});
    int32_t sprite = Sprite(0, 0, 4);
    Sprite_Data(sprite)->m_sequence = own;
    // The graphic key starts at frame 1, so the sprite's local position is the head minus 1.
    m_sequence->AddTrack(PlaybackTrack(TRACK_GRAPHIC, {{1, 59, sprite}}));
    m_sequence->playbackSpeedType = 1;
    m_sequence->playbackSpeed = 1.0f;
    Play();
    // The pending messages are not part of the fixture, so the queue is emptied to make the counts
    // below start from zero.
    SequenceEvents_ResetSpriteMessages();
    Update(3); // heads 1, 2, 3: local positions 0, 1, 2
    EXPECT_EQ(SequenceEvents_PendingSpriteMessageCount(), 0);
    Update(); // local 3: the key at 2.5 is passed once
    EXPECT_EQ(SequenceEvents_PendingSpriteMessageCount(), 1);
    // Local position 4 is past the key, and nothing was dispatched in between, so a count still at
    // 1 means the key was not collected again.
    Update();
    EXPECT_EQ(SequenceEvents_PendingSpriteMessageCount(), 1);
    SequenceEvents_ResetSpriteMessages();
    // The sprite only borrowed the sequence, which the test holds through Keep, so the pointer is
    // taken back before teardown.
    Sprite_Data(sprite)->m_sequence = nullptr;
}

} // namespace
