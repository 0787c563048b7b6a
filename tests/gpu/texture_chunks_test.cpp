// TPAG items and TXTR pages: page ids, "what!!!!", scales, flags, image extents and texture groups.
#include "runner/game_load_fixture.h"

#include "gpu/gl_texture.h"
#include "gpu/texture_group.h"
#include "gpu/texture_page.h"

namespace {

int16_t I16At(const std::vector<uint8_t>& b, size_t at)
{
    int16_t v;
    std::memcpy(&v, b.data() + at, 2);
    return v;
}

} // namespace

TEST_F(GameLoadTest, ItemsTakePageIdsAndOutOfRangePagesAreLeft)
{
    for (bool newer : {true, false}) {
        Texture_Create(1, 1, false, false, 0); // an earlier page: ids no longer equal record numbers
        const int32_t groupTextures[] = {1, 0, 5, -1};
        TextureGroup_Add("grp", groupTextures, 4);
        GDHeader h;
        h.majorVersion = newer ? 2 : 1;
        GDWriter w = Begin(h);
        std::vector<size_t> items = GD_WriteTexturePageItems(w, {1, 0, 2, -1});
        std::vector<size_t> images =
            GD_WriteTextures(w, {{0x1, 3, GD_PngImage(8, 8, {})}, {0x2, 0, GD_PngImage(4, 4, {})}}, newer);
        Finish(w);
        ASSERT_TRUE(Load()) << m_output;
        SCOPED_TRACE(newer);
        EXPECT_EQ(Count(m_output, "what!!!!\n"), 2u);
        EXPECT_EQ(I16At(m_file, items[0] + 20), 2);
        EXPECT_EQ(I16At(m_file, items[1] + 20), 1);
        EXPECT_EQ(I16At(m_file, items[2] + 20), 2); // e = 2: no such record, left
        EXPECT_EQ(I16At(m_file, items[3] + 20), -1);
        const TexturePage* first = Texture_Get(1);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->scale, newer ? 3u : 0u);
        EXPECT_EQ(Texture_Get(2)->scale, 0u);
        // The page measures the encoded header size; its texel sizes are 1 / that size.
        EXPECT_EQ(first->width, 8);
        EXPECT_EQ(first->height, 8);
        EXPECT_EQ(first->texelWidth, 0.125f);
        EXPECT_EQ(Texture_Get(2)->width, 4);
        EXPECT_EQ(Texture_Get(2)->texelHeight, 0.25f);
        // Each page's GL texture keeps the encoded bytes in place; bit 0 allows the global scale.
        ASSERT_NE(first->texture, nullptr);
        EXPECT_EQ(first->texture->source, m_file.data() + images[0]);
        EXPECT_EQ(first->texture->sourceSize, static_cast<int64_t>(m_file.size() - images[0]));
        EXPECT_EQ(first->texture->texturePage, 1);
        EXPECT_EQ(first->texture->glName, -1);
        EXPECT_FALSE(first->texture->flags & GLTEX_KEEP_FULL_SIZE);
        EXPECT_TRUE(Texture_Get(2)->texture->flags & GLTEX_KEEP_FULL_SIZE);
        EXPECT_EQ(Texture_Get(0)->width, 1); // the earlier page is untouched
        const TextureGroup& g = g_TextureGroups.groups[0];
        EXPECT_EQ(g.textures[0], 2);
        EXPECT_EQ(g.textures[1], 1);
        EXPECT_EQ(g.textures[2], 5);
        EXPECT_EQ(g.textures[3], -1);
        GameData_Free();
    }
}
