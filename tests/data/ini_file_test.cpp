// The ini reader: sections, keys and values, the lines it skips, and files of many entries.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "data/ini_file.h"

namespace {

IniFile* Open(const std::string& text)
{
    return IniFile_Open(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int64_t>(text.size()), "options.ini");
}

std::string Find(const IniFile* ini, const char* section, const char* key)
{
    const char* value = IniFile_FindKey(ini, section, key);
    return value ? value : "<none>";
}

} // namespace

TEST(IniFile, SectionsKeysAndTheLinesSkipped)
{
    IniFile* ini = Open("top = level\n"
                        "[Linux]\r\n"
                        "  DisplayName =  My Game \t\r\n"
                        "; Debug=1\n"
                        "# Trace=1\n"
                        "no equals sign\n"
                        "Debug=1\n"
                        "Debug=2\n"
                        "=empty key\n"
                        "Empty=\n"
                        "[Unclosed\n"
                        "still=Linux\n"
                        "  [ Other ] trailing\n"
                        "a=b=c\n"
                        "last=no newline");
    ASSERT_NE(ini, nullptr);
    EXPECT_STREQ(ini->path, "options.ini");
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"", "top", "level"},
        {"Linux", "DisplayName", "My Game"},
        {"Linux", "Debug", "1"}, // the first of equal keys
        {"Linux", "Trace", "<none>"},
        {"Linux", "; Debug", "<none>"},
        {"Linux", "", "empty key"},
        {"Linux", "Empty", ""},
        {"Linux", "still", "Linux"}, // a header without ']' leaves the section
        {"Other", "a", "b=c"},
        {"Other", "last", "no newline"},
        {"linux", "Debug", "<none>"}, // compared exactly
        {"Other", "top", "<none>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Find(ini, c.section, c.key), c.value) << "[" << c.section << "] " << c.key;
    EXPECT_EQ(ini->count, 9);
    IniFile_Free(ini);
}

TEST(IniFile, EmptyAndMissingTexts)
{
    for (IniFile* ini : {Open(""), Open("\n\n   \n[Linux]\n"), IniFile_Open(nullptr, 40, nullptr)}) {
        ASSERT_NE(ini, nullptr);
        EXPECT_EQ(ini->count, 0);
        EXPECT_EQ(Find(ini, "Linux", "Debug"), "<none>");
        IniFile_Free(ini);
    }
    EXPECT_EQ(IniFile_FindKey(nullptr, "Linux", "Debug"), nullptr);
    IniFile_Free(nullptr);
}

TEST(IniFile, ManyEntriesAreAllKeptInOrder)
{
    // Enough entries to cross several growths of the entry array.
    std::string text = "[S]\n";
    const int n = 5000;
    for (int i = 0; i < n; ++i)
        text += "k" + std::to_string(i) + "=" + std::to_string(i * 7) + "\n";
    text += "k0=again\n";
    IniFile* ini = Open(text);
    ASSERT_EQ(ini->count, n + 1);
    EXPECT_GE(ini->capacity, ini->count);
    for (int i = 0; i < n; ++i) {
        ASSERT_STREQ(ini->entries[i].section, "S") << i;
        ASSERT_EQ(ini->entries[i].key, "k" + std::to_string(i)) << i;
        ASSERT_EQ(ini->entries[i].value, std::to_string(i * 7)) << i;
    }
    EXPECT_EQ(Find(ini, "S", "k0"), "0");
    EXPECT_EQ(Find(ini, "S", "k4999"), "34993");
    IniFile_Free(ini);
}
