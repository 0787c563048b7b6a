// CBitmap32: fills, gradients, background removal and edge passes, resize, sub-rectangles, conversions from and
// to TBitmap and the stream form.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "data/stream.h"
#include "gpu/image.h"

// Checks pixel results of CBitmap32 as literal 32-bit words, alpha in the top byte, then red,
// green and blue. Most tests build a small bitmap through Fill or one of the Init calls, run one
// operation on it and read single words back through Pixel, which indexes rows from the top
// without a bounds check, so a test must stay inside the width and height. Stream_Of and
// MakeTBitmap build the inputs for loading and conversion, and what they return is released by the
// test. Failure cases start from a valid bitmap, so that they also show the old pixels being
// dropped.
static uint32_t Pixel(const CBitmap32& b, int32_t x, int32_t y)
{
    return b.m_pixels[size_t(y) * size_t(b.m_width) + size_t(x)];
}

// The words are given row by row, top row first, and there must be w × h of them. Both flags are
// false, so the pixels arrive with neither background removal nor smoothing.
static void Fill(CBitmap32& b, int32_t w, int32_t h, const std::vector<uint32_t>& words)
{
    b.InitFromPixels32(reinterpret_cast<const uint8_t*>(words.data()), w, h, false, false);
    ASSERT_TRUE(b.m_valid);
}

TEST(Bitmap32, FilledIsAtLeastOnePixelOfTheColourInArgbOrder)
{
    CBitmap32 b;
    // Zero and negative sizes are both raised to 1, which gives one pixel of 4 bytes rather than
    // an invalid bitmap.
    b.InitFilled(0, -3, 0x0000FF);
    ASSERT_TRUE(b.m_valid);
    EXPECT_EQ(b.m_width, 1);
    EXPECT_EQ(b.m_height, 1);
    EXPECT_EQ(b.m_byteLength, 4u);
    EXPECT_EQ(Pixel(b, 0, 0), 0xFFFF0000u);
    b.InitFilled(2, 3, 0x123456);
    EXPECT_EQ(b.m_byteLength, 24u);
    // The fill colour is 0x00BBGGRR, so 0x123456 has blue 0x12, green 0x34 and red 0x56; the
    // stored word swaps red and blue and adds alpha 255.
    EXPECT_EQ(Pixel(b, 1, 2), 0xFF563412u);
}

TEST(Bitmap32, Gradients)
{
    struct Case {
        int32_t kind, w, h, x, y;
        uint32_t red; // red channel of the pixel, black to white
    };
    // Kinds 0 and 1 divide the column or row by the full size: column 1 of 4 gives 255 / 4 =
    // 63.75, rounded to 64, and column 3 gives 191. Kinds 2, 4 and 5 rise from the edges inwards
    // at twice that rate: in 5 pixels the middle one, two steps from either edge, gives 255 × 4 /
    // 5 = 204. Kind 9 leaves the tested pixel at the first colour.
    const Case cases[] = {
        {0, 4, 1, 0, 0, 0}, {0, 4, 1, 1, 0, 64}, {0, 4, 1, 2, 0, 128}, {0, 4, 1, 3, 0, 191}, // never reaches white
        {1, 1, 4, 0, 3, 191}, {1, 3, 4, 2, 1, 64},                                            // by row
        {2, 5, 5, 0, 0, 0}, {2, 5, 5, 4, 2, 0}, {2, 5, 5, 2, 2, 204}, {2, 5, 5, 1, 2, 102},
        {3, 4, 4, 1, 1, 0}, {3, 4, 4, 2, 2, 128}, {3, 4, 4, 1, 2, 128}, {3, 4, 4, 1, 0, 0},
        {4, 4, 1, 0, 0, 0}, {4, 4, 1, 1, 0, 128}, {4, 4, 1, 2, 0, 128}, {4, 4, 1, 3, 0, 0},
        {5, 1, 5, 0, 2, 204}, {5, 1, 5, 0, 4, 0},
        {9, 3, 3, 1, 1, 0},
    };
    for (const Case& c : cases) {
        CBitmap32 b;
        b.InitGradient(c.w, c.h, 0x000000, 0xFFFFFF, c.kind);
        ASSERT_TRUE(b.m_valid);
        uint32_t word = Pixel(b, c.x, c.y);
        EXPECT_EQ(word >> 16 & 0xFF, c.red) << "kind " << c.kind << " at " << c.x << "," << c.y;
        EXPECT_EQ(word >> 24, 0xFFu);
        EXPECT_EQ(word & 0xFF, word >> 16 & 0xFF); // grey: blue equals red
    }
    CBitmap32 coloured; // channels come from the 0x00BBGGRR colours
    coloured.InitGradient(2, 1, 0x0000FF, 0xFF0000, 0);
    EXPECT_EQ(Pixel(coloured, 0, 0), 0xFFFF0000u);
    // Column 1 of 2 lies halfway, so red falls and blue rises to 127.5, rounded to 0x80 in both.
    EXPECT_EQ(Pixel(coloured, 1, 0), 0xFF800080u);
}

