// Skeleton sprites: blocks of the sprite chunk (versions 0 to 2, scrambled texts, later versions
// refused), ".json" files with their atlas, the name lists and the frame count.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/ds_map.h"
#include "data/ds_native.h"
#include "draw/draw_setup.h"
#include "draw/sprite_runtime.h"
#include "gamedata/gamedata_skeleton.h"
#include "gamedata/gamedata_sprites.h"
#include "os/load_save.h"
#include "support/game_load_fixture.h"
#include "skeleton/skeleton_data.h"
#include "support/skeleton_fixture.h"
#include "skeleton/skeleton_sprite.h"
#include "sprite/sprite_table.h"
#include "support/script_values.h"
#include "draw/skeleton_sprite_load.h"

namespace {

// The scrambler and the descrambler both work in place on a buffer and its length, so the test
// runs them on a copy and keeps the constant as the reference.
TEST(SkeletonText, TheReaderUndoesTheWritersScrambling)
{
    std::vector<uint8_t> text(SKELETON_JSON.begin(), SKELETON_JSON.end());
    GD_ScrambleSkeletonText(text.data(), text.size());
    // Without this check a pair of functions that both did nothing would pass the round trip.
    EXPECT_NE(std::string(text.begin(), text.end()), SKELETON_JSON);
    SkeletonSprite_Descramble(text.data(), int64_t(text.size()));
    EXPECT_EQ(std::string(text.begin(), text.end()), SKELETON_JSON);
}

// Each test builds sprites with Skeleton(), writes them between Begin() and Finish(), and loads
// the result as a game file.
class SkeletonChunk : public GameLoadTest {
protected:
    void TearDown() override
    {
        // Runs before the base class's tear-down, so the sprite table is reset while the state of
        // the loaded game is still in place.
        Sprite_Init();
        GameLoadTest::TearDown();
    }
    // Wraps a skeleton block as an extended sprite of kind 2, which the loader turns into
    // SPRITE_KIND_SKELETON. The block is taken by value and moved, so callers can pass a
    // temporary.
    static GDSprite Skeleton(const char* name, std::vector<uint8_t> block)
    {
        GDSprite s;
        s.name = name;
        s.extended = true;
        s.kind = 2;
        s.kindData = std::move(block);
        return s;
    }
};

TEST_F(SkeletonChunk, BlocksOfEveryVersionGiveValidSkeletonsAndLaterOnesAreReportedByVersion)
{
    std::vector<GDSkeletonPage> pages{{4, 4, Skeleton_PagePng()}};
    std::vector<GDSprite> sprites{
        Skeleton("v0", GD_SkeletonBlock(0, SKELETON_JSON, SKELETON_ATLAS, pages)),
        Skeleton("v1", GD_SkeletonBlock(1, SKELETON_JSON, SKELETON_ATLAS, pages)),
        Skeleton("v2", GD_SkeletonBlock(2, SKELETON_JSON, SKELETON_ATLAS, pages)),
        Skeleton("v3", GD_SkeletonBlock(3, SKELETON_JSON, SKELETON_ATLAS, pages)),
        Skeleton("bad", GD_SkeletonBlock(2, "{ not json", SKELETON_ATLAS, pages)),
    };
    // A plain sprite behind the refused blocks: finding it at index 5 shows that a bad block
    // neither drops its own sprite nor upsets the reading of the next one.
    GDSprite after;
    after.name = "after";
    sprites.push_back(after);
    GDWriter w = Begin();
    GD_WriteSprites(w, sprites, true);
    Finish(w);
    ASSERT_TRUE(Load()) << m_output;
    // Indexes 0 to 2 hold block versions 0 to 2 and must be valid. Index 3 (version 3) and index 4
    // (broken JSON) still become skeleton sprites with the same frame count, but their skeleton is
    // invalid.
    for (int32_t i = 0; i < 5; i++) {
        SCOPED_TRACE(i);
        const CSprite* s = Sprite_Data(i);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->m_kind, SPRITE_KIND_SKELETON);
        EXPECT_EQ(s->m_frameCount, 2147483647);
        EXPECT_EQ(s->m_cullRadius, 0);
        EXPECT_EQ(SkeletonSprite_IsValid(s->m_skeleton), i < 3);
    }
    EXPECT_EQ(SkeletonSprite_GetAtlasPageCount(Sprite_Data(2)->m_skeleton), 1);
    // Page 5 is past the single page, and the call must still give a texture rather than a
    // negative index.
    EXPECT_GE(SkeletonSprite_GetAtlasPageTexture(Sprite_Data(2)->m_skeleton, 5), 0);
    EXPECT_FLOAT_EQ(SkeletonSprite_FirstAnimationDuration(Sprite_Data(0)->m_skeleton), 0.5f);
    EXPECT_NE(m_output.find("Spine Error Detected: v3 - Unsupported skeleton block version 3"), std::string::npos)
        << m_output;
    // Only the prefix with the sprite's name is compared, since the rest of the message depends on
    // the JSON error.
    EXPECT_NE(m_output.find("Spine Error Detected: bad - "), std::string::npos);
    EXPECT_EQ(Sprite_Find("after"), 5);
    // The game file's texts stay scrambled: a second read gives the same skeleton.
    std::vector<uint8_t> again = m_file;
    Sprite_Init();
    ASSERT_TRUE(Load(again));
    EXPECT_TRUE(SkeletonSprite_IsValid(Sprite_Data(0)->m_skeleton));
}

