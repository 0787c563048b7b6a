// CInstanceIterator: the instances a target value names — self, other, all, global, an instance id
// or an object index (its instances and descendants', then the pending changes, then optionally the
// deactivated ones). A small value on the caller's stack; it allocates nothing and ignores flags.
#pragma once
#include <cstdint>

#include "instance/instance.h"
#include "instance/object.h"


class CInstanceIterator {
public:
    void Init(int32_t target, CInstance* self, CInstance* other, bool includeDeactivated);
    // The object at the iterator's place (an instance, or the global object for -5); null at the end.
    ZyObjectBase* Current();
    void Next();
    // The later phases (pending lists, deactivated instances, the other targets). Cold, so that a
    // caller's loop keeps its own values in registers the calls would clobber and spills them only
    // around these calls.
    [[gnu::cold]] ZyObjectBase* CurrentSlow();
    [[gnu::cold]] void NextSlow();

    CObjectInstanceNode* node;
    CInstance* current;
    CInstance* deactivatedCursor;
    CObject* object;
    ZyObjectBase* single;
    int32_t target;
    int32_t phase;
    int32_t position;
    bool includeDeactivated;
};

// The object list phase, walked on every step and target access, stays inline.
inline ZyObjectBase* CInstanceIterator::Current()
{
    if (phase == 0 && node) [[likely]]
        return node->instance;
    return CurrentSlow();
}

inline void CInstanceIterator::Next()
{
    if (phase == 0 && node && node->next && node->next->instance) [[likely]] {
        node = node->next;
        return;
    }
    NextSlow();
}

// The first live instance of the room's active list, or null.
CInstance* Instance_FirstLiveInRoom();
// The first live instance of the object's recursive list, or null.
CInstance* Instance_FirstLiveOfObject(int32_t objectIndex);
// The first element of an instance iteration over the target (self, other, all, global, an object
// index or an instance id), or null.
ZyObjectBase* ResolveTargetObject(CInstance* self, CInstance* other, int32_t target);
