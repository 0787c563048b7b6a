// The layer family of builtins: registration, the target room and the forced draw depth.
#pragma once
#include <cstdint>

// Registers every layer, element and layer-activation builtin, group by group; the last routine of
// the start-up registration.
void Layer_RegisterFunctions();

// The room index the layer builtins aim at; -1 for the running room. Survives room changes.
int32_t Layer_GetTargetRoomIndex();
void Layer_SetTargetRoomIndex(int32_t index);

// Room drawing sets the 2-D depth to the forced depth (within -16000..16000) while it is forced.
bool Layer_IsDrawDepthForced();
float Layer_GetForcedDepth();
