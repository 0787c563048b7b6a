// TPAG items, TXTR pages, texture groups and embedded entries read through the game-file load: page ids,
// "what!!!!", scales, flags, image extents, group lookups and remaps, versions and damaged lists.
#include "support/game_load_fixture.h"

#include "gamedata/gamedata_textures.h"
#include "gpu/batch.h"
#include "gpu/texture_page.h"
#include "particles/particle_shapes.h"

namespace {

// Reads through memcpy because the offset need not be aligned. Both bytes must lie inside the
// buffer; nothing here checks it.
int16_t I16At(const std::vector<uint8_t>& b, size_t at)
{
    int16_t v;
    std::memcpy(&v, b.data() + at, 2);
    return v;
}

// The file offset of the data of the first chunk with the id.
size_t ChunkData(const std::vector<uint8_t>& b, const char* id)
{
    // Starts at 8, past the id and length of the outer container. The condition keeps each chunk
    // header inside the buffer before it is read.
    for (size_t at = 8; at + 8 <= b.size();) {
        uint32_t length;
        std::memcpy(&length, b.data() + at + 4, 4);
        if (std::memcmp(b.data() + at, id, 4) == 0)
            return at + 8;
        // The next chunk header follows the 8 header bytes and the data.
        at += 8 + length;
    }
    // 0 cannot be mistaken for a result, because the smallest offset a found chunk can give is 16.
    return 0;
}

// Overwrites four bytes in the machine's own byte order, matching the reads above. The caller must
// pass an offset with four bytes left.
void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    std::memcpy(b.data() + at, &v, 4);
}

// Lists that are not given stay empty, and a null name makes a group that loads without one.
GDTextureGroup Group(const char* name, std::vector<uint32_t> textures, std::vector<uint32_t> sprites = {},
    std::vector<uint32_t> fonts = {})
{
    GDTextureGroup g;
    g.name = name;
    g.textures = std::move(textures);
    g.sprites = std::move(sprites);
    g.fonts = std::move(fonts);
    return g;
}

// Three square pages of different sizes, enough for groups that list chunk textures 0 to 2.
std::vector<GDTexture> ThreePages()
{
    return {{0, 0, GD_PngImage(8, 8, {})}, {0, 0, GD_PngImage(4, 4, {})}, {0, 0, GD_PngImage(2, 2, {})}};
}

} // namespace

TEST_F(GameLoadTest, ItemsTakePageIdsAndOutOfRangePagesAreLeft)
{
    Texture_FreeAll(); // the page ids below count from an empty table, whatever ran before
    for (bool newer : {true, false}) {
        for (bool groupsFirst : {true, false}) {
            SCOPED_TRACE(testing::Message() << "newer " << newer << ", groups first " << groupsFirst);
            Texture_Create(1, 1, false, false, 0); // an earlier page: ids no longer equal record numbers
            // Only positions inside the texture chunk are remapped; -1 and 5 stay as they are.
            const std::vector<GDTextureGroup> groups = {Group("grp", {1, 0, 5, 0xFFFFFFFFu})};
            GDHeader h;
            // The version decides which form of the texture records is read, so it has to agree
            // with the flag given to GD_WriteTextures below.
            h.majorVersion = newer ? 2 : 1;
            GDWriter w = Begin(h);
            // The groups are written before or after the pages, and the expected page ids are the
            // same either way, so the remap cannot depend on chunk order.
            if (groupsFirst)
                GD_WriteTextureGroups(w, groups);
            // Two textures are written, so 1 and 0 are valid while 2 and -1 are not. The earlier
            // page holds id 0, which turns textures 0 and 1 into pages 1 and 2.
            std::vector<size_t> items = GD_WriteTexturePageItems(w, {1, 0, 2, -1});
            std::vector<size_t> images =
                GD_WriteTextures(w, {{0x1, 3, GD_PngImage(8, 8, {})}, {0x2, 0, GD_PngImage(4, 4, {})}}, newer);
            if (!groupsFirst)
                GD_WriteTextureGroups(w, groups);
            Finish(w);
            ASSERT_TRUE(Load()) << m_output;
            // One message for each of the two items whose page is out of range.
            EXPECT_EQ(Count(m_output, "what!!!!\n"), 2u);
            // The page number is the 16-bit value 20 bytes into the item. The loader rewrites it
            // inside the file's own memory, so the new value is read from m_file.
            EXPECT_EQ(I16At(m_file, items[0] + 20), 2);
            EXPECT_EQ(I16At(m_file, items[1] + 20), 1);
            EXPECT_EQ(I16At(m_file, items[2] + 20), 2); // e = 2: no such record, left
            EXPECT_EQ(I16At(m_file, items[3] + 20), -1);
            const TexturePage* first = Texture_Get(1);
            ASSERT_NE(first, nullptr);
            // The older record form carries no scale, so the 3 given to the writer shows up only
            // in the newer one.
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
            // The size runs from the image's start to the end of the whole file; it is an upper
            // bound, not the image's encoded length.
            EXPECT_EQ(first->texture->sourceSize, static_cast<int64_t>(m_file.size() - images[0]));
            EXPECT_EQ(first->texture->texturePage, 1);
            // No GL texture exists yet: the load just records where the image is.
            EXPECT_EQ(first->texture->glName, -1);
            EXPECT_FALSE(first->texture->flags & GLTEX_KEEP_FULL_SIZE);
            EXPECT_TRUE(Texture_Get(2)->texture->flags & GLTEX_KEEP_FULL_SIZE);
            EXPECT_EQ(Texture_Get(0)->width, 1); // the earlier page is untouched
            ASSERT_EQ(g_TextureGroups.count, 1);
            const TextureGroup& g = g_TextureGroups.groups[0];
            ASSERT_EQ(g.textureCount, 4);
            // The list 1, 0, 5, 0xFFFFFFFF becomes 2, 1, 5, -1: the first two are remapped and the
            // others keep their bits.
            EXPECT_EQ(g.textures[0], 2);
            EXPECT_EQ(g.textures[1], 1);
            EXPECT_EQ(g.textures[2], 5);
            EXPECT_EQ(g.textures[3], -1);
            // The next round expects its own earlier page to be id 0 again, so the loaded pages
            // have to be gone by then.
            ChunkWalk_FreeGameData();
        }
    }
}

