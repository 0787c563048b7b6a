// Drawing soft-body particles: the quads put in the vertex batch (read before it is flushed), which
// particles are drawn, frames, the _ext transform and colour, the batch reservations, nothing drawn
// without a frame to draw with, and the pixels on the window.
#include "support/texel_colours.h"
#include "support/physics_particle_fixture.h"

#include <cmath>
#include <vector>

#include "gpu/batch.h"
#include "gpu/graphics.h"
#include "gpu/texture_page.h"
#include "sprite/sprite.h"
#include "sprite/sprite_table.h"
#include "support/gl_fixture.h"

namespace {


class ParticleDrawing : public Particles {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GLFixture_Open(640, 480)) << "needs an X server with GLX";
        Particles::SetUp();
        std::vector<uint32_t> white(64 * 64, 0xFFFFFFFFu);
        m_page = Texture_CreateFromData(64, 64, reinterpret_cast<const uint8_t*>(white.data()), 64 * 64 * 4);
        // Frame i: an 8 × 8 cell of the page, cropped to 6 × 5 at offset (1, 2).
        for (int16_t i = 0; i < 4; i++) {
            m_frames[i] = TexturePageEntry{int16_t(i * 8), 0, 8, 8, 1, 2, 6, 5, 8, 8, int16_t(m_page)};
            m_framePointers[i] = &m_frames[i];
        }
        CSprite* s = Sprite_Data(m_sprite);
        s->m_entries = m_framePointers;
        s->m_frameCount = 4;
        s->m_width = s->m_height = 8;
        s->m_xOrigin = 4;
        s->m_yOrigin = 3;
        Graphics_ResetBatch();
    }
    void TearDown() override
    {
        Graphics_ResetBatch();
        if (CSprite* s = Sprite_Data(m_sprite))
            s->m_entries = nullptr;
        Texture_Free(m_page);
        Particles::TearDown();
    }
    static void Draw(double typeFlags, double category, double sprite, double frame)
    {
        Call("physics_particle_draw", nullptr, {V_Real(typeFlags), V_Real(category), V_Real(sprite), V_Real(frame)});
    }
    static void DrawExt(double sprite, double frame, double xScale, double yScale, double angle, double colour,
                        double alpha)
    {
        Call("physics_particle_draw_ext", nullptr,
             {V_Real(0), V_Real(0), V_Real(sprite), V_Real(frame), V_Real(xScale), V_Real(yScale), V_Real(angle),
              V_Real(colour), V_Real(alpha)});
    }
    static const BatchVertex* Vertices() { return reinterpret_cast<const BatchVertex*>(g_Batch.memory); }
    // The x of each quad's top-left corner in the pending batch, then an empty batch.
    static std::vector<float> QuadLefts()
    {
        std::vector<float> out;
        for (int32_t i = 0; i + 5 < g_Batch.count; i += 6)
            out.push_back(Vertices()[i].x);
        Graphics_ResetBatch();
        return out;
    }
    int32_t m_page = -1;
    TexturePageEntry m_frames[4]{};
    TexturePageEntry* m_framePointers[4]{};
};

TEST_F(ParticleDrawing, EachParticleIsAQuadOfTheFrameInItsOwnColour)
{
    Create(100, 50, 0, 0, 0, 0x3399FF, 0.5);
    Draw(0, 0, m_sprite, 5);  // frame 5 of 4 is frame 1
    ASSERT_EQ(g_Batch.count, 6);
    EXPECT_EQ(g_Batch.kind, PR_TRIANGLELIST);
    EXPECT_EQ(g_Batch.texture, Texture_GetGLTexture(m_page));
    const float left = 100 + (1 - 4), right = left + 6, top = 50 + (2 - 3), bottom = top + 5;
    const float xs[6] = {left, right, right, right, left, left}, ys[6] = {top, top, bottom, bottom, bottom, top};
    const float us[6] = {0.125f, 0.25f, 0.25f, 0.25f, 0.125f, 0.125f}, vs[6] = {0, 0, 0.125f, 0.125f, 0.125f, 0};
    const BatchVertex* v = Vertices();
    for (int32_t i = 0; i < 6; i++) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(v[i].x, xs[i], 1e-4);
        EXPECT_NEAR(v[i].y, ys[i], 1e-4);
        EXPECT_EQ(v[i].u, us[i]);
        EXPECT_EQ(v[i].v, vs[i]);
        EXPECT_EQ(v[i].colour, 0x7F3399FFu);  // red in the low byte, alpha 127 on top
        EXPECT_EQ(v[i].z, Graphics_GetDepth());
    }
    Graphics_ResetBatch();
    // Negative frames wrap to the end; a crop of 0 counts as 1.
    m_frames[3].targetWidth = 0;
    Draw(0, 0, m_sprite, -1);
    ASSERT_EQ(g_Batch.count, 6);
    EXPECT_EQ(Vertices()[0].u, 0.375f);
    EXPECT_NEAR(Vertices()[1].x - Vertices()[0].x, 1, 1e-4);
}