// ".json" sprites from a scratch bundle, and the lists scripts read.
class SkeletonFiles : public ::testing::Test {
protected:
    void SetUp() override { LoadSave_SetBundlePrefix((m_bundle.Path() + "/").c_str()); }
    void TearDown() override
    {
        Sprite_Free();
        DS_FreeAll();
        LoadSave_SetBundlePrefix(nullptr);
    }
    // Copies a list into strings. An entry without text becomes a marker, because building a
    // std::string from a null pointer is undefined.
    std::vector<std::string> Texts(int32_t list)
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i < DsList_Size(list); i++)
            out.push_back(DsList_GetString(list, i) ? DsList_GetString(list, i) : "<not text>");
        return out;
    }
    // As a member it outlives TearDown(), so the directory still exists until the bundle prefix
    // has been cleared.
    TempDir m_bundle;
};

TEST_F(SkeletonFiles, AJsonWithItsAtlasIsASkeletonSpriteElseItIsTriedAsAnImage)
{
    Skeleton_WriteFile(m_bundle, "hero.json", SKELETON_JSON);
    Skeleton_WriteFile(m_bundle, "hero.atlas", SKELETON_ATLAS);
    std::vector<uint8_t> png = Skeleton_PagePng();
    Skeleton_WriteFile(m_bundle, "hero.png", std::string(png.begin(), png.end()));
    // Has no atlas beside it, so it cannot load as a skeleton.
    Skeleton_WriteFile(m_bundle, "lonely.json", SKELETON_JSON);

    testing::internal::CaptureStdout();
    int32_t index = Sprite_Add("hero.json", SpriteLoadOptions{});
    std::string log = testing::internal::GetCapturedStdout();
    ASSERT_GE(index, 0);
    const CSprite* s = Sprite_Data(index);
    EXPECT_EQ(s->m_kind, SPRITE_KIND_SKELETON);
    EXPECT_EQ(s->m_frameCount, 2147483647);
    EXPECT_TRUE(SkeletonSprite_IsValid(s->m_skeleton));
    EXPECT_NE(log.find("First region name: torso, x: 1, y: 2\n"), std::string::npos) << log;
    EXPECT_NE(log.find("First page name: hero.png, size: 4, 4\n"), std::string::npos);
    EXPECT_NE(log.find("Default skin name: default\n"), std::string::npos);
    EXPECT_GE(SkeletonSprite_GetAtlasPageTexture(s->m_skeleton, 0), 0) << "the page came from hero.png";

    int32_t count = Sprite_Count();
    // Without an atlas the file is tried as an image, which JSON text is not. The add gives -1 and
    // must leave no extra sprite behind.
    EXPECT_EQ(Sprite_Add("lonely.json", SpriteLoadOptions{}), -1);
    EXPECT_EQ(Sprite_Count(), count);

    // The four calls share one list, so each must append and not clear it: animations, skins,
    // bones and slots follow one another in the expected result.
    int32_t list = DsList_Create();
    SkeletonSprite_ListAnimations(s->m_skeleton, list);
    SkeletonSprite_ListSkins(s->m_skeleton, list);
    SkeletonSprite_ListBones(s->m_skeleton, list);
    SkeletonSprite_ListSlots(s->m_skeleton, list);
    EXPECT_EQ(Texts(list),
        (std::vector<std::string>{"walk", "idle", "default", "gold", "root", "arm", "body", "hand"}));
    int32_t slots = DsList_Create();
    SkeletonSprite_ListSlotData(s->m_skeleton, slots);
    ASSERT_EQ(DsList_Size(slots), 2);
    // The list holds one map per slot, stored as a real number that is the map's id.
    int32_t second = int32_t(DsList_GetReal(slots, 1));
    RValue key = V_String("attachment");
    CDS_Map* map = DsMap_Get(second);
    ASSERT_NE(map, nullptr);
    DsMapEntry* entry = map->Find(&key);
    // The test owns the key string and needs it only for the lookup, so it is released before the
    // assertion that could leave the test early.
    RValue_Release(&key);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(V_Text(entry->value), "(none)");
}

