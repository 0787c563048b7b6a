// Skeleton sprite records from blocks and files: pages handed out in atlas order, blocks that do not fit,
// page queries, the premultiplied flag, parse failures and disposal of page textures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gamedata/gamedata_skeleton.h"
#include "gpu/texture_page.h"
#include "os/load_save.h"
#include "skeleton/skeleton_animation.h"
#include "skeleton/skeleton_data.h"
#include "skeleton/skeleton_errors.h"
#include "support/skeleton_fixture.h"
#include "skeleton/skeleton_sprite.h"
#include "instance/skeleton_state.h"
#include "draw/skeleton_custom_attachment.h"
#include "draw/skeleton_sprite_load.h"

namespace {

// Three pages of one region each, so a block can hold fewer images than its atlas names. The blank
// line before each image name starts a new page.
const std::string THREE_PAGES = "\na.png\nsize: 4,4\nr1\n  xy: 0, 0\n  size: 2, 2\n\nb.png\nsize: 4,4\nr2\n  xy: 0, 0\n"
                                "  size: 2, 2\n\nc.png\nsize: 4,4\nr3\n  xy: 1, 1\n  size: 2, 2\n";

// Gives each test an empty record and an empty bundle folder. Tests fill the record either from a
// block in memory through LoadBlock or from files through LoadPath, then query it.
class SkeletonRecords : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The prefix gets its own slash, so that the bare file names the tests pass can follow it
        // directly. It is global state, which is why TearDown sets it back to null.
        LoadSave_SetBundlePrefix((m_bundle.Path() + "/").c_str());
        m_record = SkeletonSprite_Create();
    }
    void TearDown() override
    {
        // A test that frees the record itself must set m_record to null, or it would be freed a
        // second time here.
        SkeletonSprite_Free(m_record);
        LoadSave_SetBundlePrefix(nullptr);
        // The error record is global too; a message left in it could satisfy a check in a later
        // test.
        Skeleton_ClearErrors();
    }
    // Loads a version-2 block (after its version word) as the sprite loader does.
    bool LoadBlock(const std::vector<uint8_t>& block)
    {
        // The three words after the version are the JSON length, the atlas length and the page
        // count. They fill bytes 4 to 15, so the JSON text starts at byte 16. Lengths are handed
        // over as signed values, so 0xFFFFFFF0 arrives as −16.
        uint32_t w[3];
        std::memcpy(w, block.data() + 4, 12);
        return SkeletonSprite_LoadPages(m_record, block.data() + 16, block.data() + block.size(), int32_t(w[0]),
            int32_t(w[1]), int32_t(w[2]));
    }
    // Returns what the loader printed, so tests can look for log lines; whether the load succeeded
    // goes to m_loaded, which holds the result of the latest call only.
    std::string LoadPath(const char* path)
    {
        testing::internal::CaptureStdout();
        m_loaded = SkeletonSprite_LoadFromPath(m_record, path);
        return testing::internal::GetCapturedStdout();
    }
    TempDir m_bundle;
    SkeletonSprite* m_record = nullptr;
    bool m_loaded = false;
};

