// The debugger's read of surface and texture-page pixels (command 18) on a real GL context.
#include <cstring>

#include "support/texel_colours.h"
#include "data/buffer.h"
#include "gpu/batch.h"
#include "gpu/graphics.h"
#include "debugger/debug_reads.h"
#include "debugger/debug_wire.h"
#include "support/debug_client.h"
#include "support/gl_fixture.h"

namespace {


// Feeds hand-built requests straight to Debug_WriteSurfacePixels, with no socket between, and
// reads the answer back field by field. Ask wraps the request bytes in a reader, lets the call
// write into a temporary buffer and returns a copy of what was written. The case fills a surface
// with one colour first, so each pixel sent has a known value.
class DebugSurfacePixelsTest : public GLWindowTest {
protected:
    void TearDown() override
    {
        Graphics_Flush();
        // An ASSERT that fails between setting and resetting the target leaves it on the stack, so
        // the stack is emptied before the surfaces are freed.
        while (g_Surfaces.depth > 0)
            Surface_ResetTarget();
        Surface_FreeAll();
    }
    static DebugReply Ask(const std::string& request)
    {
        IBuffer* buffer = Buffer_Make(64, BUFFER_GROW, 1);
        DebugReader r = DebugReader_Make(reinterpret_cast<const uint8_t*>(request.data()), int32_t(request.size()), 0);
        Debug_WriteSurfacePixels(&r, buffer);
        DebugReply reply;
        // Copied up to the write position before the buffer is destroyed. The first request's
        // reply takes 4 + 20 + 64 + 4 = 92 bytes, more than the initial 64.
        reply.bytes.assign(reinterpret_cast<char*>(buffer->m_data), size_t(buffer->m_position));
        Buffer_Destroy(buffer);
        return reply;
    }
};

} // namespace

TEST_F(DebugSurfacePixelsTest, ASurfaceSendsItsPixelsAndAMissingOneMinusOne)
{
    int32_t id = Surface_Create(4, 4, -1);
    ASSERT_GE(id, 0);
    ASSERT_TRUE(Surface_SetTarget(0, id));
    Graphics_DrawTexturedRect(g_Graphics.whiteTexture, GREEN, 0, 0, 4, 4, 0, 0, 1, 1);
    ASSERT_TRUE(Surface_ResetTarget());

    // A count, then an id and a kind for each entry: 0 asks for a surface, 1 for a texture page.
    DebugReply r = Ask(DebugWire_Le32(2) + DebugWire_Le32(uint32_t(id)) + DebugWire_Le32(0) + DebugWire_Le32(9999) +
                       DebugWire_Le32(0));
    EXPECT_EQ(r.U32(), 2u);
    EXPECT_EQ(r.I32(), Surface_GetTexture(id));
    EXPECT_EQ(r.I32(), id);
    EXPECT_EQ(r.U32(), 4u);
    EXPECT_EQ(r.U32(), 4u);
    // 4 x 4 pixels of 4 bytes each.
    EXPECT_EQ(r.U32(), 64u);
    std::string pixels = r.Raw(64);
    ASSERT_EQ(pixels.size(), 64u);
    for (int i = 0; i < 16; i++) {
        uint32_t word;
        std::memcpy(&word, pixels.data() + 4 * i, 4);
        EXPECT_EQ(word, GREEN) << i;
    }
    EXPECT_EQ(r.I32(), -1) << "no surface 9999";
    EXPECT_EQ(r.Left(), 0u);

    // A page id past the table, as a texture, fails the same way.
    r = Ask(DebugWire_Le32(1) + DebugWire_Le32(100000) + DebugWire_Le32(1));
    EXPECT_EQ(r.U32(), 1u);
    EXPECT_EQ(r.I32(), -1);
}
