// The vertex-format table (128 chained buckets and a one-entry cache), the builder and its builtins.
#include "gpu/vertex_format.h"

#include <cstdint>
#include <utility>

#include "gpu/gl_api.h"
#include "gpu/gpu_setup.h"

#include "core/builtin_record.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "gpu/batch.h"
#include "script/builtin_table.h"
#include "script/runtime_error.h"

// Keeps the vertex formats that scripts build, and finds them by id. One format at a time is under
// construction: begin allocates it, the add functions append elements, and end gives it an id,
// links it into the table and derives its GL attributes. From then on the table owns it until it
// is deleted. Lookups go through a one-entry cache and then a bucket chosen by the low bits of the
// id, which is why the number of buckets must stay a power of two.
constexpr int32_t VERTEX_FORMAT_BUCKETS = 128;

// A link in one bucket's chain. It repeats the id so that a search need not touch the formats it
// passes.
struct VertexFormatNode {
    uint32_t id;
    VertexFormat* format;
    VertexFormatNode* prev;
    VertexFormatNode* next;
};

struct VertexFormatTable {
    VertexFormatNode* head[VERTEX_FORMAT_BUCKETS];
    VertexFormatNode* tail[VERTEX_FORMAT_BUCKETS];
    int32_t count;
    // The last lookup's outcome, not an owner; it must be cleared before the format it points to
    // is freed.
    VertexFormat* cached;
    uint32_t nextNumber;     // running number of formats ended
    VertexFormat* building;  // under construction, or null
    uint32_t nextBit;        // the next element's bit; 0 after 32 elements
};

static VertexFormatTable s_Formats;

// What one element type means in memory and to GL: its size in bytes, component type, component
// count and whether integers are normalised.
struct VertexTypeRow {
    int32_t bytes;
    uint32_t glType;
    int32_t components;
    uint8_t normalised;
};

// Indexed by the element type. Types 1 to 4 are that many floats; 5 and 6 are both four bytes, but
// 5 is normalised, so the shader sees 0 to 1 instead of 0 to 255. Row 0 has size 0 and so adds
// nothing to a stride.
static const VertexTypeRow s_Types[7] = {
    {0, GL_FLOAT, 4, 0},         // unknown types
    {4, GL_FLOAT, 1, 0},         {8, GL_FLOAT, 2, 0}, {12, GL_FLOAT, 3, 0}, {16, GL_FLOAT, 4, 0},
    {4, GL_UNSIGNED_BYTE, 4, 1}, {4, GL_UNSIGNED_BYTE, 4, 0},
};

// Types outside 1 to 6 fall back to row 0 instead of indexing past the table.
static const VertexTypeRow& VertexFormat_Type(int32_t type)
{
    return s_Types[type >= 1 && type <= 6 ? type : 0];
}

int32_t VertexFormat_TypeSize(int32_t type)
{
    return VertexFormat_Type(type).bytes;
}

// Reverses the bytes of every 4-byte word of the elements, in place, for count vertices from
// start. Colours and byte elements are reversed as well as floats. A negative size applies no
// limit to the walk.
void VertexFormat_SwapEndian(const VertexFormat* f, uint8_t* data, int32_t count, int32_t start, int32_t size,
    bool wrap)
{
    if (!f || !data || f->stride <= 0 || start < 0 || (wrap && size <= 0))
        return;
    int64_t stride = f->stride, n = count;
    bool wrapped = false;
    if (size >= 0) {
        if (wrap) {
            // A wrapped walk must not visit a vertex twice, as a second swap would undo the first.
            // With size 100, stride 24, start 90 and count 5, the 120 bytes exceed the buffer, so
            // n becomes 4, and the walk wraps because 90 + 96 passes 100.
            if (n * stride > size)
                n = size / stride;
            wrapped = start + n * stride > size;
        } else if (start + n * stride > size) {
            // Without wrapping, only whole vertices that fit are kept: size 100, start 10 and
            // stride 24 leave room for 3. A start beyond the end gives zero or less, and the loop
            // does not run.
            n = (size - start) / stride;
        }
    }
    // Every address is taken modulo the size on the wrapped walk.
    int64_t modulus = wrapped ? size : INT64_MAX;
    int64_t vertex = wrapped ? start % size : start;
    for (int64_t v = 0; v < n; v++) {
        for (int32_t e = 0; e < f->elementCount; e++) {
            int32_t words = VertexFormat_TypeSize(f->elements[e].type) / 4;
            for (int32_t w = 0; w < words; w++) {
                int64_t at = vertex + f->elements[e].offset + 4 * w;
                uint8_t* b[4];
                // The modulo is taken for each byte because a word can straddle the end: at offset
                // 98 of 100 its bytes are 98, 99, 0 and 1.
                for (int32_t i = 0; i < 4; i++)
                    b[i] = data + (at + i) % modulus;
                std::swap(*b[0], *b[3]);
                std::swap(*b[1], *b[2]);
            }
        }
        vertex = (vertex + stride) % modulus;
    }
}

