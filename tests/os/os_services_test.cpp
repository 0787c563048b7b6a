// Operating-system services: language from the environment without touching the locale, the version
// from a stand-in lsb_release, the machine id, and URL opening through a recording opener.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/memory_manager.h"
#include "os/os_services.h"
#include "support/temp_dir.h"

namespace {

// Sets or unsets variables for the scope and puts the old values back.
struct EnvScope {
    // One entry per Set call, in call order. An empty optional means the variable was unset, which
    // differs from a variable set to the empty string.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    void Set(const char* name, const char* value)
    {
        const char* old = std::getenv(name);
        // The old value is copied into a string before the change, because the pointer from getenv
        // may no longer hold it after setenv or unsetenv.
        saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvScope()
    {
        // Newest entry first, so a name set twice ends at its oldest value. With PATH set to one
        // directory and then another, the first directory comes back and then the original PATH.
        for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }
};

TEST(OSServices, LanguageFollowsTheEnvironmentAndLeavesTheLocale)
{
    // The rows pin the precedence: LC_ALL, then LC_MESSAGES, then LANG, with an empty value
    // skipped like an unset one. Of "fr_FR.UTF-8" the part before the underscore is wanted, and
    // "C" when nothing is set.
    struct Row {
        const char* all;
        const char* messages;
        const char* lang;
        const char* want;
    } rows[] = {
        {nullptr, nullptr, "fr_FR.UTF-8", "fr"},
        {nullptr, "de_DE.UTF-8", "fr_FR.UTF-8", "de"},
        {"it_IT.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8", "it"},
        {"", "", "es_ES", "es"},
        {nullptr, nullptr, nullptr, "C"},
    };
    for (const Row& row : rows) {
        // Declared inside the loop, so each row's variables are put back before the next row sets
        // its own.
        EnvScope env;
        env.Set("LC_ALL", row.all);
        env.Set("LC_MESSAGES", row.messages);
        env.Set("LANG", row.lang);
        EXPECT_STREQ(Platform_GetLanguage(), row.want);
        // A null locale argument only queries. The number checks below would catch a locale with a
        // decimal comma, which would print "1,5" and stop parsing "2.5" at 2.
        EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
        char text[32];
        std::snprintf(text, sizeof text, "%.1f", 1.5);
        EXPECT_STREQ(text, "1.5");
        EXPECT_EQ(std::strtod("2.5", nullptr), 2.5);
    }
}

TEST(OSServices, VersionFromLsbRelease)
{
    TempDir bin;
    std::string script = bin.File("lsb_release");
    // The doubled backslashes leave \t and \n for the shell's printf to expand, so the release
    // number follows a tab on the second line of output.
    std::ofstream(script) << "#!/bin/sh\nprintf 'LSB Version:\\tcore\\nRelease:\\t16.04\\n'\n";
    ASSERT_EQ(chmod(script.c_str(), 0755), 0);
    EnvScope env;
    env.Set("PATH", bin.Path().c_str());
    EXPECT_EQ(Platform_GetOSVersion(), 16.04);
    TempDir empty;
    // With PATH naming an empty directory no lsb_release can be found, and the version is then 0.
    env.Set("PATH", empty.Path().c_str());
    EXPECT_EQ(Platform_GetOSVersion(), 0);
}

TEST(OSServices, MachineIdFromTheFirstFileThatHoldsOne)
{
    TempDir dir;
    std::ofstream(dir.File("id")) << "0123abcd\n";
    std::ofstream(dir.File("empty"));
    struct Row {
        std::string first, fallback;
        const char* want;
    } rows[] = {
        {dir.File("id"), dir.File("none"), "0123abcd\n"},
        {dir.File("none"), dir.File("id"), "0123abcd\n"},
        {dir.File("none"), dir.File("none2"), "NOT YET SUPPORTED"},
        {dir.File("empty"), dir.File("none"), "NOT YET SUPPORTED"},
    };
    for (const Row& row : rows) {
        OSServices_SetMachineIdFiles(row.first.c_str(), row.fallback.c_str());
        char* id = Platform_GetMachineId();
        // The file's trailing newline is part of the expected id. The caller owns the returned
        // text, the fallback text included, and frees it.
        EXPECT_STREQ(id, row.want);
        MemoryManager::Free(id);
    }
    OSServices_SetMachineIdFiles(nullptr, nullptr);
}

// True once the file exists and is not empty, polling for at most about a minute (a bound only a run
// that never writes it reaches).
bool WaitForFile(const std::string& path)
{
    // 6000 rounds of 10 ms each make the 60 seconds.
    for (int i = 0; i < 6000; i++) {
        struct stat st;
        if (stat(path.c_str(), &st) == 0 && st.st_size > 0)
            return true;
        usleep(10000);
    }
    return false;
}

TEST(OSServices, OpenURLRunsTheOpenerDetachedAndRefusesOptions)
{
    TempDir dir;
    std::string record = dir.File("args");
    std::string opener = dir.File("opener");
    // The arguments go to a .tmp file that is then renamed, so the poll cannot see a half-written
    // record. Each argument ends in '|', so a URL split at its space would read "a|b|" instead of
    // "a b|".
    std::ofstream(opener) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s|' \"$a\"; done > '" << record << ".tmp'\nmv '"
                          << record << ".tmp' '" << record << "'\n";
    ASSERT_EQ(chmod(opener.c_str(), 0755), 0);
    OSServices_SetURLOpener(opener.c_str());

    EXPECT_FALSE(Platform_OpenURL("-version"));
    EXPECT_FALSE(Platform_OpenURL(""));
    EXPECT_FALSE(Platform_OpenURL(nullptr));
    EXPECT_TRUE(Platform_OpenURL("https://example.invalid/a b"));
    // The opener runs detached, so its record may appear only after the call has returned.
    ASSERT_TRUE(WaitForFile(record));
    EXPECT_EQ(ReadWholeFile(record), "https://example.invalid/a b|");
    // The child was reaped at once and the grandchild belongs to init: nothing is left to wait for.
    errno = 0;
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    OSServices_SetURLOpener(nullptr);
}

} // namespace
