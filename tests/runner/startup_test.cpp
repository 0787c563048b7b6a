// The start-up sequence in process: DoTheWork's game-start reset, the audio status event, and what shutdown frees.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "data/buffer.h"
#include "data/ds_map.h"
#include "data/ds_native.h"
#include "data/file_builtins.h"
#include "instance/instance.h"
#include "instance/motion_grid.h"
#include "instance/pending_instances.h"
#include "instance/path_table.h"
#include "data/async_post.h"
#include "runner/game_data.h"
#include "runner/game_file.h"
#include "runner/run_state.h"
#include "support/small_game.h"
#include "runner/startup.h"
#include "script/builtin_table.h"
#include "support/builtin_calls.h"
#include "support/script_values.h"
#include "support/temp_dir.h"
#include "support/scratch_home.h"

namespace {

std::string MapText(int32_t map, const char* key)
{
    RValue k;
    RValue_InitString(&k, key);
    DsMapEntry* entry = DsMap_Get(map)->Find(&k);
    RValue_Release(&k);
    if (entry == nullptr || RValue_Kind(&entry->value) != VALUE_STRING)
        return "<none>";
    return entry->value.str->text;
}

TEST(Startup, DoTheWorkResetsTheGameAndPostsTheAudioStatus)
{
    TempDir dir;
    ASSERT_TRUE(SmallGame_Write(SmallGame{}, dir.File("assets/game.unx")));
    // The file lies under assets while the name given to the loader is bare, so the test works
    // from the temporary directory and returns to the old one at the end.
    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);

    ASSERT_TRUE(Runner_EarlyInit());
    g_GameFileName = ZyStrDup("game.unx");
    RunnerLoadGame();
    Runner_ReadHeader(g_GameFileData, g_GameFileSize);
    // Each value differs from the one expected after the reset, so a field left alone would show:
    // 77 must become 0 and 3 must become -1.
    g_RunCommand.score = 77;
    g_RunCommand.lives = 3;
    g_RunCommand.cursorSprite = 4;
    g_RunCommand.transitionKind = 2;
    g_RunCommand.stepCount = 99;

    EXPECT_TRUE(DoTheWork());
    EXPECT_TRUE(g_RunCommand.running);
    EXPECT_EQ(g_RunCommand.score, 0);
    EXPECT_EQ(g_RunCommand.lives, -1);
    EXPECT_EQ(g_RunCommand.cursorSprite, -1);
    EXPECT_EQ(g_RunCommand.transitionKind, 0);
    EXPECT_EQ(g_RunCommand.stepCount, 0);
    // Exactly one post may be waiting: a head with no successor.
    ASSERT_NE(g_HttpRequestList, nullptr);
    ASSERT_EQ(g_HttpRequestList->next, nullptr);
    const auto* post = static_cast<const AsyncEventPost*>(g_HttpRequestList->userData);
    EXPECT_EQ(post->eventNumber, 75);
    EXPECT_EQ(MapText(post->map, "event_type"), "audio_system_status");
    EXPECT_EQ(MapText(post->map, "status"), "available");

    // A buffer, a path and a grid give the shutdown something to free; without them the zero
    // counts below would prove nothing.
    int32_t buffer = Buffer_New(64, BUFFER_GROW, 1);
    ASSERT_NE(Buffer_Get(buffer), nullptr);
    Path_Add();
    ASSERT_GE(MPGrid_Create(0, 0, 2, 2, 8, 8), 0);

    Runner_ShutdownInput();
    Runner_FreeAll();
    EXPECT_EQ(g_HttpRequestList, nullptr);
    EXPECT_EQ(Buffer_Get(buffer), nullptr) << "shutdown frees the game's buffers";
    EXPECT_EQ(Path_Count(), 0);
    EXPECT_EQ(MPGrid_Count(), 0);
    Run_ReleaseState();
    // The reset left this global flag set, and it must not carry over into later tests.
    g_RunCommand.running = false;
    ASSERT_EQ(chdir(saved), 0);
}

// Early initialisation, before any game file is read, empties the three pending lists and enters the
// camera and view builtins as the first rows of the builtin table; the header pass adds them no more.
TEST(Startup, EarlyInitEmptiesThePendingListsAndEntersTheCameraBuiltinsFirst)
{
    // Left over from an earlier pass; never reached through: the lists only hold it.
    alignas(CInstance) static unsigned char s_stray[sizeof(CInstance)];
    auto* stray = reinterpret_cast<CInstance*>(s_stray);
    PendingInstanceList* lists[] = {&Run_PendingActivations, &Run_PendingObjectChanges, &Run_PendingDepthChanges};
    for (PendingInstanceList* list : lists)
        PendingInstanceList_Add(list, stray);
    // With the table emptied first, index 0 below shows what this initialisation entered first,
    // not what an earlier test left behind.
    Code_Function_Free();

    ASSERT_TRUE(Runner_EarlyInit());
    for (PendingInstanceList* list : lists)
        EXPECT_EQ(list->count, 0);
    int32_t index = -1;
    ASSERT_TRUE(Code_Function_Find("camera_create", &index));
    EXPECT_EQ(index, 0);
    int32_t rows = Code_Function_Count();
    EXPECT_EQ(rows, 47) << "the camera and view builtins alone";

    // The row count was taken before this call, so a builtin that it adds has an index of 47 or
    // more.
    InitQSLFunctions();
    int32_t matrix = -1;
    ASSERT_TRUE(Code_Function_Find("matrix_get", &matrix));
    EXPECT_GE(matrix, rows) << "the header pass's families follow the camera rows";
    int32_t seen = 0;
    // Goes through the whole table, because a lookup by name would not reveal a second row of the
    // same name; that would make the sum 2.
    for (int32_t i = 0; i < Code_Function_Count(); i++) {
        const BuiltinFunctionRecord* record = nullptr;
        Function_GetInfo(i, &record, nullptr, nullptr);
        seen += record && std::string(record->name) == "camera_create";
    }
    EXPECT_EQ(seen, 1);

    Runner_FreeAll();
    Run_ReleaseState();
    for (PendingInstanceList* list : lists)
        PendingInstanceList_Clear(list);
}

// Text and binary files a game leaves open are written out when the game ends.
TEST(Startup, GameEndWritesTheFilesLeftOpen)
{
    TempDir dir;
    ScratchHome home;
    ASSERT_NO_FATAL_FAILURE(home.Open(dir.File("home"), "startup"));
    ASSERT_TRUE(Runner_EarlyInit());
    RValue result = Builtin_CallFunction(F_FileTextOpenWrite, {V_String("left_open.txt")});
    ASSERT_GT(result.real, 0);
    Builtin_CallFunction(F_FileTextWriteString, {V_Real(result.real), V_String("kept")});
    result = Builtin_CallFunction(F_FileBinOpen, {V_String("left_open.bin"), V_Real(1)});
    ASSERT_GT(result.real, 0);
    // 65 is the character code of A, the text expected in the file.
    Builtin_CallFunction(F_FileBinWriteByte, {V_Real(result.real), V_Real(65)});

    // Neither handle is closed by the test. The files are read back after the shutdown but before
    // the scratch home closes.
    Runner_ShutdownInput();
    Runner_FreeAll();
    EXPECT_EQ(ReadWholeFile(SaveArea_PathOf("left_open.txt")), "kept");
    EXPECT_EQ(ReadWholeFile(SaveArea_PathOf("left_open.bin")), "A");
    Run_ReleaseState();
    home.Close();
}

} // namespace
