// Result maps named by index with the identity of the map they named, so a map a handler destroyed
// and replaced (same lowest handle, maybe the same memory) is never taken for the old one.
#pragma once
#include <cstdint>

// The serial of the map at the index, or 0 when the slot is empty or outside the table. Under "DsMutex".
uint64_t AsyncMap_Serial(int32_t map);
// Destroys the map at the index only while it is the one of that serial. Under "DsMutex".
void AsyncMap_DestroyIfSame(int32_t map, uint64_t serial);
