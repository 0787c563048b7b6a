// Streams: sounds that play an Ogg file of the save area or the bundle without a game-file entry.
#pragma once
#include <cstdint>

// 300000 + slot, or -1 when the file is in neither place.
int32_t Audio_CreateStream(const char* name);
// 1 when the stream is marked destroyed (its entry is freed by the stream manager's tick); -1 otherwise.
int32_t Audio_DestroyStream(int32_t id);
