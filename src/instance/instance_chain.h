// The operations on a room's lists of instances (the InstanceChain record is the room's), linked through
// the instances.
#pragma once
#include <cstdint>

class CInstance;

struct InstanceChain;
struct InstanceOrder;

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
