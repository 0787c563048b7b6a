// Clipping of skeleton triangles to a clipping attachment's polygon (concave ones too): the polygon is
// cut into triangles, and each drawn triangle is clipped against each of them.
#pragma once
#include <cstdint>

struct SkeletonPose;
struct SkeletonAttachment;

struct SkeletonClipper {
    int32_t endSlot;           // −1 while not clipping
    int32_t clipSlot;
    float* polygon;            // the clipping triangles, six floats each, counter-clockwise
    int32_t triangleCount, triangleCapacity;
    // output of the last clip
    float* vertices;
    float* uvs;
    uint16_t* indices;
    int32_t vertexCount, indexCount;  // vertices (x, y pairs) and indices
    int32_t vertexCapacity, indexCapacity;
};

SkeletonClipper* SkeletonClipper_Create();
void SkeletonClipper_Free(SkeletonClipper* clipper);
void SkeletonClipper_Begin(SkeletonClipper* clipper, const SkeletonPose* pose, int32_t slot,
    const SkeletonAttachment* clip);
bool SkeletonClipper_IsClipping(const SkeletonClipper* clipper);
// The triangles (indices into vertices and uvs, x, y pairs) clipped into the clipper's output.
void SkeletonClipper_ClipTriangles(SkeletonClipper* clipper, const float* vertices, const uint16_t* indices,
    int32_t indexCount, const float* uvs);
// Ends the clip after its end slot's turn.
void SkeletonClipper_EndSlot(SkeletonClipper* clipper, int32_t slot);
void SkeletonClipper_End(SkeletonClipper* clipper);