TEST_F(ParticleDrawing, TypeFlagsAndCategorySelectTheParticles)
{
    // x 10, 20, ... tells the particles apart: (flags, category).
    const std::pair<uint32_t, int> particles[] = {{0, 1}, {0x10, 1}, {0x20, 2}, {0x30, 2}, {0, 2}};
    float x = 10;
    for (auto [flags, category] : particles) {
        Create(x, 100, 0, 0, flags, 0xFFFFFF, 1, category);
        x += 10;
    }
    const struct {
        uint32_t typeFlags;
        int category;
        std::vector<float> drawn;  // particle x of each quad
    } cases[] = {
        {0, 0, {10, 50}}, {0x10, 0, {10, 20, 40, 50}}, {0x20, 2, {30, 40, 50}}, {0x10, 1, {10, 20}}, {0x40, 3, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typeFlags);
        Draw(c.typeFlags, c.category, m_sprite, 0);
        std::vector<float> lefts = QuadLefts();
        ASSERT_EQ(lefts.size(), c.drawn.size());
        for (size_t k = 0; k < lefts.size(); ++k)
            EXPECT_NEAR(lefts[k], c.drawn[k] - 3, 1e-4);
    }
}

TEST_F(ParticleDrawing, TheExtFormScalesTurnsAndColoursEveryQuadAlike)
{
    Create(100, 50, 0, 0, 0, 0x0000FF, 0.25);
    Create(200, 50, 0, 0, 0, 0x00FF00, 1);
    // Offsets L = (1 - 4) × 2, R = L + 6 × 2, T = (2 - 3) × 3, B = T + 5 × 3.
    const float l = -6, r = 6, t = -3, b = 12;
    DrawExt(m_sprite, 4, 2, 3, 0.05, 0x123456, 2);  // 0.05 degrees is below 0.001 radians: not turned
    ASSERT_EQ(g_Batch.count, 12);
    const BatchVertex* v = Vertices();
    const float xs[6] = {l, r, r, r, l, l}, ys[6] = {t, t, b, b, b, t};
    for (int32_t i = 0; i < 12; i++) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(v[i].x, (i < 6 ? 100 : 200) + xs[i % 6], 1e-4);
        EXPECT_NEAR(v[i].y, 50 + ys[i % 6], 1e-4);
        EXPECT_EQ(v[i].colour, 0xFF123456u);
        EXPECT_EQ(v[i].u, i % 6 == 1 || (i % 6 >= 2 && i % 6 <= 3) ? 0.125f : 0.0f);
    }
    Graphics_ResetBatch();

    const struct {
        double alpha;
        uint32_t top;
    } alphas[] = {{-1, 0}, {0.5, 127}, {0.999, 254}, {1e9, 255}};
    for (auto [alpha, top] : alphas) {
        DrawExt(m_sprite, 0, 1, 1, 0, 0xAB123456, alpha);
        ASSERT_EQ(g_Batch.count, 12);
        EXPECT_EQ(Vertices()[7].colour, 0x123456u | top << 24) << alpha;
        Graphics_ResetBatch();
    }

    // 90 degrees: the corner at offset (dx, dy) goes to (x + dy, y - dx).
    DrawExt(m_sprite, 0, 2, 3, 90, 0xFFFFFF, 1);
    v = Vertices();
    const float corners[4][2] = {{l, t}, {r, t}, {r, b}, {l, b}};
    const int32_t vertexOf[4] = {0, 1, 2, 4};
    for (int32_t k = 0; k < 4; k++) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(v[vertexOf[k]].x, 100 + corners[k][1], 1e-4);
        EXPECT_NEAR(v[vertexOf[k]].y, 50 - corners[k][0], 1e-4);
    }
    Graphics_ResetBatch();
    // Just past 0.001 radians the quad turns.
    DrawExt(m_sprite, 0, 2, 3, 0.06, 0xFFFFFF, 1);
    EXPECT_NE(Vertices()[0].x, 100 + l);
    EXPECT_NEAR(Vertices()[0].x, 100 + l, 0.01);
}

