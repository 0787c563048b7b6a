// The header chunk over its versions: names, window, flags, version switches, counters, room order
// and game speed.
#include "support/game_load_fixture.h"

#include <cmath>
#include <limits>

#include "os/timing.h"
#include "room_record/room.h"
#include "room/room_table.h"
#include "debugger/debug_link.h"
#include "debugger/debug_state.h"

// What the loaded header must hold for each version, which is not what the test writes: every row
// is written with the same size, flags and port.
struct HeaderCase {
    uint8_t version;
    int32_t width, height;
    uint32_t flags;
    uint32_t port;
    bool newLayout;
};

TEST_F(GameLoadTest, HeaderFieldsOverEveryVersion)
{
    // 1024 x 768 is written throughout, but version 7 loads as 800 x 480 with flags 2. The written
    // port 7000 is taken from version 14 on, with 6502 used below that, and the new layout starts
    // at version 15.
    const HeaderCase cases[] = {
        {7, 800, 480, 2, 6502, false},   {8, 1024, 768, 0x80, 6502, false}, {10, 1024, 768, 0x80, 6502, false},
        {11, 1024, 768, 0x80, 6502, false}, {12, 1024, 768, 0x80, 6502, false}, {13, 1024, 768, 0x80, 6502, false},
        {14, 1024, 768, 0x80, 7000, false}, {15, 1024, 768, 0x80, 7000, true},
    };
    for (const HeaderCase& c : cases) {
        GDHeader h;
        h.version = c.version;
        h.windowWidth = 1024;
        h.windowHeight = 768;
        h.infoFlags = 0x80;
        h.debuggerPort = 7000;
        // Versions below 10 are written without a configuration name, and the loaded header must
        // then say "Default".
        h.configName = c.version >= 10 ? "Release" : nullptr;
        h.lastInstanceId = 100500;
        h.lastTileId = 10000900;
        h.gameId = 77;
        h.roomOrder = {2, 0, 1};
        h.gameSpeed = 45.0f;
        GDWriter w = Begin(h);
        Finish(w);
        // The timer is cleared in every pass, so a rate of 0.0 below version 14 is the load's own
        // result and a rate of 45.0 cannot be left over from an earlier pass.
        g_GameTimer = FrameTimer{};
        ASSERT_TRUE(Load()) << int(c.version) << m_output;
        SCOPED_TRACE(int(c.version));
        EXPECT_STREQ(g_GameHeader.configName, c.version >= 10 ? "Release" : "Default");
        EXPECT_STREQ(g_GameHeader.gameName, "Game");
        // Compares pointers, not text: both names share one block. That is why the global has to
        // be null once the header is freed below.
        EXPECT_EQ(GameData_GameName, g_GameHeader.gameName) << "the switch others read names the header's own text";
        EXPECT_EQ(g_GameHeader.windowWidth, c.width);
        EXPECT_EQ(g_GameHeader.windowHeight, c.height);
        EXPECT_EQ(g_GameHeader.infoFlags, c.flags);
        EXPECT_EQ(g_GameHeader.debuggerPort, c.port);
        EXPECT_EQ(g_DebugLink.port, int32_t(c.port)) << "a debugger link would listen where the header says";
        EXPECT_EQ(GameData_NewLayout, c.newLayout);
        // Up to version 7 offset 44 is the room count, never a major version.
        EXPECT_EQ(GameData_NewFormat, c.version >= 8);
        EXPECT_EQ(g_GameHeader.gameId, 77);
        EXPECT_EQ(g_RoomLastInstanceId, 100500);
        EXPECT_EQ(g_LastInstanceId, 100500) << "new instances count up from the file's last id";
        EXPECT_EQ(g_RoomLastTileId, 10000900);
        // An assertion, because the order is indexed next. The first and last entries of 2, 0, 1
        // are enough to show that it is neither sorted nor reversed.
        ASSERT_EQ(Room_OrderCount(), 3);
        EXPECT_EQ(Room_OrderAt(0), 2);
        EXPECT_EQ(Room_OrderAt(2), 1);
        EXPECT_EQ(g_GameTimer.fixedRate, c.version >= 14 ? 45.0 : 0.0);
        ChunkWalk_FreeGameData();
        EXPECT_EQ(GameData_GameName, nullptr) << "no name outlives the header";
    }
}

