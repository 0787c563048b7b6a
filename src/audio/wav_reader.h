// The WAV reader: an in-memory RIFF WAVE image of 8/16-bit PCM becomes a mixer buffer over its bytes.
#pragma once
#include <cstdint>

#include "mixer/al_api.h"

// The buffer name, or 0. The buffer refers to the image's bytes, so the image must outlive it.
ALuint WAV_CreateBuffer(const uint8_t* image, int64_t size);
