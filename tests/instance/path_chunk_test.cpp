// The PATH chunk: files written by the game-data writer and read back through the game-file start-up.
#include <gtest/gtest.h>

#include <vector>

#include "core/memory_manager.h"
#include "core/string_record.h"
#include "gamedata/gamedata_paths.h"
#include "gamedata/gamedata_writer.h"
#include "instance/path_table.h"
#include "os/load_save.h"
#include "runner/game_data.h"
#include "runner/game_file.h"
#include "runner/run_state.h"
#include "support/temp_dir.h"
#include "loaded_header.h"

namespace {

// Writes paths into a small game image, loads it as the runner would and compares the path table
// with what was written. BuildPathGame lays down a 256-byte GEN8 chunk, the paths and then the
// strings; the PathChunk fixture saves the bytes to a temporary directory and runs the start-up
// calls on them. The results live in the global table, so a test that loads repeatedly must call
// TearDown between loads.
std::vector<uint8_t> BuildPathGame(const std::vector<GDPath>& paths)
{
    GDWriter w;
    GD_Begin(w);
    GD_BeginChunk(w, "GEN8");
    GD_U8(w, 0);
    GD_U8(w, 9);
    for (int i = 2; i < 256; i++)
        GD_U8(w, 0);
    GD_EndChunk(w);
    GD_WritePaths(w, paths);
    GD_WriteStrings(w);
    return GD_Finish(w);
}

class PathChunk : public ::testing::Test {
protected:
    // Clears the paths, the loaded data and the file, and resets the prefix so that later tests do
    // not look in this directory.
    void TearDown() override
    {
        Path_FreeAll();
        ChunkWalk_FreeGameData();
        GameFile_Release();
        LoadSave_SetBundlePrefix("");
    }
    bool Load(const std::vector<uint8_t>& bytes)
    {
        EXPECT_TRUE(GD_SaveFile(bytes, m_dir.File("game.unx")));
        LoadSave_SetBundlePrefix((m_dir.Path() + "/").c_str());
        MemoryManager::Free(g_GameFileName);
        g_GameFileName = ZyStrDup("game.unx");
        // Has to come first, as it provides the bytes and size for the header pass and the main
        // pass.
        RunnerLoadGame();
        Runner_ReadHeader(g_GameFileData, g_GameFileSize);
        return LoadGameData(g_GameFileData, g_GameFileSize);
    }
    TempDir m_dir;
    LoadedHeaderKept m_header;
};

}  // namespace

TEST_F(PathChunk, SlotsKindsAndPointsAsWritten)
{
    GDPath hole;
    hole.present = false;
    GDPath a;
    a.name = "pth_a";
    a.kind = 1;
    // A value other than 0 or 1: anything nonzero has to read as closed.
    a.closed = 7;
    a.precision = 3;
    a.points = {{0, 0, 100}, {100, 0, 50}, {100, 100, 25}};
    GDPath b;
    b.name = "pth_b";
    b.points = {{5, 6, 70}};
    GDPath again;
    // The same name as path 1. The search below must give the lower index.
    again.name = "pth_a";
    again.precision = 99;  // a depth the setter would never store
    again.kind = 1;
    again.points = {{0, 0, 100}, {1000, 0, 100}, {1000, 1000, 100}};
    ASSERT_TRUE(Load(BuildPathGame({hole, a, b, again})));

    // The hole counts as a slot but not as a live path.
    EXPECT_EQ(Path_Count(), 4);
    EXPECT_EQ(Path_CountLive(), 3);
    EXPECT_FALSE(Path_Exists(0));
    EXPECT_STREQ(Path_GetName(0), "<undefined>");
    EXPECT_EQ(Path_Find("pth_a"), 1);
    EXPECT_EQ(Path_Find("pth_b"), 2);
    const CPath* pa = Path_Data(1);
    ASSERT_NE(pa, nullptr);
    EXPECT_EQ(pa->GetKind(), 1);
    EXPECT_TRUE(pa->GetClosed());
    EXPECT_EQ(pa->GetPrecision(), 3);
    ASSERT_EQ(pa->GetNumber(), 3);
    EXPECT_EQ(pa->GetPoint(1).x, 100);
    EXPECT_EQ(pa->GetPoint(2).speed, 25);
    EXPECT_GT(pa->m_computedCount, 3);  // recomputed on load
    const CPath* pb = Path_Data(2);
    EXPECT_EQ(pb->GetKind(), 0);
    // This path was written with the writer's defaults, which leave it open, while a path made by
    // Path_Add starts out closed.
    EXPECT_FALSE(pb->GetClosed());
    EXPECT_EQ(pb->GetPrecision(), 4);
    EXPECT_EQ(pb->GetPoint(0).y, 6);
    // An open straight path with one point computes to that point alone.
    EXPECT_EQ(pb->m_computedCount, 1);
    // The 99 from the file is limited to 8, the same upper limit that SetPrecision keeps.
    EXPECT_EQ(Path_Data(3)->GetPrecision(), 8);
}

TEST_F(PathChunk, ARecordOutsideTheFileFailsTheLoad)
{
    struct Row {
        const char* what;
        int32_t count;
    } rows[] = {{"negative count", -1}, {"count past the end", 1000000}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        GDPath p;
        p.name = "pth";
        p.points = {{1, 2, 3}};
        // Makes the writer store countOverride as the point count, so it disagrees with the single
        // point that follows.
        p.overrideCount = true;
        p.countOverride = row.count;
        EXPECT_FALSE(Load(BuildPathGame({p})));
        // The record that failed must not stay behind in the table half read.
        EXPECT_EQ(Path_CountLive(), 0);
        TearDown();
    }
}
