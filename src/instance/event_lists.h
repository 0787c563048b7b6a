// The per-event object lists the run loop walks, and the list of object pairs joined by collision events.
#pragma once
#include <cstdint>

class CObject;

constexpr int32_t EVENT_LIST_TYPES = 15;
constexpr int32_t EVENT_LIST_NUMBERS = 256;

// Object indices having (type, number), in ascending order; arrays survive rebuilds and only grow.
struct EventObjectCell {
    int32_t count;
    int32_t capacity;
    int32_t* objects;
};

struct CollisionPair {
    int32_t first;
    int32_t second;
    CObject* firstObject;
    CObject* secondObject;
    uint8_t active;
};

struct CollisionPairList {
    CollisionPair* pairs;
    int32_t count;
    int32_t capacity;
};

extern EventObjectCell Object_EventObjectList[EVENT_LIST_TYPES][EVENT_LIST_NUMBERS];
extern CollisionPairList Object_CollisionPairs;

// Rebuilds every built cell, clears the collision cells' counts, rebuilds the pair list and sets
// flag 0x8 on every object of a collision event.
void Object_BuildEventLists();
void Object_FreeEventLists();
