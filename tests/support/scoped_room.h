// A room record on the stack or in a fixture: when it goes it lets go of its instances, layers and world
// as a room the runtime frees with Room_Delete does.
#pragma once

#include "room/room_operations.h"
#include "room_record/room.h"

struct ScopedRoom : CRoom {
    ScopedRoom() = default;
    ScopedRoom(const ScopedRoom&) = delete;
    ScopedRoom& operator=(const ScopedRoom&) = delete;
    ~ScopedRoom() { Room_Release(this); }
};
