// The per-pixel tests over masks made from runs: the answers without masks or frames for every shape,
// the mapping of positions, steep lines, and sprite against sprite with zero and negative scales.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "draw/draw_setup.h"
#include "sprite/sprite_table.h"

namespace {

class SpritePixels : public ::testing::Test {
protected:
    void TearDown() override { Sprite_Free(); }

    // A width × height sprite with one mask whose solid pixels are listed as (x, y).
    CSprite* Make(int32_t width, int32_t height, std::vector<std::pair<int32_t, int32_t>> solid, int32_t frames = 1)
    {
        CSprite* s = Sprite_Data(Sprite_Create());
        s->m_width = width;
        s->m_height = height;
        s->m_frameCount = frames;
        std::vector<uint8_t> runs(size_t(width) * size_t(height), 0x00);
        for (auto [x, y] : solid)
            runs[size_t(y) * size_t(width) + size_t(x)] = 0x80;
        const uint8_t* data[] = {runs.data()};
        int32_t length = int32_t(runs.size());
        s->MasksFromRuns(data, &length, 1);
        return s;
    }
};

const SpriteBox ALL{-1000, -1000, 1000, 1000};

// Every shape test of a sprite at (0, 0), unscaled, covering the frame.
std::vector<std::pair<const char*, std::function<bool(CSprite*)>>> Shapes()
{
    return {
        {"point", [](CSprite* s) { return s->CollidePoint(0, ALL, 0, 0, 1, 1, 1, 0, 1); }},
        {"rectangle", [](CSprite* s) { return s->CollideRectangle(0, ALL, 0, 0, SpriteBox{0, 0, 3, 3}, 1, 1, 0); }},
        {"ellipse", [](CSprite* s) { return s->CollideEllipse(0, ALL, 0, 0, SpriteBox{0, 0, 3, 3}, 1, 1, 0); }},
        {"line", [](CSprite* s) { return s->CollideLine(0, ALL, 0, 0, 0, 1, 1, 0, 0, 3, 2); }},
        {"sprite", [](CSprite* s) {
             return Sprite_CollideSprites(s, 0, SpriteBox{0, 0, 3, 3}, 0, 0, s, 1, 1, 0, 1, 1, 0, 0,
                 SpriteBox{0, 0, 3, 3}, 0, 0);
         }},
    };
}

TEST_F(SpritePixels, NoMasksAnswerTrueNoFramesFalseAndEmptyMasksFalse)
{
    for (auto& [name, test] : Shapes()) {
        SCOPED_TRACE(name);
        CSprite* maskless = Sprite_Data(Sprite_Create());
        maskless->m_width = maskless->m_height = 4;
        maskless->m_frameCount = 1;
        EXPECT_TRUE(test(maskless)) << "the box test stands";
        CSprite* frameless = Make(4, 4, {{1, 1}}, 0);
        EXPECT_FALSE(test(frameless));
        CSprite* empty = Make(4, 4, {});
        EXPECT_FALSE(test(empty));
        CSprite* full = Make(4, 4, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {2, 2}});
        EXPECT_TRUE(test(full));
    }
}

TEST_F(SpritePixels, PositionsMapThroughOriginScaleAndAngleAndOutsideIsNeverSolid)
{
    // 8 × 8, only (3, 5) solid, origin (3, 5): the instance's own position is that pixel.
    CSprite* s = Make(8, 8, {{3, 5}});
    s->m_xOrigin = 3;
    s->m_yOrigin = 5;
    struct Case {
        int32_t px, py;
        float xs, ys, angle;
        bool hit;
    } cases[] = {
        {100, 200, 1, 1, 0, true},
        {101, 200, 1, 1, 0, false},
        {100, 199, 1, 1, 0, false},
        // Scale 2: the pixel covers room pixels 100 and 101 (from x − 0.5).
        {101, 201, 2, 2, 0, true},
        {102, 200, 2, 2, 0, false},
        // Turned 90° about the pixel centre x − 0.5, y − 0.5: local (3, 5) is the room pixel above.
        {100, 199, 1, 1, 90, true},
        {100, 200, 1, 1, 90, false},
        // Far outside the frame in every direction.
        {-5000, 200, 1, 1, 0, false},
        {100, 90000, 1, 1, 0, false},
        {100, 200, 1e-30f, 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.px << "," << c.py << " scale " << c.xs << " angle " << c.angle);
        EXPECT_EQ(s->CollidePoint(0, ALL, 100, 200, c.px, c.xs, c.ys, c.angle, c.py), c.hit);
        EXPECT_EQ(s->CollideRectangle(0, ALL, 100, 200, SpriteBox{c.px, c.py, c.px, c.py}, c.xs, c.ys, c.angle), c.hit);
    }
    // Origins far outside the frame never index the mask.
    s->m_xOrigin = -70000;
    EXPECT_FALSE(s->CollideRectangle(0, ALL, 0, 0, SpriteBox{-1000, -1000, 1000, 1000}, 1, 1, 0));
    EXPECT_FALSE(s->CollideEllipse(0, ALL, 0, 0, SpriteBox{-1000, -1000, 1000, 1000}, 1, 1, 0));
}