TEST(Bitmap32, BackgroundRemovalKeysOnTheBottomLeftPixelAtAnyAlpha)
{
    // The key has alpha 0 here so that each pixel below can put its own alpha over the same
    // colour.
    const uint32_t key = 0x00FF00FF, other = 0xFF102030;
    CBitmap32 b;
    // Top-left is opaque white; bottom-left is the key; (2, 0) is the key colour at another alpha.
    Fill(b, 3, 2, {0xFFFFFFFF, other, 0x80000000 | key, 0xFF000000 | key, 0xFF000000 | key, other});
    b.RemoveBackground(false);
    // White survives because the key is read from the bottom-left pixel; a key read from the
    // top-left would have removed this one.
    EXPECT_EQ(Pixel(b, 0, 0), 0xFFFFFFFFu);
    // Each removed pixel takes an opaque neighbour's colour at alpha 0: left first, then right, above, below.
    EXPECT_EQ(Pixel(b, 2, 0), other & 0x00FFFFFF);          // left
    EXPECT_EQ(Pixel(b, 0, 1), 0x00FFFFFFu);                 // left none, right removed, above white
    EXPECT_EQ(Pixel(b, 1, 1), other & 0x00FFFFFF);          // left already transparent, right opaque
}

TEST(Bitmap32, BleedingLooksLeftRightAboveBelowInScanOrder)
{
    const uint32_t A = 0xFF0000AA, B = 0xFF0000BB, C = 0xFF0000CC, D = 0xFF0000DD;
    struct Case {
        std::vector<uint32_t> words; // 3 × 3, centre transparent
        uint32_t centre;
    };
    // In the 3 × 3 rows, C is above the centre, A to its left, B to its right and D below. The
    // expected words have alpha 0: the centre takes a neighbour's colour but stays transparent.
    const Case cases[] = {
        {{0, C, 0, A, 0, B, 0, D, 0}, 0xAA}, // left wins
        {{0, C, 0, 0, 0, B, 0, D, 0}, 0xBB}, // then right
        {{0, C, 0, 0, 0, 0, 0, D, 0}, 0xCC}, // then above
        {{0, 0, 0, 0, 0, 0, 0, D, 0}, 0xDD}, // then below
    };
    for (const Case& c : cases) {
        CBitmap32 b;
        Fill(b, 3, 3, c.words);
        b.BleedColours();
        EXPECT_EQ(Pixel(b, 1, 1), c.centre);
    }
    CBitmap32 b; // a pixel changed earlier stays transparent, so it is not a source for the next
    Fill(b, 3, 1, {0, 0, B});
    b.BleedColours();
    // Its only neighbour is the transparent middle pixel, which has no opaque colour to give, so
    // it stays 0.
    EXPECT_EQ(Pixel(b, 0, 0), 0u);
    EXPECT_EQ(Pixel(b, 1, 0), 0xBBu);
}

TEST(Bitmap32, SmoothingOnlyFollowsRemovalAndTakes32PerTransparentNeighbour)
{
    const std::vector<uint32_t> words = {0xFF000000, 0xFF112233, 0xFF112233, 0xFF112233};
    CBitmap32 plain;
    // Smoothing is asked for without removal, and the words must come back unchanged.
    plain.InitFromPixels32(reinterpret_cast<const uint8_t*>(words.data()), 2, 2, false, true);
    EXPECT_EQ(std::vector<uint32_t>(plain.m_pixels, plain.m_pixels + 4), words);

    CBitmap32 b; // bottom-left keys black... of which there is none but itself
    // Both pixels of the left column hold the key colour, so both go transparent and the right
    // column borders on them.
    std::vector<uint32_t> keyed = {0xFF000000, 0xFF112233, 0xFF000000, 0xFF112233};
    b.InitFromPixels32(reinterpret_cast<const uint8_t*>(keyed.data()), 2, 2, true, true);
    // One of the two transparent neighbours is diagonal, so diagonals count: 255 − 2 × 32 = 191 =
    // 0xBF.
    EXPECT_EQ(Pixel(b, 1, 0), 0xBF112233u); // next to two transparent pixels: 255 − 64
    EXPECT_EQ(Pixel(b, 1, 1), 0xBF112233u);
}