TEST_F(ParticleDrawing, ThreeThousandParticlesAreReservedAs2730And270)
{
    for (int32_t i = 0; i < 3000; ++i)
        Create(float(i % 600), float(i / 600 * 10), 0, 0);
    Draw(0, 0, m_sprite, 0);
    ASSERT_EQ(g_Batch.count, 18000);
    EXPECT_NEAR(Vertices()[6 * 2730].x, float(2730 % 600) - 3, 1e-4);
    EXPECT_NEAR(Vertices()[6 * 2999 + 2].y, float(2999 / 600 * 10) + 4, 1e-4);
    Graphics_ResetBatch();

    // The batch already holding vertices of the same texture shows where the reservations split: it
    // is drawn when the next reservation would not fit.
    GLTexture* texture = Texture_GetGLTexture(m_page);
    Graphics_AllocVerts(PR_TRIANGLELIST, texture, VERTEX_LAYOUT_TEXTURED, 6);
    const int32_t room = g_Batch.capacityVerts - 3;  // the batch keeps 3 vertices spare for strip joins
    const struct {
        int32_t before;  // vertices already in the batch
        int32_t after;   // vertices pending after the draw
    } probes[] = {
        {room - 16380, 1620},      // the first 2,730 fill it exactly: only the 270 start a new batch
        {room - 16380 + 1, 18000}, // the first 2,730 do not fit: both reservations share a new batch
    };
    for (const auto& probe : probes) {
        SCOPED_TRACE(probe.before);
        Graphics_ResetBatch();
        Graphics_AllocVerts(PR_TRIANGLELIST, texture, VERTEX_LAYOUT_TEXTURED, probe.before);
        int64_t calls = g_BatchCalls.drawCalls;
        Draw(0, 0, m_sprite, 0);
        EXPECT_EQ(g_Batch.count, probe.after);
        EXPECT_EQ(g_BatchCalls.drawCalls, calls + 1);
    }
}

TEST_F(ParticleDrawing, NothingIsDrawnWithoutAFrameToDrawWith)
{
    Create(100, 100, 0, 0);
    for (double sprite : {-1.0, 9999.0}) {
        Draw(0, 0, sprite, 0);
        DrawExt(sprite, 0, 1, 1, 0, 0xFFFFFF, 1);
        EXPECT_EQ(g_Batch.count, 0) << sprite;
    }
    m_frames[2].texturePage = 9999;
    Draw(0, 0, m_sprite, 2);
    DrawExt(m_sprite, 2, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(g_Batch.count, 0);
    Sprite_Data(m_sprite)->m_frameCount = 0;
    Draw(0, 0, m_sprite, 0);
    EXPECT_EQ(g_Batch.count, 0);
}

TEST_F(ParticleDrawing, TheQuadsReachTheWindow)
{
    Create(200, 150, 0, 0, 0, 0x0000FF, 1);
    Create(300, 150, 0, 0, 0, 0x00FF00, 1);
    Graphics_Clear(BLACK, 0, CLEAR_COLOUR, 1.0f);
    Draw(0, 0, m_sprite, 0);
    Graphics_Flush();
    // Each particle's own colour over x - 3 to x + 3, y - 1 to y + 4.
    EXPECT_EQ(GLFixture_Pixel(200, 151), RED);
    EXPECT_EQ(GLFixture_Pixel(300, 151), GREEN);
    EXPECT_EQ(GLFixture_Pixel(205, 151), BLACK);
    EXPECT_EQ(GLFixture_Pixel(300, 147), BLACK);

    // Scaled by 4 (x - 12 to x + 12, y - 4 to y + 16), all in red; an alpha above 1 is opaque.
    Graphics_Clear(BLACK, 0, CLEAR_COLOUR, 1.0f);
    DrawExt(m_sprite, 0, 4, 4, 0, 0x0000FF, 5);
    Graphics_Flush();
    EXPECT_EQ(GLFixture_Pixel(290, 160), RED);
    EXPECT_EQ(GLFixture_Pixel(310, 147), RED);
    EXPECT_EQ(GLFixture_Pixel(190, 160), RED);
    EXPECT_EQ(GLFixture_Pixel(315, 155), BLACK);
    EXPECT_EQ(GLFixture_Pixel(300, 168), BLACK);
}

}  // namespace
