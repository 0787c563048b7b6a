// Building the per-event object lists and the collision pair list from the objects' event maps.
#include "instance/event_lists.h"

#include "core/memory_manager.h"
#include "format/game_header.h"
#include "instance/object_table.h"
#include "script/event.h"

EventObjectCell Object_EventObjectList[EVENT_LIST_TYPES][EVENT_LIST_NUMBERS];
CollisionPairList Object_CollisionPairs;
// Bit 57 of the header's value at offset 112: record the pairs even when no object uses physics.
static constexpr uint64_t HEADER_COLLISION_PAIRS_BIT = 1ull << 57;

// The highest sub-event built per type; -1 for types whose cells are not built.
static constexpr int32_t EVENT_LIST_LAST_NUMBER[EVENT_LIST_TYPES] = {
    0,   // Create
    0,   // Destroy
    12,  // Alarm
    16,  // Step
    -1,  // Collision: counts cleared only
    128, // Keyboard
    128, // Mouse
    128, // Other
    77,  // Draw
    128, // Key press
    128, // Key release
    -1,  // untouched
    -1,  // Clean-up: untouched
    128, // Gesture
    0,   // Pre-Create
};

// Starts the count again but keeps the cell's storage, so a rebuild allocates only when the list
// outgrows it. Objects are visited by rising index, which leaves each list sorted.
static void EventCell_Build(EventObjectCell* cell, int32_t type, int32_t number)
{
    cell->count = 0;
    int32_t objects = Object_Count();
    for (int32_t j = 0; j < objects; j++) {
        const CObject* object = Object_Data(j);
        if (!object || !object->HasEvent(type, number))
            continue;
        // Storage grows by 5 when full, so count equals capacity here: the sixth object finds 5 of
        // 5 used and the array becomes 10 long.
        if (cell->count >= cell->capacity) {
            size_t bytes = sizeof(int32_t) * static_cast<size_t>(cell->count + 5);
            cell->objects = static_cast<int32_t*>(cell->objects ? MemoryManager::ReAlloc(cell->objects, bytes, __FILE__, __LINE__)
                                                                : MemoryManager::Alloc(bytes, __FILE__, __LINE__, false));
            cell->capacity += 5;
        }
        cell->objects[cell->count++] = j;
    }
}

// Expects low <= high. Pairs are stored in the order they were found, so each is sorted before the
// comparison: a stored pair 7, 3 matches low 3, high 7.
static bool CollisionPairs_Holds(int32_t low, int32_t high)
{
    for (int32_t k = 0; k < Object_CollisionPairs.count; k++) {
        const CollisionPair& p = Object_CollisionPairs.pairs[k];
        int32_t a = p.first < p.second ? p.first : p.second;
        int32_t b = p.first < p.second ? p.second : p.first;
        if (a == low && b == high)
            return true;
    }
    return false;
}

static void CollisionPairs_Append(int32_t i, int32_t j, CObject* first, CObject* second)
{
    CollisionPairList& list = Object_CollisionPairs;
    if (list.count == list.capacity) {
        list.capacity += 5;
        size_t bytes = sizeof(CollisionPair) * static_cast<size_t>(list.capacity);
        list.pairs = static_cast<CollisionPair*>(list.pairs ? MemoryManager::ReAlloc(list.pairs, bytes, __FILE__, __LINE__)
                                                            : MemoryManager::Alloc(bytes, __FILE__, __LINE__, false));
    }
    // The pair keeps object pointers beside the indices, so the list must be built again after
    // objects are freed or replaced. second is null when no object has index j.
    list.pairs[list.count++] = CollisionPair{i, j, first, second, 1};
}

static void CollisionPairs_Build()
{
    // Unlike the event cells, the pair list is thrown away and started from nothing on each build.
    MemoryManager::Free(Object_CollisionPairs.pairs);
    Object_CollisionPairs = CollisionPairList{};
    bool physics = false;
    Object_ForEach([&](const CObject* object) { physics |= object->m_usesPhysics != 0; });
    // When pairs are not recorded the list stays empty and the loop below only sets flags,
    // visiting both directions of a pair.
    bool record = physics || (g_GameHeader.value112 & HEADER_COLLISION_PAIRS_BIT) != 0;
    int32_t objects = Object_Count();
    for (int32_t i = 0; i < objects; i++) {
        CObject* first = Object_Data(i);
        if (!first)
            continue;
        for (int32_t j = 0; j < objects; j++) {
            if (!first->HasEvent(EVENT_COLLISION, j))
                continue;
            CObject* second = Object_Data(j);
            // Two objects that handle each other give one pair: with 2 and 5, i = 2 records it,
            // and i = 5 finds it held and skips, both flags being set already.
            if (record && CollisionPairs_Holds(i < j ? i : j, i < j ? j : i))
                continue;
            first->m_flags |= OBJECT_COLLISION_EVENTS;
            // The other object is flagged even if it has no collision event of its own, so
            // QueueCollisionUpdate queues its instances for the check too.
            if (second)
                second->m_flags |= OBJECT_COLLISION_EVENTS;
            if (record)
                CollisionPairs_Append(i, j, first, second);
        }
    }
}

void Object_BuildEventLists()
{
    for (int32_t type = 0; type < EVENT_LIST_TYPES; type++) {
        if (type == EVENT_COLLISION)
            for (int32_t number = 0; number < EVENT_LIST_NUMBERS; number++)
                Object_EventObjectList[type][number].count = 0;
        // The last number is inclusive: 128 builds 129 cells, so EVENT_LIST_NUMBERS must be at
        // least 129. With -1 the loop does not run and the row keeps what it held.
        for (int32_t number = 0; number <= EVENT_LIST_LAST_NUMBER[type]; number++)
            EventCell_Build(&Object_EventObjectList[type][number], type, number);
    }
    CollisionPairs_Build();
}

void Object_FreeEventLists()
{
    for (auto& row : Object_EventObjectList) {
        for (EventObjectCell& cell : row) {
            if (cell.capacity > 0)
                MemoryManager::Free(cell.objects);
            // Resetting the cell to null and capacity 0 lets Object_BuildEventLists run again
            // later, as it then allocates afresh instead of growing freed storage.
            cell = EventObjectCell{};
        }
    }
    MemoryManager::Free(Object_CollisionPairs.pairs);
    Object_CollisionPairs = CollisionPairList{};
}
