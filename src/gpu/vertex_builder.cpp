// The vertex builder builtins: buffers by index, the validating writers that find each element in the
// format, the release writers that append in call order, submit and freeze, and the switch between them.
#include <cstring>
#include <initializer_list>

#include "core/builtin_record.h"
#include "core/console.h"
#include "core/rvalue.h"
#include "gpu/gpu_setup.h"
#include "gpu/texture_page.h"
#include "gpu/vertex_buffer.h"
#include "gpu/vertex_buffer_copy.h"
#include "gpu/vertex_format.h"
#include "script/builtin_table.h"
#include "script/runtime_error.h"

using Builtin = void (*)(RValue&, CInstance*, CInstance*, int, RValue*);

static void Vertex_Result(RValue& result, double x)
{
    // Whatever the slot held is released before its kind and number are overwritten, so a builtin
    // can store a default first and the real value later.
    RValue_Release(&result);
    result.kind = VALUE_REAL;
    result.real = x;
}

// The colour element: script colour in the low 24 bits, alpha × 255 (single precision, truncated,
// clamped) on top.
static uint32_t Vertex_PackColour(uint32_t colour, float alpha)
{
    float a = alpha * 255.0f;
    // Comparing before the cast keeps out-of-range floats away from the integer conversion;
    // negative values and NaN fail both tests and give 0. Alpha 0.5 gives 127.5, truncated to 127,
    // so colour 0x0000FF becomes 0x7F0000FF.
    uint32_t byte = a >= 255.0f ? 255u : a > 0.0f ? uint32_t(a) : 0u;
    return (colour & 0xFFFFFFu) | (byte << 24);
}

// Exchanges bytes 0 and 2 and keeps bytes 1 and 3, so 0x80112233 becomes 0x80332211. Applying it
// twice gives the input back.
static uint32_t Vertex_SwapRedBlue(uint32_t v)
{
    return (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v << 16) & 0xFF0000u);
}

// Selects how Vertex_Encode turns the arguments into bytes: plain floats, a colour with a separate
// alpha, one packed word whose red and blue are exchanged, or four single bytes.
enum WriterValues : int32_t { WV_FLOATS, WV_COLOUR, WV_ARGB, WV_UBYTE4 };

// Describes one writer builtin for both modes. The validating path uses usage and type to find the
// element, while the release path needs only argCount and values.
struct WriterRow {
    const char* name;
    // Includes the buffer index, so a float writer encodes argCount - 1 values.
    int32_t argCount;
    int32_t usage; // 0: any usage of the type
    int32_t type;
    WriterValues values;
};

// The position of a row is the template argument of F_VertexWrite and F_VertexWriteRelease, so
// moving a row means changing s_Switched and the index mapping in VertexBuffer_RegisterFunctions
// too. The type must match the encoded size: vertex_normal has 4 arguments, hence 3 floats, and
// type 3 is 12 bytes in the format table.
static const WriterRow s_Writers[] = {
    {"vertex_position", 3, VU_POSITION, 2, WV_FLOATS},
    {"vertex_position_3d", 4, VU_POSITION, 3, WV_FLOATS},
    {"vertex_colour", 3, VU_COLOUR, 5, WV_COLOUR},
    {"vertex_argb", 2, VU_COLOUR, 5, WV_ARGB},
    {"vertex_texcoord", 3, VU_TEXCOORD, 2, WV_FLOATS},
    {"vertex_normal", 4, VU_NORMAL, 3, WV_FLOATS},
    {"vertex_float1", 2, 0, 1, WV_FLOATS},
    {"vertex_float2", 3, 0, 2, WV_FLOATS},
    {"vertex_float3", 4, 0, 3, WV_FLOATS},
    {"vertex_float4", 5, 0, 4, WV_FLOATS},
    {"vertex_ubyte4", 5, 0, 6, WV_UBYTE4},
};