TEST_F(GameLoadTest, AnOldTwoRoomHeaderStaysInTheOlderFormat)
{
    GDHeader h;
    h.version = 7;
    h.roomOrder = {0, 1}; // the count 2 sits at offset 44
    GDWriter w = Begin(h);
    Finish(w);
    ASSERT_TRUE(Load()) << m_output;
    // Taken as a major version, the count 2 would have switched the load to the new format. The
    // header must report 1 whatever the count is.
    EXPECT_EQ(g_GameHeader.majorVersion, 1);
    EXPECT_FALSE(GameData_NewFormat);
    EXPECT_EQ(Room_OrderCount(), 2);
}

TEST_F(GameLoadTest, InfoFlagsInAWindowSteamAndScriptObjects)
{
    // Running in a window clears bit 0x01 of the stored flags, so 0x81 becomes 0x80, while
    // otherwise the flags are kept as written. Bit 0x1000 turns on g_SteamMode and bit 0x8000
    // turns on GameData_ScriptObjects.
    struct {
        uint32_t flags;
        bool inAWindow;
        uint32_t want;
        bool steam, scriptObjects;
    } cases[] = {
        {0x81, true, 0x80, false, false},
        {0x81, false, 0x81, false, false},
        {0x1000, false, 0x1000, true, false},
        {0x8000, false, 0x8000, false, true},
    };
    for (const auto& c : cases) {
        GDHeader h;
        h.infoFlags = c.flags;
        GDWriter w = Begin(h);
        Finish(w);
        g_InAWindow = c.inAWindow;
        // The third row turns this on and the fourth expects it off, so it is cleared before each
        // load.
        g_SteamMode = false;
        ASSERT_TRUE(Load()) << m_output;
        EXPECT_EQ(g_GameHeader.infoFlags, c.want) << c.flags;
        EXPECT_EQ(g_SteamMode, c.steam) << c.flags;
        EXPECT_EQ(GameData_ScriptObjects, c.scriptObjects) << c.flags;
        ChunkWalk_FreeGameData();
        ReleaseGlobals();
    }
}

TEST_F(GameLoadTest, OnlyAFiniteIntSizedSpeedAboveZeroReachesTheTimer)
{
    // The speed has to be finite, above zero and within int range, but it need not be whole: 0.5
    // passes unchanged. 3e9 is finite yet above 2,147,483,647, so it is refused like 1e20, and the
    // timer stays at 0.0.
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float speed;
        double want;
    } cases[] = {{60.0f, 60.0}, {0.5f, 0.5}, {0.0f, 0.0}, {-30.0f, 0.0}, {inf, 0.0}, {-inf, 0.0},
                 {std::nanf(""), 0.0}, {1e20f, 0.0}, {3e9f, 0.0}};
    for (const auto& c : cases) {
        GDHeader h;
        h.gameSpeed = c.speed;
        GDWriter w = Begin(h);
        Finish(w);
        // Without this the 60.0 of the first row would still be there for the rows that expect
        // 0.0.
        g_GameTimer = FrameTimer{};
        ASSERT_TRUE(Load()) << m_output;
        EXPECT_EQ(g_GameTimer.fixedRate, c.want) << c.speed;
        ChunkWalk_FreeGameData();
    }
    GDHeader older;
    older.majorVersion = 1; // the older format stores no speed
    GDWriter w = Begin(older);
    Finish(w);
    g_GameTimer = FrameTimer{};
    ASSERT_TRUE(Load()) << m_output;
    EXPECT_EQ(g_GameTimer.fixedRate, 0.0);
}
