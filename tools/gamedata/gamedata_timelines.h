// Writes the "TMLN" chunk: timeline records whose moments each hold one event record.
#pragma once
#include <cstdint>
#include <vector>

struct GDWriter;

struct GDMoment {
    int32_t step;
    uint32_t codeIndex; // written at byte 32 of the moment's one action record
};

struct GDTimeline {
    bool present = true; // false writes offset 0 (an empty slot)
    const char* name = nullptr;
    std::vector<GDMoment> moments;
    bool overrideCount = false; // writes countOverride instead of the real moment count
    int32_t countOverride = 0;
};

void GD_WriteTimelines(GDWriter& w, const std::vector<GDTimeline>& timelines);
