// The built art as the pages hold it: each sprite's record against its pixels, frames the code chooses told
// apart, the border around every frame, and the contrast under the interface's text.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "built_art.h"
#include "support/temp_dir.h"

namespace {

class BuiltArtTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        art = new BuiltArt;
        loaded = art->Load(VANTREL_BUILT_STAGES "/art");
    }
    static void TearDownTestSuite()
    {
        delete art;
        art = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(loaded) << "the art stage's pages cannot be read"; }
    static BuiltArt* art;
    static bool loaded;
};
BuiltArt* BuiltArtTest::art = nullptr;
bool BuiltArtTest::loaded = false;

} // namespace

// Each stored box is the box of the pixels with alpha above 0 over all frames, read from the pages; two pixels
// around every frame are clear, so interpolation never pulls in a neighbour.
TEST_F(BuiltArtTest, BoxesHoldTheDrawnPixelsAndEveryFrameHasAClearBorder)
{
    for (const auto& [sprite, frames] : art->frames) {
        SCOPED_TRACE(sprite);
        int box[4] = {1 << 20, 1 << 20, -1, -1};
        for (const Frame& f : frames) {
            for (int y = -2; y < f.h + 2; y++)
                for (int x = -2; x < f.w + 2; x++) {
                    const bool inside = x >= 0 && y >= 0 && x < f.w && y < f.h;
                    const uint8_t alpha = art->Pixel(f, x, y)[3];
                    if (!inside) {
                        ASSERT_EQ(alpha, 0) << "border pixel " << x << "," << y;
                    } else if (alpha > 0) {
                        box[0] = std::min(box[0], x);
                        box[1] = std::min(box[1], y);
                        box[2] = std::max(box[2], x);
                        box[3] = std::max(box[3], y);
                    }
                }
        }
        ASSERT_EQ(art->boxes.count(sprite), 1u);
        EXPECT_EQ(art->boxes[sprite], (std::vector<int>{box[0], box[1], box[2], box[3]}));
    }
    // Every enemy kind, at the spawn point (518, 130) with its origin (48, 32), covers x 510-526 and y 110-150,
    // where the shots, the slash and the beam meet it.
    for (int sprite : {5, 7, 9, 10, 12, 13, 15, 16, 17, 18, 19, 20, 22, 23, 24}) {
        const std::vector<int>& b = art->boxes[sprite];
        EXPECT_LE(518 - 48 + b[0], 510) << sprite;
        EXPECT_GE(518 - 48 + b[2], 526) << sprite;
        EXPECT_LE(130 - 32 + b[1], 110) << sprite;
        EXPECT_GE(130 - 32 + b[3], 150) << sprite;
    }
}

// The portrait's expressions, the emotes and the four button states are chosen by code: no two alike.
TEST_F(BuiltArtTest, FramesTheCodeChoosesDifferPairwise)
{
    for (int sprite : {32, 37, 39, 42, 44, 50, 51, 53, 54, 55, 56}) {
        const std::vector<Frame>& frames = art->frames[sprite];
        ASSERT_GE(frames.size(), 4u) << sprite;
        for (size_t a = 0; a < frames.size(); a++)
            for (size_t b = 0; b < a; b++)
                EXPECT_FALSE(art->Same(frames[a], frames[b])) << sprite << ": frames " << a << " and " << b;
    }
}

// Black text sits on light panels, white or coloured text on dark ones.
TEST_F(BuiltArtTest, PanelsUnderBlackTextAreLightAndTheRestDark)
{
    struct Area {
        int sprite, x0, y0, x1, y1; // x1, y1 exclusive; -1 for the frame's edge
        bool light;
    };
    const std::vector<Area> areas = {
        {31, 6, 6, 250, 58, true},        // the dialogue box inside its rim
        {94, 0, 0, -1, -1, true},         // tooltip
        {47, 0, 0, -1, -1, true},         // shop panel
        {48, 0, 0, -1, -1, true},         // options panel
        {36, 0, 0, -1, -1, false},        // name plate (orange name)
    };
    std::vector<Area> all = areas;
    for (int sidebar : {60, 111, 116, 120}) {
        all.push_back({sidebar, 0, 70, -1, 181, true});
        all.push_back({sidebar, 0, 0, -1, 70, false});
        all.push_back({sidebar, 0, 181, -1, -1, false});
    }
    for (int button : {39, 42, 44, 50, 51, 53, 54, 55, 56})
        all.push_back({button, 72, 0, -1, -1, false}); // labels green or red, right of the icon
    for (const Area& a : all)
        for (size_t k = 0; k < art->frames[a.sprite].size(); k++) {
            const Frame& f = art->frames[a.sprite][k];
            const double l = art->Luminance(f, a.x0, a.y0, a.x1 < 0 ? f.w : a.x1, a.y1 < 0 ? f.h : a.y1);
            if (a.light)
                EXPECT_GE(l, 0.7) << a.sprite << " frame " << k << " rows " << a.y0;
            else
                EXPECT_LE(l, 0.3) << a.sprite << " frame " << k << " rows " << a.y0;
        }
}
