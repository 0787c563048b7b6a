// Vertex buffers through their builtins on the GL test window: sizes, the validating builder's element
// search and messages, colour packing, release-mode writers, copies from byte buffers, submission
// through the batch and from frozen GL buffers, and the pixels both leave.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "camera_support.h"
#include "data/buffer.h"
#include "gpu/batch.h"
#include "gpu/gl_api.h"
#include "gpu/gpu_setup.h"
#include "gpu/graphics.h"
#include "gpu/vertex_buffer.h"
#include "gpu/vertex_format.h"
#include "net/release_mode.h"
#include "support/gl_fixture.h"

namespace {

// Drives vertex buffers by calling the builtins by name, then looks at the bytes, cursor and
// counts they leave. Most tests follow one path: build a format, create a buffer, begin with that
// format, write elements, end, and perhaps submit or freeze. Formats, buffers, the builtin table,
// the batch and the release mode are global, so SetUp registers afresh and TearDown frees
// everything, while a test that switches the mode switches it back itself. Validating writers
// place an element at its format offset; release writers and the direct F_ forms append at the
// cursor.
class VertexBufferTest : public GLWindowTest {
protected:
    void SetUp() override
    {
        GLWindowTest::SetUp();
        // The table is emptied first so that it holds just the rows registered by the next two
        // calls.
        Code_Function_Free();
        VertexFormat_RegisterFunctions();
        VertexBuffer_RegisterFunctions();
        Graphics_Flush();
    }
    void TearDown() override
    {
        // Queued vertices are drawn before the buffers and formats behind them are deleted.
        Graphics_Flush();
        VertexBuffer_DeleteAll();
        VertexFormat_FreeAll();
        Buffer_FreeAll();
        Code_Function_Free();
    }
    // A format of the adders named, in order.
    static uint32_t Format(std::initializer_list<const char*> adders)
    {
        // Adders act on the format opened here, and their order fixes the element offsets:
        // position then colour gives 0 and 8. An empty list gives a format of stride 0, which some
        // tests want.
        Builtin_CallKeeping("vertex_format_begin", {});
        for (const char* adder : adders)
            Builtin_CallKeeping(adder, {});
        return uint32_t(CameraTest_Real("vertex_format_end", {}));
    }
    static double Call(const char* name, std::initializer_list<RValue> args)
    {
        return CameraTest_Real(name, args);
    }
    static uint32_t Word(int32_t buffer, uint64_t offset)
    {
        // Copied out byte by byte, so the offset needs no alignment. The buffer must exist and
        // still have its data, which a frozen buffer has not.
        uint32_t w;
        std::memcpy(&w, VertexBuffer_Get(buffer)->data + offset, 4);
        return w;
    }
    static float Float(int32_t buffer, uint64_t offset)
    {
        float f;
        std::memcpy(&f, VertexBuffer_Get(buffer)->data + offset, 4);
        return f;
    }
};

TEST_F(VertexBufferTest, SizesAndRefusedSizes)
{
    // The default size is 32768 bytes, and a request for 100 comes back as 256.
    EXPECT_EQ(Call("vertex_get_buffer_size", {V_Real(Call("vertex_create_buffer", {}))}), 32768.0);
    EXPECT_EQ(Call("vertex_get_buffer_size", {V_Real(Call("vertex_create_buffer_ext", {V_Real(100)}))}), 256.0);
    // Above 2^31 - 1 bytes nothing is made (-1 once read as an unsigned 4 GiB).
    EXPECT_EQ(Call("vertex_create_buffer_ext", {V_Real(-1)}), -1.0);
    EXPECT_EQ(Call("vertex_create_buffer_ext", {V_Real(3e9)}), -1.0);
    // Raised returns the message of the error the call raises, which makes the exact wording part
    // of the check.
    EXPECT_EQ(Raised([] { Builtin_CallKeeping("vertex_create_buffer", {V_Real(1)}); }),
        "vertex_create_buffer: Illegal argument count");
    EXPECT_EQ(Raised([] { Builtin_CallKeeping("vertex_get_buffer_size", {V_Real(7)}); }),
        "Vertex Buffer index is out of range");
}

TEST_F(VertexBufferTest, OutOfOrderElementsWarnOnceAndLandAtTheirOffsets)
{
    // Position takes bytes 0 to 7, colour 8 to 11 and texcoord 12 to 19, a stride of 20.
    uint32_t f = Format({"vertex_format_add_position", "vertex_format_add_colour", "vertex_format_add_texcoord"});
    double b = Call("vertex_create_buffer", {});
    Call("vertex_begin", {V_Real(b), V_Real(f)});
    testing::internal::CaptureStdout();
    // Colour comes while position is still missing. It is written at its own offset 8 all the
    // same, and the warning is the only consequence.
    Call("vertex_colour", {V_Real(b), V_Real(0x0000FF), V_Real(1)});
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(log, "warning - vertex_colour - vertex buffer is being filled out of order, should be filled in same "
                   "order as format declaration\n");
    testing::internal::CaptureStdout();
    // Position fills the gap, and texcoord then has no missing element before it, so neither call
    // prints anything.
    Call("vertex_position", {V_Real(b), V_Real(1), V_Real(2)});
    Call("vertex_texcoord", {V_Real(b), V_Real(0.5), V_Real(0.25)});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    Call("vertex_end", {V_Real(b)});
    int32_t i = int32_t(b);
    EXPECT_EQ(Call("vertex_get_number", {V_Real(b)}), 1.0);
    EXPECT_EQ(Float(i, 0), 1.0f);
    EXPECT_EQ(Float(i, 4), 2.0f);
    // Alpha 1 becomes 0xFF in the top byte above the colour 0x0000FF.
    EXPECT_EQ(Word(i, 8), 0xFF0000FFu);
    EXPECT_EQ(Float(i, 12), 0.5f);
    EXPECT_EQ(Float(i, 16), 0.25f);
    // With all three elements written the cursor has moved on by one whole stride.
    EXPECT_EQ(VertexBuffer_Get(i)->cursor, 20u);
}

TEST_F(VertexBufferTest, BuilderRefusals)
{
    uint32_t f = Format({"vertex_format_add_position", "vertex_format_add_colour"});
    double b = Call("vertex_create_buffer", {});
    // The buffer exists but has no format until vertex_begin, so there is no element to look for.
    EXPECT_EQ(Raised([&] { Call("vertex_position", {V_Real(b), V_Real(0), V_Real(0)}); }),
        "VERTEX BUILDER: Must use vertex_begin() before writing to buffer");
    Call("vertex_begin", {V_Real(b), V_Real(f)});
    Call("vertex_position", {V_Real(b), V_Real(0), V_Real(0)});
    // Colour is still missing, so the vertex stays open and its position is taken. The refused
    // values 5, 5 must not overwrite the first ones, as the read of offset 0 below confirms.
    EXPECT_EQ(Raised([&] { Call("vertex_position", {V_Real(b), V_Real(5), V_Real(5)}); }),
        "VERTEX BUILDER: element already written, must write the whole vertex first\n\n");
    EXPECT_EQ(Raised([&] { Call("vertex_normal", {V_Real(b), V_Real(0), V_Real(0), V_Real(1)}); }),
        "VERTEX BUILDER: Vertex format does not contain selected type.\n\n");
    EXPECT_EQ(Raised([&] { Call("vertex_position", {V_Real(b), V_Real(5)}); }), "VERTEX BUILDER: Illegal argument count");
    // Position without colour is half a vertex, and the build cannot end on it.
    EXPECT_EQ(Raised([&] { Call("vertex_end", {V_Real(b)}); }), "Must finish writing vertex before end.");
    EXPECT_EQ(Float(int32_t(b), 0), 0.0f);
    // A format without elements has stride 0: no vertex could ever be completed.
    uint32_t empty = Format({});
    EXPECT_EQ(Raised([&] { Call("vertex_begin", {V_Real(b), V_Real(empty)}); }), "Illegal vertex format specified");
    // An id that no format has gets the same message as a format of stride 0.
    EXPECT_EQ(Raised([&] { Call("vertex_begin", {V_Real(b), V_Real(0x1000999)}); }), "Illegal vertex format specified");
    EXPECT_EQ(Raised([&] { Call("vertex_begin", {V_Real(40), V_Real(f)}); }), "Illegal vertex buffer specified");
}

TEST_F(VertexBufferTest, ColourPackingAndRepeatedTypes)
{
    uint32_t f = Format({"vertex_format_add_colour"});
    double b = Call("vertex_create_buffer", {});
    Call("vertex_begin", {V_Real(b), V_Real(f)});
    struct Case {
        double alpha;
        // Expected top byte: alpha is held to 0 to 1, multiplied by 255 and cut down. 0.999 gives
        // 254.7 and so 254, 0.5 gives 127.5 and so 127, while 2 and -1 end at 255 and 0.
        uint32_t byte;
    } cases[] = {{0.999, 254}, {2, 255}, {-1, 0}, {0.5, 127}};
    for (const Case& c : cases)
        Call("vertex_colour", {V_Real(b), V_Real(0x123456), V_Real(c.alpha)});
    // The argument runs alpha 11, red 22, green 33, blue 44. Stored words have blue above red, so
    // the two swap places and the result is 0x11443322.
    Call("vertex_argb", {V_Real(b), V_Real(double(0x11223344u))});
    // The format is a single colour, so each call completes a vertex and vertex k starts at byte 4
    // × k. The low 24 bits of vertex_colour are stored unswapped.
    for (int k = 0; k < 4; k++)
        EXPECT_EQ(Word(int32_t(b), 4 * uint64_t(k)), 0x123456u | (cases[k].byte << 24)) << cases[k].alpha;
    EXPECT_EQ(Word(int32_t(b), 16), 0x11443322u);

    // Two elements of the same type and usage: the first call takes offset 0 and the second finds
    // that one filled and takes offset 8.
    uint32_t two = Format({"vertex_format_add_texcoord", "vertex_format_add_texcoord"});
    double t = Call("vertex_create_buffer", {});
    Call("vertex_begin", {V_Real(t), V_Real(two)});
    Call("vertex_texcoord", {V_Real(t), V_Real(1), V_Real(2)});
    Call("vertex_texcoord", {V_Real(t), V_Real(3), V_Real(4)});
    Call("vertex_end", {V_Real(t)});
    for (int k = 0; k < 4; k++)
        EXPECT_EQ(Float(int32_t(t), 4 * uint64_t(k)), float(k + 1));
    // Both pairs belong to one vertex of 16 bytes.
    EXPECT_EQ(Call("vertex_get_number", {V_Real(t)}), 1.0);
}

// The float and ubyte4 writers take the first free element of their type whatever its usage, and warn
// of no order; the usage writers warn when an earlier element is still missing.
TEST_F(VertexBufferTest, TypeWritersTakeAnyUsageWithoutOrderWarnings)
{
    // Colour lies at 0 and texcoord at 4. Both writers below skip the free colour, because its
    // type does not fit, and land at 4.
    uint32_t f = Format({"vertex_format_add_colour", "vertex_format_add_texcoord"});
    struct Case {
        const char* writer;
        std::string log;
    } cases[] = {
        {"vertex_float2", ""},
        {"vertex_texcoord", "warning - vertex_texcoord - vertex buffer is being filled out of order, should be "
                            "filled in same order as format declaration\n"},
    };
    for (const Case& c : cases) {
        double b = Call("vertex_create_buffer", {});
        Call("vertex_begin", {V_Real(b), V_Real(f)});
        testing::internal::CaptureStdout();
        Call(c.writer, {V_Real(b), V_Real(0.5), V_Real(0.25)});
        // Where the value lands is the same for both writers; the log alone tells them apart.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.log) << c.writer;
        EXPECT_EQ(Float(int32_t(b), 4), 0.5f) << c.writer;
        EXPECT_EQ(Float(int32_t(b), 8), 0.25f) << c.writer;
        // Filling the skipped element completes the vertex, which is counted at once, before any
        // vertex_end.
        Call("vertex_colour", {V_Real(b), V_Real(0x123456), V_Real(1)});
        EXPECT_EQ(Word(int32_t(b), 0), 0xFF123456u) << c.writer;
        EXPECT_EQ(Call("vertex_get_number", {V_Real(b)}), 1.0) << c.writer;
    }

    // Four bytes into an element of normal usage.
    Builtin_CallKeeping("vertex_format_begin", {});
    Builtin_CallKeeping("vertex_format_add_custom", {V_Real(6), V_Real(3)});
    uint32_t bytes = uint32_t(CameraTest_Real("vertex_format_end", {}));
    double b = Call("vertex_create_buffer", {});
    Call("vertex_begin", {V_Real(b), V_Real(bytes)});
    // Each argument is cut to its low byte, so 0x104 becomes 4. The bytes 1, 2, 3, 4 read as one
    // little-endian word are 0x04030201.
    Call("vertex_ubyte4", {V_Real(b), V_Real(1), V_Real(2), V_Real(3), V_Real(0x104)});
    EXPECT_EQ(Word(int32_t(b), 0), 0x04030201u);
    EXPECT_EQ(Call("vertex_get_number", {V_Real(b)}), 1.0);
}

// The direct forms of compiled code: begin and end check as the builtins, the writers append in call order.
TEST_F(VertexBufferTest, DirectFormsAppendInCallOrder)
{
    uint32_t f = Format({"vertex_format_add_position", "vertex_format_add_colour"});
    // A request for 0 bytes, so the writers below must find or make room themselves.
    double b = Call("vertex_create_buffer_ext", {V_Real(0)});
    int32_t i = int32_t(b);
    EXPECT_EQ(Raised([&] { F_VertexBegin(40, f); }), "Illegal vertex buffer specified");
    EXPECT_EQ(Raised([&] { F_VertexBegin(i, 0x1000999); }), "Illegal vertex format specified");
    F_VertexPosition(i, 9, 9); // no build open: nothing
    // A write outside a build leaves the cursor where it was and raises nothing.
    EXPECT_EQ(VertexBuffer_Get(i)->cursor, 0u);
    F_VertexBegin(i, f);

    struct Writer {
        const char* name;
        std::function<void()> write;
        // The words expected, in memory order. Floats stand as their bits: 0x3F800000 is 1,
        // 0x40000000 is 2, 0x40800000 is 4, 0x3F000000 is 0.5 and 0x3E800000 is 0.25.
        std::vector<uint32_t> words;
    } writers[] = {
        {"position", [&] { F_VertexPosition(i, 1, 2); }, {0x3F800000, 0x40000000}},
        {"position 3d", [&] { F_VertexPosition3D(i, 1, 2, 4); }, {0x3F800000, 0x40000000, 0x40800000}},
        {"colour", [&] { F_VertexColour(i, 0x123456, 0.5f); }, {0x7F123456}},
        {"argb", [&] { F_VertexArgb(i, 0x11223344); }, {0x11443322}},
        {"texcoord", [&] { F_VertexTexcoord(i, 0.5f, 0.25f); }, {0x3F000000, 0x3E800000}},
        {"normal", [&] { F_VertexNormal(i, 0, 0, 1); }, {0, 0, 0x3F800000}},
        {"float1", [&] { F_VertexFloat1(i, 1); }, {0x3F800000}},
        {"float2", [&] { F_VertexFloat2(i, 1, 2); }, {0x3F800000, 0x40000000}},
        {"float3", [&] { F_VertexFloat3(i, 1, 2, 4); }, {0x3F800000, 0x40000000, 0x40800000}},
        {"float4", [&] { F_VertexFloat4(i, 1, 2, 4, 0.5f); }, {0x3F800000, 0x40000000, 0x40800000, 0x3F000000}},
        {"ubyte4", [&] { F_VertexUbyte4(i, 1, 2, 3, 0x104); }, {0x04030201}},
    };
    // Runs on through all the writers, since each appends where the last one stopped whatever the
    // format says. The 23 words of the table bring it to 92 bytes.
    uint64_t offset = 0;
    for (const Writer& w : writers) {
        w.write();
        for (uint32_t word : w.words) {
            EXPECT_EQ(Word(i, offset), word) << w.name << " at " << offset;
            offset += 4;
        }
        EXPECT_EQ(VertexBuffer_Get(i)->cursor, offset) << w.name;
    }
    // Two elements a vertex, counted per call: eleven calls make five vertices and one element over.
    EXPECT_EQ(VertexBuffer_Get(i)->vertexCount, 5);
    EXPECT_EQ(Raised([&] { F_VertexEnd(40); }), "Illegal vertex buffer specified.");
    // The twelfth element completes the sixth vertex; with eleven the end would find one half
    // written.
    F_VertexColour(i, 0, 1);
    F_VertexEnd(i);
    EXPECT_EQ(Call("vertex_get_number", {V_Real(b)}), 6.0);
    F_VertexFloat1(i, 1); // the build is closed
    // An index below or beyond the buffers is ignored by the writers, though begin and end raise
    // an error for one.
    F_VertexFloat1(-1, 1);
    F_VertexFloat1(1000, 1);
    // Of the calls since the loop, just the one colour has moved the cursor, from 92 to 96.
    EXPECT_EQ(VertexBuffer_Get(i)->cursor, offset + 4);
}

TEST_F(VertexBufferTest, ReleaseWritersAppendAndStayInsideTheirBlock)
{
    Builtin_CallKeeping("vertex_format_begin", {});
    Builtin_CallKeeping("vertex_format_add_custom", {V_Real(1), V_Real(9)}); // one float
    uint32_t one = uint32_t(CameraTest_Real("vertex_format_end", {}));
    double b = Call("vertex_create_buffer_ext", {V_Real(0)});
    Call("vertex_begin", {V_Real(b), V_Real(one)});
    // Mind the sense of the switch: false selects the appending release writers, true brings back
    // the validating ones.
    Runner_SetReleaseMode(false);
    // Four floats into a one-float format: the block grows for the element, not just the stride.
    for (int k = 0; k < 200; k++)
        Call("vertex_float4", {V_Real(b), V_Real(k), V_Real(1), V_Real(2), V_Real(3)});
    // Release writers take no care of order: a second position is appended, not refused.
    Call("vertex_position", {V_Real(b), V_Real(1), V_Real(1)});
    // Must be set back before the test ends, as later tests count on the validating writers.
    Runner_SetReleaseMode(true);
    const VertexBuffer* vb = VertexBuffer_Get(int32_t(b));
    // The format has one element, so each of the 201 calls counts as a vertex, even though each
    // float4 takes 16 bytes and not the stride of 4.
    EXPECT_EQ(vb->vertexCount, 201);
    // 200 writes of 16 bytes and one position of 8 make 3208.
    EXPECT_EQ(vb->cursor, 200u * 16 + 8);
    EXPECT_GE(vb->capacity, vb->cursor);
    // The last float4 starts at 199 × 16 = 3184, and its first value is the loop counter 199.
    EXPECT_EQ(Float(int32_t(b), 199 * 16), 199.0f);
    // Validating again, the same call is refused, since a one-float format has no four-float
    // element.
    EXPECT_EQ(Raised([&] { Call("vertex_float4", {V_Real(b), V_Real(0), V_Real(0), V_Real(0), V_Real(0)}); }),
        "VERTEX BUILDER: Vertex format does not contain selected type.\n\n");
}

// Validating writes after release writes moved the cursor mid-vertex still land inside the block.
TEST_F(VertexBufferTest, SwitchingModesMidVertexStaysInsideTheBlock)
{
    uint32_t f = Format({"vertex_format_add_position", "vertex_format_add_colour"});
    double b = Call("vertex_create_buffer_ext", {V_Real(0)});
    Call("vertex_begin", {V_Real(b), V_Real(f)});
    // The validating writer fills bytes 0 to 7 but leaves the cursor at 0 until the vertex is
    // whole.
    Call("vertex_position", {V_Real(b), V_Real(1), V_Real(1)});
    Runner_SetReleaseMode(false);
    // 99 colours of 4 bytes appended from the cursor move it to 396, over the position written
    // above.
    for (int k = 0; k < 99; k++)
        Call("vertex_colour", {V_Real(b), V_Real(0xFF), V_Real(1)});
    Runner_SetReleaseMode(true);
    // This write goes by format offset again: 396 + 8 for the colour, then a full stride of 12
    // onto the cursor, which makes 408. Room must be made for that whole stride and not just for 4
    // bytes.
    Call("vertex_colour", {V_Real(b), V_Real(0x00FF00), V_Real(1)});
    const VertexBuffer* vb = VertexBuffer_Get(int32_t(b));
    EXPECT_EQ(vb->cursor, 396u + 12u);
    EXPECT_GE(vb->capacity, vb->cursor);
    EXPECT_EQ(Word(int32_t(b), 396 + 8), 0xFF00FF00u);
}

TEST_F(VertexBufferTest, ARunOnReleaseVertexCopiesWholeVerticesOnly)
{
    uint32_t f = Format({"vertex_format_add_position", "vertex_format_add_colour"});
    double b = Call("vertex_create_buffer", {});
    Call("vertex_begin", {V_Real(b), V_Real(f)});
    Runner_SetReleaseMode(false);
    Call("vertex_position", {V_Real(b), V_Real(1), V_Real(2)});
    Call("vertex_colour", {V_Real(b), V_Real(0xFF), V_Real(1)});
    // Leaves 20 bytes in the buffer, of which 12 form the one whole vertex.
    Call("vertex_position", {V_Real(b), V_Real(77), V_Real(77)}); // a vertex begun, never finished
    Runner_SetReleaseMode(true);
    Call("vertex_end", {V_Real(b)});
    Graphics_DrawTexturedRect(nullptr, 0, 0, 0, 1, 1, 0, 0, 1, 1); // the batch has its vertex memory
    Graphics_Flush();
    ASSERT_NE(g_Batch.memory, nullptr);
    // A byte pattern no copied value here contains, so any byte the submit writes can be told from
    // an untouched one.
    std::memset(g_Batch.memory, 0xAB, 64);
    Call("vertex_submit", {V_Real(b), V_Real(PR_POINTLIST), V_Real(-1)});
    // Read before any flush, while the vertex still waits in the batch memory.
    EXPECT_EQ(g_Batch.count, 1);
    float x;
    std::memcpy(&x, g_Batch.memory, 4);
    EXPECT_EQ(x, 1.0f);
    // Byte 12 is the first after the vertex; copying all 20 bytes up to the cursor would have
    // replaced the pattern.
    EXPECT_EQ(g_Batch.memory[12], 0xAB) << "bytes past the one whole vertex were copied";
}

TEST_F(VertexBufferTest, CopiesFromByteBuffers)
{
    uint32_t f12 = Format({"vertex_format_add_position_3d"});
    int32_t source = Buffer_New(64, BUFFER_GROW, 1);
    IBuffer* s = Buffer_Get(source);
    // Every byte holds its own index, so a word read later tells which source bytes it came from.
    for (int k = 0; k < 64; k++)
        s->m_data[k] = uint8_t(k);
    // 50 used bytes at a stride of 12 make 4 whole vertices, 48 bytes, with 2 left over.
    s->m_usedSize = 50;
    double v = Call("vertex_create_buffer_from_buffer", {V_Real(source), V_Real(f12)});
    EXPECT_EQ(Call("vertex_get_number", {V_Real(v)}), 4.0);
    EXPECT_EQ(Call("vertex_get_buffer_size", {V_Real(v)}), 256.0);
    EXPECT_EQ(Word(int32_t(v), 44), 0x2F2E2D2Cu);
    // The two left-over bytes are copied too, as 0x30 and 0x31. The source goes on with 0x32 and
    // 0x33, and zeros here show that the copy stopped at the used size.
    EXPECT_EQ(Word(int32_t(v), 48), 0x3130u); // only the used bytes

    uint32_t f4 = Format({"vertex_format_add_colour"});
    int32_t ring = Buffer_New(16, BUFFER_WRAP, 1);
    for (int k = 0; k < 16; k++)
        Buffer_Get(ring)->m_data[k] = uint8_t(k);
    // Starts at byte 12 of 16 and needs 2 × 4 = 8 bytes, so the second vertex wraps round to bytes
    // 0 to 3.
    double w = Call("vertex_create_buffer_from_buffer_ext", {V_Real(ring), V_Real(f4), V_Real(12), V_Real(2)});
    EXPECT_EQ(Call("vertex_get_buffer_size", {V_Real(w)}), 8.0);
    EXPECT_EQ(Word(int32_t(w), 0), 0x0F0E0D0Cu);
    EXPECT_EQ(Word(int32_t(w), 4), 0x03020100u);

    const char ext[] = "vertex_create_buffer_from_buffer_ext: could not create vertex buffer";
    // A negative count, one above 2^31 - 1, and one whose byte size is too large: 1e9 × 4 is 4e9.
    for (double count : {-1.0, 2147483648.0, 1e9})
        EXPECT_EQ(Raised([&] { Call("vertex_create_buffer_from_buffer_ext",
                                   {V_Real(ring), V_Real(f4), V_Real(0), V_Real(count)}); }),
            ext) << count;
    // Stride 0 would make any count fit in no bytes, so both copying builtins refuse such a
    // format.
    uint32_t empty = Format({});
    EXPECT_EQ(Raised([&] { Call("vertex_create_buffer_from_buffer_ext", {V_Real(ring), V_Real(empty), V_Real(0), V_Real(3)}); }),
        ext);
    EXPECT_EQ(Raised([&] { Call("vertex_create_buffer_from_buffer", {V_Real(source), V_Real(empty)}); }),
        "vertex_create_buffer_from_buffer: could not create vertex buffer");
    EXPECT_EQ(Raised([&] { Call("vertex_create_buffer_from_buffer", {V_Real(99), V_Real(f4)}); }),
        "vertex_create_buffer_from_buffer: specified buffer doesn't exists");
}

TEST_F(VertexBufferTest, LargeListsAreCutIntoWholePrimitivesAndStripsAreNot)
{
    // 12 bytes of position, 12 of normal, 4 of colour and 8 of texcoord.
    uint32_t f36 = Format({"vertex_format_add_position_3d", "vertex_format_add_normal", "vertex_format_add_colour",
        "vertex_format_add_texcoord"});
    ASSERT_EQ(VertexFormat_Find(f36)->stride, 36);
    int32_t source = Buffer_New(20000 * 36, BUFFER_FIXED, 1);
    // Nothing has been written to the buffer, so its used size is set by hand; the copy takes its
    // vertex count from it, not from the size allotted.
    Buffer_Get(source)->m_usedSize = 20000 * 36;
    double b = Call("vertex_create_buffer_from_buffer", {V_Real(source), V_Real(f36)});
    ASSERT_EQ(Call("vertex_get_number", {V_Real(b)}), 20000.0);
    // Reservations of 16383 and 3617: 16384 rounded down to whole triangles.
    EXPECT_EQ(VertexBuffer_ChunkVertices(PR_TRIANGLELIST, 36), 16383);
    // 16384 is even, so whole lines need no rounding.
    EXPECT_EQ(VertexBuffer_ChunkVertices(PR_LINELIST, 36), 16384);
    // 16384 × 36 = 589824 bytes is the bound; at 100 bytes a vertex that gives 5898 and a
    // remainder.
    EXPECT_EQ(VertexBuffer_ChunkVertices(PR_POINTLIST, 100), 5898);
    // The 0 means it cannot be cut: each triangle of a strip shares vertices with the one before,
    // so a cut would lose triangles.
    EXPECT_EQ(VertexBuffer_ChunkVertices(PR_TRIANGLESTRIP, 36), 0);
    struct Case {
        int32_t kind;
        // Vertices the batch should count. The strip and the fan exceed one reservation and cannot
        // be split, so nothing of them is drawn.
        int64_t vertices;
    } cases[] = {{PR_TRIANGLELIST, 20000}, {PR_TRIANGLESTRIP, 0}, {PR_TRIANGLEFAN, 0}};
    for (const Case& c : cases) {
        // The counters run on over the whole program, so the test compares the difference and not
        // the value.
        BatchCalls before = g_BatchCalls;
        Call("vertex_submit", {V_Real(b), V_Real(c.kind), V_Real(-1)});
        Graphics_Flush();
        EXPECT_EQ(g_BatchCalls.vertices - before.vertices, c.vertices) << c.kind;
    }
}

// The GL side of a frozen buffer: the stride of its layout (1 for an unknown one, with a log line), the
// usage bit that streams, and a deleted buffer that is no longer there to draw from.
TEST_F(VertexBufferTest, GLBuffersTakeTheirLayoutsStrideAndUsage)
{
    EXPECT_TRUE(Graphics_CanSubmitVertexBuffers());
    struct Case {
        VertexFormatId layout;
        uint32_t usage;
        int32_t stride;
        GLint glUsage;
        std::string log;
    } cases[] = {
        {VERTEX_LAYOUT_TEXTURED, 0, 24, GL_STATIC_DRAW, ""},
        {VERTEX_LAYOUT_COLOUR, 2, 16, GL_STREAM_DRAW, ""},
        {0x1000999, 0, 1, GL_STATIC_DRAW, "Invalid vertex format: 0x1000999\n"},
    };
    for (const Case& c : cases) {
        // Zeroed so that it starts out with no GL buffer.
        GLVertexBuffer gl = {};
        testing::internal::CaptureStdout();
        // An unknown layout is no failure: it is logged, gets stride 1 and still receives a
        // buffer.
        EXPECT_TRUE(VertexBuffer_PrepareGL(&gl, c.layout, 3, c.usage)) << c.layout;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.log) << c.layout;
        EXPECT_EQ(gl.stride, c.stride) << c.layout;
        EXPECT_EQ(gl.count, 3);
        ASSERT_TRUE(VertexBuffer_HasGL(&gl)) << c.layout;
        const uint8_t bytes[72] = {};
        // The upload alone sets the size, 72 bytes in each case, although 3 vertices at strides of
        // 16 or 1 would need fewer.
        VertexBuffer_UploadGL(&gl, bytes, sizeof bytes);
        GLint usage = 0, size = 0;
        // GL answers these queries for the buffer bound to the target, so it is bound first and
        // unbound afterwards.
        glBindBuffer(GL_ARRAY_BUFFER, gl.name);
        glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_USAGE, &usage);
        glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        EXPECT_EQ(usage, c.glUsage) << c.layout;
        EXPECT_EQ(size, 72) << c.layout;
        // A second prepare replaces the buffer.
        GLuint first = gl.name;
        EXPECT_TRUE(VertexBuffer_PrepareGL(&gl, c.layout, 3, c.usage));
        // The old GL buffer must be deleted on the second prepare, or each one would leak a
        // buffer.
        EXPECT_FALSE(glIsBuffer(first)) << c.layout;
        VertexBuffer_DeleteGL(&gl);
        EXPECT_FALSE(VertexBuffer_HasGL(&gl));
        VertexBuffer_DrawGL(PR_TRIANGLELIST, 3, c.layout, nullptr, &gl); // nothing to draw from
    }
}

