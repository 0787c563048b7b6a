// The carry list: persistent instances taken from the room being left into the next one.
#pragma once
#include <cstdint>

class CInstance;

// Appends the instance with the name of its layer (copied), or null when it sat on a dynamic layer.
void Run_CarryAppend(CInstance* instance, const char* layerName);
// Empties the list, keeping room for 10.
void Run_CarryClear();
int32_t Run_CarryCount();
CInstance* Run_CarriedInstance(int32_t n);
const char* Run_CarriedLayerName(int32_t n);
// True when a carried instance has the id.
bool Run_IsCarriedId(int32_t id);
// Frees the arrays (game end).
void Run_CarryFree();
