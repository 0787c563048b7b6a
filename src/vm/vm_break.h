// The array references the break sub-operations share, and the static marker slot.
#pragma once
#include <cstdint>

class RefDynamicArrayOfRValue;

// The array pushac last handed out an element of (popaf writes into it), and the copy savearef keeps.
extern RefDynamicArrayOfRValue* g_pCurrentArrayReference;
extern RefDynamicArrayOfRValue* g_pSavedArrayReference;

// The slot of a unit's static object that says its statics were initialised.
constexpr int32_t VM_STATIC_MARKER_SLOT = 99999;
// chkindex's limit.
constexpr int32_t VM_CHECKED_INDEX_LIMIT = 32000;
