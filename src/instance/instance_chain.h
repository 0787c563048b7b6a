// InstanceChain: a room's list of instances (active or deactivated), linked through the instances.
#pragma once
#include <cstdint>

class CInstance;

struct InstanceChain {
    CInstance* first;
    CInstance* last;
    int32_t count;
    // Raised by every change of the chain, so a dense copy of its order knows when it is stale.
    uint64_t version;
};

// A chain's order as a dense array: a pass over many instances reads its pointers ahead of the one it
// is at and prefetches them, which a walk along the links cannot do.
struct InstanceOrder {
    CInstance** items;
    int32_t count;
    int32_t capacity;
    uint64_t version;
    bool taken;
};

void InstanceChain_Append(InstanceChain* chain, CInstance* instance);
// The instance must be in this chain.
void InstanceChain_Remove(InstanceChain* chain, CInstance* instance);
// Walking back from the tail, inserts after the first instance whose sortDepth is not above the
// instance's depth, or at the head; the instance's sortDepth becomes its depth.
void InstanceChain_InsertByDepth(InstanceChain* chain, CInstance* instance);
bool InstanceChain_Holds(const InstanceChain* chain, const CInstance* instance);
// Empties the chain without touching its instances; the version still moves on.
void InstanceChain_Clear(InstanceChain* chain);
// Takes the chain's order again when the chain changed since it was last taken.
void InstanceOrder_Refresh(InstanceOrder* order, const InstanceChain* chain);
void InstanceOrder_Free(InstanceOrder* order);
