// The render-target stack: its bounds, the draw-buffer list, slots on the window, the flip sign, and
// a two-output program drawing into a target with an extra output, also after a nested target.
#include <gtest/gtest.h>

#include "gpu/gl_api.h"
#include "gpu/graphics.h"
#include "gpu/render_target.h"
#include "gpu/texture_page.h"
#include "support/gl_fixture.h"

namespace {

// Tests push entries, put textures into their slots and compare three views: the engine's own
// record, the state GL reports and the pixels. TearDown pops back to the window before it destroys
// the textures, so none is destroyed while a pushed entry still uses it.
class RenderTargetTest : public GLWindowTest {
protected:
    void TearDown() override
    {
        while (g_RenderTargets.top > 0)
            RenderTarget_Pop();
        for (GLTexture* t : m_textures)
            GLTexture_Destroy(t);
    }
    // The fixture keeps each texture and destroys it in TearDown, so tests use the returned
    // pointer without freeing it.
    GLTexture* Target(int32_t size)
    {
        m_textures.push_back(GLTexture_Create(size, size, 1, GLTEX_CREATE_TARGET, 6));
        return m_textures.back();
    }
    static GLint Integer(GLenum name)
    {
        GLint v = 0;
        glGetIntegerv(name, &v);
        return v;
    }
    std::vector<GLTexture*> m_textures;
};

TEST_F(RenderTargetTest, HoldsTheWindowAndAHundredTargets)
{
    EXPECT_FALSE(RenderTarget_Pop()); // before any push: sets itself up, pops nothing
    EXPECT_TRUE(g_RenderTargets.initialised);
    EXPECT_EQ(g_RenderTargets.slots[0].width, WIDTH);
    // Entry 0 is the window, so a hundred pushes bring top to 100. The next push must fail and
    // leave top where it is.
    for (int i = 0; i < 100; i++)
        ASSERT_TRUE(RenderTarget_Push()) << i;
    EXPECT_FALSE(RenderTarget_Push());
    EXPECT_EQ(g_RenderTargets.top, 100);
    for (int i = 0; i < 100; i++)
        ASSERT_TRUE(RenderTarget_Pop()) << i;
    EXPECT_FALSE(RenderTarget_Pop());
    EXPECT_EQ(g_RenderTargets.top, 0);
    EXPECT_EQ(g_RenderTargets.currentFramebuffer, 0);
}

TEST_F(RenderTargetTest, SlotsCountUpToFourAndTheWindowTakesNoExtraOutputs)
{
    GLTexture* a = Target(8);
    GLTexture* b = Target(8);
    ASSERT_TRUE(RenderTarget_Push());
    ASSERT_GE(Integer(GL_MAX_COLOR_ATTACHMENTS), 4);
    EXPECT_EQ(g_RenderTargets.colourSlots, 4);
    // The pushed entry still names the window.
    EXPECT_TRUE(RenderTarget_SetTexture(1, b));
    EXPECT_EQ(g_RenderTargets.slots[1].attachments[0], 0);
    EXPECT_EQ(Integer(GL_DRAW_FRAMEBUFFER_BINDING), 0);
    EXPECT_FALSE(RenderTarget_SetTexture(4, b));
    EXPECT_FALSE(RenderTarget_SetTexture(-1, b));

    // A texture in slot 0 moves the entry off the window and onto that texture's own framebuffer.
    ASSERT_TRUE(RenderTarget_SetTexture(0, a));
    ASSERT_TRUE(RenderTarget_SetTexture(2, b));
    EXPECT_EQ(Integer(GL_DRAW_FRAMEBUFFER_BINDING), a->framebuffer);
    EXPECT_EQ(Integer(GL_DRAW_BUFFER0), GL_COLOR_ATTACHMENT0);
    // Slot 1 is empty and is left out of the list, so the program's second output goes to
    // attachment 2 and the list ends after it.
    EXPECT_EQ(Integer(GL_DRAW_BUFFER1), GL_COLOR_ATTACHMENT2);
    EXPECT_EQ(Integer(GL_DRAW_BUFFER2), GL_NONE);
    GLint attached = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT2, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME,
        &attached);
    EXPECT_EQ(attached, b->glName);
}