void VertexFormat_InitTable()
{
    // Only overwrites the table and frees nothing, so existing formats have to be released with
    // VertexFormat_FreeAll beforehand. Numbering restarts at 0.
    s_Formats = VertexFormatTable{};
}

static VertexFormat* VertexFormat_Search(uint32_t id)
{
    for (VertexFormatNode* n = s_Formats.head[id & (VERTEX_FORMAT_BUCKETS - 1)]; n != nullptr; n = n->next)
        if (n->id == id)
            return n->format;
    return nullptr;
}

VertexFormat* VertexFormat_Find(uint32_t id)
{
    if (s_Formats.cached != nullptr && s_Formats.cached->id == id)
        return s_Formats.cached;
    // A miss stores null, which never counts as a hit, so a format registered later under that id
    // is still found.
    s_Formats.cached = VertexFormat_Search(id);
    return s_Formats.cached;
}

bool VertexFormat_Exists(uint32_t id)
{
    return VertexFormat_Find(id) != nullptr;
}

int32_t VertexFormat_Count()
{
    return s_Formats.count;
}

static void VertexFormat_Insert(VertexFormat* format)
{
    uint32_t bucket = format->id & (VERTEX_FORMAT_BUCKETS - 1);
    auto* node = static_cast<VertexFormatNode*>(MemoryManager::Alloc(sizeof(VertexFormatNode), __FILE__, __LINE__, true));
    node->id = format->id;
    node->format = format;
    // New nodes go to the tail, so a chain stays in order of registration and an empty bucket gets
    // its head set as well.
    node->prev = s_Formats.tail[bucket];
    if (node->prev != nullptr)
        node->prev->next = node;
    else
        s_Formats.head[bucket] = node;
    s_Formats.tail[bucket] = node;
    s_Formats.count++;
}

VertexFormat* VertexFormat_Register(VertexFormat* format)
{
    // The id must be set before inserting, since the bucket is derived from it, and must not
    // change later, because deletion derives the bucket again.
    format->id = s_Formats.nextNumber++ | VERTEX_FORMAT_USER;
    VertexFormat_Insert(format);
    return format;
}

void VertexFormat_Delete(VertexFormat* format)
{
    if (format == nullptr)
        return;
    // Otherwise the next VertexFormat_Find would read the id through a pointer to freed memory.
    if (s_Formats.cached == format)
        s_Formats.cached = nullptr;
    uint32_t bucket = format->id & (VERTEX_FORMAT_BUCKETS - 1);
    for (VertexFormatNode* n = s_Formats.head[bucket]; n != nullptr; n = n->next) {
        // Compares pointers, not ids. A format that is in no chain is still freed below, with the
        // count unchanged.
        if (n->format != format)
            continue;
        (n->prev != nullptr ? n->prev->next : s_Formats.head[bucket]) = n->next;
        (n->next != nullptr ? n->next->prev : s_Formats.tail[bucket]) = n->prev;
        MemoryManager::Free(n);
        s_Formats.count--;
        break;
    }
    // The attribute table and the elements hang off the format, so they are released before the
    // format itself.
    VertexFormat_FreeGLTable(format);
    MemoryManager::Free(format->elements);
    MemoryManager::Free(format);
}

