// Surfaces: render-target texture pages known by an id that is never reused, and the surface stack that
// saves and restores the target, viewport, view area and camera matrices around surface_set_target.
#pragma once
#include <cstdint>

#include "gpu/matrix.h"

class TBitmap;

struct CSurface {
    int32_t id;
    int32_t texturePage; // -1 without one
    int32_t width, height;
};

struct SurfaceNode {
    SurfaceNode* previous;
    SurfaceNode* next;
    int32_t key;
    CSurface* record;
};

constexpr int32_t SURFACE_BUCKETS = 128;
constexpr int32_t SURFACE_STACK_SIZE = 17;
constexpr int32_t SURFACE_SLOTS = 4;

struct SurfaceStackEntry {
    int32_t viewport[4];
    float viewArea[5];
    Matrix view, projection;
    bool hasMatrices;       // saved from an active camera
    bool directProjection;
    int32_t savedTargets[SURFACE_SLOTS];
};

struct SurfaceState {
    SurfaceNode* heads[SURFACE_BUCKETS];
    SurfaceNode* tails[SURFACE_BUCKETS];
    int32_t count;
    int32_t nextId;
    int32_t targets[SURFACE_SLOTS]; // -1: none (slot 0: the window)
    bool depthBuffers;
    SurfaceStackEntry stack[SURFACE_STACK_SIZE];
    int32_t depth;
};

extern SurfaceState g_Surfaces;

// id negative: a new surface; otherwise the existing one gets a new texture. The id, or -1.
int32_t Surface_Create(int32_t width, int32_t height, int32_t id);
// Surface_Create with the extra texture flag and the given format kind.
int32_t Surface_CreateExt(int32_t width, int32_t height, int32_t id, int32_t formatKind);
CSurface* Surface_Get(int32_t id);
bool Surface_Exists(int32_t id);
int32_t Surface_GetWidth(int32_t id);
int32_t Surface_GetHeight(int32_t id);
int32_t Surface_GetTexture(int32_t id);
int32_t Surface_GetTarget();
int32_t Surface_GetTargetExt(int32_t slot);
bool Surface_IsInUse(int32_t id);
bool Surface_SetTarget(int32_t slot, int32_t id);
bool Surface_ResetTarget();
bool Surface_ReleaseTexture(int32_t id);
// Leaves the surface as a target and frees its page; the record, page index and all, is returned as it was.
CSurface* Surface_DropTexture(int32_t id);
void Surface_Free(int32_t id, bool force);
// Frees every surface and its texture; the display reset and shutdown call it.
void Surface_FreeAll();
bool Surface_Resize(int32_t id, int32_t width, int32_t height);
void Surface_Draw(int32_t id, float x, float y);
void Surface_DrawExt(int32_t id, uint32_t colour, float x, float y, float xScale, float yScale, float angle, float alpha);
void Surface_DrawStretched(int32_t id, uint32_t colour, float x, float y, float w, float h, float alpha);
bool Surface_DrawPart(int32_t id, uint32_t colour, float left, float top, float w, float h, float x, float y,
    float xScale, float yScale, float alpha);
void Surface_DrawGeneral(int32_t id, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float left, float top,
    float w, float h, float x, float y, float xScale, float yScale, float angle, float alpha);
void Surface_DrawTiled(int32_t id, bool tileH, bool tileV, uint32_t colour, float x, float y, float xScale,
    float yScale, float areaLeft, float areaTop, float areaWidth, float areaHeight, float alpha);
// A new 32-bit bitmap of the region's RGBA pixels, top row first, that the caller deletes; pixels outside
// the surface are 0. Null for a missing surface, sides ≤ 0 or above the largest texture size.
TBitmap* Surface_CopyRegionToBitmap(int32_t id, int32_t x, int32_t y, int32_t w, int32_t h);
// The region's RGBA pixels, top row first, in a new memory-manager block the caller frees; pixels outside
// the surface are 0. Null for a missing surface, sides ≤ 0 or above the largest texture size.
uint8_t* Surface_ReadPixels(int32_t id, int32_t x, int32_t y, int32_t w, int32_t h);
// Draws the source rectangle into the destination at (x, y), replacing its pixels; false, drawing
// nothing, when either surface is missing or the destination cannot be made the target.
bool Surface_CopyPart(int32_t destination, float x, float y, int32_t source, float sourceX, float sourceY,
    float w, float h);
