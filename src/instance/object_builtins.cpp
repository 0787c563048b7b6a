// The object builtins: they change object records only; existing instances keep their own values.
#include "instance/object_builtins.h"

#include "core/builtin_record.h"
#include "core/console.h"
#include "core/rvalue.h"
#include "data/builtin_result.h"
#include "instance/event_lists.h"
#include "instance/object_table.h"
#include "script/runtime_error.h"

// Lets scripts read and change object records by index. Builtins take the object index from their
// first argument, and most turn it into a record here; without a record, getters give a fallback
// value and setters do nothing. Flag setters share Object_SetFlag. Replacing a parent also
// replaces the inherited event entries, after which the per-event lists have to be built again to
// match.
static CObject* ObjectArg(RValue* args)
{
    return Object_Data(ZyGetInt32(args, 0));
}

OBJECT_BUILTIN(F_ObjectExists)
{
    (void)self, (void)other, (void)argc;
    BuiltinResult_Real(result, Object_Exists(ZyGetInt32(args, 0)) ? 1.0 : 0.0);
}

OBJECT_BUILTIN(F_ObjectGetName)
{
    (void)self, (void)other, (void)argc;
    RValue_SetString(&result, Object_GetName(ZyGetInt32(args, 0)));
}

// The expression refers to the macro's local variable object and is evaluated only when the record
// exists; otherwise missing is the result.
#define OBJECT_GETTER(name, expression, missing)                              \
    OBJECT_BUILTIN(name)                                                      \
    {                                                                         \
        (void)self, (void)other, (void)argc;                                  \
        const CObject* object = ObjectArg(args);                              \
        BuiltinResult_Real(result, object ? double(expression) : (missing));  \
    }

// The fallback of -1 equals the default of these index fields, so a script cannot tell a missing
// object from one with nothing set.
OBJECT_GETTER(F_ObjectGetSprite, object->m_spriteIndex, -1.0)
OBJECT_GETTER(F_ObjectGetMask, object->m_maskIndex, -1.0)
OBJECT_GETTER(F_ObjectGetParent, object->m_parentIndex, -1.0)
OBJECT_GETTER(F_ObjectGetSolid, (object->m_flags & OBJECT_SOLID) != 0, 0.0)
OBJECT_GETTER(F_ObjectGetVisible, (object->m_flags & OBJECT_VISIBLE) != 0, 0.0)
OBJECT_GETTER(F_ObjectGetPersistent, (object->m_flags & OBJECT_PERSISTENT) != 0, 0.0)
OBJECT_GETTER(F_ObjectGetPhysics, object->m_usesPhysics != 0, 0.0)

// Walks parent indices up from the object's parent; an index without a record ends the walk.
OBJECT_BUILTIN(F_ObjectIsAncestor)
{
    (void)self, (void)other, (void)argc;
    const CObject* object = ObjectArg(args);
    int32_t parent = ZyGetInt32(args, 1);
    bool found = false;
    // Starts at the parent, so an object does not count as its own ancestor. The walk has no step
    // limit and relies on the parent indices being free of loops.
    for (const CObject* at = object ? Object_Data(object->m_parentIndex) : nullptr; at && !found;
         at = Object_Data(at->m_parentIndex))
        found = at->m_index == parent;
    BuiltinResult_Real(result, found ? 1.0 : 0.0);
}

OBJECT_BUILTIN(F_ObjectSetSprite)
{
    (void)result, (void)self, (void)other, (void)argc;
    if (CObject* object = ObjectArg(args))
        object->m_spriteIndex = ZyGetInt32(args, 1);
}

OBJECT_BUILTIN(F_ObjectSetMask)
{
    (void)result, (void)self, (void)other, (void)argc;
    if (CObject* object = ObjectArg(args))
        object->m_maskIndex = ZyGetInt32(args, 1);
}

