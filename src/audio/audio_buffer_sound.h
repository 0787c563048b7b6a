// Buffer sounds: mixer buffers over the PCM bytes of script buffers, played like any sound.
#pragma once
#include <cstdint>

// Script buffer data types a buffer sound takes, and the channel values.
constexpr int32_t AUDIO_BUFFER_U8 = 1;
constexpr int32_t AUDIO_BUFFER_S16 = 4;

// 100000 + slot, or -1 (with the message printed or the script error raised).
int32_t Audio_CreateBufferSound(int32_t buffer, int32_t format, int32_t rate, int32_t offset, int32_t length,
                                int32_t channels);
// 1 when a buffer sound was freed (its instances stopped hard, its script buffer released), else 0.
int32_t Audio_FreeBufferSound(int32_t id);