// The element's bytes from the arguments after the buffer; their count.
static int32_t Vertex_Encode(const WriterRow& w, const RValue* args, uint8_t out[16])
{
    // Filled only by the two colour cases, which fall out of the switch to the shared copy at the
    // end; the other cases write to out themselves and return.
    uint32_t word;
    switch (w.values) {
    case WV_COLOUR: word = Vertex_PackColour(ZyGetUint32(args, 1), ZyGetFloat(args, 2)); break;
    case WV_ARGB: word = Vertex_SwapRedBlue(ZyGetUint32(args, 1)); break;
    case WV_UBYTE4:
        // Each value keeps its low 8 bits and is not clamped: 300 is stored as 44.
        for (int i = 0; i < 4; i++)
            out[i] = uint8_t(ZyGetUint32(args, 1 + i));
        return 4;
    default: {
        // The widest row is vertex_float4 with 5 arguments, so n is at most 4 and the 16 bytes of
        // out are just enough.
        int32_t n = w.argCount - 1;
        for (int i = 0; i < n; i++) {
            float f = ZyGetFloat(args, 1 + i);
            std::memcpy(out + 4 * i, &f, 4);
        }
        return 4 * n;
    }
    }
    std::memcpy(out, &word, 4);
    return 4;
}

// The common checks of the validating writers; grows the block at a vertex's first element.
static VertexBuffer* VertexBuilder_Prepare(RValue& result, int argc, RValue* args, int expected)
{
    // The validating writers leave 0 as their result on success as well as on failure.
    Vertex_Result(result, 0.0);
    // The count is checked before any argument is read, so the later reads stay within what the
    // script passed.
    if (argc != expected) {
        RaiseErrorText("VERTEX BUILDER: Illegal argument count");
        return nullptr;
    }
    VertexBuffer* b = VertexBuffer_Get(ZyGetInt32(args, 0));
    if (b == nullptr || b->frozen) {
        RaiseErrorText("VERTEX BUILDER: Illegal vertex buffer specified.");
        return nullptr;
    }
    if (b->buildingFormat == VERTEX_FORMAT_NONE) {
        RaiseErrorText("VERTEX BUILDER: Must use vertex_begin() before writing to buffer");
        return nullptr;
    }
    // Normally this grows at a vertex's first element only; checked at every element, since release
    // writers in between may have moved the cursor without completing the vertex.
    const VertexFormat* f = VertexFormat_Find(b->buildingFormat);
    // A format that can no longer be found counts as stride 0, which asks for no growth;
    // VertexBuilder_Claim then raises the error for it.
    uint64_t stride = f != nullptr && f->stride > 0 ? uint64_t(f->stride) : 0;
    // Claimed elements lie within one stride of the cursor, so room for one whole vertex is
    // enough. With capacity 256, stride 24 and cursor 240, the vertex would end at 264 and the
    // block must grow.
    if (b->capacity < b->cursor + stride && !VertexBuffer_Grow(b, stride, stride))
        return nullptr;
    return b;
}

// The destination of the next free element of the type, of the usage unless anyUsage; completes the
// vertex when it was the last one missing. Out-of-order warnings name the builtin when a name is given.
// Null after raising.
static uint8_t* VertexBuilder_Claim(VertexBuffer* b, bool anyUsage, int32_t usage, int32_t type, const char* name)
{
    const VertexFormat* f = VertexFormat_Find(b->buildingFormat);
    if (f == nullptr) {
        RaiseErrorText("VERTEX BUILDER: vertex format invalid\n\n");
        return nullptr;
    }
    // Separates the two failures at the end: the format has a matching element but it is already
    // written, or it has none at all.
    bool passedOver = false;
    for (int32_t i = 0; i < f->elementCount; i++) {
        const VertexElement& e = f->elements[i];
        // Matching goes through the elements in declaration order. In a format of a 2D position
        // followed by a texcoord, both of type 2, the first vertex_float2 takes offset 0 and the
        // second takes offset 8.
        if (e.type != type || (!anyUsage && e.usage != usage))
            continue;
        if (b->writtenMask & e.bit) {
            passedOver = true;
            continue;
        }
        // The bit is set before the caller copies the bytes, so a claimed element counts as
        // written from here on.
        b->writtenMask |= e.bit;
        if (name != nullptr)
            for (int32_t j = 0; j < i; j++)
                if (!(b->writtenMask & f->elements[j].bit))
                    g_pLogConsole->Output("warning - %s - vertex buffer is being filled out of order, should be "
                                          "filled in same order as format declaration\n", name);
        // Must be computed before the cursor moves; otherwise the last element of a vertex would
        // land in the vertex after it.
        uint8_t* destination = b->data + b->cursor + e.offset;
        // Elements may arrive in any order, as only the full mask completes the vertex. Clearing
        // the mask makes each element free again for the next one.
        if (b->writtenMask == f->elementMask) {
            b->writtenMask = 0;
            b->cursor += uint64_t(f->stride);
            b->vertexCount++;
        }
        return destination;
    }
    RaiseErrorText(passedOver ? "VERTEX BUILDER: element already written, must write the whole vertex first\n\n"
                              : "VERTEX BUILDER: Vertex format does not contain selected type.\n\n");
    return nullptr;
}