TEST_F(VertexBufferTest, AQuadDrawsTheSamePixelsUnfrozenAndFrozen)
{
    uint32_t f = Format({"vertex_format_add_position", "vertex_format_add_colour"});
    double b = Call("vertex_create_buffer", {});
    Call("vertex_begin", {V_Real(b), V_Real(f)});
    // Two triangles that make a 40 × 40 square. A triangle list shares no vertices, so the corners
    // on the diagonal appear twice.
    const float corners[6][2] = {{10, 10}, {50, 10}, {50, 50}, {50, 50}, {10, 50}, {10, 10}};
    for (const auto& c : corners) {
        Call("vertex_position", {V_Real(b), V_Real(c[0]), V_Real(c[1])});
        Call("vertex_colour", {V_Real(b), V_Real(0x0000FF), V_Real(1)});
    }
    Call("vertex_end", {V_Real(b)});
    // The first two points lie in the square, the second of them in the lower-left triangle; the
    // other two are 5 pixels outside its left and right edges.
    const int32_t probes[][2] = {{30, 30}, {12, 48}, {5, 30}, {55, 30}};
    auto pixels = [&] {
        std::vector<uint32_t> out;
        for (const auto& p : probes)
            out.push_back(GLFixture_Pixel(p[0], p[1]));
        return out;
    };
    // The window is cleared before each drawing, so the frozen pass cannot pass on pixels left by
    // the unfrozen one.
    Graphics_Clear(0xFF000000u, 0, CLEAR_COLOUR, 1.0f);
    Call("vertex_submit", {V_Real(b), V_Real(PR_TRIANGLELIST), V_Real(-1)});
    Graphics_Flush();
    std::vector<uint32_t> unfrozen = pixels();
    EXPECT_EQ(unfrozen, (std::vector<uint32_t>{0xFF0000FFu, 0xFF0000FFu, 0xFF000000u, 0xFF000000u}));

    Call("vertex_freeze", {V_Real(b)});
    // Freezing moves the vertices into a GL buffer and drops the memory copy, so Word and Float
    // must not be used on it from here on.
    ASSERT_TRUE(VertexBuffer_Get(int32_t(b))->frozen);
    EXPECT_EQ(VertexBuffer_Get(int32_t(b))->data, nullptr);
    Graphics_Clear(0xFF000000u, 0, CLEAR_COLOUR, 1.0f);
    Call("vertex_submit", {V_Real(b), V_Real(PR_TRIANGLELIST), V_Real(-1)});
    Graphics_Flush();
    EXPECT_EQ(pixels(), unfrozen);

    // A frozen buffer does not take a fan.
    EXPECT_EQ(Raised([&] { Call("vertex_submit", {V_Real(b), V_Real(PR_TRIANGLEFAN), V_Real(-1)}); }),
        "vertex_submit: Primitive type error.");
    // It cannot be reopened or frozen a second time either, as there is no memory left to write or
    // upload.
    EXPECT_EQ(Raised([&] { Call("vertex_begin", {V_Real(b), V_Real(f)}); }), "Illegal vertex buffer specified");
    EXPECT_EQ(Raised([&] { Call("vertex_freeze", {V_Real(b)}); }), "vertex_freeze: Illegal vertex buffer specified.");

    // Its GL buffer gone, a frozen buffer has nothing to draw from and draws nothing.
    VertexBuffer_ReleaseAllGL();
    // Taken after the earlier flush, so a draw call from the next submit would show as a
    // difference.
    int64_t draws = g_BatchCalls.drawCalls;
    Graphics_Clear(0xFF000000u, 0, CLEAR_COLOUR, 1.0f);
    Call("vertex_submit", {V_Real(b), V_Real(PR_TRIANGLELIST), V_Real(-1)});
    Graphics_Flush();
    EXPECT_EQ(g_BatchCalls.drawCalls, draws);
    EXPECT_EQ(GLFixture_Pixel(30, 30), 0xFF000000u);
}