// The atlas names three pages and the block holds two images, so pages 1 and 2 must share the
// second texture. Indexes outside 0 to 2 answer with the first page instead of −1.
TEST_F(SkeletonRecords, AnAtlasNamingMorePagesThanTheBlockGivesTheLastOneAgain)
{
    std::vector<uint8_t> png = Skeleton_PagePng();
    ASSERT_TRUE(LoadBlock(GD_SkeletonBlock(2, SKELETON_JSON, THREE_PAGES, {{4, 4, png}, {4, 4, png}})));
    ASSERT_EQ(SkeletonSprite_GetAtlasPageCount(m_record), 3);
    int32_t first = SkeletonSprite_GetAtlasPageTexture(m_record, 0);
    int32_t second = SkeletonSprite_GetAtlasPageTexture(m_record, 1);
    EXPECT_GE(first, 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(SkeletonSprite_GetAtlasPageTexture(m_record, 2), second);
    EXPECT_EQ(SkeletonSprite_GetAtlasPageTexture(m_record, 5), first) << "a page past the atlas is the first";
    EXPECT_EQ(SkeletonSprite_GetAtlasPageTexture(m_record, -1), first);
    EXPECT_EQ(SkeletonSprite_Atlas(m_record)->pages[2].width, 4);

    // Custom attachments draw from the same page and leave it when they go; the sprite frees each page once.
    SkeletonInstance* instance = SkeletonState_NewInstance(m_record);
    const float rectangle[4] = {0, 0, 1, 1}, white[4] = {1, 1, 1, 1};
    // The attachment borrows the texture of page 1, which page 2 uses as well. Deleting the
    // instance must leave that texture alive, and freeing the sprite must then release both
    // textures.
    ASSERT_TRUE(SkeletonInstance_CreateAttachment(instance, "patch", "b.png", second, 4, 4, rectangle, 0, 0, 1, 1, 0, white));
    SkeletonInstance_Delete(instance);
    EXPECT_TRUE(Texture_Exists(second));
    SkeletonSprite_Free(m_record);
    m_record = nullptr;
    EXPECT_FALSE(Texture_Exists(first));
    EXPECT_FALSE(Texture_Exists(second));
}

// With an empty page list the loader has to take the image from the bundle, so hero.png, the name
// the atlas gives, must be written before the load.
TEST_F(SkeletonRecords, ABlockWithoutPagesReadsThePagesTheAtlasNamesAsFiles)
{
    std::vector<uint8_t> png = Skeleton_PagePng();
    Skeleton_WriteFile(m_bundle, "hero.png", std::string(png.begin(), png.end()));
    ASSERT_TRUE(LoadBlock(GD_SkeletonBlock(2, SKELETON_JSON, SKELETON_ATLAS, {})));
    EXPECT_GE(SkeletonSprite_GetAtlasPageTexture(m_record, 0), 0);
    EXPECT_EQ(SkeletonSprite_Atlas(m_record)->pages[0].width, 4);
}

// Each case damages one field of a good block and expects three things: the load fails, the record
// is left without a skeleton, and the last error names the damaged field.
TEST_F(SkeletonRecords, ABlockThatDoesNotFitGivesNoSkeletonAndNamesTheField)
{
    std::vector<uint8_t> png = Skeleton_PagePng();
    std::vector<uint8_t> good = GD_SkeletonBlock(2, SKELETON_JSON, SKELETON_ATLAS, {{4, 4, png}});
    struct Case {
        const char* what;
        int word;             // the word changed (1 JSON, 2 atlas, 3 page count), or −1: the page length
        uint32_t value;
        const char* field;
    } cases[] = {
        {"JSON text past the end", 1, 0x7FFFFFF0u, "JSON text length"},
        {"atlas text past the end", 2, 0x00FFFFFFu, "atlas text length"},
        {"a negative length", 1, 0xFFFFFFF0u, "JSON text length"},
        {"more pages than fit", 3, 1000000u, "page count"},
        {"a page longer than the rest", -1, 0x7FFFFFFFu, "page length"},
    };
    // The loop does not clear the last error between cases. Neighbouring cases expect different
    // field names, so a message left by the case before does not pass for the new one; keep that
    // in mind when adding or reordering cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> block = good;
        // A header word n sits at byte 4n, so the page count (word 3) is at byte 12. The first
        // page follows both texts and opens with width and height, 4 bytes each, which puts its
        // length 8 bytes further on.
        size_t at = c.word >= 0 ? size_t(4 * c.word) : 16 + SKELETON_JSON.size() + SKELETON_ATLAS.size() + 8;
        std::memcpy(block.data() + at, &c.value, 4);
        EXPECT_FALSE(LoadBlock(block));
        EXPECT_FALSE(SkeletonSprite_IsValid(m_record));
        ASSERT_NE(g_SkeletonErrors.lastError, nullptr);
        EXPECT_NE(std::string(g_SkeletonErrors.lastError).find(c.field), std::string::npos) << g_SkeletonErrors.lastError;
    }
    // Versions 0 and 1: the image length counts too.
    std::vector<uint8_t> single = GD_SkeletonBlock(1, SKELETON_JSON, SKELETON_ATLAS, {{4, 4, png}});
    const uint8_t* end = single.data() + single.size();
    // This older layout has its texts at byte 24 instead of 16. Claiming one byte more than the
    // image has reaches just past the end and must fail, while the exact length in the second call
    // must load into the same record.
    EXPECT_FALSE(SkeletonSprite_LoadSinglePage(m_record, single.data() + 24, end, int32_t(SKELETON_JSON.size()),
        int32_t(SKELETON_ATLAS.size()), int32_t(png.size()) + 1, 4, 4));
    EXPECT_NE(std::string(g_SkeletonErrors.lastError).find("texture length"), std::string::npos);
    EXPECT_TRUE(SkeletonSprite_LoadSinglePage(m_record, single.data() + 24, end, int32_t(SKELETON_JSON.size()),
        int32_t(SKELETON_ATLAS.size()), int32_t(png.size()), 4, 4));
}

