// Steam leaderboards against the test double library: lookups, queued and direct uploads, downloads
// and their events.
#include <algorithm>
#include <cstring>

#include "data/buffer.h"
#include "steam/steam_leaderboard_text.h"
#include "steam_fixture.h"

namespace {

// Adds answers to the fixture for the three asynchronous leaderboard calls. The double numbers its
// calls from 1 in the order they are made, so a test names a call by counting: the first lookup is
// 1, the next call 2. A queued answer takes effect when Step() delivers it, and the resulting
// events collect in s_seen.
class SteamLeaderboards : public SteamFixture {
protected:
    // With ioFailure set the call itself has failed, which the code treats differently from a
    // completed lookup that found nothing (found false): the first is asked again, the second
    // gives the board up.
    void FindAnswer(SteamAPICall_t call, SteamLeaderboard_t board, bool found, bool ioFailure = false)
    {
        LeaderboardFindResult_t result{board, uint8_t(found)};
        m_double.queueCallResult(call, &result, sizeof result, ioFailure);
    }
    // The flag success says whether Steam took the score, changed whether it replaced the stored
    // one; they end up in the event's "success" and "updated" entries.
    void UploadAnswer(SteamAPICall_t call, SteamLeaderboard_t board, int32_t score, bool success, bool changed)
    {
        LeaderboardScoreUploaded_t result{uint8_t(success), board, score, uint8_t(changed), 1, 2};
        m_double.queueCallResult(call, &result, sizeof result, false);
    }
    // The count tells the code how many entries to read, so a test adds that many with addEntry
    // before the Step() that delivers this.
    void DownloadAnswer(SteamAPICall_t call, SteamLeaderboard_t board, int32_t count)
    {
        LeaderboardScoresDownloaded_t result{board, 99, count};
        m_double.queueCallResult(call, &result, sizeof result, false);
    }
    // Asks for ranks 1 to 10, which appear in the double's log as the last two arguments.
    double Download(const char* name)
    {
        return Call(F_SteamDownloadScores, {V_String(name), V_Real(1), V_Real(10)});
    }
};

// Both uploads wait for the one lookup and go out in the Step() that delivers its answer. Until
// then no score is sent, as the board's handle isn't known. The returned ids are consecutive and
// come back as "post_id" in the events.
TEST_F(SteamLeaderboards, TwoUploadsToANewBoardShareOneLookup)
{
    StartWithStats();
    double first = Call(F_SteamUploadScore, {V_String("best"), V_Real(100)});
    double second = Call(F_SteamUploadScore, {V_String("best"), V_Real(200)});
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(Steam_Count(DoubleLog(), "FindLeaderboard best"), 1u);
    EXPECT_EQ(Steam_Count(DoubleLog(), "UploadLeaderboardScore"), 0u);
    FindAnswer(1, 7, true);
    std::string log = Step();
    EXPECT_NE(log.find("Sending queued LB post: board7, 100 \n"), std::string::npos);
    EXPECT_NE(log.find("Sending queued LB post: board7, 200 \n"), std::string::npos);
    EXPECT_NE(DoubleLog().find("UploadLeaderboardScore 7 1 100 0 -> "), std::string::npos);
    EXPECT_NE(DoubleLog().find("UploadLeaderboardScore 7 1 200 0 -> "), std::string::npos);
    // Each upload's result is one event 69.
    UploadAnswer(2, 7, 200, true, true);
    // Calls 2 and 3 are the two uploads, since the shared lookup was call 1. Only the first answer
    // reports a changed score.
    UploadAnswer(3, 7, 100, true, false);
    Step();
    ASSERT_EQ(s_seen.size(), 2u);
    std::vector<double> postIds;
    for (const SeenEvent& seen : s_seen) {
        EXPECT_EQ(seen.number, 69);
        EXPECT_EQ(seen.entries.at("event_type"), "leaderboard_upload");
        EXPECT_EQ(seen.entries.at("lb_name"), "board7");
        EXPECT_EQ(seen.entries.at("success"), "1");
        EXPECT_EQ(seen.entries.size(), 6u);
        postIds.push_back(std::stod(seen.entries.at("post_id")));
    }
    // Joining the two texts checks both events at once: "1" for call 2, then "0" for call 3.
    EXPECT_EQ(s_seen[0].entries.at("updated") + s_seen[1].entries.at("updated"), "10");
    // Sorted because the test does not fix which queued upload is sent first; both ids must
    // appear, each once.
    std::sort(postIds.begin(), postIds.end());
    EXPECT_EQ(postIds, (std::vector<double>{first, second}));
}

// The third log field is the upload method. A score queued while the lookup runs goes out with
// method 1 even though force was given; once the board is known, the same request goes out at once
// with method 2.
TEST_F(SteamLeaderboards, ForceOnAFoundBoardSendsMethodTwo)
{
    StartWithStats();
    Call(F_SteamUploadScoreExt, {V_String("best"), V_Real(5), V_Bool(true)});
    FindAnswer(1, 7, true);
    Step();
    EXPECT_NE(DoubleLog().find("UploadLeaderboardScore 7 1 5 0"), std::string::npos);
    Call(F_SteamUploadScoreExt, {V_String("best"), V_Real(6), V_Bool(true)});
    EXPECT_NE(DoubleLog().find("UploadLeaderboardScore 7 2 6 0"), std::string::npos);
}

TEST_F(SteamLeaderboards, BufferDetails)
{
    StartWithStats();
    // The answer may be queued before its call is made, because the double is sure to give number
    // 1 to the first call.
    FindAnswer(1, 7, true);
    Call(F_SteamCreateLeaderboard, {V_String("best"), V_Real(1), V_Real(2)});
    EXPECT_NE(DoubleLog().find("FindOrCreateLeaderboard best 1 2"), std::string::npos);
    // Delivers the handle, so the uploads below are sent directly and their details can be read
    // back without another Step().
    Step();
    int32_t index = Buffer_New(512, 1, 1);
    IBuffer* buffer = Buffer_Get(index);
    ASSERT_NE(buffer, nullptr);
    for (int32_t i = 0; i < 512; i++)
        buffer->m_data[i] = uint8_t(i + 1);
    // The write position, not the buffer's size of 512, sets how many bytes are uploaded. Of 300
    // bytes 256 are kept, which makes 64 details of four bytes each.
    buffer->m_position = 300;
    std::string log = Logged([&] { Call(F_SteamUploadScoreBuffer, {V_String("best"), V_Real(1), V_Real(index)}); });
    EXPECT_EQ(log, "steam_upload_score_buffer: requested upload of 300 bytes was truncated to max of 256 bytes\n");
    // Larger than the 64 allowed details, so a count above the limit would show.
    int32_t details[80] = {};
    EXPECT_EQ(m_double.lastDetails(details, 80), 64);
    // Five bytes round up to two details. Bytes 1 to 4 are read lowest first as 0x04030201; the
    // fifth fills the low byte of the second value and the rest is zero.
    buffer->m_position = 5;
    Call(F_SteamUploadScoreBufferExt, {V_String("best"), V_Real(1), V_Real(index), V_Bool(false)});
    ASSERT_EQ(m_double.lastDetails(details, 80), 2);
    EXPECT_EQ(uint32_t(details[0]), 0x04030201u);
    EXPECT_EQ(uint32_t(details[1]), 0x00000005u);
    Buffer_FreeAll();
}

// Both requests are refused with -1 before any library call. Searching for "Leaderboard" covers
// lookups, uploads and downloads together, as all their log names contain it.
TEST_F(SteamLeaderboards, NotLoggedOn)
{
    StartWithStats();
    m_double.setKnob(STEAM_KNOB_LOGGED_ON, 0);
    double value = 0;
    std::string log = Logged([&] { value = Call(F_SteamUploadScore, {V_String("best"), V_Real(1)}); });
    EXPECT_EQ(value, -1.0);
    EXPECT_EQ(log, "Upload score failed: must be logged on\n");
    log = Logged([&] { value = Download("best"); });
    EXPECT_EQ(value, -1.0);
    EXPECT_EQ(log, "Download scores failed: must be logged on\n");
    EXPECT_EQ(Steam_Count(DoubleLog(), "Leaderboard"), 0u);
}

TEST_F(SteamLeaderboards, DownloadEventsCarryTheEntriesText)
{
    StartWithStats();
    double id = Download("best");
    EXPECT_GE(id, 0);
    FindAnswer(1, 7, true);
    Step();
    // The lookup was call 1, so the download becomes call 2.
    EXPECT_NE(DoubleLog().find("DownloadLeaderboardEntries 7 0 1 10 -> 2"), std::string::npos);
    DownloadAnswer(2, 7, 0);
    Step();
    ASSERT_EQ(s_seen.size(), 1u);
    const MapEntries& empty = s_seen[0].entries;
    EXPECT_EQ(empty.at("event_type"), "leaderboard_download");
    EXPECT_EQ(std::stod(empty.at("id")), id);
    EXPECT_EQ(empty.at("status"), "0");
    EXPECT_EQ(empty.at("lb_name"), "board7");
    EXPECT_EQ(empty.at("num_entries"), "0");
    EXPECT_EQ(empty.at("entries"), "{\n\"entries\": [\n]}");

    int32_t one = 1;
    m_double.addEntry(50, 1, 10, "A", nullptr, 0);
    // The board is known from the first round, so the download is sent without a lookup and
    // becomes call 3.
    Download("best");
    DownloadAnswer(3, 7, 1);
    Step();
    ASSERT_EQ(s_seen.size(), 2u);
    // An entry without details has no "data" key at all.
    EXPECT_EQ(s_seen[1].entries.at("entries"), "{\n\"entries\": [\n{ \"name\":\"A\" , \"score\":10 , \"rank\":1 }\n]}");

    // Resetting the double empties its entries and starts its call numbers at 1 again. The code
    // under test still knows the board, so the next call is the download itself.
    m_double.reset();
    m_double.addEntry(50, 1, 10, "A", &one, 1);
    m_double.addEntry(51, 2, 9, "q\"b\\n\nt", nullptr, 0);
    Download("best");
    DownloadAnswer(1, 7, 2);
    Step();
    ASSERT_EQ(s_seen.size(), 3u);
    EXPECT_EQ(s_seen[2].entries.at("entries"),
              "{\n\"entries\": [\n{ \"name\":\"A\" , \"score\":10 , \"rank\":1, \"data\":\"AQAAAA==\" },\n"
              "{ \"name\":\"q\\\"b\\\\n\\u000at\" , \"score\":9 , \"rank\":2 }\n]}");
}

// A download and an upload wait for the same lookup. When no board is found the download must
// still report, with status -1, since the script holds its id; the upload is dropped without an
// event, so only one event is seen.
TEST_F(SteamLeaderboards, UnknownBoardFailsDownloadsAndDropsUploads)
{
    StartWithStats();
    double id = Download("nowhere");
    Call(F_SteamUploadScore, {V_String("nowhere"), V_Real(3)});
    FindAnswer(1, 0, false);
    std::string log = Step();
    EXPECT_NE(log.find("Failed to find leaderboard \"nowhere\"\n"), std::string::npos);
    ASSERT_EQ(s_seen.size(), 1u);
    const MapEntries& failed = s_seen[0].entries;
    EXPECT_EQ(std::stod(failed.at("id")), id);
    EXPECT_EQ(failed.at("status"), "-1");
    // The remaining entries of a failed download are all "0", even the name and the entries text.
    EXPECT_EQ(failed.at("lb_name"), "0");
    EXPECT_EQ(failed.at("num_entries"), "0");
    EXPECT_EQ(failed.at("entries"), "0");
    EXPECT_EQ(Steam_Count(DoubleLog(), "UploadLeaderboardScore"), 0u);
    // The board is forgotten, so a new request looks it up again.
    Call(F_SteamUploadScore, {V_String("nowhere"), V_Real(3)});
    EXPECT_EQ(Steam_Count(DoubleLog(), "FindLeaderboard nowhere"), 2u);
}

// After a failed call the lookup is repeated within the same Step() as call 2, and the queued
// score of 4 is kept until that second lookup succeeds.
TEST_F(SteamLeaderboards, LookupFailureAsksAgainWithTheSameHandler)
{
    StartWithStats();
    Call(F_SteamUploadScore, {V_String("best"), V_Real(4)});
    FindAnswer(1, 0, false, true);
    std::string log = Step();
    EXPECT_NE(log.find("IO Error finding leaderboard \"best\" - retrying\n"), std::string::npos);
    EXPECT_NE(DoubleLog().find("FindLeaderboard best -> 2"), std::string::npos);
    FindAnswer(2, 7, true);
    Step();
    EXPECT_NE(DoubleLog().find("UploadLeaderboardScore 7 1 4 0"), std::string::npos);
}

TEST_F(SteamLeaderboards, LongNamesAreCutAndTerminated)
{
    StartWithStats();
    std::string longName(300, 'n');
    Call(F_SteamUploadScore, {V_String(longName.c_str()), V_Real(1)});
    std::string cut(127, 'n');
    // The name is cut to 127 characters. The " -> 1" right after the last one shows that nothing
    // follows the cut.
    EXPECT_NE(DoubleLog().find("FindLeaderboard " + cut + " -> 1\n"), std::string::npos);
    // A second name that differs only after the cut is the same board.
    std::string other = cut + "xyz";
    Call(F_SteamUploadScore, {V_String(other.c_str()), V_Real(2)});
    EXPECT_EQ(Steam_Count(DoubleLog(), "FindLeaderboard"), 1u);
}

TEST_F(SteamLeaderboards, ShutdownLeavesNoCallResultRegistered)
{
    StartWithStats();
    Call(F_SteamUploadScore, {V_String("pending"), V_Real(1)});
    Call(F_SteamCreateLeaderboard, {V_String("made"), V_Real(1), V_Real(0)});
    FindAnswer(2, 8, true);
    Step();
    Call(F_SteamUploadScore, {V_String("made"), V_Real(2)});
    Download("made");
    // Calls 1, 3 and 4 are still waiting: the lookup of "pending", then the upload to "made" and
    // its download. Call 2 created "made" and left the list when it was answered. Shutdown must
    // remove the waiting calls and the eight callbacks alike.
    EXPECT_EQ(std::string(m_double.registered()), "1102,1103,1101,2302,331,1321,1322,3405,call:1,call:3,call:4");
    Logged([] { Steam_Shutdown(); });
    EXPECT_STREQ(m_double.registered(), "");
}

// Long persona names with 64 detail values each: the text is sized to its content.
TEST(SteamLeaderboardText, LongEntriesFit)
{
    auto* result = new LeaderboardDownloadResult{};
    result->count = LB_MAX_ENTRIES;
    for (int32_t i = 0; i < LB_MAX_ENTRIES; i++) {
        result->entries[i].steamId = uint64_t(i);
        result->entries[i].score = i;
        result->details[i].count = LB_MAX_DETAILS;
        for (int32_t& v : result->details[i].values)
            v = -1;
    }
    // Static, so the lambda can use it without a capture. Each of the 1000 quotes doubles in
    // length when escaped.
    static std::string name(1000, '"');
    char* text = Leaderboard_EntriesText(result, [](uint64_t) { return name.c_str(); });
    // Copied first, because the returned text belongs to the caller and is freed on the next line.
    std::string built(text);
    MemoryManager::Free(text);
    delete result;
    EXPECT_EQ(Steam_Count(built, "\\\""), size_t(1000 * LB_MAX_ENTRIES));
    // Details of -1 are all 0xFF bytes, which base64 writes as "/" characters.
    EXPECT_EQ(Steam_Count(built, "\"data\":\"////"), size_t(LB_MAX_ENTRIES));
    // The closing brackets show that the text was not cut short.
    EXPECT_EQ(built.substr(built.size() - 3), "\n]}");
}

}  // namespace

