// The parts of a collection after its marking: "dispose" structs, the sweep, promotion and compaction.
#pragma once
#include <cstdint>

// One bit per table entry, resized at every collection step.
struct GCMarkBitmap {
    uint32_t* words;
    int32_t wordCount;
};

extern GCMarkBitmap g_GCMarkBitmap;

inline bool GC_IsMarked(int32_t slot)
{
    return slot >= 0 && slot < g_GCMarkBitmap.wordCount * 32
           && ((g_GCMarkBitmap.words[slot >> 5] >> (slot & 31)) & 1) != 0;
}

// Marks gray entries from the read position; false when it stopped at the deadline first.
bool GC_MarkGray(int32_t minimumWork, bool unlimited, int64_t deadline);

// Finds the dead structs of the collection range whose "dispose" is to run and marks all they reach,
// so that what "dispose" sees and stores is never freed by this sweep.
void GC_FindDisposeStructs(int32_t generation);
// Calls each "dispose" found once (self, no arguments), after the collection has finished.
void GC_CallDisposes();

// Frees or hands over every dead object of the collection range of `generation`.
void GC_Sweep(int32_t generation, int32_t liveCount);
// Moves the remembered sets of generations below generation - 1 up by one.
void GC_MoveRememberedSets(int32_t generation);
// After a collection of generation 2 or more: ages the young objects and packs their slots.
void GC_PromoteAndCompact(int32_t generation);