TEST(Bitmap32, ResizeSubRectAndBounds)
{
    std::vector<uint32_t> words(16);
    // Each pixel's low byte is its own index, y × 4 + x, so a result shows directly which source
    // pixel it came from.
    for (uint32_t i = 0; i < 16; i++)
        words[i] = 0xFF000000 | i;
    CBitmap32 b;
    Fill(b, 4, 4, words);
    // Resize changes b in place, so the copy taken first must own its pixels: the sub-rectangles
    // below still read the 4 × 4 image from it.
    CBitmap32 copy(b);
    b.Resize(2, 2);
    EXPECT_EQ(b.m_byteLength, 16u);
    EXPECT_EQ(Pixel(b, 0, 0), 0xFF000000u);
    // Halving picks source pixels without averaging: (1, 0) comes from (2, 0), index 2, and (1, 1)
    // from (2, 2), index 10.
    EXPECT_EQ(Pixel(b, 1, 0), 0xFF000002u);
    EXPECT_EQ(Pixel(b, 0, 1), 0xFF000008u);
    EXPECT_EQ(Pixel(b, 1, 1), 0xFF00000Au);

    CBitmap32 sub;
    // Columns 1 to 3 and rows 2 to 3 end exactly at the image's edge, which is allowed. The first
    // pixel has index 2 × 4 + 1 = 9, the last 3 × 4 + 3 = 15.
    sub.InitSubRect(&copy, 1, 2, 3, 2);
    ASSERT_TRUE(sub.m_valid);
    EXPECT_EQ(Pixel(sub, 0, 0), 0xFF000009u);
    EXPECT_EQ(Pixel(sub, 2, 1), 0xFF00000Fu);
    // 2 + 3 = 5 is more than the width of 4. The rectangle is refused rather than clipped, and the
    // pixels sub held from the call before are dropped.
    sub.InitSubRect(&copy, 2, 0, 3, 1); // one past the width
    EXPECT_FALSE(sub.m_valid);
    EXPECT_EQ(sub.m_pixels, nullptr);
    sub.InitSubRect(&copy, -1, 0, 1, 1);
    EXPECT_FALSE(sub.m_valid);

    CBitmap32 bounds;
    std::vector<uint32_t> sparse(16 * 16, 0x00FFFFFF);
    // Alpha 1 is enough to count as opaque here, while the white pixels around it have alpha 0 and
    // do not count. The bounds are inclusive, so one pixel gives left = right = 3 and top = bottom
    // = 5.
    sparse[5 * 16 + 3] = 0x01000000;
    Fill(bounds, 16, 16, sparse);
    BitmapBounds r = bounds.GetOpaqueBounds();
    EXPECT_EQ((std::vector<int32_t>{r.left, r.top, r.right, r.bottom}), (std::vector<int32_t>{3, 5, 3, 5}));
    bounds.SetAlpha(0);
    r = bounds.GetOpaqueBounds();
    // With no opaque pixel the bounds come back inverted, left 15 beyond right 0, which tells this
    // result from a real rectangle.
    EXPECT_EQ((std::vector<int32_t>{r.left, r.top, r.right, r.bottom}), (std::vector<int32_t>{15, 15, 0, 0}));
    EXPECT_EQ(CBitmap32().GetOpaqueBounds().right, 0);
}

TEST(Bitmap32, AlphaMaskTakesTheSmallerAlpha)
{
    CBitmap32 b, mask;
    Fill(b, 2, 1, {0xFF123456, 0x10123456});
    // The mask value is the mean of the three colour channels; the mask's own alpha of 255 plays
    // no part in it.
    Fill(mask, 1, 1, {0xFF306090}); // (0x30 + 0x60 + 0x90) / 3 = 0x60
    b.ApplyAlphaMask(&mask);
    EXPECT_EQ(Pixel(b, 0, 0), 0x60123456u);
    EXPECT_EQ(Pixel(b, 1, 0), 0x10123456u); // outside the mask
}

// Writes the integers and then the raw tail, and hands back the stream rewound for reading. The
// caller must release it with Stream_Free.
static CStream Stream_Of(const std::vector<int32_t>& words, const std::vector<uint8_t>& tail = {})
{
    CStream s;
    Stream_Init(&s, 0);
    for (int32_t w : words)
        Stream_WriteInteger(&s, w);
    if (!tail.empty())
        Stream_WriteBytes(&s, tail.data(), int64_t(tail.size()));
    // The size is set to what was written, so a length field that points beyond the tail really
    // runs past the end.
    s.size = s.position;
    s.position = 0;
    return s;
}