TEST_F(GameLoadTest, RawAndPvrPagesMeasureTheirHeaders)
{
    GDWriter w = Begin();
    GD_WriteTexturePageItems(w, {0, 1, 2});
    // The raw image written with the last argument true is stored with 16-bit texels; the other
    // raw one has 32-bit texels.
    std::vector<size_t> images = GD_WriteTextures(w,
        {{0, 0, GD_RawImage(3, 5, {0xFF0000FFu})}, {0, 0, GD_RawImage(6, 2, {0xF00Fu}, true)},
            {0, 0, GD_PvrImage(16, 8, 32)}},
        true);
    Finish(w);
    ASSERT_TRUE(Load()) << m_output;
    // The width, height and format come from the image's own header, not from the texture record.
    struct Case {
        int32_t page, width, height;
        GLTextureSource kind;
        int32_t format;
    } cases[] = {{0, 3, 5, GLTEX_SOURCE_RAW, GLTEX_FORMAT_RGBA8}, {1, 6, 2, GLTEX_SOURCE_RAW, GLTEX_FORMAT_RGBA4444},
        {2, 16, 8, GLTEX_SOURCE_PVR, GLTEX_FORMAT_RGBA8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        const TexturePage* p = Texture_Get(c.page);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->width, c.width);
        EXPECT_EQ(p->height, c.height);
        EXPECT_EQ(p->texelWidth, 1.0f / float(c.width));
        int32_t w = 0, h = 0, format = -1;
        EXPECT_EQ(GLTexture_ReadSourceInfo(p->texture->source, p->texture->sourceSize, &w, &h, &format), c.kind);
        EXPECT_EQ(format, c.format);
        // Pages point into the loaded file, so m_file must stay alive and unmoved while they are
        // in use.
        EXPECT_EQ(p->texture->source, m_file.data() + images[size_t(c.page)]);
    }
    // The texels follow the 16-byte header in the writer's order.
    EXPECT_EQ(U32At(images[0] + 16), 0xFF0000FFu);
    // I16At is signed, so the expected value is cast the same way: 0xF00F is -4081.
    EXPECT_EQ(I16At(m_file, images[1] + 16), int16_t(0xF00F));
}

