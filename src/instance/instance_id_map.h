// InstanceIdMap: every allocated instance by its id.
#pragma once
#include <cstdint>

class CInstance;

void InstanceIdMap_Add(CInstance* instance);
void InstanceIdMap_Remove(const CInstance* instance);
// Null for an unknown id and for ids below 0.
CInstance* InstanceIdMap_Find(int32_t id);
void InstanceIdMap_Clear();
