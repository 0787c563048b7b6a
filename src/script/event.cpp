// Event handlers and event dispatch.
#include "script/event.h"

#include "anim/timeline_table.h"
#include "core/run_state.h"
#include "format/game_reader.h"
#include "instance/instance.h"
#include "instance/object_table.h"
#include "room/record/room.h"
#include "script/arguments.h"
#include "script/code_unit.h"
#include "script/event_state.h"
#include "script/runtime_error.h"
#include "script/script.h"

int32_t g_EventNesting;

// Event types that still run while a room change is pending: Create, Destroy, Alarm, Other, Pre-Create.
static constexpr uint32_t EVENT_TYPES_DURING_ROOM_CHANGE = 0x4087;

void Event_Init(CEvent* event)
{
    event->code = nullptr;
}

bool Event_Load(CEvent* event, GameReader* reader, int64_t listOffset)
{
    uint32_t count, action, codeId;
    if (!GameReader_U32(reader, listOffset, &count))
        return false;
    if (count == 0)
        return true;
    if (!GameReader_U32(reader, listOffset + 4, &action))
        return false;
    if (action == 0)
        return true;
    if (!GameReader_U32(reader, int64_t(action) + 32, &codeId))
        return false;
    event->code = new CCode(static_cast<int32_t>(codeId), 0);
    return true;
}

void Event_Free(CEvent* event)
{
    delete event->code;
    event->code = nullptr;
}

namespace {
// The current-event state and the relative flag, put back on every exit.
struct EventStateSave {
    int32_t object = g_EventObject;
    int32_t type = g_EventType;
    int32_t number = g_EventNumber;
    ~EventStateSave()
    {
        g_EventObject = object;
        g_EventType = type;
        g_EventNumber = number;
    }
};

struct RelativeFlagSave {
    bool relative = g_ArgumentRelative;
    ~RelativeFlagSave() { g_ArgumentRelative = relative; }
};

// A scratch result for code whose result nobody reads.
struct ScratchResult {
    RValue value{{0}, 0, VALUE_UNDEFINED};
    ~ScratchResult() { RValue_Release(&value); }
};

struct NestingLevel {
    NestingLevel() { g_EventNesting++; }
    ~NestingLevel() { g_EventNesting--; }
};
}

// Inline into the dispatch below, which runs once per instance and event.
static inline void Event_RunCode(CEvent* event, CInstance* self, CInstance* other)
{
    RelativeFlagSave saved;
    g_ArgumentRelative = false;
    ScratchResult scratch;
    Code_Execute(self, other, event->code, &scratch.value, 0);
}

void Event_Run(CEvent* event, CInstance* self, CInstance* other)
{
    Event_RunCode(event, self, other);
}

void PerformEvent(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t number)
{
    const CObject* object = Object_Data(objectIndex);
    CEvent* event = object ? object->GetEvent(type, number) : nullptr;
    if (!event)
        return;
    NestingLevel level;
    if (g_EventNesting > EVENT_NESTING_LIMIT) {
        RaiseError("PerformEvent recursion depth failure - check for infinite loops, check objects for parenting");
        return;
    }
    EventStateSave saved;
    g_EventObject = event->owner;
    g_EventType = type;
    g_EventNumber = number;
    Event_RunCode(event, self, other);
}

// The room-change rule shared by the instance and as-object forms.
static bool Event_RunsNow(const CInstance* instance, int32_t type)
{
    if (!g_RunRoom)
        return false;
    if (type == EVENT_CLEANUP)
        return !g_ErrorFlag;
    if (g_PendingRoomChange == ROOM_CHANGE_NONE)
        return true;
    bool persistent = g_RunRoom->m_persistent || (instance && (instance->m_instanceFlags & INSTANCE_FLAG_PERSISTENT));
    return persistent && type >= 0 && type < 32 && (EVENT_TYPES_DURING_ROOM_CHANGE & (1u << type));
}

void PerformEvent_AsObject(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t number)
{
    if (Event_RunsNow(self, type))
        PerformEvent(self, other, objectIndex, type, number);
}

void PerformEvent_Instance(CInstance* instance, CInstance* other, int32_t type, int32_t number)
{
    if (!instance || !Event_RunsNow(instance, type))
        return;
    try {
        PerformEvent(instance, other, instance->i_objindex, type, number);
    } catch (const ZyQSLException& exception) {
        HandleUncaughtException(exception);
    }
}

void PerformEvent_All(int32_t type, int32_t number)
{
    if (g_PendingRoomChange != ROOM_CHANGE_NONE || !g_RunRoom)
        return;
    CInstance* instance = g_RunRoom->m_active.first;
    while (instance) {
        CInstance* next = instance->m_roomNext;
        if (g_RunRoom && CInstance_IsLive(instance) && Event_RunsNow(instance, type))
            PerformEvent(instance, instance, instance->i_objindex, type, number);
        instance = next;
    }
}

void TimeLine_PerformMoment(CInstance* self, CInstance* other, int32_t timeline, int32_t moment)
{
    if (g_PendingRoomChange != ROOM_CHANGE_NONE)
        return;
    const CTimeLine* data = TimeLine_Data(timeline);
    if (!data || moment < 0 || moment >= CTimeLine::GetCount(data))
        return;
    TimeLineEntry entry = CTimeLine::GetMomentEvent(data, moment);
    if (!entry)
        return;
    EventStateSave saved;
    g_EventObject = timeline;
    g_EventType = EVENT_TYPE_TIMELINE;
    g_EventNumber = CTimeLine::GetMomentTime(data, moment);
    if (entry & 1) {
        ScratchResult scratch;
        Script_Perform(static_cast<int32_t>(entry / 2), self, other, 0, scratch.value, nullptr);
    } else {
        Event_Run(reinterpret_cast<CEvent*>(entry), self, other);
    }
    // Scripts added to the moment later run after its action; each run may change the timeline.
    for (int32_t k = 0;; k++) {
        const CTimeLine* now = TimeLine_Data(timeline);
        const TimeLineScripts* more = now ? CTimeLine::GetMomentScripts(now, moment) : nullptr;
        if (!more || k >= more->count)
            break;
        ScratchResult scratch;
        Script_Perform(more->ids[k], self, other, 0, scratch.value, nullptr);
    }
}
