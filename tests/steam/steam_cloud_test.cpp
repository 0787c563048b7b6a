// Steam cloud files against the test double: writes from texts and local files, reads, the
// pass-through tests and sharing.
#include <fstream>

#include "steam_fixture.h"

namespace {

using SteamCloud = SteamAreaFixture;

// Each row checks the return value and the exact calls made. The old cloud copy is forgotten
// first, then the text is written, and the platforms are set after an accepted write alone.
TEST_F(SteamCloud, WriteForgetsWritesAndMarksEveryPlatform)
{
    struct Case {
        const char* text;
        int32_t length;
        bool accepted;
        double result;
        const char* written;   // the FileWrite line's tail; null when none is made
    } cases[] = {
        {"hello", 5, true, 1, "5 hello"},
        {"hello", 3, true, 1, "3 hel"},
        {"hello", 5, false, 0, "5 hello"},
        // The length is cut to the text's bytes; a negative one is forgotten and never written.
        {"hi", 100, true, 1, "2 hi"},
        {"hi", -1, true, 0, nullptr},
        {"", 0, true, 1, "0 "},
    };
    Start();
    m_double.setKnob(STEAM_KNOB_LOGGED_ON, 0);   // no logged-on user needed
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.length));
        m_double.setKnob(STEAM_KNOB_CLOUD_WRITE, c.accepted);
        m_double.clearLog();
        EXPECT_EQ(Call(F_SteamFileWrite, {V_String("a.txt"), V_String(c.text), V_Real(c.length)}), c.result);
        std::vector<std::string> lines = Steam_Lines(DoubleLog());
        // The forget is expected in each row, even for length −1, where nothing follows it.
        std::vector<std::string> expected = {"FileForget a.txt"};
        if (c.written) {
            expected.push_back(std::string("FileWrite a.txt ") + c.written);
            // The mask ffffffff has all 32 bits set, which stands for every platform.
            if (c.accepted)
                expected.push_back("SetSyncPlatforms a.txt ffffffff");
        }
        EXPECT_EQ(lines, expected);
    }
    // The last row wrote an empty text, so the file must exist with 0 bytes. A null pointer would
    // mean it is not there, which is a different result.
    int32_t size = 0;
    const char* bytes = m_double.file("a.txt", &size);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(size, 0);
}

// both.txt lies in both areas with different contents, so the text that reaches the cloud tells
// which copy was taken. only.txt shows that the bundle is used when the save area has no such
// file.
TEST_F(SteamCloud, WriteFileSendsTheSaveAreaCopyFirst)
{
    Start();
    std::ofstream(Save("both.txt")) << "from save";
    std::ofstream(Bundle("both.txt")) << "from bundle";
    std::ofstream(Bundle("only.txt")) << "bundle only";
    EXPECT_EQ(Call(F_SteamFileWriteFile, {V_String("cloud1"), V_String("both.txt")}), 1.0);
    EXPECT_EQ(Call(F_SteamFileWriteFile, {V_String("cloud2"), V_String("only.txt")}), 1.0);
    // The numbers are byte counts: "from save" has 9 and "bundle only" has 11.
    EXPECT_TRUE(Steam_InOrder(DoubleLog(), {"FileForget cloud1\n", "FileWrite cloud1 9 from save\n",
                                            "SetSyncPlatforms cloud1 ffffffff\n", "FileWrite cloud2 11 bundle only\n"}));
    m_double.clearLog();
    double missing = 0;
    std::string log = Logged([&] { missing = Call(F_SteamFileWriteFile, {V_String("cloud3"), V_String("gone.txt")}); });
    EXPECT_EQ(missing, 0.0);
    EXPECT_EQ(log, "Failed to find local file gone.txt\n");
    // The local file is looked for before the cloud is touched, so a missing one does not even
    // cause a FileForget.
    EXPECT_EQ(DoubleLog(), "");
}

// A read counts when it delivers the full size. With the short-read knob the double returns 4 of
// the 5 bytes of "hello", and the answer is "" and not "hell".
TEST_F(SteamCloud, ReadGivesTheTextOrEmpty)
{
    struct Case {
        const char* label;
        bool present;
        // A std::string and not a plain pointer, so that the row with a zero byte keeps its 5
        // bytes; the script string made from it ends at that byte, giving "ab".
        std::string content;
        bool shortRead;
        std::string expected;
        std::string log;
    } cases[] = {
        {"whole", true, "hello", false, "hello", ""},
        {"empty", true, "", false, "", ""},
        {"short", true, "hello", true, "", ""},
        {"zero byte", true, std::string("ab\0cd", 5), false, "ab", ""},
        {"missing", false, "", false, "", "File read failed: file does not exist\n"},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The label doubles as the file name, so a file left by an earlier row cannot answer for
        // the "missing" one.
        if (c.present)
            m_double.putFile(c.label, c.content.data(), int32_t(c.content.size()));
        m_double.setKnob(STEAM_KNOB_SHORT_READ, c.shortRead);
        std::string text;
        std::string log = Logged([&] { text = CallText(F_SteamFileRead, {V_String(c.label)}); });
        EXPECT_EQ(text, c.expected);
        EXPECT_EQ(log, c.log);
    }
}

