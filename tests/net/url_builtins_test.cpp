// URL builtins through a recording opener: links handed over, game files turned into file links, refusals.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "core/rvalue.h"
#include "core/string_record.h"
#include "net/net_setup.h"
#include "os/load_save.h"
#include "os/os_services.h"
#include "script/builtin_table.h"
#include "support/builtin_calls.h"
#include "support/script_values.h"
#include "support/temp_dir.h"

namespace {

// Replaces the system's URL opener with a small shell script that appends its argument to a log,
// and points the save and bundle prefixes into a temporary directory. Tests call the builtins by
// name, check what was raised, and read the log to see which links were handed over.
class URLBuiltins : public ::testing::Test {
protected:
    void SetUp() override
    {
        PlatformServices_RegisterFunctions();
        m_log = m_dir.File("opened.log");
        std::string opener = m_dir.File("opener.sh");
        // The temporary stream closes at the end of this statement, so the script is complete on
        // disk before it can be run. The script uses printf with '%s\n', which writes the link
        // unchanged even if it contains percent signs.
        std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << m_log << "'\n";
        chmod(opener.c_str(), 0755);
        OSServices_SetURLOpener(opener.c_str());
        mkdir(m_dir.File("save").c_str(), 0755);
        mkdir(m_dir.File("bundle").c_str(), 0755);
        // The prefix goes directly in front of a file name, so it must end with the slash added
        // here.
        SavePrePend_Set((m_dir.File("save") + "/").c_str());
        LoadSave_SetBundlePrefix((m_dir.File("bundle") + "/").c_str());
    }
    void TearDown() override
    {
        // These settings are global and point into m_dir, which goes away with the fixture, so
        // they are cleared before the next test.
        OSServices_SetURLOpener(nullptr);
        LoadSave_SetBundlePrefix(nullptr);
        SavePrePend_Set(nullptr);
        Code_Function_Free();
    }
    // Raises what the builtin raised, or "<none>".
    static std::string Open(const char* builtin, int argc, RValue* args)
    {
        return Builtin_TryIndex(nullptr, Builtin_Index(builtin), argc, args);
    }
    static std::string OpenText(const char* text)
    {
        RValue arg = V_String(text);
        std::string raised = Open("url_open", 1, &arg);
        RValue_Release(&arg);
        return raised;
    }
    // The links opened so far, one a line, once `lines` of them have arrived (the opener runs apart).
    std::string Opened(int lines)
    {
        std::string text;
        // Polls up to 6000 times at 10 ms, about a minute. On expiry the text read so far is
        // returned, so the caller's comparison fails and shows it.
        for (int i = 0; i < 6000; i++) {
            text = ReadWholeFile(m_log);
            int count = 0;
            // Counting newlines rather than text means that a line still being written isn't taken
            // as arrived.
            for (char c : text)
                count += c == '\n';
            if (count >= lines)
                break;
            usleep(10000);
        }
        return text;
    }
    TempDir m_dir;
    std::string m_log;
};

TEST_F(URLBuiltins, LinksAndGameFiles)
{
    std::ofstream(m_dir.File("save/readme.txt")) << "r";
    // The file name is lower case while the request below says "C:notes.txt". The link carries the
    // lower-case name, so the name is lowered on the way.
    std::ofstream(m_dir.File("bundle/c:notes.txt")) << "n";
    EXPECT_EQ(OpenText("https://x.test/a?b"), "<none>");
    // Waiting after each open keeps the log in a known order; two openers running side by side
    // could write their lines either way round.
    EXPECT_EQ(Opened(1), "https://x.test/a?b\n");
    EXPECT_EQ(OpenText("readme.txt"), "<none>");
    std::string expected = "https://x.test/a?b\nfile:/" + m_dir.File("save") + "/readme.txt\n";
    EXPECT_EQ(Opened(2), expected);
    // Its colon is the second character: a file of the game, found here in the bundle.
    EXPECT_EQ(OpenText("C:notes.txt"), "<none>");
    expected += "file:/" + m_dir.File("bundle") + "/c:notes.txt\n";
    EXPECT_EQ(Opened(3), expected);
}

TEST_F(URLBuiltins, RefusalsOpenNothing)
{
    struct Case {
        const char* text;
        const char* raised;
    } cases[] = {
        {"FILE:/etc/hosts", "file URI protocol not support."},
        {"file:///home/x", "file URI protocol not support."},
        {"nowhere.txt", "Protocol missing from URL. Should start with http, https, mailto etc or reference a saved or included file."},
        {"Q:nowhere.txt", "Protocol missing from URL. Should start with http, https, mailto etc or reference a saved or included file."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OpenText(c.text), c.raised) << c.text;
    RValue number = V_Real(5);
    EXPECT_EQ(Open("url_open", 1, &number), "Illegal argument type");
    EXPECT_EQ(Open("url_open", 0, &number), "Illegal argument count");
    // A last good link shows that none of the refused ones reached the opener.
    EXPECT_EQ(OpenText("mailto:a@x.test"), "<none>");
    EXPECT_EQ(Opened(1), "mailto:a@x.test\n");
}

TEST_F(URLBuiltins, ExtAndFullOpenTheFirstArgument)
{
    RValue args[3] = {V_String("https://x.test/full"), V_String("_blank"), V_String("width=1")};
    EXPECT_EQ(Open("url_open_full", 3, args), "<none>");
    EXPECT_EQ(Open("Ombi_OpenURL_ext", 2, args), "<none>");
    // Both calls pass the same link, so the expected text holds whichever opener writes first.
    EXPECT_EQ(Opened(2), "https://x.test/full\nhttps://x.test/full\n");
    RValue number = V_Real(1);
    // A single argument gets past the count check here, so the complaint is about its type.
    EXPECT_EQ(Open("url_open_full", 1, &number), "Illegal argument type");
    for (RValue& arg : args)
        RValue_Release(&arg);
}

} // namespace