TEST(Bitmap32, StreamForms)
{
    CBitmap32 b;
    b.InitGradient(3, 2, 0x102030, 0xA0B0C0, 1);
    CStream s;
    Stream_Init(&s, 0);
    b.SaveToStream(&s);
    s.size = s.position;
    s.position = 0;
    EXPECT_EQ(Stream_ReadInteger(&s), 540);
    // Reading the version moved the position on, and LoadFromStream has to read that integer
    // itself.
    s.position = 0;
    CBitmap32 back;
    back.LoadFromStream(&s);
    ASSERT_TRUE(back.m_valid);
    EXPECT_EQ(back.m_width, 3);
    EXPECT_EQ(back.m_height, 2);
    EXPECT_EQ(std::vector<uint32_t>(back.m_pixels, back.m_pixels + 6), std::vector<uint32_t>(b.m_pixels, b.m_pixels + 6));
    Stream_Free(&s);

    std::vector<uint8_t> raw = {1, 2, 3, 4, 5, 6, 7, 8, 9}; // one byte more than needed: only 8 are used
    // This form is the version 800, width, height and byte count, then the uncompressed pixels: 2
    // × 1 × 4 = 8 bytes are needed. Pixel 1 is the bytes 5 to 8, lowest byte first.
    CStream v800 = Stream_Of({800, 2, 1, int32_t(raw.size())}, raw);
    back.LoadFromStream(&v800);
    ASSERT_TRUE(back.m_valid);
    EXPECT_EQ(Pixel(back, 1, 0), 0x08070605u);
    Stream_Free(&v800);

    struct Bad {
        const char* what;
        std::vector<int32_t> words;
        std::vector<uint8_t> tail;
    };
    // Some rows pass all checks but one. For −1 × −1 the product is 4 bytes, just what the block
    // holds, so the sign itself must be refused. 65536 × 65536 × 4 is 2^34, which would wrap to 0
    // in 32 bits and seem to fit. A 2 × 2 image needs 16 bytes, not 8.
    const Bad bad[] = {
        {"another version", {700, 1, 1, 4}, {1, 2, 3, 4}},
        {"block too short", {800, 2, 2, 8}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"length past the end", {800, 1, 1, 400}, {1, 2, 3, 4}},
        {"negative width", {800, -1, -1, 4}, {1, 2, 3, 4}},
        {"bytes beyond 32 bits", {800, 65536, 65536, 4}, {1, 2, 3, 4}},
        {"540 not valid", {540, 0}, {}},
        {"540 broken zlib", {540, 1, 1, 1, 4}, {1, 2, 3, 4}},
    };
    for (const Bad& c : bad) {
        CStream in = Stream_Of(c.words, c.tail);
        CBitmap32 loaded;
        // Starts valid, so a failed load must also clear what the bitmap held.
        loaded.InitFilled(1, 1, 0);
        loaded.LoadFromStream(&in);
        EXPECT_FALSE(loaded.m_valid) << c.what;
        EXPECT_EQ(loaded.m_pixels, nullptr) << c.what;
        Stream_Free(&in);
    }
}

// A TBitmap of the format whose rows are the given bytes.
static TBitmap* MakeTBitmap(int32_t format, int32_t w, int32_t h, const std::vector<uint8_t>& bytes)
{
    TBitmap* t = TBitmap::Create();
    t->SetPixelFormat(format);
    t->SetWidth(w);
    t->SetHeight(h);
    int32_t pitch = 0;
    uint8_t* rows = t->GetScanLine(0, nullptr, &pitch);
    // EXPECT and not ASSERT, because a fatal assertion can only return from a function without a
    // result; the null check below guards the copy instead.
    EXPECT_NE(rows, nullptr);
    // The bytes go in as one run, so they land in the right rows only when the pitch has no
    // padding, 6 bytes for two 24-bit pixels. The smaller size keeps the copy inside both buffers.
    if (rows != nullptr)
        std::memcpy(rows, bytes.data(), std::min(bytes.size(), size_t(pitch) * size_t(h)));
    return t;
}