namespace {

// The failure flag outweighs the payload: the upload's answer claims success and a changed score,
// the download's three entries, yet the events report 0, 0 and status -1. Calls 2 and 3 are the
// upload and the download, after the creation as call 1.
TEST_F(SteamLeaderboards, InputOutputFailuresReportFailure)
{
    StartWithStats();
    Call(F_SteamCreateLeaderboard, {V_String("best"), V_Real(1), V_Real(0)});
    FindAnswer(1, 7, true);
    Step();
    Call(F_SteamUploadScore, {V_String("best"), V_Real(9)});
    double id = Download("best");
    LeaderboardScoreUploaded_t uploaded{1, 7, 9, 1, 1, 2};
    m_double.queueCallResult(2, &uploaded, sizeof uploaded, true);
    LeaderboardScoresDownloaded_t downloaded{7, 99, 3};
    m_double.queueCallResult(3, &downloaded, sizeof downloaded, true);
    std::string log = Step();
    EXPECT_NE(log.find("IO Error uploading score 9 to \"board7\"\n"), std::string::npos);
    EXPECT_NE(log.find("Download leaderboard scores: IO Failure\n"), std::string::npos);
    ASSERT_EQ(s_seen.size(), 2u);
    // Told apart by type, so the order in which the two events arrive doesn't matter.
    for (const SeenEvent& seen : s_seen) {
        if (seen.entries.at("event_type") == "leaderboard_upload") {
            EXPECT_EQ(seen.entries.at("success"), "0");
            EXPECT_EQ(seen.entries.at("updated"), "0");
        } else {
            EXPECT_EQ(std::stod(seen.entries.at("id")), id);
            EXPECT_EQ(seen.entries.at("status"), "-1");
        }
    }
}

}  // namespace
