// The room builtins: they write room records; the current room's copy sees a change when it next reads it.
#include "room/room_builtins.h"

#include "core/builtin_record.h"
#include "core/rvalue.h"
#include "core/memory_manager.h"
#include "data/builtin_result.h"
#include "gpu/camera.h"
#include "room_record/room.h"
#include "room/room_table.h"
#include "script/runtime_error.h"

// Null when the index names no room. Callers must test for it; the setters then do nothing and
// report nothing.
static CRoom* RoomArg(RValue* args)
{
    return Room_Data(ZyGetInt32(args, 0));
}

// The view named by argument 1 of an existing room, or null.
static CRoomView* RoomViewArg(RValue* args)
{
    // Both the room and the view index are checked, the index against 0 to 7, so a caller has only
    // one null to test.
    CRoom* room = RoomArg(args);
    int32_t view = ZyGetInt32(args, 1);
    return room && view >= 0 && view < ROOM_VIEW_COUNT ? &room->m_views[view] : nullptr;
}

ROOM_BUILTIN(F_RoomExists)
{
    (void)self, (void)other, (void)argc;
    BuiltinResult_Real(result, Room_Exists(ZyGetInt32(args, 0)) ? 1.0 : 0.0);
}

ROOM_BUILTIN(F_RoomGetName)
{
    (void)self, (void)other, (void)argc;
    RValue_SetString(&result, Room_GetName(ZyGetInt32(args, 0)));
}

ROOM_BUILTIN(F_RoomSetWidth)
{
    (void)result, (void)self, (void)other, (void)argc;
    // Writes the record only: no view, surface or live instance is touched.
    if (CRoom* room = RoomArg(args))
        room->m_width = ZyGetInt32(args, 1);
}

ROOM_BUILTIN(F_RoomSetHeight)
{
    (void)result, (void)self, (void)other, (void)argc;
    if (CRoom* room = RoomArg(args))
        room->m_height = ZyGetInt32(args, 1);
}

ROOM_BUILTIN(F_RoomSetCaption)
{
    (void)result, (void)self, (void)other, (void)argc;
    CRoom* room = RoomArg(args);
    if (!room)
        return;
    // The new text is duplicated before the old is freed, so the record always owns its caption
    // and the argument may even be the old caption's text.
    char* caption = ZyStrDup(ZyGetString(args, 1));
    MemoryManager::Free(room->m_caption);
    room->m_caption = caption;
}

ROOM_BUILTIN(F_RoomSetPersistent)
{
    (void)result, (void)self, (void)other, (void)argc;
    if (CRoom* room = RoomArg(args))
        room->m_persistent = ZyGetBool(args, 1);
}

ROOM_BUILTIN(F_RoomSetBackgroundColour)
{
    (void)result, (void)self, (void)other, (void)argc;
    CRoom* room = RoomArg(args);
    if (!room)
        return;
    // The number is kept bit for bit, so a negative argument wraps: -1 becomes 0xFFFFFFFF.
    // Argument 2 decides whether the colour is shown.
    room->m_backgroundColour = static_cast<uint32_t>(ZyGetInt32(args, 1));
    room->m_showBackgroundColour = ZyGetBool(args, 2);
}

ROOM_BUILTIN(F_RoomSetViewEnabled)
{
    (void)result, (void)self, (void)other, (void)argc;
    if (CRoom* room = RoomArg(args))
        room->m_viewsEnabled = ZyGetBool(args, 1);
}

ROOM_BUILTIN(F_RoomSetViewport)
{
    (void)result, (void)self, (void)other, (void)argc;
    CRoomView* view = RoomViewArg(args);
    if (!view)
        return;
    // Arguments 2 to 6 set visibility and the port rectangle. The view's place in the room, its
    // xview to hview, stays as it was.
    view->visible = ZyGetBool(args, 2);
    view->xport = ZyGetInt32(args, 3);
    view->yport = ZyGetInt32(args, 4);
    view->wport = ZyGetInt32(args, 5);
    view->hport = ZyGetInt32(args, 6);
}

