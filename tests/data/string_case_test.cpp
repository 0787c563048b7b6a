// Case mapping follows the environment's locale while the process locale stays "C".
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <string>

#include "data/math_builtins.h"
#include "math_call.h"
#include "support/temp_dir.h"

using namespace mathtest;

namespace {

// Sets a variable for the scope and makes the next case change read the environment again.
struct EnvScope {
    std::string name;
    std::string saved;
    bool had;
    EnvScope(const char* n, const std::string& value) : name(n)
    {
        const char* old = std::getenv(n);
        had = old != nullptr;
        saved = old ? old : "";
        setenv(n, value.c_str(), 1);
        String_ResetCaseLocale();
    }
    ~EnvScope()
    {
        if (had)
            setenv(name.c_str(), saved.c_str(), 1);
        else
            unsetenv(name.c_str());
        String_ResetCaseLocale();
    }
};

} // namespace

TEST(StringCase, MapsNonAsciiLettersOnlyWhereTheLocaleKnowsThem)
{
    {
        EnvScope all("LC_ALL", "C.UTF-8");
        EXPECT_EQ(Text(F_StringLower, {S("ÄB")}), "äb");
        EXPECT_EQ(Text(F_StringUpper, {S("äb1-é")}), "ÄB1-É");
    }
    {
        EnvScope all("LC_ALL", "C");
        EXPECT_EQ(Text(F_StringLower, {S("ÄB")}), "Äb");
        EXPECT_EQ(Text(F_StringUpper, {S("äb")}), "äB");
    }
    {
        // An unknown locale falls back to "C" rather than failing.
        EnvScope all("LC_ALL", "xx_NOWHERE.UTF-8");
        EXPECT_EQ(Text(F_StringLower, {S("ÄB")}), "Äb");
    }
    EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
}

// glibc keeps a small block of every locale search path it reads from LOCPATH; the case runs in a
// child that ends with _exit, so that block is not reported as this program's leak.
static int DecimalCommaChecks(const std::string& locpath)
{
    setenv("LOCPATH", locpath.c_str(), 1);
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    String_ResetCaseLocale();
    struct {
        std::string got;
        const char* want;
    } checks[] = {
        {Text(F_StringLower, {S("ÄÖÜ STRASSE")}), "äöü strasse"},
        {Text(F_StringUpper, {S("grüße")}), "GRÜßE"},
        {Text(F_StringFormat, {Num(0.5), Num(1), Num(2)}), "0.50"},
        {Text(F_StringBuiltin, {Num(0.5)}), "0.50"},
        {std::setlocale(LC_ALL, nullptr), "C"},
    };
    int failures = 0;
    for (const auto& c : checks) {
        if (c.got != c.want) {
            std::fprintf(stderr, "got '%s' want '%s'\n", c.got.c_str(), c.want);
            failures++;
        }
    }
    return failures;
}

TEST(StringCaseDeathTest, DecimalCommaLocaleLeavesNumberTextAlone)
{
    TempDir dir;
    std::string command = "localedef -i de_DE -f UTF-8 " + dir.File("de_DE.UTF-8") + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << "localedef (package locales) must be installed";
    EXPECT_EXIT(_exit(DecimalCommaChecks(dir.Path())), ::testing::ExitedWithCode(0), "");
}
