// The options chunk in both layouts: settings, the reset, "-inawindow", and the constants list.
#include "support/game_load_fixture.h"

#include "gpu/batch.h"
#include "platform/window.h"
#include "runner/frame_tick.h"
#include "runner/game_options.h"
#include "script/code_tables.h"

TEST_F(GameLoadTest, OlderAndNewerLayoutsSetTheSameSettings)
{
    // Both passes describe the same settings, once as bits of a single flags value and once as
    // pairs of number and value, so one set of expectations can serve both layouts.
    for (bool newer : {false, true}) {
        GDOptions o;
        o.newer = newer;
        o.windowColour = 0x123456;
        if (newer)
            o.flags = (1ull << 0) | (1ull << 2) | (1ull << 7) | (1ull << 21) | (1ull << 22) | (1ull << 28);
        else
            o.words = {{0, 1}, {8, 1}, {16, 0}, {36, 1}, {128, 1}, {132, 1}};
        GDHeader header;
        if (!newer)
            header.version = 13;
        GDWriter w = Begin(header);
        GD_WriteOptions(w, o);
        Finish(w);
        // Cleared before each load, so the true expected below has to come from the chunk and
        // can't be left over from the previous pass.
        g_GameOptions.audioOn = false;
        ASSERT_TRUE(Load()) << m_output;
        SCOPED_TRACE(newer);
        EXPECT_TRUE(g_GameOptions.fullScreen);
        EXPECT_TRUE(g_GameOptions.audioOn);
        EXPECT_FALSE(g_GameOptions.showCursor);
        EXPECT_TRUE(g_GameOptions.changeDisplayMode);
        EXPECT_TRUE(g_OptionAbortOnError);
        EXPECT_TRUE(g_GameOptions.unsetVariableValue);
        // The one setting that differs: only the newer flags turn it on, so the older pass must
        // leave it false.
        EXPECT_EQ(g_GameOptions.noFileSandbox, newer);
        EXPECT_EQ(g_GameOptions.windowColour, 0x123456u);
        EXPECT_EQ(Window_GetColour(), 0x123456u);
        // Drops the first pass's data before the second pass loads its own.
        ChunkWalk_FreeGameData();
    }
}

TEST_F(GameLoadTest, FullScreenIsOffInAWindowAndTheResetUndoesNoErrors)
{
    GDOptions o;
    o.flags = 1;
    GDWriter w = Begin();
    GD_WriteOptions(w, o);
    Finish(w);
    // The chunk asks for full screen with bit 0, but this switch, set before the load, has to win.
    g_InAWindow = true;
    g_ErrorDialogsOff = true; // "-noerrors"
    ASSERT_TRUE(Load()) << m_output;
    EXPECT_FALSE(g_GameOptions.fullScreen);
    // Set to true above, so false here shows that the load itself resets it.
    EXPECT_FALSE(g_ErrorDialogsOff);
}

TEST_F(GameLoadTest, AnotherNewerVersionIsIgnoredAndTheLoadGoesOn)
{
    GDOptions o;
    o.newerVersion = 3;
    o.flags = 1ull << 4; // would clear nothing: show cursor stays the default
    o.windowColour = 0x000001;
    o.constants = {{"A", "1"}};
    GDWriter w = Begin();
    GD_WriteOptions(w, o);
    GD_WriteCodeIds(w, "GLOB", {9});
    Finish(w);
    ASSERT_TRUE(Load()) << m_output;
    // Still the default and not the 0x000001 in the chunk, so nothing after the unknown version
    // number was applied.
    EXPECT_EQ(g_GameOptions.windowColour, 0xFFFFFFu);
    EXPECT_EQ(g_GameOptions.constantCount, 0);
    // The single GLOB entry written after the options was read, so skipping the options body left
    // the walk at the right place.
    EXPECT_EQ(g_GlobalInitCodes.count, 1);
}

TEST_F(GameLoadTest, SpecialConstantsLeaveTheListAndTheRestKeepFileOrder)
{
    // The same colour in hex and in decimal: 0xFF0000 is 255 * 65536 = 16711680.
    const char* colours[] = {"0xFF0000", "16711680"};
    for (const char* colour : colours) {
        GDOptions o;
        o.constants = {{"Zeta", "1"}, {"@@SleepMargin", "12"}, {"VersionMajor", "3"}, {"@@DrawColour", colour},
                       {"Alpha", "x"}, {"VersionMinor", "14"}};
        GDWriter w = Begin();
        GD_WriteOptions(w, o);
        Finish(w);
        ASSERT_TRUE(Load()) << m_output;
        SCOPED_TRACE(colour);
        // Only the low 24 bits are compared, which leaves the top byte out of the check.
        EXPECT_EQ(Draw_GetColour() & 0xFFFFFFu, 16711680u);
        EXPECT_EQ(g_DefaultDrawColour, 16711680u);
        EXPECT_EQ(g_SleepMargin, 12);
        EXPECT_EQ(g_GameVersionMajor, 3);
        EXPECT_EQ(g_GameVersionMinor, 14);
        // Six constants go in and the two "@@" ones are taken out. The version constants are read
        // as well but stay in the list.
        ASSERT_EQ(g_GameOptions.constantCount, 4);
        const char* names[] = {"Zeta", "VersionMajor", "Alpha", "VersionMinor"};
        for (int i = 0; i < 4; i++)
            EXPECT_STREQ(g_GameOptions.constantNames[i], names[i]);
        // Alpha was fifth in the file and is now at index 2, so values must move up together with
        // their names.
        EXPECT_STREQ(g_GameOptions.constantValues[2], "x");
        ChunkWalk_FreeGameData();
    }
    // With nothing but special constants the list must end up empty.
    GDOptions only;
    only.constants = {{"@@SleepMargin", "1"}, {"@@DrawColour", "0"}};
    GDWriter w = Begin();
    GD_WriteOptions(w, only);
    Finish(w);
    ASSERT_TRUE(Load()) << m_output;
    EXPECT_EQ(g_GameOptions.constantCount, 0);
}
