// The buffer builtins that reach into graphics, on the GL test window: surface pixels through a buffer
// and back, and vertex-buffer bytes copied into buffers with each check's message in its order.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "camera_support.h"
#include "data/buffer.h"
#include "data/data_setup.h"
#include "gpu/batch.h"
#include "gpu/buffer_gpu_builtins.h"
#include "gpu/gpu_setup.h"
#include "gpu/graphics.h"
#include "gpu/vertex_buffer.h"
#include "gpu/vertex_format.h"
#include "support/gl_fixture.h"

namespace {

// Runs the buffer builtins by name, as a script would, against real surfaces and vertex buffers,
// and then inspects the raw bytes, sizes and live-buffer count. SetUp fills the builtin table
// afresh. Vertices builds a small vertex buffer with known coordinates, Call runs a builtin for
// its number or effect, and Message returns the text a failing call raised. The tests compare what
// arrives in a buffer with the pixels or vertices that went in, then give bad arguments to pin
// which check speaks first. Buffers, surfaces, formats and the table are process-wide, so TearDown
// empties them between tests.
class BufferGpuBuiltins : public GLWindowTest {
protected:
    void SetUp() override
    {
        GLWindowTest::SetUp();
        // The table is global, so it is emptied before the registrations; names left by an earlier
        // test would otherwise still be in it.
        Code_Function_Free();
        Buffer_RegisterFunctions();
        BufferGpu_RegisterFunctions();
        Buffer_RegisterCompressFunctions();
        VertexFormat_RegisterFunctions();
        VertexBuffer_RegisterFunctions();
    }
    void TearDown() override
    {
        // Flushing comes first, while the vertex buffers, formats and surfaces that queued drawing
        // may still refer to exist.
        Graphics_Flush();
        VertexBuffer_DeleteAll();
        VertexFormat_FreeAll();
        Buffer_FreeAll();
        Surface_FreeAll();
        Code_Function_Free();
    }
    static double Call(const char* name, std::initializer_list<RValue> args)
    {
        return CameraTest_Real(name, args);
    }
    static std::string Message(const char* name, std::initializer_list<RValue> args)
    {
        return Raised([&] {
            RValue result = Builtin_CallKeeping(name, args);
            RValue_Release(&result);
        });
    }
    // A vertex buffer of `count` vertices of 2 floats (x = i, y = 100 + i) and a colour: 12 bytes each.
    static int32_t Vertices(int32_t count, uint32_t* formatOut = nullptr)
    {
        // The order of the two add calls fixes the layout: 8 bytes of position, then 4 of colour.
        // XAt relies on x being the first float of a vertex.
        Builtin_CallKeeping("vertex_format_begin", {});
        Builtin_CallKeeping("vertex_format_add_position", {});
        Builtin_CallKeeping("vertex_format_add_colour", {});
        uint32_t format = uint32_t(Call("vertex_format_end", {}));
        int32_t b = int32_t(Call("vertex_create_buffer", {}));
        Call("vertex_begin", {V_Real(b), V_Real(format)});
        for (int32_t i = 0; i < count; i++) {
            // Each vertex supplies its elements in the order of the format, position before
            // colour. Vertex 8 therefore holds x = 8 and y = 108, so a copied vertex can be told
            // by its x alone.
            Call("vertex_position", {V_Real(b), V_Real(i), V_Real(100 + i)});
            Call("vertex_colour", {V_Real(b), V_Real(0x00FF00), V_Real(1)});
        }
        Call("vertex_end", {V_Real(b)});
        // The format id goes out just for the test that deletes the format after the build; other
        // callers leave the pointer null.
        if (formatOut)
            *formatOut = format;
        return b;
    }
    // The x of the vertex stored at byte offset `at` of a buffer.
    static float XAt(int32_t buffer, int32_t at)
    {
        // The bytes are copied out because `at` need not be aligned for a float. The caller keeps
        // at + 4 within the buffer, since nothing checks it here.
        float x;
        std::memcpy(&x, Buffer_Get(buffer)->m_data + at, 4);
        return x;
    }
};

TEST_F(BufferGpuBuiltins, SurfacePixelsRoundTripThroughABuffer)
{
    // 4 by 4 pixels at 4 bytes each make the 64 bytes used throughout this test; one row is 16
    // bytes.
    int32_t surface = Surface_Create(4, 4, -1);
    ASSERT_GE(surface, 0);
    // 16 distinct RGBA pixels, alpha included, written from a buffer at offset 3...
    int32_t source = int32_t(Call("buffer_create", {V_Real(3 + 64), V_Real(BUFFER_FIXED), V_Real(1)}));
    std::vector<uint8_t> pixels(64);
    // The values run 1, 5, 9 up to 63 * 4 + 1 = 253, so none wraps in a byte and a shifted or
    // swapped channel shows up in the comparison.
    for (int32_t i = 0; i < 64; i++)
        pixels[size_t(i)] = uint8_t(i * 4 + 1);
    std::memcpy(Buffer_Get(source)->m_data + 3, pixels.data(), 64);
    Call("buffer_set_surface", {V_Real(source), V_Real(surface), V_Real(3)});
    // ...come back as the same bytes at the requested offset of a growing buffer.
    int32_t target = int32_t(Call("buffer_create", {V_Real(1), V_Real(BUFFER_GROW), V_Real(1)}));
    // The target starts at 1 byte and has to grow to at least 2 + 64 = 66 for the pixels to fit.
    Call("buffer_get_surface", {V_Real(target), V_Real(surface), V_Real(2)});
    IBuffer* back = Buffer_Get(target);
    ASSERT_GE(back->m_size, 2 + 64);
    // The write leaves both the used size and the position at its end, byte 66, although the
    // growing buffer may have allocated more.
    EXPECT_EQ(back->m_usedSize, 2 + 64);
    EXPECT_EQ(back->m_position, 2 + 64);
    EXPECT_EQ(std::memcmp(back->m_data + 2, pixels.data(), 64), 0);

    // A buffer one byte short of offset + w·h·4 leaves the surface alone, as does a negative offset.
    int32_t shortOne = int32_t(Call("buffer_create", {V_Real(64), V_Real(BUFFER_FIXED), V_Real(1)}));
    // 0xEE is 238, which is not of the form 4 * i + 1, so any byte that reached the surface would
    // break the comparison below.
    std::memset(Buffer_Get(shortOne)->m_data, 0xEE, 64);
    // Offset 1 needs 1 + 64 = 65 bytes and the buffer has 64, so nothing is uploaded, not even the
    // rows that would fit.
    Call("buffer_set_surface", {V_Real(shortOne), V_Real(surface), V_Real(1)});
    Call("buffer_set_surface", {V_Real(shortOne), V_Real(surface), V_Real(-4)});
    // The surface is read back over the target's start, and `back` still refers to the same
    // buffer. Equal bytes show that neither refused call changed a pixel.
    Call("buffer_get_surface", {V_Real(target), V_Real(surface), V_Real(0)});
    EXPECT_EQ(std::memcmp(back->m_data, pixels.data(), 64), 0);

    // A fixed buffer too small for every row keeps the rows that fit and drops the rest quietly.
    int32_t small = int32_t(Call("buffer_create", {V_Real(40), V_Real(BUFFER_FIXED), V_Real(1)}));
    // 40 bytes hold two whole rows, 32 bytes; a third row would end at 48. Reading from a surface
    // thus differs from writing to one, which is refused as a whole when bytes are short.
    Call("buffer_get_surface", {V_Real(small), V_Real(surface), V_Real(0)});
    EXPECT_EQ(std::memcmp(Buffer_Get(small)->m_data, pixels.data(), 32), 0);
}

TEST_F(BufferGpuBuiltins, SurfaceBuiltinsCheckTheBufferFirst)
{
    int32_t surface = Surface_Create(4, 4, -1);
    int32_t buffer = int32_t(Call("buffer_create", {V_Real(64), V_Real(BUFFER_FIXED), V_Real(1)}));
    // Both the buffer and the surface are unknown here, so the message shows which check comes
    // first.
    EXPECT_EQ(Message("buffer_get_surface", {V_Real(77), V_Real(12345), V_Real(0)}), "Illegal Buffer Index 77");
    EXPECT_EQ(Message("buffer_set_surface", {V_Real(77), V_Real(surface), V_Real(0)}), "Illegal Buffer Index 77");
    // With a real buffer the calls get as far as the surface check, which names the surface id it
    // was given.
    EXPECT_EQ(Message("buffer_get_surface", {V_Real(buffer), V_Real(12345), V_Real(0)}), "surface does not exist 12345");
    EXPECT_EQ(Message("buffer_set_surface", {V_Real(buffer), V_Real(12345), V_Real(0)}), "surface does not exist 12345");
}

TEST_F(BufferGpuBuiltins, VertexBytesCopyIntoNewAndExistingBuffers)
{
    int32_t vb = Vertices(10);
    // All 10 vertices are copied, 10 * 12 = 120 bytes, and the new buffer takes the type and
    // alignment passed in.
    int32_t whole = int32_t(Call("buffer_create_from_vertex_buffer", {V_Real(vb), V_Real(BUFFER_FIXED), V_Real(4)}));
    ASSERT_GE(whole, 0);
    EXPECT_EQ(Buffer_Get(whole)->m_size, 120);
    EXPECT_EQ(Buffer_Get(whole)->m_alignment, 4);
    EXPECT_EQ(std::memcmp(Buffer_Get(whole)->m_data, VertexBuffer_Get(vb)->data, 120), 0);

    // From vertex 8, 100 asked: the two that are left.
    int32_t tail = int32_t(Call("buffer_create_from_vertex_buffer_ext",
        {V_Real(vb), V_Real(BUFFER_GROW), V_Real(1), V_Real(8), V_Real(100)}));
    ASSERT_GE(tail, 0);
    // Vertices 8 and 9 are what remains, 2 * 12 = 24 bytes; a count that is too large is cut, not
    // refused.
    EXPECT_EQ(Buffer_Get(tail)->m_size, 24);
    EXPECT_EQ(XAt(tail, 0), 8.0f);
    EXPECT_EQ(XAt(tail, 12), 9.0f);

    // Into an existing buffer at an offset; a growing destination takes what does not fit.
    int32_t into = int32_t(Call("buffer_create", {V_Real(16), V_Real(BUFFER_GROW), V_Real(1)}));
    // The arguments are vertex buffer, start vertex, vertex count, destination and byte offset.
    // Two vertices at offset 4 end at 4 + 24 = 28, so the 16-byte destination grows to exactly
    // that.
    Call("buffer_copy_from_vertex_buffer", {V_Real(vb), V_Real(3), V_Real(2), V_Real(into), V_Real(4)});
    EXPECT_EQ(Buffer_Get(into)->m_size, 28);
    EXPECT_EQ(XAt(into, 4), 3.0f);
    EXPECT_EQ(XAt(into, 16), 4.0f);
    // A fixed destination cuts the copy at its end.
    int32_t fixed = int32_t(Call("buffer_create", {V_Real(16), V_Real(BUFFER_FIXED), V_Real(1)}));
    Call("buffer_copy_from_vertex_buffer", {V_Real(vb), V_Real(0), V_Real(5), V_Real(fixed), V_Real(0)});
    EXPECT_EQ(Buffer_Get(fixed)->m_size, 16);
    // Five vertices need 60 bytes and 16 fit: vertex 0 whole, then the first 4 bytes of vertex 1,
    // its x. The cut falls on a byte, not on a vertex boundary.
    EXPECT_EQ(XAt(fixed, 12), 1.0f);
}

TEST_F(BufferGpuBuiltins, VertexChecksRaiseInTheirOrder)
{
    const char* create = "buffer_create_from_vertex_buffer";
    const char* ext = "buffer_create_from_vertex_buffer_ext";
    const char* copy = "buffer_copy_from_vertex_buffer";
    int32_t dest = int32_t(Call("buffer_create", {V_Real(8), V_Real(BUFFER_GROW), V_Real(1)}));
    // Created but never begun, so it exists and holds no vertices; that is a different failure
    // from an unknown index.
    int32_t empty = int32_t(Call("vertex_create_buffer", {}));
    uint32_t format = 0;
    // Four vertices make start 4 the first one out of range. The format id is kept so it can be
    // deleted once the rows that need a valid format have run.
    int32_t vb = Vertices(4, &format);
    struct Case {
        const char* name;
        std::vector<RValue> args;
        std::string message;
    };
    // Create takes vertex buffer, type and alignment; ext adds start and count; copy takes vertex
    // buffer, start, count, destination and offset. Several rows hold more than one bad argument
    // to pin the order: alignment 2048 with start -1 and count 0 reports the alignment.
    const Case cases[] = {
        {create, {V_Real(99), V_Real(0), V_Real(1)}, "buffer_create_from_vertex_buffer: Specified vertex buffer doesn't exist."},
        {ext, {V_Real(99), V_Real(0), V_Real(1), V_Real(0), V_Real(1)}, "buffer_create_from_vertex_buffer_ext: Specified vertex buffer doesn't exist."},
        {copy, {V_Real(99), V_Real(0), V_Real(1), V_Real(dest), V_Real(0)}, "buffer_copy_from_vertex_buffer: Illegal Vertex Buffer Index"},
        {create, {V_Real(empty), V_Real(0), V_Real(1)}, "buffer_create_from_vertex_buffer: Can't create buffer from empty vertex buffer."},
        {copy, {V_Real(empty), V_Real(0), V_Real(1), V_Real(dest), V_Real(0)}, "buffer_copy_from_vertex_buffer: Can't copy from empty vertex buffer."},
        // The alignment is checked before the counts, the counts before the start, the start before the destination.
        {create, {V_Real(vb), V_Real(0), V_Real(0)}, "buffer_create_from_vertex_buffer: Illegal alignment size"},
        {ext, {V_Real(vb), V_Real(0), V_Real(2048), V_Real(-1), V_Real(0)}, "buffer_create_from_vertex_buffer_ext: Illegal alignment size"},
        {ext, {V_Real(vb), V_Real(0), V_Real(1), V_Real(-1), V_Real(0)}, "buffer_create_from_vertex_buffer_ext: Specified number of verts invalid."},
        {ext, {V_Real(vb), V_Real(0), V_Real(1), V_Real(4), V_Real(1)}, "buffer_create_from_vertex_buffer_ext: Specified start vertex out of range."},
        {copy, {V_Real(vb), V_Real(0), V_Real(0), V_Real(99), V_Real(0)}, "buffer_copy_from_vertex_buffer: Specified number of verts invalid."},
        {copy, {V_Real(vb), V_Real(-1), V_Real(1), V_Real(99), V_Real(0)}, "buffer_copy_from_vertex_buffer: Specified start vertex out of range."},
        {copy, {V_Real(vb), V_Real(0), V_Real(1), V_Real(99), V_Real(0)}, "buffer_copy_from_vertex_buffer: Illegal Destination Buffer Index"},
    };
    for (const Case& c : cases) {
        // The live count is taken per row so that a refused call which had already made its buffer
        // would be caught.
        int32_t before = Buffer_CountLive();
        EXPECT_EQ(Raised([&] {
            RValue result = Builtin_Call(c.name, c.args);
            // Reached just when the call returns after its error; the result must then not look
            // like a usable buffer index, which would be a positive number.
            EXPECT_TRUE(RValue_Kind(&result) != VALUE_REAL || result.real <= 0) << c.message;
            RValue_Release(&result);
        }), c.message);
        EXPECT_EQ(Buffer_CountLive(), before) << c.message;
    }

    // A format deleted after the build leaves no vertex size: every builtin refuses.
    VertexFormat_Delete(VertexFormat_Find(format));
    EXPECT_EQ(Message(create, {V_Real(vb), V_Real(0), V_Real(1)}), "buffer_create_from_vertex_buffer: vertex format is invalid.");
    EXPECT_EQ(Message(ext, {V_Real(vb), V_Real(0), V_Real(1), V_Real(0), V_Real(1)}),
        "buffer_create_from_vertex_buffer_ext: vertex format is invalid.");
    EXPECT_EQ(Message(copy, {V_Real(vb), V_Real(0), V_Real(1), V_Real(dest), V_Real(0)}),
        "buffer_copy_from_vertex_buffer: vertex format is invalid.");
}

TEST_F(BufferGpuBuiltins, FrozenVertexBuffersAreRefused)
{
    int32_t vb = Vertices(3);
    Call("vertex_freeze", {V_Real(vb)});
    // Asserted first because the messages below depend on the freeze having really taken place.
    ASSERT_TRUE(VertexBuffer_Get(vb)->frozen) << "freezing moves the vertices into a GL buffer object";
    int32_t dest = int32_t(Call("buffer_create", {V_Real(8), V_Real(BUFFER_GROW), V_Real(1)}));
    // The remaining arguments are valid in these calls, the destination included, so the frozen
    // state is the one thing left to refuse.
    EXPECT_EQ(Message("buffer_create_from_vertex_buffer", {V_Real(vb), V_Real(0), V_Real(1)}),
        "buffer_create_from_vertex_buffer: Can't create buffer from frozen vertex buffer.");
    EXPECT_EQ(Message("buffer_create_from_vertex_buffer_ext", {V_Real(vb), V_Real(0), V_Real(1), V_Real(0), V_Real(1)}),
        "buffer_create_from_vertex_buffer_ext: Can't create buffer from frozen vertex buffer.");
    EXPECT_EQ(Message("buffer_copy_from_vertex_buffer", {V_Real(vb), V_Real(0), V_Real(1), V_Real(dest), V_Real(0)}),
        "buffer_copy_from_vertex_buffer: Can't copy from frozen vertex buffer.");
}

} // namespace
