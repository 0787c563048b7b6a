// The running room: its list of active instances and persistent flag. Only what variable access
// and event dispatch need so far.
#pragma once
#include <cstdint>

class CInstance;

class CRoom {
public:
    // A new instance with the next instance id, in the id map, its object's lists and this room.
    CInstance* AddInstance(int32_t objectIndex, float x, float y);
    // Takes the instance out of this room's list, its object's lists and the id map; does not free it.
    void DeleteInstance(CInstance* instance);

    CInstance* m_activeFirst = nullptr;
    CInstance* m_activeLast = nullptr;
    int32_t m_activeCount = 0;
    bool m_persistent = false;
};

// The room being played; null before the first room starts.
extern CRoom* g_RunRoom;
// Counter shared by every instance creation: a new instance gets the counter plus 1.
extern int32_t g_LastInstanceId;