TEST_F(RenderTargetTest, TheFlipSignIsNegativeUntilTheStackIsBackAtTheWindow)
{
    GLTexture* a = Target(8);
    GLTexture* c = Target(4);
    EXPECT_EQ(g_Transform.flipSign, 1.0f);
    ASSERT_TRUE(RenderTarget_Push());
    // Pushing alone keeps drawing to the window, so the sign changes only once slot 0 gets a
    // texture.
    EXPECT_EQ(g_Transform.flipSign, 1.0f);
    ASSERT_TRUE(RenderTarget_SetTexture(0, a));
    EXPECT_EQ(g_Transform.flipSign, -1.0f);
    ASSERT_TRUE(RenderTarget_Push());
    ASSERT_TRUE(RenderTarget_SetTexture(0, c));
    EXPECT_EQ(g_RenderTargets.currentWidth, 4);
    ASSERT_TRUE(RenderTarget_Pop());
    // One pop returns to the outer target, not to the window, so the image stays flipped and the
    // size goes back from 4 to 8.
    EXPECT_EQ(g_Transform.flipSign, -1.0f);
    EXPECT_EQ(g_RenderTargets.currentWidth, 8);
    EXPECT_EQ(Integer(GL_DRAW_FRAMEBUFFER_BINDING), a->framebuffer);
    ASSERT_TRUE(RenderTarget_Pop());
    EXPECT_EQ(g_Transform.flipSign, 1.0f);
    EXPECT_EQ(g_RenderTargets.currentWidth, WIDTH);
    EXPECT_EQ(Integer(GL_DRAW_FRAMEBUFFER_BINDING), 0);
}

TEST_F(RenderTargetTest, TheSecondOutputReachesSlotTwoAlsoAfterANestedTarget)
{
    GLTexture* a = Target(8);
    GLTexture* b = Target(8);
    GLTexture* c = Target(8);
    uint32_t two = GLFixture_ColourProgram(true);
    // Two triangles that cover the whole 8 × 8 target, so pixel (3, 3) is sure to be drawn.
    const float quad[] = {0, 0, 8, 0, 8, 8, 0, 0, 8, 8, 0, 8};
    ASSERT_TRUE(RenderTarget_Push());
    ASSERT_TRUE(RenderTarget_SetTexture(0, a));
    ASSERT_TRUE(RenderTarget_SetTexture(2, b));
    Graphics_SetViewport(0, 0, 8, 8);
    Graphics_SetViewArea(0, 0, 8, 8, 0);
    GLFixture_DrawTriangles(two, quad, 6, 0xFF0000FFu, 0xFF00FF00u);
    EXPECT_EQ(GLFixture_FramebufferPixel(a->framebuffer, 3, 3), 0xFF0000FFu);
    EXPECT_EQ(GLFixture_FramebufferPixel(b->framebuffer, 3, 3), 0xFF00FF00u);

    ASSERT_TRUE(RenderTarget_Push());
    ASSERT_TRUE(RenderTarget_SetTexture(0, c));
    // This entry has only slot 0, so the second colour has nowhere to go. 0xFF808080 must not show
    // up in B.
    GLFixture_DrawTriangles(two, quad, 6, 0xFFFFFFFFu, 0xFF808080u);
    EXPECT_EQ(GLFixture_FramebufferPixel(c->framebuffer, 3, 3), 0xFFFFFFFFu);
    // The nested target took B off A's framebuffer: B kept what it had.
    EXPECT_EQ(GLFixture_FramebufferPixel(b->framebuffer, 3, 3), 0xFF00FF00u);
    // Going back has to attach B to A's framebuffer again and restore the draw-buffer list;
    // otherwise the second output would be lost from here on.
    ASSERT_TRUE(RenderTarget_Pop());

    // New colours for both outputs, so that pixels left over from the first draw cannot pass for
    // this one.
    GLFixture_DrawTriangles(two, quad, 6, 0xFFFF0000u, 0xFF00FFFFu);
    EXPECT_EQ(GLFixture_FramebufferPixel(a->framebuffer, 3, 3), 0xFFFF0000u);
    EXPECT_EQ(GLFixture_FramebufferPixel(b->framebuffer, 3, 3), 0xFF00FFFFu);
    EXPECT_EQ(Integer(GL_DRAW_BUFFER1), GL_COLOR_ATTACHMENT2);
    GLFixture_DeleteProgram(two);
}

} // namespace
