// The software mixer's face: the OpenAL-style interface, the block operations and the device seams.
#pragma once
#include <cstdint>

#include "mixer/al_api.h"
#include "mixer/mixer_state.h"
#include "mixer/alu.h"
#include "mixer/device.h"
