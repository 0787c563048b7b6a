// Sequence event functions, and the collection and delivery of message and moment keys.
#include "anim/sequence_events.h"

#include <cmath>

#include "anim/sequence.h"
#include "anim/sequence_instance.h"
#include "anim/sequence_keys.h"
#include "anim/sequence_manager.h"
#include "core/object_model.h"
#include "core/memory_manager.h"
#include "core/run_state.h"
#include "core/rvalue.h"
#include "data/async_post.h"
#include "data/ds_containers.h"
#include "data/ds_native.h"
#include "instance/instance.h"
#include "instance/object_table.h"
#include "object/js_call.h"
#include "room_record/layer.h"
#include "room_record/layer_manager.h"
#include "room_record/room.h"
#include "script/event.h"
#include "anim/anim_setup.h"

namespace {

// One queued key. The key pointer is borrowed and read only at delivery, so the key has to outlive
// its stay in the list. Moments fill in instance and set id to -1; both kinds of message carry an
// id and leave instance null.
struct PendingEntry {
    Keyframe* key;
    int32_t id;
    CSequenceInstance* instance;
};

struct PendingList {
    PendingEntry* entries;
    int32_t count;
    int32_t capacity;
};

// Kept apart so that each kind can be reset and delivered on its own. A reset only zeroes count,
// and the buffer stays for the next collection.
PendingList s_messages, s_spriteMessages, s_moments;

// Appending may move the buffer, so a pointer or reference to an entry must not be held across a
// call that can reach here.
void Pending_Add(PendingList* list, PendingEntry entry)
{
    if (list->count == list->capacity) {
        // Capacity runs 0, 1, 2, 4, 8, so an append rarely has to reallocate.
        int32_t capacity = list->capacity ? list->capacity * 2 : 1;
        list->entries = static_cast<PendingEntry*>(MemoryManager::ReAlloc(
            list->entries, sizeof(PendingEntry) * size_t(capacity), __FILE__, __LINE__, false));
        list->capacity = capacity;
    }
    list->entries[list->count++] = entry;
}

// Maps an event to the name looked up on the sequence. A null result means sequences have no
// function for that event, and both callers then return before touching an instance.
const char* EventFunctionName(int32_t type, int32_t subEvent)
{
    switch (type) {
    case EVENT_CREATE: return "event_create";
    case EVENT_DESTROY: return "event_destroy";
    case EVENT_CLEANUP: return "event_clean_up";
    case EVENT_STEP:
        return subEvent == 0 ? "event_step" : subEvent == 1 ? "event_step_begin" : subEvent == 2 ? "event_step_end"
                                                                                                 : nullptr;
    case EVENT_OTHER:
        return subEvent == ASYNC_EVENT_SYSTEM              ? "event_async_system"
               : subEvent == OTHER_EVENT_BROADCAST_MESSAGE ? "event_broadcast_message"
                                                           : nullptr;
    default: return nullptr;
    }
}

// Calls the function a value holds with the instance as self. The function loses its bound self for
// good: a sequence's functions run on whichever instance plays it, wherever else they are used.
void CallWithSelf(const RValue* value, CSequenceInstance* self)
{
    // A sequence without a function for the event ends here quietly, as does a value of another
    // kind.
    if (!value || RValue_Kind(value) != VALUE_OBJECT || !JS_IsFunctionObject(value->obj))
        return;
    auto* function = static_cast<CScriptRef*>(value->obj);
    function->m_boundSelf = RValue{};
    function->m_boundSelf.kind = VALUE_REAL;
    function->m_boundSelf.real = 0.0;
    RValue result{};
    result.kind = VALUE_UNDEFINED;
    JS_CallIfFunction(self, &result, value, 0, nullptr);
    // The function may return a value that holds a reference, so the unused result still has to be
    // released.
    RValue_Release(&result);
}

void RunEventFunction(CSequenceInstance* instance, CSequence* sequence, const char* name)
{
    CallWithSelf(sequence->FindValue(name), instance);
}

// Puts event_data back on every way out of a broadcast.
struct EventDataSave {
    int32_t saved = g_EventDataMap;
    ~EventDataSave() { g_EventDataMap = saved; }
};

// Builds the message map, points event_data at it, then runs the sequences' functions followed by
// the object instances' events. The local destroy is declared after save, so it is destructed
// first: the map goes, then event_data returns to its former value, which also makes a broadcast
// inside a broadcast work.
void Broadcast(int32_t elementId, const char* eventType, const char* text)
{
    EventDataSave save;
    int32_t map = CreateDsMap(3, "event_type", 0.0, eventType, "element_id", double(elementId), nullptr, "message",
        0.0, text ? text : "");
    // Serial 0 stands for "no map to destroy", which covers both a failed creation and a failed
    // lookup.
    uint64_t serial = 0;
    if (map >= 0) {
        DsMutexGuard lock;
        if (CDS_Map* made = DsMap_Get(map))
            serial = made->m_serial;
    }
    g_EventDataMap = map;
    struct DestroyMade {
        int32_t map;
        uint64_t serial;
        ~DestroyMade()
        {
            if (serial == 0)
                return;
            DsMutexGuard lock;
            // A handler may have destroyed the map and made another in its slot (maybe in the same
            // memory); that one is left.
            CDS_Map* current = DsMap_Get(map);
            if (current && current->m_serial == serial)
                DsTable_Destroy(DS_KIND_MAP, map);
        }
    } destroy{map, serial};

    SequenceManager_PerformEvent(g_RunRoom, EVENT_OTHER, OTHER_EVENT_BROADCAST_MESSAGE);
    // The stamp is taken before the counter moves on. With the counter at 10, instances stamped up
    // to 10 take part and one stamped 11 is passed over, which keeps instances stamped later by a
    // handler out of this broadcast.
    int64_t stamp = g_EventStamp++;
    const EventObjectCell& cell = Object_EventObjectList[EVENT_OTHER][OTHER_EVENT_BROADCAST_MESSAGE];
    for (int32_t k = 0; k < cell.count; k++) {
        CObject* object = Object_Data(cell.objects[k]);
        // The instance count is read again on each pass because a handler can change the list; a
        // missing object skips the loop.
        for (int32_t i = 0; object && i < object->m_instances.count; i++) {
            CInstance* instance = object->m_instances.items[i];
            if (instance && CInstance_IsLive(instance) && instance->m_creationStamp <= stamp)
                PerformEvent_Instance(instance, instance, EVENT_OTHER, OTHER_EVENT_BROADCAST_MESSAGE);
        }
    }
}

// Delivers without emptying the list, so it must be reset before the next collection or the same
// keys are broadcast again.
void Dispatch(PendingList* list, const char* eventType)
{
    for (int32_t i = 0; i < list->count; i++) {
        // Copied, because a handler that queues another message can make the list reallocate.
        PendingEntry entry = list->entries[i];
        const CTrackKeyBase* data = entry.key ? entry.key->FirstChannel() : nullptr;
        for (int32_t t = 0; data && t < data->messageCount; t++)
            Broadcast(entry.id, eventType, data->messages[t]);
    }
}

// The keys of the store that a move crossed, in walking order, handed to add.
template <typename Add>
void CollectCrossed(const CSequence* sequence, const CKeyFrameStore* store, double frameRate, float speedFactor,
    float direction, bool wrapped, float from, float to, Add add)
{
    if (!store || store->GetCount() == 0)
        return;
    float speed = sequence->playbackSpeed;
    // Speed type 0 is divided by the frame rate to give an advance per step: 30 at a rate of 60
    // becomes 0.5. Other types are used as they stand.
    if (sequence->playbackSpeedType == 0)
        speed = float(double(speed) / frameRate);
    // A factor of 0 leaves the speed unscaled.
    float advance = speedFactor != 0.0f ? speed * speedFactor : speed;
    // A backward advance becomes a positive one in the opposite direction: -0.5 with direction 1
    // turns into 0.5 with direction -1. The reciprocal passed below therefore isn't negative.
    if (advance < 0.0f) {
        advance = -advance;
        direction = -direction;
    }
    // The search can report two ranges of key indices; a first of -1 marks a range as unused.
    int32_t first[2], last[2];
    if (!store->FindKeyframes(sequence->loopMode, first, last, true, wrapped, 1.0f / advance, sequence->length, from,
            to, direction))
        return;
    for (int32_t r = 0; r < 2; r++) {
        if (first[r] == -1)
            continue;
        // Ranges may run downwards: first 5 and last 3 visits 5, 4, 3, so keys are queued in the
        // order the head met them.
        int32_t step = first[r] <= last[r] ? 1 : -1;
        for (int32_t j = first[r];; j += step) {
            // An index outside the store is stepped over, while the walk still goes on to last.
            if (j >= 0 && j < store->count)
                add(store->keyframes[j]);
            if (j == last[r])
                break;
        }
    }
}

} // namespace