TEST_F(GameLoadTest, GroupsAnswerPageIdsAndAreFoundByExactNameOrByTexture)
{
    Texture_Create(1, 1, false, false, 0); // page 0 is taken: the chunk's textures become pages 1, 2, 3
    GDWriter w = Begin();
    // Chunk textures 0 and 2 become pages 1 and 3. The second group has no name, and the third
    // repeats the first one's name and the second one's texture.
    GD_WriteTextureGroups(w, {Group("Sprites", {0, 2}, {7, 8}, {3}), Group(nullptr, {1}), Group("Sprites", {1})});
    GD_WriteTextures(w, ThreePages(), true);
    Finish(w);
    ASSERT_TRUE(Load()) << m_output;
    ASSERT_EQ(g_TextureGroups.count, 3);
    const TextureGroup& g = g_TextureGroups.groups[0];
    EXPECT_STREQ(g.name, "Sprites");
    ASSERT_EQ(g.textureCount, 2);
    EXPECT_EQ(g.chunkTextureCount, 2);
    EXPECT_EQ(g.textures[0], 1);
    EXPECT_EQ(g.textures[1], 3);
    // The other lists are used in place; an offset of 0 is an empty list.
    ASSERT_EQ(g.spriteCount, 2);
    // Sprite and font numbers are not page ids, so they are not remapped: the 8 and the 3 read
    // back as written.
    EXPECT_EQ(TextureGroup_ListAt(g.sprites, 1), 8);
    ASSERT_EQ(g.fontCount, 1);
    EXPECT_EQ(TextureGroup_ListAt(g.fonts, 0), 3);
    EXPECT_EQ(g.skeletonSpriteCount, 0);
    EXPECT_EQ(g.skeletonSprites, nullptr);
    EXPECT_EQ(g.tilesetCount, 0);
    EXPECT_EQ(g_TextureGroups.groups[1].name, nullptr);

    EXPECT_EQ(TextureGroup_FindByName("Sprites"), &g_TextureGroups.groups[0]); // the first of two
    // Neither a difference in case nor a shorter name is accepted as a match.
    EXPECT_EQ(TextureGroup_FindByName("sprites"), nullptr);
    EXPECT_EQ(TextureGroup_FindByName("Sprite"), nullptr);
    // A null name finds nothing, even though the second group's own name is null.
    EXPECT_EQ(TextureGroup_FindByName(nullptr), nullptr);
    // The lookup takes a page id, not a position in the chunk.
    EXPECT_EQ(TextureGroup_FindByTexture(3), &g_TextureGroups.groups[0]);
    // Page 2 is chunk texture 1, which the second and third groups both list; the first in table
    // order is returned.
    EXPECT_EQ(TextureGroup_FindByTexture(2), &g_TextureGroups.groups[1]);
    EXPECT_EQ(TextureGroup_FindByTexture(0), nullptr); // a page no group lists
    EXPECT_EQ(TextureGroup_FindByTexture(-1), nullptr);
}

TEST_F(GameLoadTest, OnlyKnownChunkVersionsAreRead)
{
    // Groups are read for versions 0 and 1, embedded entries for version 1 alone.
    struct Case {
        uint32_t groupVersion, embeddedVersion;
        bool groupsRead, embeddedRead;
    } cases[] = {{0, 1, true, true}, {1, 0, true, false}, {2, 2, false, false}, {0xFFFFFFFFu, 1, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.groupVersion << " " << c.embeddedVersion);
        GDWriter w = Begin();
        std::vector<size_t> items = GD_WriteTexturePageItems(w, {0});
        GD_WriteEmbeddedImages(w, {{"img", items[0]}}, c.embeddedVersion);
        GD_WriteTextureGroups(w, {Group("g", {0})}, c.groupVersion);
        Finish(w);
        // An unknown version is skipped without failing the load, and the other chunk is still
        // read.
        ASSERT_TRUE(Load()) << m_output;
        EXPECT_EQ(TextureGroup_FindByName("g") != nullptr, c.groupsRead);
        EXPECT_EQ(EmbeddedTPE_Find("img", false) != nullptr, c.embeddedRead);
        // Drops the tables, so a lookup in the next case cannot find records from this one.
        ChunkWalk_FreeGameData();
    }
}

