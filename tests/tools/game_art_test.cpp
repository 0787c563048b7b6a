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

#include "support/temp_dir.h"

namespace {

struct Frame {
    int page = 0, x = 0, y = 0, w = 0, h = 0;
};

// The art stage's result: pages as RGBA bytes, frames by sprite, boxes by sprite.
struct BuiltArt {
    std::vector<std::vector<uint8_t>> pages;
    std::map<int, std::vector<Frame>> frames;
    std::map<int, std::vector<int>> boxes;

    bool Load(const std::string& dir)
    {
        std::istringstream index(ReadWholeFile(dir + "/index.txt"));
        size_t pageCount = 0;
        for (std::string line; std::getline(index, line);) {
            std::istringstream in(line);
            std::string kind;
            in >> kind;
            if (kind == "pages")
                in >> pageCount;
            int sprite, frame;
            Frame f;
            if (kind == "frame" && in >> sprite >> frame >> f.page >> f.x >> f.y >> f.w >> f.h)
                frames[sprite].push_back(f);
            std::vector<int> b(4);
            if (kind == "box" && in >> sprite >> b[0] >> b[1] >> b[2] >> b[3])
                boxes[sprite] = b;
        }
        for (size_t p = 0; p < pageCount; p++) {
            const std::string file = ReadWholeFile(dir + "/art_page_" + std::to_string(p) + ".png");
            png_image image{};
            image.version = PNG_IMAGE_VERSION;
            if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
                return false;
            image.format = PNG_FORMAT_RGBA;
            pages.emplace_back(PNG_IMAGE_SIZE(image));
            if (!png_image_finish_read(&image, nullptr, pages.back().data(), 0, nullptr))
                return false;
        }
        return pageCount > 0;
    }
    // RGBA of pixel (x, y) of a frame; coordinates may reach outside the frame onto its page.
    const uint8_t* Pixel(const Frame& f, int x, int y) const
    {
        return &pages[size_t(f.page)][(size_t(f.y + y) * 2048 + size_t(f.x + x)) * 4];
    }
    // Mean relative luminance of the opaque pixels of the rectangle (frame pixels, right and bottom exclusive).
    double Luminance(const Frame& f, int x0, int y0, int x1, int y1) const
    {
        auto linear = [](uint8_t c) {
            const double v = c / 255.0;
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        double sum = 0;
        size_t count = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) {
                const uint8_t* p = Pixel(f, x, y);
                if (p[3] != 255)
                    continue;
                sum += 0.2126 * linear(p[0]) + 0.7152 * linear(p[1]) + 0.0722 * linear(p[2]);
                count++;
            }
        return count ? sum / double(count) : -1;
    }
    bool Same(const Frame& a, const Frame& b) const
    {
        for (int y = 0; y < a.h; y++)
            for (int x = 0; x < a.w; x++)
                if (!std::equal(Pixel(a, x, y), Pixel(a, x, y) + 4, Pixel(b, x, y)))
                    return false;
        return true;
    }
};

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