// Elements are packed without padding, each starting where the sizes before it end. After a 2D
// position (8 bytes) and a colour (4), a texcoord gets offset 12 and the stride becomes 20.
void VertexFormat_AddElement(VertexFormat* f, int32_t type, int32_t usage, uint32_t bit)
{
    int32_t offset = 0;
    for (int32_t i = 0; i < f->elementCount; i++)
        offset += VertexFormat_TypeSize(f->elements[i].type);
    size_t bytes = sizeof(VertexElement) * size_t(f->elementCount + 1);
    f->elements = static_cast<VertexElement*>(f->elements != nullptr
            ? MemoryManager::ReAlloc(f->elements, bytes, __FILE__, __LINE__)
            : MemoryManager::Alloc(bytes, __FILE__, __LINE__, true));
    f->elements[f->elementCount++] = VertexElement{offset, type, usage, bit};
    // This mask is what the validating writers compare their written bits with, so each element
    // needs a bit of its own.
    f->elementMask |= bit;
    f->stride = offset + VertexFormat_TypeSize(type);
    // Masking the shift count keeps it below 32, where shifting a 32-bit value is defined.
    f->usageMask |= 1u << (uint32_t(usage) & 31);
}

// Builds an array parallel to the elements, one GL attribute for each, replacing any earlier
// table.
void VertexFormat_BuildGLTable(VertexFormat* f)
{
    VertexFormat_FreeGLTable(f);
    if (f->elementCount == 0)
        return;
    f->glTable = static_cast<VertexGLAttribute*>(
        MemoryManager::Alloc(sizeof(VertexGLAttribute) * size_t(f->elementCount), __FILE__, __LINE__, true));
    for (int32_t i = 0; i < f->elementCount; i++) {
        const VertexTypeRow& t = VertexFormat_Type(f->elements[i].type);
        // Numbers the elements that share a usage: the first texcoord gets 0, the second 1,
        // whatever lies between them.
        int32_t index = 0;
        for (int32_t j = 0; j < i; j++)
            index += f->elements[j].usage == f->elements[i].usage;
        f->glTable[i] = VertexGLAttribute{t.glType, t.components, t.normalised, index};
    }
}

void VertexFormat_FreeGLTable(VertexFormat* f)
{
    MemoryManager::Free(f->glTable);
    // Cleared so that a rebuild or a later delete does not free the same table again.
    f->glTable = nullptr;
}

// Drops an unfinished format. It is not in the table yet and has no GL attributes, so only its
// elements and the record itself are freed.
void VertexFormat_ResetBuilder()
{
    if (s_Formats.building != nullptr) {
        MemoryManager::Free(s_Formats.building->elements);
        MemoryManager::Free(s_Formats.building);
    }
    s_Formats.building = nullptr;
    s_Formats.nextBit = 0;
}

void VertexFormat_FreeAll()
{
    // Drawing is flushed while the formats still exist, before any of them is freed.
    Graphics_Flush();
    // Each deletion unlinks the head node, so the loop moves on to the next one until the bucket
    // is empty.
    for (int32_t b = 0; b < VERTEX_FORMAT_BUCKETS; b++)
        while (s_Formats.head[b] != nullptr)
            VertexFormat_Delete(s_Formats.head[b]->format);
    s_Formats.cached = nullptr;
}

static void VertexFormat_Result(RValue& result, double value)
{
    result.kind = VALUE_REAL;
    result.real = value;
}

void F_VertexFormatBegin(RValue& result, CInstance*, CInstance*, int argc, RValue*)
{
    VertexFormat_Result(result, -1.0);
    if (argc != 0)
        return RaiseErrorText("vertex_format_begin(): Illegal argument count");
    if (s_Formats.building != nullptr)
        return RaiseErrorText("vertex_format_begin(): Can't start a new format, still creating another one.");
    s_Formats.building = static_cast<VertexFormat*>(MemoryManager::Alloc(sizeof(VertexFormat), __FILE__, __LINE__, true));
    // The first element gets bit 0; a value of 0 would mean that no more elements can be added.
    s_Formats.nextBit = 1;
}

void F_VertexFormatDelete(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    Graphics_Flush();
    // Searches the table directly, so a format about to be freed is not put in the cache. An
    // unknown id is ignored.
    VertexFormat* f = VertexFormat_Search(ZyGetUint32(args, 0));
    if (f != nullptr)
        VertexFormat_Delete(f);
}