TEST_F(SpritePixels, ASteepLineWalksRows)
{
    // A vertical stroke at column 2 of a 5 × 20 sprite: a steep line crossing it hits; a flat one
    // through the same box would walk columns and meet it once.
    std::vector<std::pair<int32_t, int32_t>> stroke;
    for (int32_t y = 0; y < 20; y++)
        stroke.push_back({2, y});
    CSprite* s = Make(5, 20, stroke);
    SpriteBox box{0, 0, 4, 19};
    EXPECT_TRUE(s->CollideLine(0, box, 0, 0, 0, 1, 1, 0, 0, 4, 19));
    // Steep and entirely left of the stroke.
    EXPECT_FALSE(s->CollideLine(0, box, 0, 0, 0, 1, 1, 0, 0, 1, 19));
    // Only the rows inside the instance box are walked.
    EXPECT_FALSE(s->CollideLine(0, SpriteBox{0, 0, 4, 3}, 0, 0, 0, 1, 1, 0, 10, 4, 19));
}

TEST_F(SpritePixels, SpriteAgainstSpriteScalesMirrorsAndMasklessSprites)
{
    CSprite* dot = Make(4, 1, {{0, 0}});
    CSprite* solid = Sprite_Data(Sprite_Create());
    solid->m_width = solid->m_height = 1;
    solid->m_frameCount = 1;
    auto hits = [&](int32_t px, float xs1) {
        return Sprite_CollideSprites(dot, 0, SpriteBox{0, 0, 20, 0}, 10, 0, solid, xs1, 1, 0, 1, 1, 0, 0,
            SpriteBox{px, 0, px, 0}, px, 0);
    };
    EXPECT_TRUE(hits(10, 1)) << "a maskless sprite counts solid";
    EXPECT_FALSE(hits(11, 1));
    // Mirrored: the offset of +1 puts the pixel one column left of the position.
    EXPECT_TRUE(hits(9, -1));
    EXPECT_FALSE(hits(10, -1));
    EXPECT_FALSE(hits(8, -1));
    // Scaled by −2, truncation toward zero takes local x in (−1, 1) as column 0: three room columns.
    EXPECT_TRUE(hits(8, -2));
    EXPECT_TRUE(hits(10, -2));
    EXPECT_FALSE(hits(7, -2));
    EXPECT_FALSE(hits(11, -2));
    for (int zero = 0; zero < 4; zero++) {
        SCOPED_TRACE(zero);
        float s[4] = {1, 1, 1, 1};
        s[zero] = 0;
        EXPECT_FALSE(Sprite_CollideSprites(solid, 0, SpriteBox{0, 0, 0, 0}, 0, 0, solid, s[0], s[1], 0, s[2], s[3], 0,
            0, SpriteBox{0, 0, 0, 0}, 0, 0));
    }
    // A frame far from the other: the clipped overlap is empty.
    EXPECT_FALSE(Sprite_CollideSprites(dot, 0, ALL, 500, 0, solid, 1, 1, 0, 1, 1, 0, 0, ALL, 0, 0));
    EXPECT_FALSE(Sprite_CollideSprites(dot, 0, ALL, 500, 0, solid, 1, 1, 30, 1, 1, 0, 0, ALL, 0, 0));
}

}  // namespace
