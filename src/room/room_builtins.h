// The room builtins of the resource family: change room records, their views and creation lists,
// and make, copy and assign rooms.
#pragma once
#include "core/builtin_record.h"

#define ROOM_BUILTIN(name) void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

ROOM_BUILTIN(F_RoomExists);
ROOM_BUILTIN(F_RoomGetName);
ROOM_BUILTIN(F_RoomSetWidth);
ROOM_BUILTIN(F_RoomSetHeight);
ROOM_BUILTIN(F_RoomSetCaption);
ROOM_BUILTIN(F_RoomSetPersistent);
ROOM_BUILTIN(F_RoomSetBackgroundColour);
ROOM_BUILTIN(F_RoomSetViewport);
ROOM_BUILTIN(F_RoomGetViewport);
ROOM_BUILTIN(F_RoomSetViewEnabled);
ROOM_BUILTIN(F_RoomAdd);
ROOM_BUILTIN(F_RoomDuplicate);
ROOM_BUILTIN(F_RoomAssign);
ROOM_BUILTIN(F_RoomInstanceAdd);
ROOM_BUILTIN(F_RoomInstanceClear);
ROOM_BUILTIN(F_RoomGetCamera);
ROOM_BUILTIN(F_RoomSetCamera);
