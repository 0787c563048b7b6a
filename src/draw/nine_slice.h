// CNineSliceData: a sprite's nine-slice settings, a collector-owned script object ("NineSlice").
#pragma once
#include <cstdint>

#include "core/object_model.h"

class CSprite;

enum NineSliceTileMode : int32_t {
    NINESLICE_STRETCH = 0,
    NINESLICE_REPEAT = 1,
    NINESLICE_MIRROR = 2,
    NINESLICE_ONCE = 3,
    NINESLICE_HIDDEN = 4,
};

class CNineSliceData : public ZyObjectBase {
public:
    // Insets 0, disabled, every mode stretch, changed; registered with the collector.
    CNineSliceData();
    ~CNineSliceData() override;
    void Free(bool keepSmallMap) override;
    void ThreadFree(bool keepSmallMap, GCDeferredRelease* record) override;

    // Draws through the cached geometry, rebuilt when the settings, size, frame or sprite changed.
    void Draw(uint32_t colour, int32_t frame, CSprite* sprite, float x, float y, float width, float height,
        float angle, float alpha);
    // The frame drawn as nine cells: every mode stretch directly, others through the cached geometry.
    void DrawSprite(uint32_t colour, int32_t frame, CSprite* sprite, float x, float y, float width, float height,
        float angle, float alpha);

    // The cached geometry for the frame at width × height (positions and coordinates, six a cell quad).
    void BuildGeometry(int32_t frame, CSprite* sprite, float width, float height);
    void DrawGeometry(uint32_t colour, CSprite* sprite, float x, float y, float angle, float alpha);

    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool enabled = false;
    int32_t tileModes[5] = {}; // left edge, top edge, right edge, bottom edge, centre
    bool changed = true;
    // The keys of the last build.
    float cachedWidth = 0, cachedHeight = 0;
    int32_t cachedSprite = -1, cachedFrame = -1;
    int32_t cachedPage = -1;
    float originOffsetX = 0, originOffsetY = 0;
    int32_t vertexCapacity = 0, vertexCount = 0;
    float* positions = nullptr; // x, y pairs
    float* uvs = nullptr;       // u, v pairs
    int32_t buildCount = 0;     // builds made, for tests
};

// Geometry beyond this many vertices is not built (sizes of 1e9 would otherwise exhaust memory).
constexpr int32_t NINESLICE_MAX_VERTICES = 1 << 20;