TEST(Bitmap32, TBitmapConversionsKeepMemoryOrderAndChooseTheAlpha)
{
    // 2 × 2 images; the bottom-left pixel (the background key) is (7, 8, 9).
    TBitmap* rgb = MakeTBitmap(BITMAP_FORMAT_24, 2, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 7, 8, 9});
    TBitmap* rgba = MakeTBitmap(BITMAP_FORMAT_32, 2, 2, {1, 2, 3, 0x10, 4, 5, 6, 0x20, 7, 8, 9, 0x30, 7, 8, 9, 0x40});
    TBitmap* eight = MakeTBitmap(BITMAP_FORMAT_8, 2, 2, {1, 2, 3, 4});
    TBitmap* empty = TBitmap::Create();
    // The four routes from a TBitmap: the converting constructor, the 32-bit copy, and
    // InitFromTBitmap with its last flag true or false.
    enum Way { CONVERT, COPY32, KEEP_ALPHA, DROP_ALPHA };
    struct Case {
        const char* what;
        TBitmap* source;
        Way way;
        bool removeBack;
        std::vector<uint32_t> words; // empty: invalid
    } cases[] = {
        {"24-bit converted", rgb, CONVERT, false, {0xFF030201u, 0xFF060504u, 0xFF090807u, 0xFF090807u}},
        {"32-bit converted: alpha 255", rgba, CONVERT, false, {0xFF030201u, 0xFF060504u, 0xFF090807u, 0xFF090807u}},
        {"32-bit copied: alpha kept", rgba, COPY32, false, {0x10030201u, 0x20060504u, 0x30090807u, 0x40090807u}},
        {"keep alpha", rgba, KEEP_ALPHA, false, {0x10030201u, 0x20060504u, 0x30090807u, 0x40090807u}},
        {"drop alpha", rgba, DROP_ALPHA, false, {0xFF030201u, 0xFF060504u, 0xFF090807u, 0xFF090807u}},
        // The key colour goes transparent and takes the colour of the opaque pixel above it.
        {"converted with removal", rgb, CONVERT, true, {0xFF030201u, 0xFF060504u, 0x00030201u, 0x00060504u}},
        {"24-bit is not copied as 32", rgb, COPY32, false, {}},
        {"8-bit converted", eight, CONVERT, false, {}},
        {"8-bit copied", eight, COPY32, false, {}},
        {"empty", empty, CONVERT, false, {}},
        {"none", nullptr, KEEP_ALPHA, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CBitmap32 made;
        made.InitFilled(3, 3, 0); // whatever was there goes
        switch (c.way) {
        case CONVERT: {
            CBitmap32 converted(c.source, c.removeBack, false);
            made.Assign(&converted);
            // The constructor fills a separate object, so an invalid result is carried over by
            // freeing made; the checks below then serve all four routes.
            if (!converted.m_valid)
                made.FreePixels();
            break;
        }
        case COPY32: made.InitFromTBitmap32(c.source, c.removeBack, false); break;
        case KEEP_ALPHA: made.InitFromTBitmap(c.source, c.removeBack, false, true); break;
        case DROP_ALPHA: made.InitFromTBitmap(c.source, c.removeBack, false, false); break;
        }
        if (c.words.empty()) {
            EXPECT_FALSE(made.m_valid);
            EXPECT_EQ(made.m_pixels, nullptr);
            continue;
        }
        ASSERT_TRUE(made.m_valid);
        ASSERT_EQ(made.m_width, 2);
        ASSERT_EQ(made.m_height, 2);
        for (int32_t i = 0; i < 4; i++)
            EXPECT_EQ(Pixel(made, i % 2, i / 2), c.words[size_t(i)]) << i;
    }
    // Back to TBitmaps: three or four bytes of each word, in memory order.
    CBitmap32 b;
    // The 32-bit copy keeps the source's alpha bytes, which the 16-byte comparison below depends
    // on; the 24-bit form drops every fourth byte.
    b.InitFromTBitmap32(rgba, false, false);
    TBitmap* back32 = b.ToTBitmap();
    TBitmap* back24 = b.ToTBitmap24();
    ASSERT_NE(back32, nullptr);
    ASSERT_NE(back24, nullptr);
    EXPECT_EQ(back32->GetPixelFormat(), BITMAP_FORMAT_32);
    EXPECT_EQ(back24->GetPixelFormat(), BITMAP_FORMAT_24);
    EXPECT_EQ(std::memcmp(back32->m_pixels, rgba->m_pixels, 16), 0);
    const uint8_t rgbBytes[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 7, 8, 9};
    EXPECT_EQ(std::memcmp(back24->m_pixels, rgbBytes, 12), 0);
    CBitmap32 invalid;
    EXPECT_EQ(invalid.ToTBitmap(), nullptr);
    EXPECT_EQ(invalid.ToTBitmap24(), nullptr);
    // The two bitmaps made by the conversions back belong to the caller and are deleted with the
    // sources.
    for (TBitmap* t : {rgb, rgba, eight, empty, back32, back24})
        TBitmap::Delete(t);
}
