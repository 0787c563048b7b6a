// Event dispatch: the handler an object has or inherits runs with the current-event state set.
#include "instance/perform_event.h"

#include "core/run_state.h"
#include "instance/instance.h"
#include "instance/object.h"
#include "instance/object_table.h"
#include "room_record/room.h"
#include "script/vm_state.h"
#include "script/code_unit.h"
#include "script/event.h"
#include "instance/instance_setup.h"
#include "script/runtime_error.h"

int32_t g_EventNesting;

// Event types that still run while a room change is pending: Create, Destroy, Alarm, Other, Pre-Create.
static constexpr uint32_t EVENT_TYPES_DURING_ROOM_CHANGE = 0x4087;

namespace {
// The relative flag, put back on every exit.
struct RelativeFlagSave {
    bool relative = g_ArgumentRelative;
    ~RelativeFlagSave() { g_ArgumentRelative = relative; }
};

struct NestingLevel {
    NestingLevel() { g_EventNesting++; }
    ~NestingLevel() { g_EventNesting--; }
};
}

// Inline into the dispatch below, which runs once per instance and event.
static inline void PerformEvent_RunCode(CEvent* event, CInstance* self, CInstance* other)
{
    RelativeFlagSave saved;
    g_ArgumentRelative = false;
    EventScratchResult scratch;
    Code_Execute(self, other, event->code, &scratch.value, 0);
}

void Event_Run(CEvent* event, CInstance* self, CInstance* other)
{
    PerformEvent_RunCode(event, self, other);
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
    PerformEvent_RunCode(event, self, other);
}

// The room-change rule shared by the instance and as-object forms.
static bool PerformEvent_RunsNow(const CInstance* instance, int32_t type)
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
    if (PerformEvent_RunsNow(self, type))
        PerformEvent(self, other, objectIndex, type, number);
}

void PerformEvent_Instance(CInstance* instance, CInstance* other, int32_t type, int32_t number)
{
    if (!instance || !PerformEvent_RunsNow(instance, type))
        return;
    // The instance's own record answers for a type its object has no handler of, as most of an instance's
    // life events are, without the object table's search.
    const CObject* object = instance->m_object;
    if (object && object->m_index == instance->i_objindex && !Object_MayHaveEvent(object, type))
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
        if (g_RunRoom && CInstance_IsLive(instance) && PerformEvent_RunsNow(instance, type))
            PerformEvent(instance, instance, instance->i_objindex, type, number);
        instance = next;
    }
}
