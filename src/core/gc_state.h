// The collector's epoch and the state of the collection in progress, read by the barrier and marking.
#pragma once
#include <cstdint>

// No generation is being marked: every generation passes the marking filters.
constexpr int32_t GC_NO_GENERATION = 5;
constexpr int32_t GC_GENERATION_COUNT = 5;

struct GCCollectionState {
    uint32_t epoch;            // grows by one at the start of every collection
    int32_t markingGeneration; // GC_NO_GENERATION when none
    bool inProgress;
    int32_t generation;        // of the collection in progress
    int32_t rangeLow;          // its slot range [rangeLow, rangeHigh)
    int32_t rangeHigh;
    int32_t touched;           // objects marked in it
    bool forceMark;            // the next Mark traverses whatever the generation
};

extern GCCollectionState g_GCState;

// True when slot lies in the slot range of a collection in progress.
inline bool GC_InCollectionRange(int32_t slot)
{
    return g_GCState.inProgress && slot >= g_GCState.rangeLow && slot < g_GCState.rangeHigh;
}