// The element of the usage and type; earlier elements still unwritten are warned about under the name.
static uint8_t* VertexBuilder_Locate(VertexBuffer* b, int32_t usage, int32_t type, const char* name)
{
    return VertexBuilder_Claim(b, false, usage, type, name);
}

// The first free element of the type, whatever its usage (the float and ubyte4 writers).
static uint8_t* VertexBuilder_LocateType(VertexBuffer* b, int32_t type)
{
    return VertexBuilder_Claim(b, true, 0, type, nullptr);
}

// The row is fixed at compile time, which gives every writer its own function with the plain
// builtin signature, so no lookup by name is needed when it is called.
template <int Row>
static void F_VertexWrite(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    const WriterRow& w = s_Writers[Row];
    VertexBuffer* b = VertexBuilder_Prepare(result, argc, args, w.argCount);
    if (b == nullptr)
        return;
    // The values are converted before an element is claimed, so the mask and cursor change only
    // once all arguments have been read.
    uint8_t bytes[16];
    int32_t n = Vertex_Encode(w, args, bytes);
    // The returned pointer goes into the buffer's current block. It is used at once, before
    // anything can grow the block and move the data.
    uint8_t* destination =
        w.usage != 0 ? VertexBuilder_Locate(b, w.usage, w.type, w.name) : VertexBuilder_LocateType(b, w.type);
    if (destination != nullptr)
        std::memcpy(destination, bytes, size_t(n));
}

// Release writing: the element's bytes at the cursor, in call order, without looking at the format;
// nothing for an index outside the table or a buffer without an open build.
static void VertexBuffer_AppendElement(int32_t index, const uint8_t* bytes, int32_t n)
{
    VertexBuffer* b = VertexBuffer_Get(index);
    if (b == nullptr || b->buildingFormat == VERTEX_FORMAT_NONE || b->data == nullptr)
        return;
    const VertexFormat* f = VertexFormat_Find(b->buildingFormat);
    uint64_t stride = f != nullptr && f->stride > 0 ? uint64_t(f->stride) : 0;
    // Room is reserved for a whole vertex, or for the element alone if that is larger, as when the
    // format is not found and the stride is 0.
    uint64_t need = stride > uint64_t(n) ? stride : uint64_t(n);
    if (b->capacity < b->cursor + need && !VertexBuffer_Grow(b, need, stride))
        return;
    std::memcpy(b->data + b->cursor, bytes, size_t(n));
    // The cursor moves by the element's own size, not by the stride. For a 3D position, colour and
    // texcoord it goes to 12, 16 and 24, the same layout the validating writers produce, provided
    // the calls follow the format's order and types.
    b->cursor += uint64_t(n);
    // A vertex is counted by the number of calls, not by bytes: in that three-element format every
    // third call adds one. F_VertexBegin sets the number of elements expected.
    if (++b->elementCounter >= b->elementsPerVertex) {
        b->elementCounter = 0;
        b->vertexCount++;
    }
}

// The release twin of F_VertexWrite: it raises nothing itself, leaves the result slot untouched,
// ignores surplus arguments and never sets mask bits.
template <int Row>
static void F_VertexWriteRelease(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    const WriterRow& w = s_Writers[Row];
    if (argc < w.argCount)
        return; // nothing to read the values from
    uint8_t bytes[16];
    int32_t n = Vertex_Encode(w, args, bytes);
    VertexBuffer_AppendElement(ZyGetInt32(args, 0), bytes, n);
}

// Takes at most four values, the capacity of the 16-byte scratch array.
static void VertexBuffer_AppendFloats(int32_t buffer, std::initializer_list<float> values)
{
    uint8_t bytes[16];
    int32_t n = 0;
    for (float f : values)
        std::memcpy(bytes + 4 * n++, &f, 4);
    VertexBuffer_AppendElement(buffer, bytes, 4 * n);
}

static void VertexBuffer_AppendWord(int32_t buffer, uint32_t word)
{
    uint8_t bytes[4];
    std::memcpy(bytes, &word, 4);
    VertexBuffer_AppendElement(buffer, bytes, 4);
}