void F_VertexFormatEnd(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    if (s_Formats.building == nullptr)
        return RaiseErrorText("vertex_format_end(): Can't end format, you haven't started one yet.");
    VertexFormat* f = VertexFormat_Register(s_Formats.building);
    VertexFormat_BuildGLTable(f);
    // Ownership has passed to the table, so the pointer is dropped without freeing, and a new
    // format can be started.
    s_Formats.building = nullptr;
    s_Formats.nextBit = 0;
    VertexFormat_Result(result, double(f->id));
}

// The fixed adders' shared check and add; `name` is the builtin in the messages.
static void VertexFormat_AddFixed(const char* name, int32_t type, int32_t usage)
{
    if (s_Formats.building == nullptr)
        return RaiseError("%s(): haven't started a new format.", name);
    if (s_Formats.nextBit == 0)
        return RaiseError("%s(): Too many elements", name);
    VertexFormat_AddElement(s_Formats.building, type, usage, s_Formats.nextBit);
    // After the 32nd element the bit is shifted out and leaves 0, which the check above takes as
    // the sign that the format is full.
    s_Formats.nextBit <<= 1;
}

void F_VertexFormatAddPosition(RValue&, CInstance*, CInstance*, int, RValue*)
{
    VertexFormat_AddFixed("vertex_format_add_position", 2, VU_POSITION);
}

void F_VertexFormatAddPosition3D(RValue&, CInstance*, CInstance*, int, RValue*)
{
    VertexFormat_AddFixed("vertex_format_add_position_3d", 3, VU_POSITION);
}

void F_VertexFormatAddColour(RValue&, CInstance*, CInstance*, int, RValue*)
{
    // Type and usage are the pair that vertex_colour and vertex_argb look for, so those writers
    // find this element.
    VertexFormat_AddFixed("vertex_format_add_colour", 5, VU_COLOUR);
}

void F_VertexFormatAddNormal(RValue&, CInstance*, CInstance*, int, RValue*)
{
    VertexFormat_AddFixed("vertex_format_add_normal", 3, VU_NORMAL);
}

void F_VertexFormatAddTexcoord(RValue&, CInstance*, CInstance*, int, RValue*)
{
    VertexFormat_AddFixed("vertex_format_add_textcoord", 2, VU_TEXCOORD);
}

void F_VertexFormatAddCustom(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    int32_t type = ZyGetInt32(args, 0);
    // Usages 5 and 6 are stored as VU_TEXCOORD, so such elements share the numbering of texcoords
    // in the GL table, and vertex_texcoord finds them when their type is 2.
    int32_t usage = ZyGetInt32(args, 1);
    if (type < 1 || type > 6)
        return RaiseErrorText("vertex_format_add_custom(): illegal types");
    if (usage < 1 || usage > 14)
        return RaiseErrorText("vertex_format_add_custom(): illegal usage");
    // Refused like its siblings: without a format there is nothing to write into.
    VertexFormat_AddFixed("vertex_format_add_custom", type, usage == 5 || usage == 6 ? VU_TEXCOORD : usage);
}

struct VertexFormatRow {
    const char* name;
    BuiltinFunction function;
    int argCount;
};

// Both spellings of colour, and of texcoord, lead to the same function, so scripts may use either.
static const VertexFormatRow s_VertexFormatRows[] = {
    {"vertex_format_begin", F_VertexFormatBegin, 0},
    {"vertex_format_delete", F_VertexFormatDelete, 1},
    {"vertex_format_end", F_VertexFormatEnd, 0},
    {"vertex_format_add_position", F_VertexFormatAddPosition, 0},
    {"vertex_format_add_position_3d", F_VertexFormatAddPosition3D, 0},
    {"vertex_format_add_colour", F_VertexFormatAddColour, 0},
    {"vertex_format_add_color", F_VertexFormatAddColour, 0},
    {"vertex_format_add_normal", F_VertexFormatAddNormal, 0},
    {"vertex_format_add_textcoord", F_VertexFormatAddTexcoord, 0},
    {"vertex_format_add_texcoord", F_VertexFormatAddTexcoord, 0},
    {"vertex_format_add_custom", F_VertexFormatAddCustom, 2},
};

void VertexFormat_RegisterFunctions()
{
    for (const VertexFormatRow& row : s_VertexFormatRows)
        Code_Function_Add(row.name, row.function, row.argCount, true);
}
