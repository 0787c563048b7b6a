// The texture-page table: slots, ids, creators, refusals and the sizes drawing measures pages in.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gpu/batch.h"
#include "gamedata/gamedata_chunks.h"
#include "gamedata/gamedata_textures.h"
#include "gpu/image.h"
#include "gpu/texture_page.h"
#include "gpu/graphics.h"
#include "support/gl_fixture.h"

namespace {

// Checks the page table directly, without loading a game: pages are made by each kind of creator,
// then looked up by id for their size, texel scale, GL texture and kept pixels. The drawing test
// goes on to stretch pages into the window and read the pixels back. The table is global, so
// TearDown empties it after each test and ids from one test mean nothing in the next.
class TexturePageTest : public GLWindowTest {
protected:
    void TearDown() override { Texture_FreeAll(); }
};

} // namespace

TEST_F(TexturePageTest, TheTableGrowsOneEntryAtATimeAndAFreedIdIsTakenAgain)
{
    // The ids 0 and 1 expected below need an empty table, whatever ran earlier in the same
    // program.
    Texture_FreeAll();
    int32_t a = Texture_Create(4, 4, false, false, 0);
    int32_t b = Texture_Create(8, 2, false, false, 0);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(g_TexturePages.count, 2);
    // Kept to show later that freeing a page leaves the record at the same address.
    TexturePage* first = g_TexturePages.pages[0];
    Texture_Free(a);
    EXPECT_FALSE(Texture_Exists(a));
    EXPECT_EQ(Texture_Get(a), nullptr);
    // A freed id still gives a usable UV size, 1.0 each way, instead of reading a missing page.
    EXPECT_EQ(Texture_GetUVWidth(a), 1.0f);
    EXPECT_EQ(Texture_GetUVHeight(a), 1.0f);
    EXPECT_EQ(g_TexturePages.pages[0], first); // the record stays, only cleared
    // The freed slot 0 is filled before the table grows, so the count stays at 2.
    EXPECT_EQ(Texture_Create(16, 16, false, false, 0), a);
    EXPECT_EQ(g_TexturePages.count, 2);
    EXPECT_EQ(Texture_Get(a)->width, 16);
    // The GL texture carries the id of its page, and that link must be right for a reused slot as
    // well.
    EXPECT_EQ(Texture_GetGLTexture(a)->texturePage, a);
    // No slot is free now, so this page is appended as id 2.
    EXPECT_EQ(Texture_Create(1, 1, false, false, 0), 2);
    EXPECT_EQ(g_TexturePages.count, 3);
    // The ids just outside the valid range 0 to 2.
    EXPECT_FALSE(Texture_Exists(-1));
    EXPECT_FALSE(Texture_Exists(3));
}