// This and the typed functions after it take plain values instead of script arguments. They append
// directly, so they behave like the release writers whichever mode VertexBuffer_SetReleaseMode has
// chosen.
void F_VertexPosition(int32_t buffer, float x, float y)
{
    VertexBuffer_AppendFloats(buffer, {x, y});
}

void F_VertexPosition3D(int32_t buffer, float x, float y, float z)
{
    VertexBuffer_AppendFloats(buffer, {x, y, z});
}

// Uses the same packing as the script writer, so both routes store identical bytes for the same
// colour and alpha.
void F_VertexColour(int32_t buffer, uint32_t colour, float alpha)
{
    VertexBuffer_AppendWord(buffer, Vertex_PackColour(colour, alpha));
}

void F_VertexArgb(int32_t buffer, uint32_t argb)
{
    VertexBuffer_AppendWord(buffer, Vertex_SwapRedBlue(argb));
}

void F_VertexTexcoord(int32_t buffer, float u, float v)
{
    VertexBuffer_AppendFloats(buffer, {u, v});
}

void F_VertexNormal(int32_t buffer, float x, float y, float z)
{
    VertexBuffer_AppendFloats(buffer, {x, y, z});
}

// The float functions store the same bytes as the named ones with equally many values;
// F_VertexFloat2 and F_VertexPosition differ only in name, because appending looks at no usage.
void F_VertexFloat1(int32_t buffer, float f1)
{
    VertexBuffer_AppendFloats(buffer, {f1});
}

void F_VertexFloat2(int32_t buffer, float f1, float f2)
{
    VertexBuffer_AppendFloats(buffer, {f1, f2});
}

void F_VertexFloat3(int32_t buffer, float f1, float f2, float f3)
{
    VertexBuffer_AppendFloats(buffer, {f1, f2, f3});
}

void F_VertexFloat4(int32_t buffer, float f1, float f2, float f3, float f4)
{
    VertexBuffer_AppendFloats(buffer, {f1, f2, f3, f4});
}

void F_VertexUbyte4(int32_t buffer, uint32_t b1, uint32_t b2, uint32_t b3, uint32_t b4)
{
    // The casts keep the low 8 bits of each value, as Vertex_Encode does.
    const uint8_t bytes[4] = {uint8_t(b1), uint8_t(b2), uint8_t(b3), uint8_t(b4)};
    VertexBuffer_AppendElement(buffer, bytes, 4);
}

static void F_VertexCreateBuffer(RValue& result, CInstance*, CInstance*, int argc, RValue*)
{
    Vertex_Result(result, -1.0);
    if (argc != 0)
        return RaiseErrorText("vertex_create_buffer: Illegal argument count");
    Vertex_Result(result, VertexBuffer_Create(32768));
}

static void F_VertexCreateBufferExt(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Vertex_Result(result, -1.0);
    int64_t size = ZyGetInt64(args, 0);
    if (size < 0)
        return; // the unsigned size would be above the largest block
    // Small requests, zero included, are raised to 256 bytes; a negative size has already returned
    // with -1 and no error.
    Vertex_Result(result, VertexBuffer_Create(uint64_t(size < 256 ? 256 : size)));
}

// The result is -1 whether or not the buffer was deleted; only the raised error tells the cases
// apart.
static void F_VertexDeleteBuffer(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Vertex_Result(result, -1.0);
    if (argc != 1)
        return RaiseErrorText("vertex_delete_buffer: Illegal argument count");
    if (!VertexBuffer_Delete(ZyGetInt32(args, 0)))
        RaiseErrorText("vertex_delete_buffer: Invalid vertex buffer specified");
}

void F_VertexBegin(int32_t buffer, uint32_t format)
{
    VertexBuffer* b = VertexBuffer_Get(buffer);
    if (b == nullptr || b->frozen)
        return RaiseErrorText("Illegal vertex buffer specified");
    VertexFormat* f = VertexFormat_Find(format);
    // A format without elements would never complete a vertex and divides the copies and submit by zero.
    if (f == nullptr || f->stride <= 0)
        return RaiseErrorText("Illegal vertex format specified");
    // Beginning again on an unfrozen buffer rewinds it: new vertices overwrite the old bytes from
    // the start, and the block itself is kept.
    b->writtenMask = 0;
    b->buildingFormat = f->id;
    b->cursor = 0;
    b->vertexCount = 0;
    b->elementCounter = 0;
    // Copied from the format so that the release writers know how many calls make a vertex.
    b->elementsPerVertex = f->elementCount;
    b->buildRecord = f;
}

