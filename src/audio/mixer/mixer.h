// The software mixer's face: the OpenAL-style interface, the block operations and the device seams.
#pragma once
#include <cstdint>

#include "audio/mixer/al_api.h"
#include "audio/mixer/mixer_state.h"
#include "audio/mixer/alu.h"
#include "audio/mixer/device.h"