TEST_F(TexturePageTest, CreatorsMeasureThePageAndItsTexels)
{
    // Sized: format by kind, page size as given.
    int32_t sized = Texture_Create(10, 20, true, true, 0);
    ASSERT_GE(sized, 0);
    EXPECT_EQ(Texture_GetGLTexture(sized)->format, GLTEX_FORMAT_RGBA8);
    EXPECT_EQ(Texture_Get(sized)->width, 10);
    EXPECT_EQ(Texture_Get(sized)->height, 20);
    // The UV width is the page width times the size of one texel, here 10 × texelWidth.
    EXPECT_EQ(Texture_GetUVWidth(sized), 10.0f * Texture_Get(sized)->texelWidth);
    // w × h × 4 bytes: raw texels, uploaded at once.
    std::vector<uint8_t> raw(2 * 3 * 4, 0x7F);
    // The data holds 2 × 3 × 4 = 24 bytes, exactly the raw size, and that match alone selects the
    // raw path.
    int32_t fromRaw = Texture_CreateFromData(2, 3, raw.data(), int64_t(raw.size()));
    ASSERT_GE(fromRaw, 0);
    GLTexture* rawTexture = Texture_GetGLTexture(fromRaw);
    EXPECT_EQ(rawTexture->source, nullptr);
    EXPECT_EQ(rawTexture->pixels[0], 0x7F);
    EXPECT_EQ(Texture_Get(fromRaw)->height, 3);
    // Any other size is encoded data kept in place, at full size, measured by the size given.
    std::vector<uint8_t> png = GD_PngImage(8, 4, {});
    int32_t fromEncoded = Texture_CreateFromData(8, 4, png.data(), int64_t(png.size()));
    GLTexture* encoded = Texture_GetGLTexture(fromEncoded);
    // The page points into png and holds no copy, so the vector must neither move nor go while the
    // encoded data is still needed.
    EXPECT_EQ(encoded->source, png.data());
    // No GL texture exists yet: encoded data is not uploaded on creation.
    EXPECT_EQ(encoded->glName, -1);
    EXPECT_TRUE(encoded->flags & GLTEX_KEEP_FULL_SIZE);
    // One texel of an 8 × 4 page is 1/8 = 0.125 wide and 1/4 = 0.25 high.
    EXPECT_EQ(Texture_Get(fromEncoded)->texelWidth, 0.125f);
    EXPECT_EQ(Texture_Get(fromEncoded)->texelHeight, 0.25f);
    // Image data and game data measure the header.
    int32_t image = Texture_CreateFromImageData(png.data(), int64_t(png.size()));
    EXPECT_EQ(Texture_Get(image)->width, 8);
    EXPECT_EQ(Texture_Get(image)->height, 4);
    int32_t game = Texture_CreateFromGameData(png.data(), int64_t(png.size()), true);
    EXPECT_EQ(Texture_Get(game)->width, 8);
    EXPECT_FALSE(Texture_GetGLTexture(game)->flags & GLTEX_KEEP_FULL_SIZE);
    // Around an existing texture.
    GLTexture* own = GLTexture_Create(4, 4, 1, 0, GLTEX_FORMAT_RGBA8);
    int32_t added = Texture_AddGLTexture(own, 2, 2);
    EXPECT_EQ(Texture_GetGLTexture(added), own);
    EXPECT_EQ(own->texturePage, added);
    // The page uses 2 of the texture's 4 columns, 2/4 = 0.5.
    EXPECT_EQ(Texture_GetUVWidth(added), 0.5f);
    GLTexture* tall = GLTexture_Create(4, 8, 1, 0, GLTEX_FORMAT_RGBA8);
    int32_t part = Texture_AddGLTexture(tall, 4, 2);
    EXPECT_EQ(Texture_GetUVWidth(part), 1.0f);
    EXPECT_EQ(Texture_GetUVHeight(part), 0.25f) << "2 of the 8 rows";
}

TEST_F(TexturePageTest, AnAlphaMapGivesWhiteTexelsWithTheMapAsAlpha)
{
    // Six different values in a map that is not square, so swapped rows and columns or a wrong
    // stride would show.
    const uint8_t alpha[6] = {0, 0x40, 0x80, 0xC0, 0xFF, 0x11};
    int32_t id = Texture_CreateFromAlpha8(3, 2, alpha);
    ASSERT_GE(id, 0);
    GLTexture* t = Texture_GetGLTexture(id);
    ASSERT_NE(t->pixels, nullptr);
    for (int i = 0; i < 6; i++) {
        int32_t x = i % 3, y = i / 3;
        // Rows are stepped by the texture's own width, not by the map's 3. For i = 4, x = 1 and y
        // = 1, the texel lies at (width + 1) × 4.
        const uint8_t* p = t->pixels + (size_t(y) * size_t(t->width) + size_t(x)) * 4;
        EXPECT_EQ(p[0], 0xFF);
        EXPECT_EQ(p[1], 0xFF);
        EXPECT_EQ(p[2], 0xFF);
        EXPECT_EQ(p[3], alpha[i]) << i;
    }
    EXPECT_EQ(Texture_CreateFromAlpha8(3, 2, nullptr), -1);
}

TEST_F(TexturePageTest, SidesAboveTheLargestTextureSizeAreRefused)
{
    // The limit comes from the GL context, so it is asked for and not written as a number.
    int32_t limit = GLTexture_GetMaxSize();
    ASSERT_GT(limit, 0);
    int32_t count = g_TexturePages.count;
    // As a signed 16-bit value 40000 would become 40000 - 65536 = -25536.
    EXPECT_EQ(Texture_Create(40000, 4, false, false, 0), -1); // would wrap negative in the page's i16
    EXPECT_EQ(Texture_Create(4, limit + 1, false, false, 0), -1);
    // The image itself is 1 × 1; the size passed in is what gets it refused.
    std::vector<uint8_t> png = GD_PngImage(1, 1, {});
    EXPECT_EQ(Texture_CreateFromData(40000, 1, png.data(), int64_t(png.size())), -1);
    // One byte stands for 40000, so the refusal has to come before any texel is read.
    const uint8_t alpha[1] = {0};
    EXPECT_EQ(Texture_CreateFromAlpha8(40000, 1, alpha), -1);
    // A refused page takes no slot.
    EXPECT_EQ(g_TexturePages.count, count);
}

