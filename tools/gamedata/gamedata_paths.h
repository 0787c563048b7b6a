// Writes the "PATH" chunk: path records with their control points.
#pragma once
#include <cstdint>
#include <vector>

struct GDWriter;

struct GDPathPoint {
    float x, y, speed;
};

struct GDPath {
    bool present = true;         // false writes offset 0 (an empty slot)
    const char* name = nullptr;  // pooled through STRG; null writes offset 0
    int32_t kind = 0;
    int32_t closed = 0;
    int32_t precision = 4;
    std::vector<GDPathPoint> points;
    bool overrideCount = false;  // writes countOverride instead of the real point count
    int32_t countOverride = 0;
};

void GD_WritePaths(GDWriter& w, const std::vector<GDPath>& paths);