// [visible, x, y, width, height]; all zero for a missing room or view.
ROOM_BUILTIN(F_RoomGetViewport)
{
    (void)self, (void)other, (void)argc;
    const CRoomView* view = RoomViewArg(args);
    // The zeros stand when there is no view, so a script cannot tell a missing view from a hidden
    // one with an empty port.
    double fields[5] = {};
    if (view) {
        fields[0] = view->visible ? 1.0 : 0.0;
        fields[1] = view->xport;
        fields[2] = view->yport;
        fields[3] = view->wport;
        fields[4] = view->hport;
    }
    RefDynamicArrayOfRValue* array = RefDynamicArrayOfRValue::Create();
    array->m_owner = g_CurrentArrayOwner;
    // The old value is released before the array is put in its place. The result is a complete
    // array value before the growth below, so a failed growth returns it without the five entries.
    RValue_Release(&result);
    result.arr = array;
    result.flags = 0;
    result.kind = VALUE_ARRAY;
    if (!RefDynamicArrayOfRValue::Grow(array, 5))
        return;
    // Only the number is written; the kind of each entry is what Grow left there.
    for (int32_t i = 0; i < 5; i++)
        array->m_items[i].real = fields[i];
}

ROOM_BUILTIN(F_RoomGetCamera)
{
    (void)self, (void)other, (void)argc;
    const CRoomView* view = RoomViewArg(args);
    // A missing room or view answers -1, the same as a view whose camera id is -1.
    BuiltinResult_Real(result, view ? view->cameraId : -1);
}

ROOM_BUILTIN(F_RoomSetCamera)
{
    (void)result, (void)self, (void)other, (void)argc;
    // The id is stored as given, without looking up the camera. Room_CopyView does that lookup
    // when a newer-format room is copied, and turns an id without a camera into -1.
    if (CRoomView* view = RoomViewArg(args))
        view->cameraId = ZyGetInt32(args, 2);
}

ROOM_BUILTIN(F_RoomAdd)
{
    (void)self, (void)other, (void)argc, (void)args;
    BuiltinResult_Real(result, Room_Add());
}

// The copy's view cameras are its own for good: the room-end clean-up of cloned cameras keeps them.
ROOM_BUILTIN(F_RoomDuplicate)
{
    (void)self, (void)other, (void)argc;
    // When the index names no room afterwards, the camera loop is skipped and the index is still
    // returned to the script.
    int32_t index = Room_Duplicate(ZyGetInt32(args, 0));
    if (CRoom* copy = Room_Data(index))
        for (const CRoomView& view : copy->m_views)
            if (CCamera* camera = view.cameraId >= 0 ? CameraManager_GetCamera(view.cameraId) : nullptr)
                camera->roomMade = false;
    BuiltinResult_Real(result, index);
}

ROOM_BUILTIN(F_RoomAssign)
{
    (void)result, (void)self, (void)other, (void)argc;
    // Unlike the setters, a failed assignment is reported to the script as a runtime error.
    if (!Room_Assign(ZyGetInt32(args, 0), ZyGetInt32(args, 1)))
        RaiseErrorText("Error assigning a room.");
}

ROOM_BUILTIN(F_RoomInstanceAdd)
{
    (void)self, (void)other, (void)argc;
    CRoom* room = RoomArg(args);
    if (!room) {
        // -1 tells the script that the room does not exist and nothing was added.
        BuiltinResult_Real(result, -1);
        return;
    }
    float x = ZyGetFloat(args, 1);
    float y = ZyGetFloat(args, 2);
    // Adds a definition to the record, not a live instance. Instances are made from definitions
    // when a room is filled by Room_CopyFrom with createInstances set.
    BuiltinResult_Real(result, room->AddInstanceDefinition(ZyGetInt32(args, 3), x, y));
}

ROOM_BUILTIN(F_RoomInstanceClear)
{
    (void)result, (void)self, (void)other, (void)argc;
    (void)RoomArg(args);
}
