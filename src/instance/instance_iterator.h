// CInstanceIterator: the instances a target value names — self, other, all, global, an instance id
// or an object index (its instances and descendants', then the pending changes, then optionally the
// deactivated ones). A small value on the caller's stack; it allocates nothing and ignores flags.
#pragma once
#include <cstdint>

class CInstance;
class CObject;
class ZyObjectBase;
struct CObjectInstanceNode;

class CInstanceIterator {
public:
    void Init(int32_t target, CInstance* self, CInstance* other, bool includeDeactivated);
    // The object at the iterator's place (an instance, or the global object for -5); null at the end.
    ZyObjectBase* Current();
    void Next();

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

// The first live instance of the room's active list, or null.
CInstance* Instance_FirstLiveInRoom();
// The first live instance of the object's recursive list, or null.
CInstance* Instance_FirstLiveOfObject(int32_t objectIndex);