TEST_F(GameLoadTest, EmbeddedEntriesAreFoundByNameOrSubstringAndGiveTheParticleShapes)
{
    GDWriter w = Begin();
    // One item for the nameless entry and one for each particle shape, all on page 0.
    std::vector<int16_t> pages(PARTICLE_SHAPE_COUNT + 1, 0);
    std::vector<size_t> items = GD_WriteTexturePageItems(w, pages);
    // Two special records come first: a name with entry offset 0, and an entry without a name.
    std::vector<GDEmbeddedImage> images = {{"builtin_font", 0}, {nullptr, items[0]}};
    std::vector<std::string> names;
    // The shapes are written in reverse, so matching them by position instead of by name would
    // give the wrong images.
    for (int32_t i = 0; i < PARTICLE_SHAPE_COUNT; i++)
        names.push_back(std::string("__embedded_") + g_ParticleShapeNames[PARTICLE_SHAPE_COUNT - 1 - i] + "_0");
    // A second loop, because names may reallocate while it grows, and that would invalidate c_str
    // pointers taken earlier.
    for (int32_t i = 0; i < PARTICLE_SHAPE_COUNT; i++)
        images.push_back({names[size_t(i)].c_str(), items[size_t(i) + 1]});
    GD_WriteEmbeddedImages(w, images);
    GD_WriteTextures(w, {{0, 0, GD_PngImage(16, 16, {})}}, true);
    Finish(w);
    ASSERT_TRUE(Load()) << m_output;
    ASSERT_EQ(g_EmbeddedTPEs.count, PARTICLE_SHAPE_COUNT + 2);
    EmbeddedTPE* font = EmbeddedTPE_Find("builtin_font", false);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->entry, nullptr); // entry offset 0
    EXPECT_EQ(g_EmbeddedTPEs.records[1].name, nullptr);
    // An exact search fails because the stored name has a prefix and a suffix around this text.
    EXPECT_EQ(EmbeddedTPE_Find("pt_shape_disk", false), nullptr);
    // The substring search has to step over the nameless second record to get here.
    EmbeddedTPE* disk = EmbeddedTPE_Find("pt_shape_disk", true);
    ASSERT_NE(disk, nullptr);
    EXPECT_STREQ(disk->name, "__embedded_pt_shape_disk_0");
    EXPECT_EQ(EmbeddedTPE_Find("__embedded_pt_shape_disk_0", false), disk);
    EXPECT_EQ(EmbeddedTPE_Find("font", true), font);
    // Entries are the TPAG items in place, already fixed up to page ids.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(disk->entry), m_file.data() + items[PARTICLE_SHAPE_COUNT - 1]);
    for (int32_t i = 0; i < PARTICLE_SHAPE_COUNT; i++) {
        SCOPED_TRACE(g_ParticleShapeNames[i]);
        ASSERT_NE(g_ParticleShapeImages[i], nullptr);
        // Shape i was written at position COUNT - 1 - i with the item after that position, so its
        // item is COUNT - i. Shape 0, for example, has the last item.
        EXPECT_EQ(reinterpret_cast<uint8_t*>(g_ParticleShapeImages[i]->entry),
            m_file.data() + items[size_t(PARTICLE_SHAPE_COUNT - i)]);
    }
    ChunkWalk_FreeGameData();
    // Entries and shape images point into the game file, so freeing the game data has to clear
    // both.
    EXPECT_EQ(g_EmbeddedTPEs.count, 0);
    EXPECT_EQ(g_ParticleShapeImages[0], nullptr);
}

TEST_F(GameLoadTest, GroupAndEmbeddedRecordsOutsideTheFileFailTheLoad)
{
    // Each damage moves one count or offset past the end of the file.
    struct Case {
        const char* what;
        const char* chunk;
        // Turns the start of the chunk's data into the offset of the word to damage. The data
        // begins with a version and a count, at 0 and 4. With a single group, its offset is at 8
        // and its record at 12.
        size_t (*at)(const std::vector<uint8_t>& b, size_t data);
    } cases[] = {
        {"group count", "TGIN", [](const std::vector<uint8_t>&, size_t d) { return d + 4; }},
        {"group record", "TGIN", [](const std::vector<uint8_t>&, size_t d) { return d + 8; }},
        {"texture list", "TGIN", [](const std::vector<uint8_t>&, size_t d) { return d + 12 + 4; }},
        {"texture list count",
            "TGIN",
            [](const std::vector<uint8_t>& b, size_t d) {
                // The list's own offset is read from the record and followed to its first word,
                // which is the count.
                uint32_t list;
                std::memcpy(&list, b.data() + d + 12 + 4, 4);
                return size_t(list);
            }},
        {"font list", "TGIN", [](const std::vector<uint8_t>&, size_t d) { return d + 12 + 16; }},
        {"group name", "TGIN", [](const std::vector<uint8_t>&, size_t d) { return d + 12; }},
        {"embedded count", "EMBI", [](const std::vector<uint8_t>&, size_t d) { return d + 4; }},
        {"embedded name", "EMBI", [](const std::vector<uint8_t>&, size_t d) { return d + 8; }},
        {"embedded entry", "EMBI", [](const std::vector<uint8_t>&, size_t d) { return d + 12; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GDWriter w = Begin();
        std::vector<size_t> items = GD_WriteTexturePageItems(w, {0});
        GD_WriteEmbeddedImages(w, {{"img", items[0]}});
        // The group gets a font list as well, so that the "font list" case damages an offset that
        // is in use.
        GD_WriteTextureGroups(w, {Group("g", {0}, {}, {4})});
        Finish(w);
        size_t data = ChunkData(m_file, c.chunk);
        ASSERT_NE(data, 0u);
        // The patch goes in after Finish has completed the file and before Load reads it.
        PutU32(m_file, c.at(m_file, data), 0x7FFFFFF0u);
        EXPECT_FALSE(Load());
        // The load has to stop with exactly one message, and it must name the damaged chunk.
        EXPECT_EQ(Count(m_output, "Damaged game file: chunk " + std::string(c.chunk)), 1u) << m_output;
        ChunkWalk_FreeGameData();
    }
}
