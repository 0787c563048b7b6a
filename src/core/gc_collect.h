// The collection cycle's insides: the choice of the next generation and the clock seam.
#pragma once
#include <cstdint>

#include "core/gc.h"

constexpr int32_t GC_CLOCK_CHECK_PERIOD = 32;
constexpr int32_t GC_HIGHEST_AUTOMATIC_GENERATION = 3;

// The next target after a collection of generation `last`, from the statistics of the given generations
// (five records); it may update the collected fraction of `last` and generation 3's baseline touched.
int32_t GC_ChooseNextTarget(GCGeneration* generations, int32_t last);

// Test seam: the clock of the marking budget; null restores Clock_Time.
typedef int64_t (*GCClockFunction)();
void GC_SetClock(GCClockFunction clock);