TEST(VertexBufferRegistration, RowsInOrderAndTheReleaseSwitch)
{
    Code_Function_Free();
    VertexBuffer_RegisterFunctions();
    // Names with their argument counts, in the order of registration. The loops below rely on the
    // positions: rows 5 to 18, from vertex_position to vertex_freeze, are those the release switch
    // replaces.
    const std::pair<const char*, int> rows[] = {{"vertex_create_buffer", 0}, {"vertex_create_buffer_ext", 1},
        {"vertex_delete_buffer", 1}, {"vertex_begin", 2}, {"vertex_end", 1}, {"vertex_position", 3},
        {"vertex_position_3d", 4}, {"vertex_colour", 3}, {"vertex_color", 3}, {"vertex_argb", 2},
        {"vertex_texcoord", 3}, {"vertex_normal", 4}, {"vertex_float1", 2}, {"vertex_float2", 3},
        {"vertex_float3", 4}, {"vertex_float4", 5}, {"vertex_ubyte4", 5}, {"vertex_submit", 3},
        {"vertex_freeze", 1}, {"vertex_get_number", 1}, {"vertex_get_buffer_size", 1},
        {"vertex_create_buffer_from_buffer", 2}, {"vertex_create_buffer_from_buffer_ext", 4}};
    // An exact count, so a newly registered builtin needs a row here; it is also why the table is
    // emptied first.
    ASSERT_EQ(g_BuiltinFunctions.count, int32_t(std::size(rows)));
    for (size_t i = 0; i < std::size(rows); i++) {
        EXPECT_STREQ(g_BuiltinFunctions.rows[i].name, rows[i].first);
        EXPECT_EQ(g_BuiltinFunctions.rows[i].argCount, rows[i].second) << rows[i].first;
    }
    // Looks the function up by name each time, so it sees what the row holds at that moment. The
    // other two details of the row are not wanted and passed as null.
    auto functionOf = [](const char* name) {
        int32_t index = -1;
        EXPECT_TRUE(Code_Function_Find(name, &index));
        BuiltinFunction f = nullptr;
        Function_GetInfo(index, nullptr, &f, nullptr);
        return f;
    };
    std::vector<BuiltinFunction> validating;
    for (size_t i = 5; i < 19; i++)
        validating.push_back(functionOf(rows[i].first));
    // The switch swaps functions in rows that are already registered, so registration has to come
    // before it.
    Runner_SetReleaseMode(false);
    for (size_t i = 5; i < 19; i++)
        EXPECT_NE(functionOf(rows[i].first), validating[i - 5]) << rows[i].first;
    // The two spellings must be switched together, or one of them would go on validating.
    EXPECT_EQ(functionOf("vertex_colour"), functionOf("vertex_color"));
    Runner_SetReleaseMode(true);
    // Switching back has to restore the very same functions, row for row.
    for (size_t i = 5; i < 19; i++)
        EXPECT_EQ(functionOf(rows[i].first), validating[i - 5]) << rows[i].first;
    Code_Function_Free();
}

} // namespace