TEST_F(TexturePageTest, RawPagesAndBitmapPagesDrawTheirTexels)
{
    // Colours have alpha in the top byte and red in the lowest, so in little-endian memory the
    // bytes run R, G, B, A.
    constexpr uint32_t RED = 0xFF0000FFu, GREEN = 0xFF00FF00u, BLUE = 0xFFFF0000u, WHITE = 0xFFFFFFFFu;
    Draw_SetAlpha(1.0f);
    // The same 2 × 2 image as 32-bit and 16-bit raw data, as a CBitmap32 and as a 32-bit TBitmap.
    std::vector<uint8_t> raw32 = GD_RawImage(2, 2, {RED, GREEN, BLUE, WHITE});
    // In the 16-bit form each channel has four bits, red highest and alpha lowest: 0xF00F is
    // opaque red, and each F widens to FF.
    std::vector<uint8_t> raw16 = GD_RawImage(2, 2, {0xF00Fu, 0x0F0Fu, 0x00FFu, 0xFFFFu}, true);
    const uint32_t words[4] = {RED, GREEN, BLUE, WHITE};
    CBitmap32 bitmap;
    bitmap.InitFromPixels32(reinterpret_cast<const uint8_t*>(words), 2, 2, false, false);
    TBitmap* platform = bitmap.ToTBitmap();
    ASSERT_NE(platform, nullptr);
    int32_t pages[] = {Texture_CreateFromImageData(raw32.data(), int64_t(raw32.size())),
        Texture_CreateFromImageData(raw16.data(), int64_t(raw16.size())), Texture_CreateFromBitmap(&bitmap),
        Texture_CreateFromTBitmap(platform)};
    // The platform bitmap goes before its page is drawn, so the page must hold texels of its own.
    TBitmap::Delete(platform);
    for (size_t i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        ASSERT_GE(pages[i], 0);
        EXPECT_EQ(Texture_Get(pages[i])->width, 2);
        // Stretched to 20 × 20 at (100, 100): each texel covers a 10 × 10 square.
        ASSERT_TRUE(Texture_DrawStretched(pages[i], 0xFFFFFF, 100, 100, 20, 20, 1));
        // The draw may still wait in the batch; it has to reach GL before pixels are read back.
        Graphics_Flush();
        // Offset 2 falls in the first texel's 10 pixels and offset 17 in the second's, both well
        // away from the edge between them.
        EXPECT_EQ(GLFixture_Pixel(102, 102), RED);
        EXPECT_EQ(GLFixture_Pixel(117, 102), GREEN);
        EXPECT_EQ(GLFixture_Pixel(102, 117), BLUE);
        EXPECT_EQ(GLFixture_Pixel(117, 117), WHITE);
        // The square covers 100 to 119, so x = 121 must still show the black background.
        EXPECT_EQ(GLFixture_Pixel(121, 110), 0xFF000000u);
    }
    // New texels measured in the page's size go to the kept pixels (an uploaded texture is not sent again).
    const uint32_t green[4] = {GREEN, GREEN, GREEN, GREEN};
    EXPECT_TRUE(Texture_SetPixels(pages[2], reinterpret_cast<const uint8_t*>(green)));
    EXPECT_EQ(std::memcmp(Texture_GetGLTexture(pages[2])->pixels, green, sizeof green), 0);
    EXPECT_FALSE(Texture_SetPixels(-1, reinterpret_cast<const uint8_t*>(green)));
    EXPECT_FALSE(Texture_DrawStretched(-1, 0xFFFFFF, 0, 0, 1, 1, 1));
    // Binding goes to the current shader's base stage; an invalid id binds the default texture.
    Texture_Bind(pages[1]);
    EXPECT_EQ(GLTexture_BoundOn(g_ShaderSelection.baseStage), Texture_GetGLTexture(pages[1]));
    Texture_Bind(-1);
    EXPECT_EQ(GLTexture_BoundOn(g_ShaderSelection.baseStage), GLTexture_White());
    // Never initialised, so it has no pixels to make a page from.
    CBitmap32 invalid;
    EXPECT_EQ(Texture_CreateFromBitmap(&invalid), -1);
    EXPECT_EQ(Texture_CreateFromBitmap(nullptr), -1);
    EXPECT_EQ(Texture_CreateFromTBitmap(nullptr), -1);
}
