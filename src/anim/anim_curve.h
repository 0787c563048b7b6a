// Animation curves: named channels of points baked into sample tables (straight lines, centripetal
// Catmull-Rom or cubic Bezier) and evaluated by a binary search; the table of registered curves.
#pragma once
#include <algorithm>
#include <cstdint>

#include "anim/sequence_object.h"

struct GameReader;
struct ParameterRow;

enum AnimCurveType : int32_t {
    ANIMCURVE_LINEAR = 0,
    ANIMCURVE_CATMULL_ROM = 1,
    ANIMCURVE_BEZIER = 2,
};

// Segments of a smooth channel never take more samples than this, whatever `iterations` says.
constexpr int32_t ANIMCURVE_MAX_ITERATIONS = 4096;

class CCurvePoint : public CSequenceBaseClass {
public:
    CCurvePoint();
    float position = 0.0f;
    float value = 0.0f;
    float inX = 0.0f, inY = 0.0f;   // handle towards the previous point, relative to the point
    float outX = 0.0f, outY = 0.0f; // handle towards the next point
};

struct CurveSample {
    float x, y;
};

// The straight line through the two samples at the position, continued beyond them.
inline float CurveSample_Between(CurveSample a, CurveSample b, float position)
{
    if (a.x == b.x)
        return a.y;
    float t = (position - a.x) / (b.x - a.x);
    return a.y + (b.y - a.y) * t;
}

class CAnimCurveChannel : public CSequenceBaseClass {
public:
    CAnimCurveChannel();
    ~CAnimCurveChannel() override;
    bool Mark(uint32_t* bitmap, int32_t bitCount) override;
    void Refresh() override;

    // The value at a position clamped to 0..1, after bringing the samples up to date. Inline: curves
    // are evaluated for every parameter of every playing track.
    float Evaluate(float position)
    {
        if (sampleCount == 0 || refreshStamp < SequenceChangeCounter)
            UpdateSamples();
        if (!samplesOrdered)
            return EvaluateUnordered(position);
        position = position > 1.0f ? 1.0f : position > 0.0f ? position : 0.0f; // NaN gives 0
        // The pair is the last one starting at or before the position (the first when none does).
        const CurveSample* after = std::upper_bound(samples + 1, samples + sampleCount - 1, position,
            [](float p, const CurveSample& sample) { return p < sample.x; });
        const CurveSample* base = after - 1;
        return CurveSample_Between(base[0], base[1], position);
    }
    // The search of Evaluate over samples in any order (0 for none, the one sample's y for one).
    float EvaluateUnordered(float position) const;
    void BuildSamples();
    // Builds the table when empty, rebuilds it when a point changed since.
    void UpdateSamples();
    // Replaces the point list (the points are shared, not copied); empties the samples and touches.
    void SetPoints(CCurvePoint* const* list, int32_t count);
    // Brings the samples up to date and appends each, x scaled and offset, y scaled, to a parameter row.
    void AppendSamples(ParameterRow* row, float offset, float xScale, float yScale);

    char* name = nullptr;
    int32_t type = ANIMCURVE_LINEAR;
    int32_t iterations = 16;
    int32_t pointCount = 0;
    CCurvePoint** points = nullptr;
    int32_t sampleCount = 0;
    int32_t sampleCapacity = 0;
    CurveSample* samples = nullptr;
    bool samplesOrdered = false; // every sample's x at or after the one before
};

class CAnimCurve : public CSequenceBaseClass {
public:
    CAnimCurve();
    ~CAnimCurve() override;
    bool Mark(uint32_t* bitmap, int32_t bitCount) override;
    void Free(bool keepSmallMap) override;
    void PreFree() override;
    void Refresh() override;

    void SetChannels(CAnimCurveChannel* const* list, int32_t count);

    int32_t index = -1;
    char* name = nullptr;
    int32_t channelCount = 0;
    CAnimCurveChannel** channels = nullptr;
    bool fromGameData = false;
};

// The curve table. A registered curve is a collector root until it leaves the table.
CAnimCurve* AnimCurveManager_NewCurve();
bool AnimCurveManager_CurveExists(int32_t index);
CAnimCurve* AnimCurveManager_GetCurve(int32_t index);
const char* AnimCurveManager_GetCurveName(int32_t index);
// The stored index of the first curve of that name, in slot order; -1 for none.
int32_t AnimCurveManager_FindCurveIndex(const char* name);
CAnimCurve* AnimCurveManager_FindCurve(const char* name);
bool AnimCurveManager_ContainsCurve(const CAnimCurve* curve);
// Takes the curve out of the table and out of the roots; a curve not in the table is left alone, so
// a curve is released once whichever owner asks first.
void AnimCurveManager_DestroyCurve(CAnimCurve* curve);
int32_t AnimCurveManager_Count();
int32_t AnimCurveManager_Capacity();
// Empties the table, releasing every curve to the collector.
void AnimCurveManager_FreeAll();

// Reads a curve in the embedded form at *at and moves *at past it; null on damage.
CAnimCurve* AnimCurve_ReadEmbedded(GameReader* reader, int64_t* at, bool registered);
