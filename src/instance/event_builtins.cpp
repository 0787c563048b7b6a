// Events run by hand from scripts: the parent's handler, any event of self, user events, another object's
// handler; and their rows.
#include "core/builtin_record.h"
#include "instance/event_builtins.h"
#include "instance/instance_setup.h"
#include "instance/object_table.h"
#include "script/event.h"
#include "instance/perform_event.h"
#include "script/builtin_table.h"

// The parent of the object whose handler is running; -1 when either is missing.
static int32_t EventBuiltin_RunningParent()
{
    // Goes by the running handler's object, not self's own. If self is of object C and the handler
    // belongs to its parent P, starting from C would find P again and run the same handler without
    // end.
    const CObject* running = Object_Data(g_EventObject);
    return running && running->m_parent ? running->m_parent->m_index : -1;
}

void F_EventInherited(CInstance* self, CInstance* other)
{
    // Without a parent the call does nothing; otherwise the parent gets the same event type and
    // number that are running now.
    int32_t parent = EventBuiltin_RunningParent();
    if (parent >= 0)
        PerformEvent_AsObject(self, other, parent, g_EventType, g_EventNumber);
}

void F_EventPerform(CInstance* self, CInstance* other, int32_t type, int32_t number)
{
    PerformEvent_Instance(self, other, type, number);
}

void F_EventUser(CInstance* self, CInstance* other, int32_t n)
{
    // User events lie in a row among the Other events: n = 3 runs OTHER_EVENT_USER0 + 3.
    PerformEvent_Instance(self, other, EVENT_OTHER, OTHER_EVENT_USER0 + n);
}

void F_EventPerformObject(CInstance* self, CInstance* other, int32_t object, int32_t type, int32_t number)
{
    PerformEvent_AsObject(self, other, object, type, number);
}

// The script wrappers leave result untouched, so it keeps what the caller put there.
void F_EventInherited(RValue&, CInstance* self, CInstance* other, int, RValue*)
{
    F_EventInherited(self, other);
}

void F_EventPerform(RValue&, CInstance* self, CInstance* other, int, RValue* args)
{
    F_EventPerform(self, other, ZyGetInt32(args, 0), ZyGetInt32(args, 1));
}

void F_EventUser(RValue&, CInstance* self, CInstance* other, int, RValue* args)
{
    F_EventUser(self, other, ZyGetInt32(args, 0));
}

void F_EventPerformObject(RValue&, CInstance* self, CInstance* other, int, RValue* args)
{
    F_EventPerformObject(self, other, ZyGetInt32(args, 0), ZyGetInt32(args, 1), ZyGetInt32(args, 2));
}

void EventBuiltins_Register()
{
    // Each name has two overloads, and the parameter type of Code_Function_Add picks the script
    // form. The count matches the arguments the wrapper reads without looking at argc: 3 for
    // args[0] to args[2].
    Code_Function_Add("event_inherited", F_EventInherited, 0, true);
    Code_Function_Add("event_perform", F_EventPerform, 2, true);
    Code_Function_Add("event_user", F_EventUser, 1, true);
    Code_Function_Add("event_perform_object", F_EventPerformObject, 3, true);
}
