// Particle drawing on the window: the six vertices of a built-in shape read before the flush, the
// pixels they cover, turning, alpha, sprite frames, a game-file shape image, blending and order.
#include "draw/draw_setup.h"
#include "support/texel_colours.h"
#include "particle_fixture.h"

#include <cmath>
#include <vector>

#include "gpu/batch.h"
#include "gpu/graphics.h"
#include "gpu/texture_page.h"
#include "particles/particle_shapes.h"
#include "sprite/sprite.h"
#include "sprite/sprite_table.h"
#include "support/gl_fixture.h"

namespace {


// Views the batch's pending memory as vertices. Only the first g_Batch.count entries belong to the
// current draw, so the tests read them between a draw and the next Graphics_Flush, which empties
// the batch.
const BatchVertex* Vertices()
{
    return reinterpret_cast<const BatchVertex*>(g_Batch.memory);
}

// Fixture for drawing on a real 640 x 480 window. Each test starts with one system, one type with
// the square shape and an empty batch. A test places particles with Put, draws the system, checks
// the batched vertices, then flushes and reads pixels back.
class ParticleDraw : public ParticleTest {
protected:
    void SetUp() override
    {
        ParticleTest::SetUp();
        ASSERT_TRUE(GLFixture_Open(640, 480)) << "needs an X server with GLX";
        Particle_CreateTextures();
        // With every image slot null, the shapes draw from the built-in textures. A test that
        // wants a game-file image fills its own slot.
        for (EmbeddedTPE*& image : g_ParticleShapeImages)
            image = nullptr;
        m_system = ParticleSystem_Create(-1, true);
        m_type = ParticleType_Create();
        ParticleType_Shape(m_type, 2); // pt_shape_square
        // The tests read vertex 0 and compare g_Batch.count with absolute numbers, so nothing may
        // be pending when they begin.
        Graphics_Flush();
    }
    void TearDown() override
    {
        // Some tests end with vertices still batched, such as the 12 left by the automatic draw
        // test; they are sent out here while the system they came from still exists.
        Graphics_Flush();
        ParticleTest::TearDown();
    }
    // Runs once after the last test of a suite, not after each test. ParticleSpriteDraw inherits
    // it, so it runs for that suite too, and SetUp has to make the window and textures again for
    // whichever suite comes second.
    static void TearDownTestSuite()
    {
        Particle_FreeTextures();
        Graphics_Shutdown();
        Texture_FreeAll();
    }
    // One particle of the type at (x, y) with the given look.
    CParticle* Put(int32_t type, float x, float y, float size = 1, float angle = 0, float alpha = 1)
    {
        ParticleSystem_CreateParticles(m_system, type, x, y, 1);
        // New particles go to the end of the list, so the last index is the one just made.
        CParticle* p = Particle(m_system, ParticleSystem_ParticleCount(m_system) - 1);
        // The look is written after creation, so it replaces whatever the type gave the particle.
        // The caller can go on to change the colour or age through the returned pointer.
        p->size = size;
        p->angle = angle;
        p->alpha = alpha;
        return p;
    }
    int32_t m_system = -1, m_type = -1;
};

TEST_F(ParticleDraw, ASquareCoversItsSizeCentredOnTheTruncatedPosition)
{
    // The expected edges come from the truncated position plus and minus half of 64 times the
    // size. In the first case 100.7 becomes 100, and 100 - 32 and 100 + 32 give 68 and 132. In the
    // second, 300.9 becomes 300 and a half extent of 16 gives 284 and 316.
    struct Case {
        float x, y, size;
        float left, top, right, bottom;
    } cases[] = {{100.7f, 120.2f, 1, 68, 88, 132, 152}, {300.9f, 200, 0.5f, 284, 184, 316, 216}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        ParticleSystem_Clear(m_system);
        Graphics_Clear(BLACK, 0, CLEAR_COLOUR, 1.0f);
        Put(m_type, c.x, c.y, c.size);
        ParticleSystem_DrawIt(m_system);
        // An assertion rather than an expectation, as the loop below reads six vertices.
        ASSERT_EQ(g_Batch.count, 6);
        ASSERT_EQ(g_Batch.kind, PR_TRIANGLELIST);
        EXPECT_EQ(g_Batch.texture, g_ParticleShapeTextures[2]);
        const BatchVertex* v = Vertices();
        // Two triangles: left-top, right-top, right-bottom, then right-bottom, left-bottom,
        // left-top. The texture coordinates below follow the same order.
        const float xs[6] = {c.left, c.right, c.right, c.right, c.left, c.left};
        const float ys[6] = {c.top, c.top, c.bottom, c.bottom, c.bottom, c.top};
        const float us[6] = {0, 1, 1, 1, 0, 0}, vs[6] = {0, 0, 1, 1, 1, 0};
        for (int32_t i = 0; i < 6; i++) {
            EXPECT_EQ(v[i].x, xs[i]) << i;
            EXPECT_EQ(v[i].y, ys[i]) << i;
            EXPECT_EQ(v[i].u, us[i]) << i;
            EXPECT_EQ(v[i].v, vs[i]) << i;
            EXPECT_EQ(v[i].colour, 0xFFFFFFFFu) << i;
        }
        // Pixels exist only after the flush, while the vertices can be read only before it, so the
        // two halves of the check can't be swapped.
        Graphics_Flush();
        // The square is opaque from texel 4 to 59 of its 64: scaled into the quad.
        float texel = (c.right - c.left) / 64;
        // The first and last opaque columns inside the quad. At size 1 a texel is one pixel,
        // giving 68 + 4 = 72 and 68 + 60 - 1 = 127; at size 0.5 they are 284 + 2 = 286 and 284 +
        // 30 - 1 = 313.
        int32_t in0 = int32_t(c.left + 4 * texel), in1 = int32_t(c.left + 60 * texel) - 1;
        // The row has the same inset from the top as in0 has from the left, so this is the opaque
        // corner: (72, 92) in the first case.
        EXPECT_EQ(GLFixture_Pixel(in0, in0 - int32_t(c.left) + int32_t(c.top)), WHITE);
        EXPECT_EQ(GLFixture_Pixel(in1, int32_t(c.top + 32 * texel)), WHITE);
        EXPECT_EQ(GLFixture_Pixel(int32_t(c.left) - 1, int32_t(c.top + 32 * texel)), BLACK);
        EXPECT_EQ(GLFixture_Pixel(int32_t(c.right) + 1, int32_t(c.top + 32 * texel)), BLACK);
        EXPECT_EQ(GLFixture_Pixel(int32_t(c.left + 32 * texel), int32_t(c.bottom) + 1), BLACK);
    }
}

TEST_F(ParticleDraw, TurningIsCounterClockwiseAndATinyAngleIsNone)
{
    // Really turning by this angle would shift the corner by about 0.00003, which a float near 68
    // can still show. The exact comparisons below therefore prove that no turn was applied.
    Put(m_type, 100, 100, 1, 0.00005f);
    ParticleSystem_DrawIt(m_system);
    EXPECT_EQ(Vertices()[0].x, 68.0f);
    EXPECT_EQ(Vertices()[0].y, 68.0f);
    Graphics_Flush();
    // A horizontal bar turned 90 degrees stands upright; its left end goes down.
    int32_t line = ParticleType_Create();
    ParticleType_Shape(line, 3);
    ParticleSystem_Clear(m_system);
    Graphics_Clear(BLACK, 0, CLEAR_COLOUR, 1.0f);
    Put(line, 200, 200, 1, 90);
    ParticleSystem_DrawIt(m_system);
    const BatchVertex* v = Vertices();
    EXPECT_NEAR(v[0].x, 200 - 32, 1e-3f); // left-top (-32, -32) goes to (-32, +32)
    EXPECT_NEAR(v[0].y, 200 + 32, 1e-3f);
    EXPECT_NEAR(v[1].x, 200 - 32, 1e-3f); // right-top (32, -32) goes to (-32, -32)
    EXPECT_NEAR(v[1].y, 200 - 32, 1e-3f);
    Graphics_Flush();
    // The bar now reaches 20 pixels above and below the centre but not to its sides. These points
    // are symmetric and can't tell the direction of the turn; the vertex checks above do that.
    EXPECT_EQ(GLFixture_Pixel(200, 180), WHITE);
    EXPECT_EQ(GLFixture_Pixel(200, 220), WHITE);
    EXPECT_EQ(GLFixture_Pixel(180, 200), BLACK);
    EXPECT_EQ(GLFixture_Pixel(220, 200), BLACK);
}

TEST_F(ParticleDraw, VertexAlphaIsTruncatedAndLimited)
{
    // Alpha is limited to 0..1 and scaled by 255 without rounding: 0.5 gives 127.5 and so 127,
    // while 1.5 ends at 255 and -0.2 at 0.
    struct Case {
        float alpha;
        uint32_t top;
    } cases[] = {{1.5f, 255}, {-0.2f, 0}, {0.5f, 127}, {1.0f, 255}};
    for (const Case& c : cases) {
        ParticleSystem_Clear(m_system);
        CParticle* p = Put(m_type, 50, 50, 1, 0, c.alpha);
        // The particle's colour fills only the low 24 bits. The top byte comes from alpha, so 0.5
        // makes 0x7F123456.
        p->colour = 0x123456;
        ParticleSystem_DrawIt(m_system);
        EXPECT_EQ(Vertices()[3].colour, c.top << 24 | 0x123456u) << c.alpha;
        Graphics_Flush();
    }
}

TEST_F(ParticleDraw, DrawOrderAndOffsetAndAutomaticDraw)
{
    int32_t green = ParticleType_Create();
    ParticleType_Shape(green, 2);
    // The squares overlap on purpose. With the offset of (200, 50), red spans 268 to 332 and green
    // 278 to 342 across, so the pixel at (305, 150) lies in both and shows which was drawn last.
    Put(m_type, 100, 100)->colour = 0x0000FF; // oldest: red
    Put(green, 110, 100)->colour = 0x00FF00;  // newest: green
    ParticleSystem_Position(m_system, 200, 50);
    ParticleSystem_DrawIt(m_system);
    Graphics_Flush();
    EXPECT_EQ(GLFixture_Pixel(305, 150), 0xFF00FF00u); // newest on top, both moved by the offset
    // With the order reversed the newest is drawn first, which leaves the oldest, red, on top.
    ParticleSystem_DrawOrder(m_system, false);
    ParticleSystem_DrawIt(m_system);
    Graphics_Flush();
    EXPECT_EQ(GLFixture_Pixel(305, 150), 0xFF0000FFu);
    // Automatic draw off: skipped by the element and depth draws, not by an explicit one.
    Graphics_Clear(BLACK, 0, CLEAR_COLOUR, 1.0f);
    ParticleSystem_AutomaticDraw(m_system, false);
    ParticleSystem_Draw(m_system);
    ParticleSystem_DrawAtDepth(0);
    EXPECT_EQ(g_Batch.count, 0);
    // A system without automatic draw is also left out of the depth search, so there is no depth
    // to report.
    EXPECT_EQ(ParticleSystem_GetMaxDepth(), PARTICLE_NO_DEPTH);
    ParticleSystem_DrawIt(m_system);
    // Two particles at six vertices each.
    EXPECT_EQ(g_Batch.count, 12);
}

TEST_F(ParticleDraw, ADepthDrawTakesSystemsWithinAHundredth)
{
    int32_t near = ParticleSystem_Create(-1, true), far = ParticleSystem_Create(-1, true);
    ParticleSystem_Depth(m_system, 100);
    ParticleSystem_Depth(near, 100.009f);
    ParticleSystem_Depth(far, 100.02f);
    // One particle per system makes the vertex count tell how many systems were drawn: 12 means
    // two, so 100.009 was taken and 100.02 was not.
    for (int32_t system : {m_system, near, far})
        ParticleSystem_CreateParticles(system, m_type, 50, 50, 1);
    ParticleSystem_DrawAtDepth(100.0f);
    EXPECT_EQ(g_Batch.count, 12);
    EXPECT_EQ(ParticleSystem_GetMaxDepth(), 100.02f);
    // The search goes downwards: from the largest depth it steps to the next lower one.
    EXPECT_EQ(ParticleSystem_GetNextDepth(100.02f), 100.009f);
}

TEST_F(ParticleDraw, AdditiveThenNormalSwitchesTwiceAndEndsNormal)
{
    int32_t additive = ParticleType_Create();
    ParticleType_Shape(additive, 2);
    ParticleType_Blend(additive, true);
    // Colours hold alpha in the top byte, then blue, green and red, so this is opaque blue.
    Graphics_Clear(0xFFFF0000u, 0, CLEAR_COLOUR, 1.0f); // blue
    Put(additive, 100, 100)->colour = 0x0000FF;
    Put(m_type, 300, 100)->colour = 0x00FF00;
    ParticleSystem_DrawIt(m_system);
    // The last particle has normal blending, so the state set for the additive one must have been
    // changed back.
    EXPECT_EQ(GPUState_GetRenderState(RS_DESTBLEND), 6u);
    Graphics_Flush();
    EXPECT_EQ(GLFixture_Pixel(100, 100), 0xFFFF00FFu); // red added to blue
    EXPECT_EQ(GLFixture_Pixel(300, 100), 0xFF00FF00u); // green over blue
}

// A sprite of four 8 x 8 frames: red, green, blue, white.
class ParticleSpriteDraw : public ParticleDraw {
protected:
    // Builds the sprite by hand from one 32 x 8 page. Each frame is an 8 pixel column block of a
    // single colour, so one pixel read back tells which frame was drawn.
    void SetUp() override
    {
        ParticleDraw::SetUp();
        std::vector<uint32_t> texels(32 * 8);
        const uint32_t colours[4] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, WHITE};
        for (int32_t y = 0; y < 8; y++)
            for (int32_t x = 0; x < 32; x++)
                texels[size_t(y * 32 + x)] = colours[x / 8];
        m_page = Texture_CreateFromData(32, 8, reinterpret_cast<const uint8_t*>(texels.data()), 32 * 8 * 4);
        for (int16_t f = 0; f < 4; f++) {
            m_entries[f] = TexturePageEntry{int16_t(f * 8), 0, 8, 8, 0, 0, 8, 8, 8, 8, int16_t(m_page)};
            // The sprite takes a list of pointers, so the entries and the list are both members
            // and outlive every draw of the test.
            m_entryList[f] = &m_entries[f];
        }
        Sprite_Init();
        m_sprite = Sprite_Create();
        CSprite* s = Sprite_Data(m_sprite);
        s->m_frameCount = 4;
        s->m_entries = m_entryList;
        s->m_width = s->m_height = 8;
        s->m_cullRadius = 12;
    }
    void TearDown() override
    {
        // The entries belong to the fixture. The sprite lets go of them before Sprite_Free, and
        // the flush comes before the page is freed because pending vertices may still refer to it.
        CSprite* s = Sprite_Data(m_sprite);
        s->m_entries = nullptr;
        s->m_frameCount = 0;
        Graphics_Flush();
        Sprite_Free();
        Texture_Free(m_page);
        ParticleDraw::TearDown();
    }
    int32_t m_page = -1, m_sprite = -1;
    TexturePageEntry m_entries[4];
    TexturePageEntry* m_entryList[4];
};