// Runs the event for the room's sequence elements, leaving out paused and finished instances. It
// doesn't mark performedEvents, unlike the single-instance call.
void SequenceManager_PerformEvent(CRoom* room, int32_t type, int32_t subEvent)
{
    const char* name = EventFunctionName(type, subEvent);
    if (!room || !name)
        return;
    for (int32_t i = 0; i < room->m_sequenceElementCount; i++) {
        // Ids are resolved on each pass, since a function run earlier in the loop may have altered
        // the room's elements.
        CLayerElementBase* element = CLayerManager::GetElementFromID(room, room->m_sequenceElementIds[i]);
        if (!element || element->kind != LAYER_ELEMENT_SEQUENCE)
            continue;
        CSequenceInstance* instance =
            SequenceManager_GetInstance(static_cast<CLayerSequenceElement*>(element)->instanceIndex);
        if (!instance || instance->paused || instance->finished)
            continue;
        if (CSequence* sequence = SequenceManager_GetSequence(instance->sequence))
            RunEventFunction(instance, sequence, name);
    }
}

void SequenceManager_PerformInstanceEvent(CSequenceInstance* instance, int32_t type, int32_t subEvent)
{
    const char* name = EventFunctionName(type, subEvent);
    if (!instance || !name)
        return;
    // One bit per event type, so type 3 sets 8 and sub-events share a bit. The range check matters
    // because shifting by 32 or more is undefined. The bit is set even if the sequence has no such
    // function.
    if (type >= 0 && type < 32)
        instance->performedEvents |= 1u << type;
    if (CSequence* sequence = SequenceManager_GetSequence(instance->sequence))
        RunEventFunction(instance, sequence, name);
}

