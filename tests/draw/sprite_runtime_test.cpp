// Sprites made at run time: image files and strips, transparency, failures that leave no slot, copies,
// merges and alpha from another sprite, frames from bitmaps, and images fetched from a loopback server.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "draw/draw_setup.h"
#include "draw/sprite_lifetime.h"
#include "support/jpeg_writer.h"
#include "core/memory_manager.h"
#include "draw/sprite_runtime.h"
#include "gpu/image.h"
#include "gpu/batch.h"
#include "support/async_fixture.h"
#include "net/http_request.h"
#include "os/load_save.h"
#include "sprite/sprite_table.h"
#include "support/gl_fixture.h"
#include "support/loopback_http_server.h"
#include "support/script_values.h"
#include "support/temp_dir.h"

namespace {

// A w × h bitmap whose pixel (x, y) is colour(x, y) (0xAABBGGRR).
template <typename F>
CBitmap32 MakeBitmap(int32_t w, int32_t h, F colour)
{
    std::vector<uint32_t> pixels(size_t(w) * size_t(h));
    for (int32_t y = 0; y < h; y++)
        for (int32_t x = 0; x < w; x++)
            pixels[size_t(y) * size_t(w) + size_t(x)] = colour(x, y);
    CBitmap32 b;
    b.InitFromPixels32(reinterpret_cast<const uint8_t*>(pixels.data()), w, h, false, false);
    return b;
}

// A JPEG whose frame header gives a 0 × 0 image: libjpeg stops with an error.
std::string EmptyJpeg()
{
    const uint8_t bytes[] = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x11, 0x00,
        0xFF, 0xD9};
    // The length is passed because the data contains zero bytes. A string built from the pointer
    // alone would end at the first of them.
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// Reads straight from the row-major pixel array without a bounds check, so frame must be below
// m_bitmapCount and x, y must lie inside the bitmap. The result is 0xAABBGGRR: shifting right by
// 24 gives alpha, masking with 0xFF gives red.
uint32_t Pixel(const CSprite* s, int32_t frame, int32_t x, int32_t y)
{
    const CBitmap32* b = s->m_bitmaps[frame];
    return b->m_pixels[size_t(y) * size_t(b->m_width) + size_t(x)];
}

// Sprites in a window with the bundle in a scratch directory.
class SpriteRuntime : public GLWindowTest {
protected:
    void SetUp() override
    {
        GLWindowTest::SetUp();
        // The slash ends the prefix so that a bare name such as "strip.png" resolves to a file
        // inside the scratch directory.
        LoadSave_SetBundlePrefix((m_bundle.Path() + "/").c_str());
    }
    void TearDown() override
    {
        Sprite_Free();
        // The prefix names a directory that belongs to this fixture object, so it is cleared here,
        // before the object and its m_bundle are destroyed.
        LoadSave_SetBundlePrefix(nullptr);
    }
    // A PNG in the bundle.
    void WritePng(const char* name, const CBitmap32& b) { ASSERT_TRUE(write_png_file(&b, m_bundle.File(name).c_str())); }
    // Stores the bytes exactly as given, whatever the file name claims. Binary mode and the
    // explicit size keep zero bytes and line ends intact, which the damaged and misnamed images
    // depend on.
    void WriteBytes(const char* name, const std::string& bytes)
    {
        FILE* f = std::fopen(m_bundle.File(name).c_str(), "wb");
        // A fatal assertion leaves only this helper, not the test that called it. It also needs a
        // void return type, which is why the helper reports nothing back.
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    // Fills just the settings these tests vary; the remaining fields of SpriteLoadOptions keep
    // their defaults. The origin is optional because few tests look at it.
    static SpriteLoadOptions Options(int32_t frames, bool precise, bool transparent, int32_t ox = 0, int32_t oy = 0)
    {
        SpriteLoadOptions o;
        o.frames = frames;
        o.precise = precise;
        o.transparent = transparent;
        o.originX = ox;
        o.originY = oy;
        return o;
    }
    // GoogleTest builds a new fixture object for each test, so each one starts with its own
    // directory and may reuse names such as "strip.png".
    TempDir m_bundle;
};

// Column x of the strip is red x, so frames show where they were cut.
CBitmap32 Strip()
{
    // Red holds the column and green the row. Both fit in a byte because the strip is 96 × 32, so
    // one pixel tells exactly where it came from: with 3 frames, the first pixel of frame 2 has
    // red 64.
    return MakeBitmap(96, 32, [](int32_t x, int32_t y) { return 0xFF000000u | uint32_t(y) << 8 | uint32_t(x); });
}

// The frame width is the strip width divided by the frame count, rounded down. For 5 frames, 96 /
// 5 is 19, the frames use 95 columns and column 95 belongs to none of them.
TEST_F(SpriteRuntime, StripsSplitIntoFramesAndTheLastColumnsAreDropped)
{
    WritePng("strip.png", Strip());
    struct Case {
        // The cases are an even split, a split with a remainder, a count of 0 that is treated as
        // one frame, and the largest count that still leaves one column per frame.
        int32_t frames, width;
    } cases[] = {{3, 32}, {5, 19}, {0, 96}, {96, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        int32_t index = Sprite_Add("strip.png", Options(c.frames, true, false, 4, 5));
        // Fatal, because the index is used to fetch the sprite and the following lines dereference
        // it.
        ASSERT_GE(index, 0);
        CSprite* s = Sprite_Data(index);
        // The count the sprite should report, which differs from the requested one when that is
        // below 1.
        int32_t frames = c.frames < 1 ? 1 : c.frames;
        EXPECT_EQ(s->m_frameCount, frames);
        EXPECT_EQ(s->m_width, c.width);
        EXPECT_EQ(s->m_height, 32);
        ASSERT_EQ(s->m_bitmapCount, frames);
        // The left edge of the last frame shows whether the cuts drift. With 5 frames it must be
        // column 19 * 4 = 76, and with 96 frames column 95.
        EXPECT_EQ(Pixel(s, frames - 1, 0, 0) & 0xFF, uint32_t(c.width * (frames - 1)));
        EXPECT_EQ(s->m_bboxMode, uint32_t(SPRITE_BBOX_AUTOMATIC));
        EXPECT_TRUE(s->m_preload);
        EXPECT_EQ(s->m_xOrigin, 4);
        EXPECT_EQ(s->m_yOrigin, 5);
        EXPECT_FALSE(s->m_masksBuilt) << "masks only for precise and transparent";
        EXPECT_STREQ(Sprite_GetName(index), ("__newsprite" + std::to_string(index)).c_str());
        // Looking the generated name up again checks that the sprite is registered under it, not
        // merely labelled with it.
        EXPECT_EQ(Sprite_Find(Sprite_GetName(index)), index);
        EXPECT_GE(s->m_textures[0], 0);
    }
    // More frames than columns: no frame would have a column, so the load fails like bad data.
    int32_t count = Sprite_Count();
    // 96 / 97 rounds down to a width of 0. The count is compared as well, since a failed load must
    // not leave an empty slot at the end of the table.
    EXPECT_EQ(Sprite_Add("strip.png", Options(97, false, false)), -1);
    EXPECT_EQ(Sprite_Count(), count);
}

// The same file is loaded twice and only the transparent option differs, so a difference between
// the two results comes from that option.
TEST_F(SpriteRuntime, TransparencyKeepsAlphaOrRemovesTheBackground)
{
    // Half-transparent background with one opaque blue pixel.
    WritePng("dot.png", MakeBitmap(4, 4, [](int32_t x, int32_t y) { return x == 1 && y == 2 ? 0xFFFF0000u : 0x80112233u; }));
    int32_t kept = Sprite_Add("dot.png", Options(1, true, false));
    ASSERT_GE(kept, 0);
    // Alpha 0x80 from the file must arrive unchanged: without the option, a half-transparent pixel
    // is neither made opaque nor cleared.
    EXPECT_EQ(Pixel(Sprite_Data(kept), 0, 0, 0), 0x80112233u);

    int32_t removed = Sprite_Add("dot.png", Options(1, true, true));
    ASSERT_GE(removed, 0);
    CSprite* s = Sprite_Data(removed);
    EXPECT_EQ(Pixel(s, 0, 1, 2) >> 24, 0xFFu);
    EXPECT_EQ(Pixel(s, 0, 0, 0) >> 24, 0u) << "the background colour is removed";
    // Fatal, because the mask array is read next. This load asks for both precise and transparent,
    // the combination for which masks are expected.
    ASSERT_TRUE(s->m_masksBuilt);
    // Mask bytes are laid out row by row with one byte per pixel, so (1, 2) in a 4-wide mask is
    // byte 2 * 4 + 1 = 9.
    EXPECT_EQ(s->m_masks[0].bytes[2 * 4 + 1], 1);
    EXPECT_EQ(s->m_masks[0].bytes[0], 0);
    // The box edges are inclusive. With a single solid pixel at (1, 2), left and right are both 1,
    // not 1 and 2.
    EXPECT_EQ(s->m_bbox.left, 1);
    EXPECT_EQ(s->m_bbox.right, 1);
    EXPECT_EQ(s->m_bbox.top, 2);
}

TEST_F(SpriteRuntime, MissingAndUndecodableFilesLeaveNoSlot)
{
    WriteBytes("text.png", "this is no image");
    WriteBytes("short.gif", "GIF8");
    // P is not a hexadecimal digit, so the escape ends after 89 and the file holds two bytes.
    WriteBytes("two.png", "\x89P");
    // New sprites go to the end of the table here, so this count is also the index, and thus the
    // name suffix, that a wrongly kept sprite would have. The loop uses it for both checks.
    int32_t before = Sprite_Count();
    for (const char* name : {"missing.png", "text.png", "short.gif", "two.png"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Sprite_Add(name, Options(1, false, false)), -1);
        EXPECT_EQ(Sprite_Count(), before);
        EXPECT_EQ(Sprite_Find(("__newsprite" + std::to_string(before)).c_str()), -1);
    }
    EXPECT_EQ(Sprite_Add(nullptr, Options(1, false, false)), -1);
    // A JPEG start that libjpeg rejects: a file load keeps its runtime error.
    WriteBytes("bad.jpg", EmptyJpeg());
    // Unlike the files above, which just answer -1, this one must raise. The text is captured so
    // that the decoder's own reason can be checked, and the slot count must still be unchanged.
    std::string message = Raised([] { Sprite_Add("bad.jpg", Options(1, false, false)); });
    EXPECT_NE(message.find("Empty JPEG image"), std::string::npos) << "libjpeg's own text: " << message;
    EXPECT_EQ(Sprite_Count(), before);
    // Only the bytes there are decide the kind.
    const uint8_t two[] = {0xFF, 0xD8};
    const uint8_t gif[] = {'G', 'I', 'F'};
    // Both arrays are true beginnings of their formats but too short to be accepted. The last call
    // passes length 0 with a valid pointer, so the length has to be checked before the first byte
    // is looked at.
    EXPECT_EQ(SpriteDraw_SniffImage(two, 2), SPRITE_IMAGE_OTHER);
    EXPECT_EQ(SpriteDraw_SniffImage(gif, 3), SPRITE_IMAGE_OTHER);
    EXPECT_EQ(SpriteDraw_SniffImage(two, 0), SPRITE_IMAGE_OTHER);
}

TEST_F(SpriteRuntime, TheFirstBytesDecideTheDecoderNotTheName)
{
    // A 1 × 1 GIF (white, colour 0) under a ".png" name, and a PNG under a ".gif" name.
    const uint8_t gif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0xFF, 0xFF,
        0xFF, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01,
        0x00, 0x3B};
    WriteBytes("really_gif.png", std::string(reinterpret_cast<const char*>(gif), sizeof gif));
    WritePng("really_png.gif", Strip());
    int32_t fromGif = Sprite_Add("really_gif.png", Options(1, false, false));
    ASSERT_GE(fromGif, 0);
    EXPECT_EQ(Sprite_Data(fromGif)->m_width, 1);
    // Masking off the top byte limits the check to the colour; alpha is not part of what this test
    // settles.
    EXPECT_EQ(Pixel(Sprite_Data(fromGif), 0, 0, 0) & 0xFFFFFF, 0xFFFFFFu);
    int32_t fromPng = Sprite_Add("really_png.gif", Options(1, false, false));
    ASSERT_GE(fromPng, 0);
    // A width of 96 shows that the whole strip was decoded as a PNG despite the ".gif" name.
    EXPECT_EQ(Sprite_Data(fromPng)->m_width, 96);
}

TEST_F(SpriteRuntime, FourChannelJpegsLoadAsOpaqueRgb)
{
    // Stored (inverted) C, M, Y, K 200, 100, 50, 128: red, green and blue are 100, 50, 25.
    std::vector<uint8_t> stored(8 * 8 * 4);
    for (size_t i = 0; i < stored.size(); i += 4) {
        // Each colour is the stored ink times the stored K over 255: 200 * 128 / 255 is about
        // 100.4, 100 * 128 / 255 about 50.2 and 50 * 128 / 255 about 25.1, which give 100, 50 and
        // 25.
        const uint8_t pixel[4] = {200, 100, 50, 128};
        std::copy(pixel, pixel + 4, stored.begin() + int64_t(i));
    }
    for (bool ycck : {false, true}) {
        SCOPED_TRACE(ycck ? "YCCK" : "CMYK");
        std::vector<uint8_t> file = Jpeg_Encode(8, 8, 4, stored, ycck);
        // Both passes write the same file name, so the second load must read the file again to see
        // the YCCK version.
        WriteBytes("four.jpg", std::string(file.begin(), file.end()));
        int32_t index = Sprite_Add("four.jpg", Options(1, false, false));
        ASSERT_GE(index, 0);
        // The picture is one flat colour, so the position does not matter. A flat 8 × 8 block also
        // keeps compression from blurring different colours into each other.
        const uint32_t pixel = Pixel(Sprite_Data(index), 0, 3, 5);
        EXPECT_EQ(pixel >> 24, 0xFFu);
        // The encoder's YCCK round trip may move a channel by a step.
        EXPECT_NEAR(int(pixel & 0xFF), 100, ycck ? 1 : 0);
        EXPECT_NEAR(int(pixel >> 8 & 0xFF), 50, ycck ? 1 : 0);
        EXPECT_NEAR(int(pixel >> 16 & 0xFF), 25, ycck ? 1 : 0);
    }
}

TEST_F(SpriteRuntime, DuplicatesDeletesAndReplaces)
{
    WritePng("strip.png", Strip());
    int32_t source = Sprite_Add("strip.png", Options(3, true, true));
    ASSERT_GE(source, 0);
    int32_t first = Sprite_Duplicate(source);
    int32_t second = Sprite_Duplicate(source);
    // Two copies in a row take neighbouring slots, and each is named after its own index instead
    // of inheriting the name of the source.
    EXPECT_EQ(second, first + 1);
    EXPECT_STREQ(Sprite_GetName(first), ("__newsprite" + std::to_string(first)).c_str());
    EXPECT_STREQ(Sprite_GetName(second), ("__newsprite" + std::to_string(second)).c_str());
    EXPECT_EQ(Sprite_Data(second)->m_frameCount, 3);
    // Frame 2 starts at column 64, so equal pixels here show that the later frames were copied
    // too, not just the first.
    EXPECT_EQ(Pixel(Sprite_Data(second), 2, 0, 5), Pixel(Sprite_Data(source), 2, 0, 5));
    EXPECT_EQ(Sprite_Duplicate(999), -1);

    // Copied into a string before the delete, so the lookup below does not depend on a pointer
    // into the deleted sprite.
    std::string name = Sprite_GetName(first);
    EXPECT_TRUE(Sprite_Delete(first));
    // Deleting an empty slot answers false. The slot stays in the table, which lets the replace
    // below address it by the same index.
    EXPECT_FALSE(Sprite_Delete(first));
    EXPECT_EQ(Sprite_Find(name.c_str()), -1);

    // Replace into the deleted slot fills it again under its own name; a missing file answers false.
    EXPECT_FALSE(Sprite_Replace(first, "missing.png", Options(1, false, false)));
    EXPECT_FALSE(Sprite_Exists(first));
    EXPECT_TRUE(Sprite_Replace(first, "strip.png", Options(2, false, false)));
    EXPECT_EQ(Sprite_Data(first)->m_frameCount, 2);
    EXPECT_EQ(Sprite_Find(Sprite_GetName(first)), first);
    EXPECT_FALSE(Sprite_Replace(-1, "strip.png", Options(1, false, false)));
    // Sprite_Count() is the first index past the table. Together with -1 it covers both ends of
    // the valid range.
    EXPECT_FALSE(Sprite_Replace(Sprite_Count(), "strip.png", Options(1, false, false)));

    // Assigning takes over the frames, so the count drops from 3 to 2, but the target keeps its
    // own m_index. Copying that field along would make two slots claim the same index.
    EXPECT_TRUE(Sprite_Assign(second, first));
    EXPECT_EQ(Sprite_Data(second)->m_frameCount, 2);
    EXPECT_EQ(Sprite_Data(second)->m_index, second);
    EXPECT_FALSE(Sprite_Assign(second, 999));
}

TEST_F(SpriteRuntime, MergeResizesTheSourceFramesOrRaises)
{
    WritePng("strip.png", Strip());
    // The four pixels have red 0, 40, 80 and 120, so each corner of the enlarged frame can be
    // traced to one source pixel.
    WritePng("small.png", MakeBitmap(2, 2, [](int32_t x, int32_t y) { return 0xFF000000u | uint32_t(x + 2 * y) * 40; }));
    int32_t big = Sprite_Add("strip.png", Options(3, false, false));
    int32_t small = Sprite_Add("small.png", Options(1, false, false));
    CSprite* s = Sprite_Data(big);
    SpriteDraw_Merge(s, Sprite_Data(small));
    ASSERT_EQ(s->m_frameCount, 4);
    ASSERT_EQ(s->m_bitmapCount, 4);
    // The 2 × 2 frame is scaled up to the destination's frame size, 96 / 3 = 32 wide and 32 high,
    // so that all four frames share one size.
    EXPECT_EQ(s->m_bitmaps[3]->m_width, 32);
    EXPECT_EQ(s->m_bitmaps[3]->m_height, 32);
    // Nearest neighbour: the top-left 16 × 16 block is source pixel (0, 0), the bottom-right (1, 1).
    EXPECT_EQ(Pixel(s, 3, 15, 15) & 0xFF, 0u);
    // Column 16 maps to source column 16 * 2 / 32 = 1, and the row likewise, while 15 still maps
    // to 0. Testing both sides of the boundary would expose blending or a shift by one.
    EXPECT_EQ(Pixel(s, 3, 16, 16) & 0xFF, 120u);
    EXPECT_EQ(s->m_ownedEntryCount, 4);

    CSprite* empty = Sprite_Data(Sprite_Create());
    // A sprite without frames is refused on either side, with a message that says which side it
    // was. The two calls use the same pair in swapped order.
    EXPECT_NE(Raised([&] { SpriteDraw_Merge(empty, s); })
                  .find("sprite_merge() requires the destination sprite to have been duplicated"),
        std::string::npos);
    EXPECT_NE(Raised([&] { SpriteDraw_Merge(s, empty); })
                  .find("sprite_merge() requires the source sprite to have been duplicated"),
        std::string::npos);
    // The refused merges must not have appended anything to the valid sprite.
    EXPECT_EQ(s->m_frameCount, 4);
}

TEST_F(SpriteRuntime, AlphaFromAnotherSpriteAndFramesFromBitmaps)
{
    WritePng("colour.png", MakeBitmap(2, 1, [](int32_t, int32_t) { return 0xC0FFFFFFu; }));
    // Frame 0 grey 90 everywhere, frame 1 white on the left, black on the right.
    WritePng("grey.png", MakeBitmap(4, 1, [](int32_t x, int32_t) {
        return x < 2 ? 0xFF5A5A5Au : x == 2 ? 0xFFFFFFFFu : 0xFF000000u;
    }));
    int32_t target = Sprite_Add("colour.png", Options(1, true, false));
    // Split in two, the 4-wide image gives frames of 2 × 1, the size of the target, so the alpha
    // values map pixel to pixel without scaling.
    int32_t mask = Sprite_Add("grey.png", Options(2, false, false));
    CSprite* t = Sprite_Data(target);
    // Three target frames over two source frames: frame 2 wraps to source frame 0.
    CBitmap32 extra = MakeBitmap(2, 1, [](int32_t, int32_t) { return 0xFFFFFFFFu; });
    ASSERT_TRUE(SpriteDraw_AddFrameFromBitmap(t, &extra, false, false, true));
    ASSERT_TRUE(SpriteDraw_AddFrameFromBitmap(t, &extra, false, false, true));
    ASSERT_EQ(t->m_frameCount, 3);
    // Set by hand to a box that leaves out column 0. The check further down can then tell a kept
    // box from one recalculated from the new alpha.
    t->m_bbox = SpriteBox{1, 0, 1, 0};
    SpriteDraw_SetAlphaFromSprite(t, Sprite_Data(mask));
    EXPECT_EQ(Pixel(t, 0, 0, 0) >> 24, 0x5Au) << "min(0xC0, 90)";
    // Frame 1 was opaque white, so its alpha becomes exactly the grey value of the source: 255 on
    // the white left pixel and 0 on the black right one.
    EXPECT_EQ(Pixel(t, 1, 0, 0) >> 24, 0xFFu);
    EXPECT_EQ(Pixel(t, 1, 1, 0) >> 24, 0u);
    EXPECT_EQ(Pixel(t, 2, 0, 0) >> 24, 0x5Au) << "frame 2 takes source frame 0";
    EXPECT_EQ(t->m_bbox.left, 1) << "the box is kept";

    // A new frame is brought to the sprite's size.
    CBitmap32 wide = MakeBitmap(8, 3, [](int32_t x, int32_t) { return 0xFF000000u | uint32_t(x); });
    ASSERT_TRUE(SpriteDraw_AddFrameFromBitmap(t, &wide, false, false, false));
    EXPECT_EQ(t->m_bitmaps[3]->m_width, 2);
    EXPECT_EQ(t->m_bitmaps[3]->m_height, 1);
    // Shrinking 8 columns to 2 takes every fourth one: column 1 comes from source column 1 * 8 / 2
    // = 4, whose red is 4.
    EXPECT_EQ(Pixel(t, 3, 1, 0) & 0xFF, 4u);

    CSprite* fresh = Sprite_Data(Sprite_Create());
    EXPECT_NE(Raised([&] { SpriteDraw_SetAlphaFromSprite(fresh, t); })
                  .find("sprite_set_alpha_from_sprite() requires the destination sprite to have been duplicated"),
        std::string::npos);
    SpriteDraw_SetAlphaFromSprite(fresh, nullptr); // no frames in the source: nothing
    // The sprite had no frames and so no size to fit, so it takes the bitmap's 8 × 3 instead of
    // scaling the bitmap. Pixel (3, 0) must therefore still have red 3.
    SpriteDraw_SetFromBitmap(fresh, &wide, true, false, false, true, 1, 2, false);
    EXPECT_EQ(fresh->m_width, 8);
    EXPECT_EQ(fresh->m_frameCount, 1);
    EXPECT_EQ(fresh->m_xOrigin, 1);
    EXPECT_EQ(Pixel(fresh, 0, 3, 0), 0xFF000003u);
}

// Images over HTTP: a room with an instance that records event 60, and a loopback server.
class SpriteUrl : public AsyncFixture {
protected:
    void SetUp() override
    {
        // If a fatal assertion fails in SetUp, GoogleTest skips the test body, so no test runs
        // without the window.
        ASSERT_TRUE(GLFixture_Open(64, 64));
        AsyncFixture::SetUp();
        TempDir dir;
        CBitmap32 strip = MakeBitmap(6, 2, [](int32_t x, int32_t) { return 0xFF000000u | uint32_t(x); });
        ASSERT_TRUE(write_png_file(&strip, dir.File("s.png").c_str()));
        // The server answers from these bytes in memory, so the temporary directory can disappear
        // when SetUp returns.
        m_png = ReadWholeFile(dir.File("s.png"));
        m_server.SetReply("/s.png", 200, m_png);
        m_server.SetReply("/garbage", 200, "not an image at all");
        m_server.SetReply("/badjpeg", 200, EmptyJpeg());
    }
    void TearDown() override
    {
        AsyncFixture::TearDown();
        Sprite_Free();
    }
    // The count is the total since the test began, not the number of new events. A test that waits
    // again passes a higher number, such as 2 after 1 or the current size plus one.
    bool WaitForEvents(size_t count)
    {
        return PumpUntil([&] { return s_seen.size() >= count; });
    }
    LoopbackHttpServer m_server;
    std::string m_png;
};

TEST_F(SpriteUrl, TheIndexComesAtOnceAndEvent60BringsTheFrames)
{
    SpriteLoadOptions o;
    o.frames = 2;
    int32_t index = Sprite_Add(m_server.Url("/s.png").c_str(), o);
    ASSERT_GE(index, 0);
    EXPECT_TRUE(Sprite_Exists(index));
    // Nothing has been pumped yet, so the slot exists but has no frames. Code that uses the index
    // straight away must cope with that.
    EXPECT_EQ(Sprite_Data(index)->m_frameCount, 0);
    m_instance->i_spriteindex = index;
    // Cleared by hand so that finding it set afterwards shows that the arriving frames invalidated
    // the box of an instance using this sprite.
    m_instance->m_instanceFlags &= ~INSTANCE_FLAG_BBOX_DIRTY;
    ASSERT_TRUE(WaitForEvents(1));
    EXPECT_EQ(s_seen[0].number, 60);
    EXPECT_EQ(s_seen[0].entries, (MapEntries{{"filename", m_server.Url("/s.png")}, {"id", std::to_string(index)},
                                     {"http_status", "200"}, {"status", "0"}}));
    CSprite* s = Sprite_Data(index);
    EXPECT_EQ(s->m_frameCount, 2);
    // The served strip is 6 wide and two frames were asked for, so each is 3 wide. The default
    // options in the replace below give one frame of 6.
    EXPECT_EQ(s->m_width, 3);
    EXPECT_NE(m_instance->m_instanceFlags & INSTANCE_FLAG_BBOX_DIRTY, 0u);

    // Replace of a URL answers false and fills the slot when the data comes.
    int32_t other = Sprite_Create();
    EXPECT_FALSE(Sprite_Replace(other, m_server.Url("/s.png").c_str(), SpriteLoadOptions{}));
    ASSERT_TRUE(WaitForEvents(2));
    EXPECT_EQ(Sprite_Data(other)->m_frameCount, 1);
    EXPECT_EQ(Sprite_Data(other)->m_width, 6);
}

TEST_F(SpriteUrl, FailuresStillPerformTheEventAndNeverRaise)
{
    int32_t missing = Sprite_Add(m_server.Url("/status/404").c_str(), SpriteLoadOptions{});
    ASSERT_TRUE(WaitForEvents(1));
    EXPECT_EQ(s_seen[0].entries.at("http_status"), "404");
    // The HTTP error shows only in "http_status"; "status" is "0" just as after a success. The
    // slot is kept but stays without frames.
    EXPECT_EQ(s_seen[0].entries.at("status"), "0");
    EXPECT_EQ(Sprite_Data(missing)->m_frameCount, 0);

    for (const char* path : {"/garbage", "/badjpeg"}) {
        SCOPED_TRACE(path);
        // Events from the earlier requests remain in s_seen, so the wait is measured from the
        // current size.
        size_t seen = s_seen.size();
        int32_t index = Sprite_Add(m_server.Url(path).c_str(), SpriteLoadOptions{});
        testing::internal::CaptureStdout();
        bool performed = WaitForEvents(seen + 1);
        // The capture is ended before the fatal assertion. Returning with it still active would
        // swallow later output and break the next capture.
        std::string log = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(performed);
        EXPECT_NE(log.find("Failed to decode data in Sprite_Add " + m_server.Url(path) + "\n"), std::string::npos);
        EXPECT_EQ(s_seen.back().entries.at("http_status"), "200");
        EXPECT_EQ(Sprite_Data(index)->m_frameCount, 0);
    }
    // A slot deleted before its data came stays empty.
    int32_t gone = Sprite_Add(m_server.Url("/s.png").c_str(), SpriteLoadOptions{});
    // Nothing is pumped between the request and the delete, so the answer is handled when the slot
    // is already empty. The event must still come, carrying the old index.
    Sprite_Delete(gone);
    size_t seen = s_seen.size();
    ASSERT_TRUE(WaitForEvents(seen + 1));
    EXPECT_FALSE(Sprite_Exists(gone));
    EXPECT_EQ(s_seen.back().entries.at("id"), std::to_string(gone));
}

}  // namespace