TEST_F(SteamCloud, TestsPassTheAnswersThrough)
{
    Start();
    m_double.setKnob(STEAM_KNOB_QUOTA_TOTAL, 1000);
    m_double.setKnob(STEAM_KNOB_QUOTA_FREE, 250);
    m_double.putFile("there", "abc", 3);
    EXPECT_EQ(Call(F_SteamGetQuotaTotal), 1000.0);
    EXPECT_EQ(Call(F_SteamGetQuotaFree), 250.0);
    EXPECT_EQ(Call(F_SteamFileExists, {V_String("there")}), 1.0);
    EXPECT_EQ(Call(F_SteamFileExists, {V_String("elsewhere")}), 0.0);
    EXPECT_EQ(Call(F_SteamFileSize, {V_String("there")}), 3.0);
    EXPECT_EQ(Call(F_SteamFilePersisted, {V_String("there")}), 1.0);
    EXPECT_EQ(Call(F_SteamIsCloudEnabledForApp), 1.0);
    // The double's reset turns on the app's cloud and not the account's, so mixing up the two
    // questions shows. They are swapped further down.
    EXPECT_EQ(Call(F_SteamIsCloudEnabledForAccount), 0.0);
    EXPECT_EQ(Call(F_SteamFileDelete, {V_String("there")}), 1.0);
    // The first delete removed the file, so the second finds nothing.
    EXPECT_EQ(Call(F_SteamFileDelete, {V_String("there")}), 0.0);
    m_double.setKnob(STEAM_KNOB_ACCEPT, 0);
    m_double.setKnob(STEAM_KNOB_CLOUD_APP, 0);
    m_double.setKnob(STEAM_KNOB_CLOUD_ACCOUNT, 1);
    // The double answers this from the accept knob and does not look at its files, so the file
    // deleted above plays no part.
    EXPECT_EQ(Call(F_SteamFilePersisted, {V_String("there")}), 0.0);
    EXPECT_EQ(Call(F_SteamIsCloudEnabledForApp), 0.0);
    EXPECT_EQ(Call(F_SteamIsCloudEnabledForAccount), 1.0);
}

TEST_F(SteamCloud, ShareNeedsALoggedOnUserAndAWrittenFile)
{
    Start();
    m_double.setKnob(STEAM_KNOB_LOGGED_ON, 0);
    // A value the builtin does not return, so the check for 0 cannot pass on the starting value.
    double value = -5;
    EXPECT_EQ(Logged([&] { value = Call(F_SteamFileShare, {V_String("a.txt")}); }),
              "File share failed: must be logged on\n");
    EXPECT_EQ(value, 0.0);
    m_double.setKnob(STEAM_KNOB_LOGGED_ON, 1);
    EXPECT_EQ(Logged([&] { value = Call(F_SteamFileShare, {V_String("a.txt")}); }),
              "File share failed: \"a.txt\" does not exist, must write first\n");
    EXPECT_EQ(value, 0.0);
    // Both refusals must come before the library is asked.
    EXPECT_EQ(Steam_Count(DoubleLog(), "FileShare"), 0u);
}

// The outcome arrives later than the builtin's answer: the call returns 1 once the share is sent,
// and the line for success or failure is printed by the Step that delivers the result.
TEST_F(SteamCloud, ShareResultIsLogged)
{
    struct Case {
        int32_t result;
        bool ioFailure;
        const char* line;
    } cases[] = {
        {1, false, "File share success\n"},
        {15, false, "File share failed with error: 15\n"},
        {1, true, "File share failed : IO Failure\n"},
    };
    Start();
    m_double.putFile("a.txt", "x", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        m_double.clearLog();
        double value = 0;
        EXPECT_EQ(Logged([&] { value = Call(F_SteamFileShare, {V_String("a.txt")}); }), "Uploading a.txt to cloud...\n");
        EXPECT_EQ(value, 1.0);
        std::vector<std::string> lines = Steam_Lines(DoubleLog());
        ASSERT_FALSE(lines.empty());
        // The double ends its FileShare line with "-> " and the call handle, so the last word of
        // the last line is the handle to answer.
        SteamAPICall_t call = std::stoull(lines.back().substr(lines.back().rfind(' ') + 1));
        RemoteStorageFileShareResult_t record{c.result, 0, {}};
        m_double.queueCallResult(call, &record, sizeof record, c.ioFailure);
        EXPECT_EQ(Step(), c.line);
    }
    // A share whose call was not sent leaves nothing waiting.
    m_double.setKnob(STEAM_KNOB_ZERO_CALLS, 1);
    // A handle of 0 means the library did not take the call. The builtin still returns 1, but it
    // must not register a handler, since no result would come to end it.
    Logged([&] { EXPECT_EQ(Call(F_SteamFileShare, {V_String("a.txt")}), 1.0); });
    EXPECT_EQ(std::string(m_double.registered()).find("call:"), std::string::npos);
}

}  // namespace
