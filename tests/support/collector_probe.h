// A narrow look into the collector for suites outside core: a fresh marking pass, the gray list, the
// object table. Only core's own tests include the collector's inside headers.
#pragma once
#include <cstdint>

class ZyObjectBase;

// Starts a new epoch with no generation being marked and an empty gray list.
void CollectorProbe_BeginMarking();
// Empties the gray list.
void CollectorProbe_ClearGray();
// True when the object waits on the gray list.
bool CollectorProbe_IsGray(const ZyObjectBase* object);
// True when the object was marked in the current epoch.
bool CollectorProbe_IsMarked(const ZyObjectBase* object);
// True when the object table holds the object at the slot.
bool CollectorProbe_IsRegistered(const ZyObjectBase* object, int32_t slot);
