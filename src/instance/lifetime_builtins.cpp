// Creating, copying, destroying and changing instances from scripts.
#include "instance/lifetime_builtins.h"

#include "core/builtin_record.h"
#include "core/gc.h"
#include "core/rvalue.h"
#include "data/builtin_result.h"
#include "format/game_header.h"
#include "instance/instance.h"
#include "instance/instance_destroy.h"
#include "instance/instance_ops.h"
#include "instance/room_entry.h"
#include "room_record/room.h"
#include "script/builtin_variable.h"
#include "script/event.h"
#include "instance/perform_event.h"
#include "instance/variable_access.h"

namespace {

// The new instance's id, or `failure`; with the header's instance-reference option the instance
// itself as a struct value (holding nothing on failure).
void Lifetime_ResultCreated(RValue& result, CInstance* instance, int32_t failure)
{
    // In this mode `failure` goes unused: a failed creation gives an object value with a null
    // pointer.
    if (g_GameHeader.infoFlags & HEADER_FLAG_SCRIPT_OBJECTS) {
        result.obj = instance;
        result.flags = 0;
        result.kind = VALUE_OBJECT;
        return;
    }
    BuiltinResult_Real(result, instance ? instance->i_id : failure);
}

} // namespace

GAME_BUILTIN(F_InstanceCreateDepth)
{
    (void)self, (void)other, (void)argc;
    // Scripts pass x, y, depth, object. Arguments 10, 20, -5, 3 create object 3 at depth -5,
    // position (10, 20).
    CInstance* instance = Run_InstanceCreateDepth(ZyGetInt32(args, 3), ZyGetInt32(args, 2), nullptr,
                                                  ZyGetFloat(args, 0), ZyGetFloat(args, 1));
    Lifetime_ResultCreated(result, instance, -1);
}

GAME_BUILTIN(F_InstanceCreateLayer)
{
    (void)self, (void)other, (void)argc;
    float x = ZyGetFloat(args, 0), y = ZyGetFloat(args, 1);
    int32_t object = ZyGetInt32(args, 3);
    // A string names the layer; any other kind is read as a layer id.
    CInstance* instance = RValue_Kind(&args[2]) == VALUE_STRING
                              ? Run_InstanceCreateLayerByName(object, ZyGetString(args, 2), nullptr, x, y)
                              : Run_InstanceCreateLayer(object, ZyGetInt32(args, 2), nullptr, x, y);
    Lifetime_ResultCreated(result, instance, TARGET_NOONE);
}

GAME_BUILTIN(F_InstanceCopy)
{
    (void)other, (void)argc;
    // Set first, so that the early return without a room or a calling instance reports -1.
    BuiltinResult_Real(result, -1);
    CInstance* caller = CInstance_From(self);
    if (!g_RunRoom || !caller)
        return;
    bool performEvents = ZyGetBool(args, 0);
    Instance_ReserveNextId();
    // Taken after the reservation: if the counter then stands at 100005, the copy gets 100006.
    int32_t id = ++g_LastInstanceId;
    auto* copy = new CInstance(caller->i_x, caller->i_y, id, caller->i_objindex, false);
    {
        // The copy is the collector's context only while its fields are filled; the braces end
        // that before the id is set.
        GCContextScope scope(copy);
        copy->CopyFrom(caller, true);
    }
    // Follows CopyFrom, so the copy ends with its own id whatever the copying wrote there.
    copy->SetId(id, false);
    // The marks of the caller's lifetime, list and tree membership are not the copy's.
    copy->m_instanceFlags &= ~(INSTANCE_FLAG_DESTROYED | INSTANCE_FLAG_DEACTIVATED | INSTANCE_FLAG_DESTROY_DONE
                               | INSTANCE_FLAG_ON_LAYER | INSTANCE_FLAG_IN_TREE | INSTANCE_FLAG_CHANGE_PENDING
                               | INSTANCE_FLAG_IN_DEACTIVATED_LIST);
    copy->m_objectBeforeChange = nullptr;
    // Linked only once the inherited marks are cleared. A leftover INSTANCE_FLAG_ON_LAYER, for
    // one, would make CLayerManager::AddInstance return without placing the copy.
    RoomEntry_LinkInstance(g_RunRoom, copy);
    // The events run on a copy that is already in the room, pre-create before create, and
    // INSTANCE_FLAG_CREATED is set only after both. Without events this step does not touch the
    // flag.
    if (performEvents) {
        PerformEvent_Instance(copy, copy, EVENT_PRECREATE, 0);
        PerformEvent_Instance(copy, copy, EVENT_CREATE, 0);
        copy->m_instanceFlags |= INSTANCE_FLAG_CREATED;
    }
    BuiltinResult_Real(result, id);
}

GAME_BUILTIN(F_InstanceChange)
{
    (void)other, (void)argc, (void)result;
    Run_InstanceChange(self, ZyGetInt32(args, 0), ZyGetBool(args, 1));
}

void F_InstanceDestroy(CInstance* self, CInstance* other, int argc, RValue* args)
{
    // The argument count matters here: none destroys the caller with events, one names the target
    // and keeps events on, and a second decides about events.
    int32_t target = argc >= 1 ? ZyGetInt32(args, 0) : TARGET_SELF;
    bool withEvents = argc >= 2 ? ZyGetBool(args, 1) : true;
    Instance_DestroyTarget(self, other, target, withEvents);
}

GAME_BUILTIN(F_InstanceDestroyBuiltin)
{
    (void)result;
    F_InstanceDestroy(self, other, argc, args);
}

GAME_BUILTIN(F_PositionDestroy)
{
    (void)self, (void)other, (void)argc, (void)result;
    Run_PositionDestroy(ZyGetFloat(args, 0), ZyGetFloat(args, 1));
}

GAME_BUILTIN(F_PositionChange)
{
    (void)self, (void)other, (void)argc, (void)result;
    // Scripts pass x, y, object, events, while the callee takes the position last.
    Run_PositionChange(ZyGetInt32(args, 2), ZyGetBool(args, 3), ZyGetFloat(args, 0), ZyGetFloat(args, 1));
}

// Finds the n-th active instance, counting from 0, by walking the room's list, so the cost grows
// with n. A negative n, an n at or past the count, or no current room gives TARGET_NOONE.
bool GV_InstanceId(CInstance*, int n, RValue* out)
{
    int32_t id = TARGET_NOONE;
    if (n >= 0 && g_RunRoom && n < g_RunRoom->m_active.count) {
        CInstance* instance = g_RunRoom->m_active.first;
        // For n = 2 this follows two links from the first instance to the third. The null test
        // ends the walk if the list is shorter than its count.
        for (int32_t k = 0; instance && k < n; k++)
            instance = instance->m_roomNext;
        if (instance)
            id = instance->i_id;
    }
    return BuiltinValue_Real(out, id);
}

GAME_BUILTIN(F_InstanceIdGet)
{
    (void)other, (void)argc;
    RValue id{};
    // Shares the lookup with the variable getter, which writes a real into `id`.
    GV_InstanceId(self, ZyGetInt32(args, 0), &id);
    BuiltinResult_Real(result, id.real);
}
