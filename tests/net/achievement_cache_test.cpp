// The achievement cache: its file, the pending limit, and the sender's states.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "net/achievement_cache.h"
#include "net/net_setup.h"
#include "os/load_save.h"
#include "support/temp_dir.h"

namespace {

class AchievementCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mkdir(m_dir.File("save").c_str(), 0755);
        SavePrePend_Set((m_dir.File("save") + "/").c_str());
        AchievementCache_Init();
    }
    void TearDown() override
    {
        AchievementCache_Clear();
        SavePrePend_Set(nullptr);
    }
    std::string CacheFile() const { return m_dir.File("save") + "/playerachievementcache.dat"; }
    std::string FileBytes() const
    {
        std::ifstream in(CacheFile(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void WriteFile(const std::string& bytes) const
    {
        std::ofstream out(CacheFile(), std::ios::binary);
        out << bytes;
    }
    static std::string Record(int32_t kind, const std::string& name, uint32_t value)
    {
        std::string r(4, '\0');
        std::memcpy(r.data(), &kind, 4);
        r += name;
        r.push_back('\0');
        r.append(reinterpret_cast<const char*>(&value), 4);
        return r;
    }
    static std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        const char* name;
        int32_t kind;
        uint32_t value;
        for (int32_t k = 0; AchievementCache_Entry(k, &name, &kind, &value); k++)
            names.push_back(name);
        return names;
    }
    TempDir m_dir;
};

TEST_F(AchievementCacheTest, RecordsRoundTripThroughTheFile)
{
    ASSERT_TRUE(AchievementCache_Add(2, "a", 0x42C80000u));  // 100.0f
    ASSERT_TRUE(AchievementCache_Add(1, "bc", 77));
    const std::string expected = Record(2, "a", 0x42C80000u) + Record(1, "bc", 77);
    EXPECT_EQ(expected.size(), 21u);
    EXPECT_EQ(FileBytes(), expected);

    AchievementCache_Clear();
    AchievementCache_Init();
    ASSERT_EQ(AchievementCache_PendingCount(), 2);
    const char* name;
    int32_t kind;
    uint32_t value;
    ASSERT_TRUE(AchievementCache_Entry(1, &name, &kind, &value));
    EXPECT_STREQ(name, "bc");
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(value, 77u);
}

// A record cut short ends the reading: what came before it is kept, and the file is saved once, whole.
TEST_F(AchievementCacheTest, ACutRecordEndsTheFile)
{
    const std::string good = Record(2, "first", 5);
    const std::string cuts[] = {good + Record(3, "second", 6).substr(0, 9), good + std::string("\x02\0\0\0nam", 7),
                                good + std::string("\x02\0\0", 3)};
    for (const std::string& bytes : cuts) {
        AchievementCache_Clear();
        WriteFile(bytes);
        AchievementCache_Init();
        EXPECT_EQ(Names(), std::vector<std::string>{"first"});
        EXPECT_EQ(FileBytes(), good);
    }
}

// Saving an empty list empties the file, so posts already sent do not come back at the next start.
TEST_F(AchievementCacheTest, AnEmptyListEmptiesTheFile)
{
    ASSERT_TRUE(AchievementCache_Add(2, "sent", 1));
    AchievementCache_SetAvailable(true);
    AchievementCache_Tick();  // sending
    AchievementCache_SetState(ACHIEVEMENT_CACHE_SENT);
    AchievementCache_Tick();
    EXPECT_EQ(AchievementCache_PendingCount(), 0);
    EXPECT_EQ(FileBytes(), "");
    AchievementCache_Clear();
    AchievementCache_Init();
    EXPECT_EQ(AchievementCache_PendingCount(), 0);
    // With nothing ever posted, saving makes no file.
    std::remove(CacheFile().c_str());
    AchievementCache_Save();
    EXPECT_FALSE(std::ifstream(CacheFile()).good());
}

TEST_F(AchievementCacheTest, PostsBeyondTheLimitAreDropped)
{
    // Each post rewrites the file; a save area under a plain file makes those writes fail at once.
    std::ofstream(m_dir.File("plain")) << "x";
    SavePrePend_Set((m_dir.File("plain") + "/").c_str());
    for (int32_t i = 0; i <= ACHIEVEMENT_CACHE_MAX_PENDING; i++)
        ASSERT_TRUE(AchievementCache_Add(1, "s", uint32_t(i)));
    EXPECT_FALSE(AchievementCache_Add(1, "s", 9999));
    EXPECT_EQ(AchievementCache_PendingCount(), ACHIEVEMENT_CACHE_MAX_PENDING + 1);
}

// The sender: idle while no service is there; a success removes the head, a failure moves it to the tail
// and waits its steps; an unknown kind is dropped.
TEST_F(AchievementCacheTest, TheSenderWorksOffTheListInItsStates)
{
    ASSERT_TRUE(AchievementCache_Add(2, "one", 1));
    ASSERT_TRUE(AchievementCache_Add(1, "two", 2));
    ASSERT_TRUE(AchievementCache_Add(9, "odd", 3));
    AchievementCache_Tick();
    EXPECT_EQ(AchievementCache_GetState(), ACHIEVEMENT_CACHE_IDLE);

    AchievementCache_SetAvailable(true);
    testing::internal::CaptureStdout();
    AchievementCache_Tick();
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("Post Achievement one\n"), std::string::npos) << printed;
    EXPECT_EQ(AchievementCache_GetState(), ACHIEVEMENT_CACHE_SENDING);
    AchievementCache_Tick();  // no answer yet: nothing moves
    EXPECT_EQ(AchievementCache_GetState(), ACHIEVEMENT_CACHE_SENDING);

    AchievementCache_SetState(ACHIEVEMENT_CACHE_FAILED);
    AchievementCache_Tick();
    EXPECT_EQ(Names(), (std::vector<std::string>{"two", "odd", "one"}));
    EXPECT_EQ(FileBytes(), Record(1, "two", 2) + Record(9, "odd", 3) + Record(2, "one", 1));
    for (int32_t step = 0; step < ACHIEVEMENT_CACHE_RETRY_STEPS; step++) {
        EXPECT_EQ(AchievementCache_GetState(), ACHIEVEMENT_CACHE_WAITING) << step;
        AchievementCache_Tick();
    }
    EXPECT_EQ(AchievementCache_GetState(), ACHIEVEMENT_CACHE_IDLE);

    testing::internal::CaptureStdout();
    AchievementCache_Tick();
    printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("Post High Score two\n"), std::string::npos) << printed;
    AchievementCache_SetState(ACHIEVEMENT_CACHE_SENT);
    AchievementCache_Tick();
    EXPECT_EQ(Names(), (std::vector<std::string>{"odd", "one"}));

    AchievementCache_Tick();  // the unknown kind goes at once, then the sender waits
    EXPECT_EQ(Names(), std::vector<std::string>{"one"});
    EXPECT_EQ(AchievementCache_GetState(), ACHIEVEMENT_CACHE_WAITING);
}

} // namespace
