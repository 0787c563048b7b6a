// The target room of the layer builtins.
#pragma once
#include <cstdint>

// The room index the layer builtins aim at; -1 for the running room. Survives room changes.
int32_t Layer_GetTargetRoomIndex();
void Layer_SetTargetRoomIndex(int32_t index);
