// The room table: names by index and the play order read through the game-file reader.
#include "room/room_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "format/game_reader.h"

namespace {

class RoomTable : public ::testing::Test {
protected:
    void TearDown() override { Room_FreeAll(); }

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

TEST_F(RoomTable, NamesByIndex)
{
    EXPECT_EQ(Room_Add("rm_intro"), 0);
    EXPECT_EQ(Room_Add("rm_game"), 1);
    EXPECT_EQ(Room_Count(), 2);
    EXPECT_TRUE(Room_Exists(1));
    EXPECT_FALSE(Room_Exists(2));
    EXPECT_FALSE(Room_Exists(-1));
    EXPECT_STREQ(Room_GetName(1), "rm_game");
    EXPECT_STREQ(Room_GetName(2), "<undefined>");
    Room_FreeAll();
    EXPECT_EQ(Room_Count(), 0);
    EXPECT_STREQ(Room_GetName(0), "<undefined>");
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
