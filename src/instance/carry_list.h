// The carry list: persistent instances taken from the room being left into the next one.
#pragma once
#include <cstdint>

class CInstance;

// Appends the instance with the name of its layer (copied), or null when it sat on a dynamic layer.
void CarryList_Append(CInstance* instance, const char* layerName);
// Empties the list, keeping room for 10.
void CarryList_Clear();
int32_t CarryList_Count();
CInstance* CarryList_Instance(int32_t n);
const char* CarryList_LayerName(int32_t n);
// True when a carried instance has the id.
bool CarryList_HasId(int32_t id);
// Frees the arrays (game end).
void CarryList_Free();
