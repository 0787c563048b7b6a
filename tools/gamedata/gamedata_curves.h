// Writes the "ACRV" chunk (animation curves) and the embedded curve form sequence tracks and keys use.
#pragma once
#include <cstdint>
#include <vector>

struct GDWriter;

struct GDCurvePoint {
    float position = 0, value = 0;
    float inX = 0, inY = 0, outX = 0, outY = 0;
};

struct GDCurveChannel {
    const char* name = nullptr;
    int32_t type = 0;
    int32_t iterations = 16;
    std::vector<GDCurvePoint> points;
    bool overrideCount = false; // writes countOverride instead of the real point count
    int32_t countOverride = 0;
};

struct GDCurve {
    const char* name = nullptr;
    std::vector<GDCurveChannel> channels;
    bool overrideCount = false; // writes countOverride instead of the real channel count
    int32_t countOverride = 0;
};

// The embedded form: a skipped word, the channel count, the channels back to back.
void GD_WriteEmbeddedCurve(GDWriter& w, const GDCurve& curve);
void GD_WriteAnimCurves(GDWriter& w, const std::vector<GDCurve>& curves);
