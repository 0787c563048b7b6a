// The graphics recorder: primitives of 36-byte vertices collected into point, line and triangle lists
// (strips and fans turned into lists), drawn later at an offset, the triangles from GL buffer objects.
#pragma once
#include <cstdint>

struct GLTexture;

struct RecordedVertex {
    float x, y, z;
    float nx, ny, nz;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(RecordedVertex) == 36);

struct RecorderList {
    RecordedVertex* vertices;
    int32_t count;
    int32_t capacity;
};

struct RecorderGLBuffer {
    uint32_t name;
    int32_t count;
};

struct GraphicsRecorder {
    uint32_t tagColour;   // the colour word a recolour replaces
    GLTexture* texture;
    RecorderList triangles;
    RecorderGLBuffer* glBuffers; // made at the first draw; none until then
    int32_t glBufferCount;
    RecorderList lines;
    RecorderList points;
};

constexpr int32_t RECORDER_VERTICES_PER_GL_BUFFER = 999999;

// Appends room for n vertices and returns the first of them (the caller fills them); n = -1 shrinks
// the block to the count and returns null, as does n = 0.
RecordedVertex* GraphicsRecorder_Reserve(RecorderList* list, int32_t n);
void GraphicsRecorder_AddPrimitive(GraphicsRecorder* recorder, int32_t kind, int32_t count,
    const RecordedVertex* vertices);
void GraphicsRecorder_Recolour(GraphicsRecorder* recorder, uint32_t colour);
// GL_ARRAY_BUFFER objects of up to RECORDER_VERTICES_PER_GL_BUFFER vertices each; *made their number.
RecorderGLBuffer* GraphicsRecorder_CreateGLBuffers(const RecordedVertex* vertices, int32_t count, int32_t* made);
void GraphicsRecorder_ReleaseGL(GraphicsRecorder* recorder);
void GraphicsRecorder_Draw(GraphicsRecorder* recorder, float x, float y, float z);
void GraphicsRecorder_Destroy(GraphicsRecorder* recorder);
