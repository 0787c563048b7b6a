// Vertex formats: script-built vertex layouts with their GL attribute tables, the table that finds
// them by id, the builder and the vertex-format builtins.
#pragma once
#include <cstdint>

struct RValue;
class CInstance;

constexpr uint32_t VERTEX_FORMAT_USER = 0x1000000;
constexpr int32_t VERTEX_FORMAT_MAX_ELEMENTS = 32;

enum VertexUsage : int32_t { VU_POSITION = 1, VU_COLOUR = 2, VU_NORMAL = 3, VU_TEXCOORD = 4 };

struct VertexElement {
    int32_t offset;
    int32_t type;
    int32_t usage;
    uint32_t bit;
};

struct VertexGLAttribute {
    uint32_t glType;
    int32_t components;
    uint8_t normalised;
    int32_t usageIndex;
};

struct VertexFormat {
    uint32_t id;
    int32_t elementCount;
    VertexElement* elements;
    VertexGLAttribute* glTable; // built when the format is ended
    uint32_t elementMask;
    int32_t stride;
    uint32_t usageMask;
};

void VertexFormat_InitTable();
VertexFormat* VertexFormat_Find(uint32_t id);
bool VertexFormat_Exists(uint32_t id);
VertexFormat* VertexFormat_Register(VertexFormat* format);
void VertexFormat_Delete(VertexFormat* format);
void VertexFormat_AddElement(VertexFormat* format, int32_t type, int32_t usage, uint32_t bit);
void VertexFormat_BuildGLTable(VertexFormat* format);
void VertexFormat_FreeGLTable(VertexFormat* format);
// Bytes of an element type; 0 outside 1..6.
int32_t VertexFormat_TypeSize(int32_t type);
// Reverses the bytes of every 32-bit word of the elements of count vertices from start in data of size
// bytes: with wrap the vertices run on from the start of the data past its end; a negative size without
// wrap sets no limit. For a big-endian host, whose vertex data must be little-endian in buffers.
void VertexFormat_SwapEndian(const VertexFormat* format, uint8_t* data, int32_t count, int32_t start, int32_t size,
    bool wrap);
// The builder forgets a format under construction, for a fresh start.
void VertexFormat_ResetBuilder();
int32_t VertexFormat_Count();

void F_VertexFormatBegin(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VertexFormatDelete(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VertexFormatEnd(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VertexFormatAddPosition(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VertexFormatAddPosition3D(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VertexFormatAddColour(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VertexFormatAddNormal(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VertexFormatAddTexcoord(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VertexFormatAddCustom(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