void F_VertexEnd(int32_t buffer)
{
    VertexBuffer* b = VertexBuffer_Get(buffer);
    if (b == nullptr || b->frozen)
        return RaiseErrorText("Illegal vertex buffer specified.");
    // Mask bits are set only by the validating writers, so this catches a vertex they have started
    // but not completed. The build stays open after the error and the missing elements can still
    // be written.
    if (b->writtenMask != 0)
        return RaiseErrorText("Must finish writing vertex before end.");
    // The format has to be copied before the next line clears it; vertex_submit reads this field,
    // and the cleared one closes the buffer to writers.
    b->format = b->buildingFormat;
    b->buildingFormat = VERTEX_FORMAT_NONE;
    b->buildRecord = nullptr;
}

static void F_VertexBeginBuiltin(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    F_VertexBegin(ZyGetInt32(args, 0), uint32_t(ZyGetInt64(args, 1)));
}

static void F_VertexEndBuiltin(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    F_VertexEnd(ZyGetInt32(args, 0));
}

static void F_VertexSubmit(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Vertex_Result(result, -1.0);
    if (argc != 3)
        return RaiseErrorText("vertex_submit: Illegal argument count");
    VertexBuffer* b = VertexBuffer_Get(ZyGetInt32(args, 0));
    if (b == nullptr)
        return RaiseErrorText("vertex_submit: Illegal vertex buffer specified.");
    // The field is set by F_VertexEnd, or directly when a buffer is made from a byte buffer.
    if (b->format == VERTEX_FORMAT_NONE)
        return RaiseErrorText("vertex_submit: Must finish with vertex_end() before submitting.");
    int32_t kind = ZyGetInt32(args, 1);
    // Frozen buffers accept kinds 1 to 5, and kind 6 is accepted only while the buffer is not
    // frozen.
    if (kind < 1 || kind > (b->frozen ? 5 : 6))
        return RaiseErrorText("vertex_submit: Primitive type error.");
    if (!VertexBuffer_Submit(b, kind, TextureArg_GLTexture(ZyGetPtrOrInt(args, 2))))
        RaiseErrorText("vertex_submit: vertex format invalid");
}

// Makes no checks of its own on the format or the primitive kind and ignores what
// VertexBuffer_Submit returns; with too few arguments or an unknown buffer it does nothing.
static void F_VertexSubmitRelease(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Vertex_Result(result, -1.0);
    VertexBuffer* b = argc >= 3 ? VertexBuffer_Get(ZyGetInt32(args, 0)) : nullptr;
    if (b != nullptr)
        VertexBuffer_Submit(b, ZyGetInt32(args, 1), TextureArg_GLTexture(ZyGetPtrOrInt(args, 2)));
}

static void F_VertexFreeze(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Vertex_Result(result, -1.0);
    if (argc != 1)
        return RaiseErrorText("vertex_freeze: Illegal argument count");
    VertexBuffer* b = VertexBuffer_Get(ZyGetInt32(args, 0));
    if (b == nullptr || b->frozen)
        return RaiseErrorText("vertex_freeze: Illegal vertex buffer specified.");
    // The build must be closed first, since F_VertexEnd refuses a frozen buffer and could not
    // close it afterwards.
    if (b->buildingFormat != VERTEX_FORMAT_NONE)
        return RaiseErrorText("vertex_freeze: must end the vertex builder first");
    VertexBuffer_Freeze(b);
}

static void F_VertexFreezeRelease(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Vertex_Result(result, -1.0);
    VertexBuffer* b = argc >= 1 ? VertexBuffer_Get(ZyGetInt32(args, 0)) : nullptr;
    // Freezing a second time is silently skipped here, where the validating version raises an
    // error.
    if (b != nullptr && !b->frozen)
        VertexBuffer_Freeze(b);
}

static void F_VertexGetNumber(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Vertex_Result(result, 0.0);
    if (argc != 1)
        return RaiseErrorText("vertex_get_number: Illegal argument count");
    VertexBuffer* b = VertexBuffer_Get(ZyGetInt32(args, 0));
    if (b == nullptr)
        return RaiseErrorText("vertex_get_number: specified vertex buffer doesn't exists");
    // Counts completed vertices only; during a build this is the number finished so far.
    Vertex_Result(result, b->vertexCount);
}

