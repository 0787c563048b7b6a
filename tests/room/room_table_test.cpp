// The room table: names by index and the play order read through the game-file reader.
#include "room/room_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/run_state.h"
#include "format/game_reader.h"
#include "room/room_setup.h"
#include "room_record/room.h"
#include "runner/room_switch.h"

namespace {

class RoomTable : public ::testing::Test {
protected:
    void TearDown() override { Room_Free(); }

    // A GEN8-like chunk at offset 0 holding `words`.
    bool LoadOrder(const std::vector<uint32_t>& words, int64_t offset, int64_t chunkLength)
    {
        m_bytes.assign(words.size() * 4, 0);
        std::memcpy(m_bytes.data(), words.data(), m_bytes.size());
        GameReader r;
        GameReader_Init(&r, m_bytes.data(), static_cast<int64_t>(m_bytes.size()));
        GameReader_SetChunk(&r, ChunkId("GEN8"), 0, chunkLength);
        return Room_LoadOrder(&r, offset);
    }
    std::vector<uint8_t> m_bytes;
};

} // namespace

TEST_F(RoomTable, RoomsMadeAtRunTime)
{
    for (int32_t i = 0; i < 10; i++)
        ASSERT_EQ(Room_Add(), i);
    EXPECT_EQ(Room_Add(), 10);
    EXPECT_EQ(Room_Add(), 11);
    EXPECT_STREQ(Room_GetName(10), "__newroom10");
    EXPECT_STREQ(Room_GetName(11), "__newroom11");
    EXPECT_EQ(Room_Find("__newroom11"), 11);
    const CRoom* added = Room_Data(11);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->m_width, 640);
    EXPECT_EQ(added->m_speed, 30);
    EXPECT_EQ(added->m_instanceDefinitions.count, 0);
    EXPECT_EQ(added->m_layerCount, 0);

    // A copy of a room made at run time owns its own definitions.
    Room_Data(3)->m_width = 321;
    Room_Data(3)->AddInstanceDefinition(2, 5, 6);
    int32_t copy = Room_Duplicate(3);
    EXPECT_EQ(copy, 12);
    EXPECT_STREQ(Room_GetName(12), "__newroom12");
    EXPECT_EQ(Room_Data(12)->m_width, 321);
    ASSERT_EQ(Room_Data(12)->m_instanceDefinitions.count, 1);
    EXPECT_NE(Room_Data(12)->m_instanceDefinitions.records[0], Room_Data(3)->m_instanceDefinitions.records[0]);
    // room_assign shares the source's definitions; a later room_instance_add on the source keeps them
    // readable for the copy (the replaced list is retired, not freed).
    ASSERT_TRUE(Room_Assign(5, 3));
    const uint8_t* shared = Room_Data(5)->m_instanceDefinitions.records[0];
    EXPECT_EQ(shared, Room_Data(3)->m_instanceDefinitions.records[0]);
    Room_Data(3)->AddInstanceDefinition(2, 7, 8);
    int32_t x;
    std::memcpy(&x, Room_Data(5)->m_instanceDefinitions.records[0], 4);
    EXPECT_EQ(x, 5);
    EXPECT_STREQ(Room_GetName(5), "__newroom5");

    // Bad indices and empty slots change nothing.
    Room_Free();
    for (int32_t i = 0; i < 3; i++)
        Room_Add();
    for (int32_t bad : {-1, 3, 1000}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(Room_Duplicate(bad), -1);
        EXPECT_FALSE(Room_Assign(bad, 0));
        EXPECT_FALSE(Room_Assign(0, bad));
        EXPECT_EQ(Room_Count(), 3);
    }
}

TEST_F(RoomTable, NeighboursInTheOrder)
{
    ASSERT_TRUE(LoadOrder({4, 3, 1, 4, 5}, 0, 20));
    EXPECT_EQ(Room_Next(1), 4);
    EXPECT_EQ(Room_Previous(4), 1);
    EXPECT_EQ(Room_Next(7), 1);
    EXPECT_EQ(Room_Previous(7), 4);
    EXPECT_EQ(Room_Next(3), 1);
    EXPECT_EQ(Room_Previous(5), 4);
    ASSERT_TRUE(LoadOrder({1, 2}, 0, 8));
    EXPECT_EQ(Room_Next(2), -1);
    EXPECT_EQ(Room_Previous(2), -1);
}

TEST_F(RoomTable, TheOrderIsReadAtItsOffsetInTheChunk)
{
    ASSERT_TRUE(LoadOrder({99, 3, 2, 0, 1}, 4, 20));
    EXPECT_EQ(Room_OrderCount(), 3);
    EXPECT_EQ(Room_OrderAt(0), 2);
    EXPECT_EQ(Room_OrderAt(2), 1);
    EXPECT_EQ(Room_OrderAt(3), -1);
    EXPECT_EQ(Room_OrderAt(-1), -1);
    EXPECT_EQ(Room_First(), 2);
    EXPECT_EQ(Room_Last(), 1);

    // A count running past the chunk fails (the file goes on) and keeps the order read before.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(LoadOrder({2, 7, 8, 9}, 0, 8));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Damaged game file: chunk GEN8, file offset 4\n");
    EXPECT_EQ(Room_OrderCount(), 3);

    ASSERT_TRUE(LoadOrder({0}, 0, 4));
    EXPECT_EQ(Room_OrderCount(), 0);
    EXPECT_EQ(Room_First(), -1);
    EXPECT_EQ(Room_Last(), -1);
}

// Ending the game (the run loop frees its running rooms, then the table) empties the table and the order
// and starts the step count again; the header's last ids are where new instance and tile ids count up from.
TEST_F(RoomTable, ShutdownAndTheHeadersLastIds)
{
    int32_t first = Room_Add();
    Room_Add();
    ASSERT_TRUE(LoadOrder({2, uint32_t(first), uint32_t(first + 1)}, 0, 12));
    g_RunCommand.stepCount = 41;
    // A running room of each kind: the current one and one kept while it is not current.
    auto* current = new CRoom();
    auto* kept = new CRoom();
    Run_SetRoomRecord(first, current);
    Run_SetRoomRecord(first + 1, kept);
    g_RunRoom = current;
    Run_FreeRoomRecords();
    Room_Shutdown();
    EXPECT_EQ(Room_Count(), 0);
    EXPECT_EQ(Room_OrderCount(), 0);
    EXPECT_EQ(g_RunCommand.stepCount, 0);
    EXPECT_EQ(g_RunRoom, nullptr);
    EXPECT_EQ(Run_RoomRecord(first), nullptr);
    EXPECT_EQ(Run_RoomRecord(first + 1), nullptr);

    int32_t instance = g_LastInstanceId, roomInstance = g_RoomLastInstanceId, tile = g_RoomLastTileId;
    Room_SetLastInstanceId(100321);
    Room_SetLastTileId(10000007);
    EXPECT_EQ(g_RoomLastInstanceId, 100321);
    EXPECT_EQ(g_LastInstanceId, 100321) << "new instances count on from the file's last id";
    EXPECT_EQ(g_RoomLastTileId, 10000007);
    g_LastInstanceId = instance, g_RoomLastInstanceId = roomInstance, g_RoomLastTileId = tile;
}