// Reads the span from lastHeadPosition to headPosition, so it belongs after the head has moved and
// before the last position is overwritten.
void CSequenceInstance::CollectMessageEvents(CSequence* played, int32_t elementId, double gameSpeed)
{
    CollectCrossed(played, played->messageEventKeyframes, gameSpeed, speedScale, headDirection, wrapped,
        lastHeadPosition, headPosition, [elementId](Keyframe* key) { SequenceEvents_AddMessage(key, elementId); });
}

// Queues this instance's own pointer, so the instance must stay alive until the moments are
// delivered or reset.
void CSequenceInstance::CollectMomentEvents(CSequence* played, double gameSpeed)
{
    CollectCrossed(played, played->momentKeyframes, gameSpeed, speedScale, headDirection, wrapped,
        lastHeadPosition, headPosition, [this](Keyframe* key) { SequenceEvents_AddMoment(key, this); });
}

// Works without a sequence instance: the caller supplies the span and direction, and the move is
// always treated as not wrapped.
void CSequence::CollectMessageEvents(int32_t id, double frameRate, float speedFactor, float direction, float from,
    float to) const
{
    CollectCrossed(this, messageEventKeyframes, frameRate, speedFactor, direction, false, from, to,
        [id](Keyframe* key) { SequenceEvents_AddSpriteMessage(key, id); });
}

void SequenceEvents_AddMessage(Keyframe* key, int32_t elementId)
{
    Pending_Add(&s_messages, PendingEntry{key, elementId, nullptr});
}

void SequenceEvents_AddSpriteMessage(Keyframe* key, int32_t id)
{
    Pending_Add(&s_spriteMessages, PendingEntry{key, id, nullptr});
}

void SequenceEvents_AddMoment(Keyframe* key, CSequenceInstance* instance)
{
    Pending_Add(&s_moments, PendingEntry{key, -1, instance});
}

void SequenceEvents_ResetMessages()
{
    s_messages.count = 0;
}

void SequenceEvents_ResetMoments()
{
    s_moments.count = 0;
}

void SequenceEvents_ResetSpriteMessages()
{
    s_spriteMessages.count = 0;
}

// Counts delivered entries too, until the list is reset.
int32_t SequenceEvents_PendingSpriteMessageCount()
{
    return s_spriteMessages.count;
}

// The event_type text is what lets a handler tell these from sprite messages, which share the same
// broadcast.
void SequenceEvents_DispatchMessages()
{
    Dispatch(&s_messages, "sequence event");
}

void SequenceEvents_DispatchSpriteMessages()
{
    Dispatch(&s_spriteMessages, "sprite event");
}

// Moments bypass the broadcast: each calls its own function directly, with no event_data map. The
// count is re-read and the entry copied, so a moment queued by a running function is also
// delivered.
void SequenceEvents_DispatchMoments()
{
    for (int32_t i = 0; i < s_moments.count; i++) {
        PendingEntry entry = s_moments.entries[i];
        CTrackKeyBase* data = entry.key ? entry.key->FirstChannel() : nullptr;
        if (data && entry.instance)
            CallWithSelf(data->FindValue("event"), entry.instance);
    }
}