static void F_VertexGetBufferSize(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Vertex_Result(result, -1.0);
    VertexBuffer* b = VertexBuffer_Get(ZyGetInt32(args, 0));
    if (b == nullptr)
        return RaiseErrorText("Vertex Buffer index is out of range");
    // Reports the size of the allocated block, not the bytes written so far.
    Vertex_Result(result, double(b->capacity));
}

// Pairs the two implementations of one script name, so that a mode change only has to swap
// function pointers.
struct SwitchRow {
    const char* name;
    Builtin validating;
    Builtin release;
};

// The first twelve rows follow the order of s_Writers, with vertex_color added as a second
// spelling that shares writer 2. Registration relies on this order.
static const SwitchRow s_Switched[] = {
    {"vertex_position", F_VertexWrite<0>, F_VertexWriteRelease<0>},
    {"vertex_position_3d", F_VertexWrite<1>, F_VertexWriteRelease<1>},
    {"vertex_colour", F_VertexWrite<2>, F_VertexWriteRelease<2>},
    {"vertex_color", F_VertexWrite<2>, F_VertexWriteRelease<2>},
    {"vertex_argb", F_VertexWrite<3>, F_VertexWriteRelease<3>},
    {"vertex_texcoord", F_VertexWrite<4>, F_VertexWriteRelease<4>},
    {"vertex_normal", F_VertexWrite<5>, F_VertexWriteRelease<5>},
    {"vertex_float1", F_VertexWrite<6>, F_VertexWriteRelease<6>},
    {"vertex_float2", F_VertexWrite<7>, F_VertexWriteRelease<7>},
    {"vertex_float3", F_VertexWrite<8>, F_VertexWriteRelease<8>},
    {"vertex_float4", F_VertexWrite<9>, F_VertexWriteRelease<9>},
    {"vertex_ubyte4", F_VertexWrite<10>, F_VertexWriteRelease<10>},
    {"vertex_submit", F_VertexSubmit, F_VertexSubmitRelease},
    {"vertex_freeze", F_VertexFreeze, F_VertexFreezeRelease},
};

// True selects the validating functions and false the release ones. Replacement goes by name, and
// each name in the table is also one that VertexBuffer_RegisterFunctions adds.
void VertexBuffer_SetReleaseMode(bool validating)
{
    for (const SwitchRow& row : s_Switched)
        Code_Function_Replace(row.name, validating ? row.validating : row.release);
}

// Registers the validating versions, so these are in force until
// VertexBuffer_SetReleaseMode(false) is called.
void VertexBuffer_RegisterFunctions()
{
    Code_Function_Add("vertex_create_buffer", F_VertexCreateBuffer, 0, true);
    Code_Function_Add("vertex_create_buffer_ext", F_VertexCreateBufferExt, 1, true);
    Code_Function_Add("vertex_delete_buffer", F_VertexDeleteBuffer, 1, true);
    Code_Function_Add("vertex_begin", F_VertexBeginBuiltin, 2, true);
    Code_Function_Add("vertex_end", F_VertexEndBuiltin, 1, true);
    const int32_t firstWriter = 0, lastWriter = 11; // vertex_position .. vertex_ubyte4 of the switched rows
    for (int32_t i = firstWriter; i <= lastWriter; i++) {
        // Undoes the shift caused by the extra colour spelling: switched rows 0 to 2 map to
        // themselves, row 3 to writer 2, row 4 to writer 3 and row 11 to writer 10.
        const WriterRow& w = s_Writers[i < 3 ? i : i - 1];
        Code_Function_Add(s_Switched[i].name, s_Switched[i].validating, w.argCount, true);
    }
    Code_Function_Add("vertex_submit", F_VertexSubmit, 3, true);
    Code_Function_Add("vertex_freeze", F_VertexFreeze, 1, true);
    Code_Function_Add("vertex_get_number", F_VertexGetNumber, 1, true);
    Code_Function_Add("vertex_get_buffer_size", F_VertexGetBufferSize, 1, true);
    Code_Function_Add("vertex_create_buffer_from_buffer", F_VertexCreateBufferFromBuffer, 2, true);
    Code_Function_Add("vertex_create_buffer_from_buffer_ext", F_VertexCreateBufferFromBufferExt, 4, true);
}