// Changes the one given bit and leaves the rest of m_flags, such as the collision tracking bits,
// as they are.
static void Object_SetFlag(RValue* args, uint32_t flag)
{
    CObject* object = ObjectArg(args);
    if (!object)
        return;
    if (ZyGetBool(args, 1))
        object->m_flags |= flag;
    else
        object->m_flags &= ~flag;
}

OBJECT_BUILTIN(F_ObjectSetSolid)
{
    (void)result, (void)self, (void)other, (void)argc;
    Object_SetFlag(args, OBJECT_SOLID);
}

OBJECT_BUILTIN(F_ObjectSetVisible)
{
    (void)result, (void)self, (void)other, (void)argc;
    Object_SetFlag(args, OBJECT_VISIBLE);
}

OBJECT_BUILTIN(F_ObjectSetPersistent)
{
    (void)result, (void)self, (void)other, (void)argc;
    Object_SetFlag(args, OBJECT_PERSISTENT);
}

// The inherited events go first and come back from whatever parent the object ends with, so a refused
// parent leaves the object as it was.
OBJECT_BUILTIN(F_ObjectSetParent)
{
    (void)result, (void)self, (void)other, (void)argc;
    int32_t index = ZyGetInt32(args, 0);
    int32_t parentIndex = ZyGetInt32(args, 1);
    CObject* object = Object_Data(index);
    // Making an object its own parent is ignored without an error, unlike the longer cycles
    // refused below.
    if (index == parentIndex || !object)
        return;
    // Has to run while the old entries can still be told apart by owner, and before InheritEvents,
    // which does not overwrite entries that are already filled.
    object->RemoveInheritedEvents();
    const char* refusal = nullptr;
    // Any negative index means no parent. The lists can be built at once here, since InheritEvents
    // finds no ancestor to copy from afterwards.
    if (parentIndex < 0) {
        Object_SetParent(index, -1);
        Object_BuildEventLists();
    } else if (const CObject* parent = Object_Data(parentIndex); !parent) {
        refusal = "Setting a non-existing parent.";
    } else if (parent->HasAncestor(index)) {
        // If B already descends from A, giving A the parent B would close a loop; HasAncestor
        // finds A above B and the link is refused.
        refusal = "Creating a cycle in the parent relation.";
    } else {
        Object_SetParent(index, parentIndex);
    }
    object->InheritEvents();
    if (refusal) {
        // Reported only after InheritEvents has put the entries back, so the record is complete
        // when the error is raised.
        RaiseErrorText(refusal);
        return;
    }
    // Built after InheritEvents so that the lists take in the entries from the new parent.
    if (parentIndex >= 0)
        Object_BuildEventLists();
}

OBJECT_BUILTIN(F_ObjectAdd)
{
    (void)self, (void)other, (void)argc, (void)args;
    BuiltinResult_Real(result, Object_AddInternal());
}

OBJECT_BUILTIN(F_ObjectDelete)
{
    (void)self, (void)other, (void)argc;
    int32_t index = ZyGetInt32(args, 0);
    // Checked first so that a wrong index raises an error, while a failed deletion only gives 0.
    if (!Object_Exists(index)) {
        RaiseErrorText("Trying to delete non-existing object.");
        BuiltinResult_Real(result, 0);
        return;
    }
    BuiltinResult_Real(result, Object_Delete(index) ? 1.0 : 0.0);
}

// The event stays: only the per-event lists are built again.
OBJECT_BUILTIN(F_ObjectEventClear)
{
    (void)result, (void)self, (void)other, (void)argc;
    const CObject* object = ObjectArg(args);
    // An inherited event does not count: GetOwnEvent gives null for it and nothing is rebuilt.
    if (object && object->GetOwnEvent(ZyGetInt32(args, 1), ZyGetInt32(args, 2)))
        Object_BuildEventLists();
}

OBJECT_BUILTIN(F_ObjectEventAdd)
{
    (void)result, (void)self, (void)other, (void)argc, (void)args;
    // Only logs a message; no record changes and result is not written.
    g_pLogConsole->Output("object_event_add :: deprecated function\n");
}