TEST_F(SkeletonFiles, PathsSplitIntoDirectoryAndName)
{
    ASSERT_TRUE(Directory_Create(const_cast<char*>((m_bundle.Path() + "/dir").c_str())));
    // The name holds a dot of its own: only the last ending may be cut, leaving hero.skel for both
    // files.
    Skeleton_WriteFile(m_bundle, "dir/hero.skel.json", SKELETON_JSON);
    Skeleton_WriteFile(m_bundle, "dir/hero.skel.atlas", SKELETON_ATLAS);
    SkeletonSprite* skeleton = SkeletonSprite_Create();
    testing::internal::CaptureStdout();
    EXPECT_TRUE(SkeletonSprite_LoadFromPath(skeleton, "dir/hero.skel.json"));
    EXPECT_FALSE(SkeletonSprite_LoadFromPath(skeleton, "dir/hero.json"));
    testing::internal::GetCapturedStdout();
    // The failed second load also takes away the validity that the first load gave: the old
    // skeleton is not kept.
    EXPECT_FALSE(SkeletonSprite_IsValid(skeleton));
    SkeletonSprite_Free(skeleton);
}

// The file pair is the directory joined with the name and each ending: nothing else is added or cut.
TEST_F(SkeletonFiles, FilesAreTheDirectoryAndNameWithTheirEndings)
{
    ASSERT_TRUE(Directory_Create(const_cast<char*>((m_bundle.Path() + "/a.b").c_str())));
    Skeleton_WriteFile(m_bundle, "a.b/hero.json", SKELETON_JSON);
    Skeleton_WriteFile(m_bundle, "a.b/hero.atlas", SKELETON_ATLAS);
    // The files tried are directory + name + ending. "hero" with "a.b" gives a.bhero.json and
    // "hero.json" with "a.b/" gives a.b/hero.json.json, neither of which exists; "a.b/hero" with
    // an empty directory gives the same path as the first case.
    struct Case {
        const char* name;
        const char* directory;
        bool loads;
    } cases[] = {
        {"hero", "a.b/", true},
        {"hero.json", "a.b/", false},
        {"hero", "a.b", false},
        {"hero", "", false},
        {"a.b/hero", "", true},
    };
    for (const Case& c : cases) {
        // A new skeleton for each case, so validity cannot carry over from an earlier load.
        SkeletonSprite* skeleton = SkeletonSprite_Create();
        testing::internal::CaptureStdout();
        EXPECT_EQ(SkeletonSprite_LoadFiles(skeleton, c.name, c.directory), c.loads) << c.directory << c.name;
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(SkeletonSprite_IsValid(skeleton), c.loads) << c.directory << c.name;
        SkeletonSprite_Free(skeleton);
    }
    // The path form splits a.b/hero into the directory a.b/ and the name hero.
    SkeletonSprite* skeleton = SkeletonSprite_Create();
    testing::internal::CaptureStdout();
    // The only dot is in the directory, so cutting at the last dot of the whole path would leave
    // just "a".
    EXPECT_TRUE(SkeletonSprite_LoadFromPath(skeleton, "a.b/hero"));
    testing::internal::GetCapturedStdout();
    SkeletonSprite_Free(skeleton);
}

}  // namespace