TEST_F(ParticleSpriteDraw, TheFrameFollowsTheAgeOrTheLifeAndThePositionIsKept)
{
    // Without animation the start frame is shown: 2, blue. With animation alone the age is added,
    // 1 + 2 = 3, white. With stretching, age times the frame count over the lifetime is added
    // instead, and the sum wraps at the frame count.
    struct Case {
        bool animate, stretch;
        int32_t startFrame, age, lifetime;
        uint32_t pixel;
    } cases[] = {
        {false, false, 2, 9, 10, 0xFFFF0000u},
        {true, false, 1, 2, 10, WHITE},
        {true, true, 0, 5, 10, 0xFFFF0000u}, // 5 x 4 / 10: frame 2
        {true, true, 0, 9, 10, WHITE},       // 36 / 10: frame 3
        {true, true, 1, 3, 0, 0xFF00FF00u},  // 1 + 3 x 4 / 1 = 13, frame 1 of 4
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.age * 100 + c.lifetime);
        ParticleType_Sprite(m_type, m_sprite, c.animate, c.stretch, false);
        ParticleSystem_Clear(m_system);
        Graphics_Clear(BLACK, 0, CLEAR_COLOUR, 1.0f);
        CParticle* p = Put(m_type, 10.7f, 20);
        p->startFrame = c.startFrame;
        p->age = c.age;
        p->lifetime = c.lifetime; // a lifetime of 0 stretches over 1 instead of dividing by 0
        ParticleSystem_DrawIt(m_system);
        ASSERT_GT(g_Batch.count, 0);
        // Starts above any screen position, so the smallest x among the vertices wins. It equals
        // 10.7 because sprites keep the fraction that built-in shapes drop.
        float minX = 1e9f;
        for (int32_t i = 0; i < g_Batch.count; i++)
            minX = std::fmin(minX, Vertices()[i].x);
        EXPECT_FLOAT_EQ(minX, 10.7f);
        Graphics_Flush();
        EXPECT_EQ(GLFixture_Pixel(14, 24), c.pixel);
    }
}

