// Vertex buffers: script-built vertex data, the table that names them, submission through the batch and
// frozen GL buffer objects.
#pragma once
#include <cstdint>

#include "gpu/batch.h"

struct VertexFormat;

constexpr uint32_t VERTEX_FORMAT_NONE = 0xFFFFFFFFu;
// Larger blocks are refused: creation answers -1 and a write that would grow past it writes nothing.
constexpr uint64_t VERTEX_BUFFER_MAX_BYTES = 0x7FFFFFFF;

// The GL side of a frozen buffer.
struct GLVertexBuffer {
    uint32_t name; // 0 once lost
    VertexFormatId format;
    int32_t stride;
    int32_t count;
    uint32_t usage;
};

struct VertexBuffer {
    uint8_t* data;              // none once frozen
    uint64_t capacity;
    uint64_t cursor;            // bytes written
    int32_t elementCounter;     // elements written of the current vertex (release writers)
    int32_t elementsPerVertex;
    uint32_t writtenMask;       // element bits written of the current vertex (validating writers)
    int32_t vertexCount;
    bool frozen;
    uint32_t buildingFormat;    // VERTEX_FORMAT_NONE when no build is open
    uint32_t format;            // of the finished contents; VERTEX_FORMAT_NONE until the first end
    VertexFormat* buildRecord;
    GLVertexBuffer* gl;
};

// Buffer objects are always there to draw vertex buffers from.
bool Graphics_CanSubmitVertexBuffers();
// Records layout, stride (1 with a logged line for an unknown layout), count and usage; with buffer
// objects makes a new GL buffer in place of any old one and answers true.
bool VertexBuffer_PrepareGL(GLVertexBuffer* gl, VertexFormatId layout, int32_t count, uint32_t usage);
// The bytes into the GL buffer: streamed for usage bit 1, else static.
void VertexBuffer_UploadGL(GLVertexBuffer* gl, const void* data, uint64_t bytes);
bool VertexBuffer_HasGL(const GLVertexBuffer* gl);
void VertexBuffer_DeleteGL(GLVertexBuffer* gl);
// Draws count vertices of the layout straight from the GL buffer, never joining the batch.
void VertexBuffer_DrawGL(int32_t kind, int32_t count, VertexFormatId layout, GLTexture* texture, GLVertexBuffer* gl);

// The buffer of an index, or null outside the table or for an empty slot.
VertexBuffer* VertexBuffer_Get(int32_t index);
// A zero-filled buffer of that many bytes in the lowest empty slot; -1 above VERTEX_BUFFER_MAX_BYTES.
int32_t VertexBuffer_Create(uint64_t bytes);
bool VertexBuffer_Delete(int32_t index);
// Makes room for `bytes` more at the cursor: capacity += capacity / 2 + step until it holds them.
// False (nothing changes) when that would pass VERTEX_BUFFER_MAX_BYTES.
bool VertexBuffer_Grow(VertexBuffer* buffer, uint64_t bytes, uint64_t step);
// Uploads the written vertices into a GL buffer object and drops the data block; false (the buffer stays
// as it was) without buffer objects or before graphics start-up.
bool VertexBuffer_Freeze(VertexBuffer* buffer);
// Draws the buffer's vertices as the kind with the texture: a frozen one from its GL buffer (nothing when
// that is gone), others copied into the batch. False when an unfrozen buffer's format is unknown.
// Vertices per batch reservation when a buffer is too large for one: whole primitives of a list kind
// within the batch's limits; 0 for strips and fans, which are not cut.
int32_t VertexBuffer_ChunkVertices(int32_t kind, int32_t stride);
bool VertexBuffer_Submit(VertexBuffer* buffer, int32_t kind, GLTexture* texture);
// Deletes the GL buffer of every vertex buffer.
void VertexBuffer_ReleaseAllGL();

// Direct forms for compiled code: begin and end check as the builtins do; the writers append as the
// release writers, and do nothing for an index outside the table or a buffer without an open build.
void F_VertexBegin(int32_t buffer, uint32_t format);
void F_VertexEnd(int32_t buffer);
void F_VertexPosition(int32_t buffer, float x, float y);
void F_VertexPosition3D(int32_t buffer, float x, float y, float z);
void F_VertexColour(int32_t buffer, uint32_t colour, float alpha);
void F_VertexArgb(int32_t buffer, uint32_t argb);
void F_VertexTexcoord(int32_t buffer, float u, float v);
void F_VertexNormal(int32_t buffer, float x, float y, float z);
void F_VertexFloat1(int32_t buffer, float f1);
void F_VertexFloat2(int32_t buffer, float f1, float f2);
void F_VertexFloat3(int32_t buffer, float f1, float f2, float f3);
void F_VertexFloat4(int32_t buffer, float f1, float f2, float f3, float f4);
void F_VertexUbyte4(int32_t buffer, uint32_t b1, uint32_t b2, uint32_t b3, uint32_t b4);