// The flag is set just before each of the two loads, one from a block and one from files, so
// finding it false afterwards shows that the load cleared it.
TEST_F(SkeletonRecords, LoadsClearThePremultipliedFlagAndQueriesWithoutAnAtlasAnswerNone)
{
    EXPECT_EQ(SkeletonSprite_GetAtlasPageTexture(m_record, 0), -1);
    EXPECT_EQ(SkeletonSprite_GetAtlasPageCount(m_record), 0);
    std::vector<uint8_t> png = Skeleton_PagePng();
    std::vector<uint8_t> block = GD_SkeletonBlock(2, SKELETON_JSON, SKELETON_ATLAS, {{4, 4, png}});
    SkeletonSprite_SetPremultipliedAlpha(m_record, true);
    ASSERT_TRUE(LoadBlock(block));
    EXPECT_FALSE(SkeletonSprite_GetPremultipliedAlpha(m_record));
    SkeletonSprite_SetPremultipliedAlpha(m_record, true);
    EXPECT_TRUE(SkeletonSprite_GetPremultipliedAlpha(m_record));
    Skeleton_WriteFile(m_bundle, "hero.json", SKELETON_JSON);
    Skeleton_WriteFile(m_bundle, "hero.atlas", SKELETON_ATLAS);
    // No hero.png is written for this load. It still succeeds, because a missing page image costs
    // only the texture and not the skeleton.
    LoadPath("hero.json");
    EXPECT_TRUE(m_loaded);
    EXPECT_FALSE(SkeletonSprite_GetPremultipliedAlpha(m_record));
}

// The first two loads each lack one file of the pair and must fail without printing anything. The
// third has both files, but its JSON gives bone b a parent that does not exist.
TEST_F(SkeletonRecords, FilesThatAreMissingOrDoNotParse)
{
    Skeleton_WriteFile(m_bundle, "alone.json", SKELETON_JSON);
    EXPECT_EQ(LoadPath("alone.json"), "") << "a missing atlas is quiet";
    EXPECT_FALSE(m_loaded);
    Skeleton_WriteFile(m_bundle, "bare.atlas", SKELETON_ATLAS);
    EXPECT_EQ(LoadPath("bare.json"), "");
    EXPECT_FALSE(m_loaded);

    Skeleton_WriteFile(m_bundle, "broken.json", "{\"bones\": [{\"name\": \"a\"}, {\"name\": \"b\", \"parent\": \"c\"}]}");
    Skeleton_WriteFile(m_bundle, "broken.atlas", SKELETON_ATLAS);
    std::string log = LoadPath("broken.json");
    EXPECT_FALSE(m_loaded);
    EXPECT_FALSE(SkeletonSprite_IsValid(m_record));
    EXPECT_NE(log.find("First page name: hero.png, size: 4, 4\n"), std::string::npos) << "the atlas's size stays";
    EXPECT_EQ(SkeletonSprite_GetAtlasPageTexture(m_record, 0), -1) << "no page file, no texture";
    EXPECT_NE(log.find("Error: Parent bone not found: c\n"), std::string::npos) << log;
    // The default skin line belongs to a skeleton that was read successfully, so it must not
    // appear after the parent error.
    EXPECT_EQ(log.find("Default skin name"), std::string::npos);
}

}  // namespace