TEST_F(ParticleSpriteDraw, FramelessSpritesAndShapesPastTheTableAreSkipped)
{
    int32_t bad = ParticleType_Create();
    ParticleType_Shape(bad, 14);
    int32_t additive = ParticleType_Create();
    ParticleType_Shape(additive, 2);
    ParticleType_Blend(additive, true);
    ParticleType_Sprite(m_type, m_sprite, true, true, false);
    // The sprite still exists but has no frames, so its particle has to be skipped before a frame
    // number is wrapped by a count of zero.
    Sprite_Data(m_sprite)->m_frameCount = 0;
    // The two particles that can't be drawn sit between two additive ones, so skipping them must
    // not end the draw early.
    Put(additive, 100, 100);
    Put(m_type, 200, 100);
    Put(bad, 300, 100);
    Put(additive, 400, 100);
    ParticleSystem_DrawIt(m_system);
    EXPECT_EQ(g_Batch.count, 12); // the two additive squares
    // The last particle drawn is additive, so here the draw itself has to set normal blending back
    // when it finishes.
    EXPECT_EQ(GPUState_GetRenderState(RS_DESTBLEND), 6u);
}

TEST_F(ParticleSpriteDraw, AGameFileShapeImageDrawsAboutItsCentre)
{
    m_entries[0] = TexturePageEntry{0, 0, 8, 8, 0, 0, 64, 64, 64, 64, int16_t(m_page)}; // red, stretched
    // A local object, so its slot in the shape table is cleared again after the flush; otherwise
    // the table would keep a pointer to a dead object.
    EmbeddedTPE image{"__embedded_pt_shape_disk_0", &m_entries[0]};
    g_ParticleShapeImages[1] = &image;
    int32_t disk = ParticleType_Create();
    ParticleType_Shape(disk, 1);
    Graphics_Clear(BLACK, 0, CLEAR_COLOUR, 1.0f);
    Put(disk, 200, 200, 0.5f);
    ParticleSystem_DrawIt(m_system);
    Graphics_Flush();
    g_ParticleShapeImages[1] = nullptr;
    // 64 x 64 at half size, centred: 184..215, corners filled (the built-in disk would leave them clear).
    EXPECT_EQ(GLFixture_Pixel(184, 184), 0xFF0000FFu);
    EXPECT_EQ(GLFixture_Pixel(215, 215), 0xFF0000FFu);
    EXPECT_EQ(GLFixture_Pixel(183, 200), BLACK);
    EXPECT_EQ(GLFixture_Pixel(216, 200), BLACK);
}

} // namespace
