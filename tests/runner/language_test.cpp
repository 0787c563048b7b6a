// The language table: the "LANG" chunk written with tools/gamedata and read through the real load, the
// choice of the current language, the copies it reports, and the refusal of chunks that lead outside the
// file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/memory_manager.h"
#include "gamedata/gamedata_languages.h"
#include "support/game_load_fixture.h"
#include "runner/language.h"

namespace {

// A test writes a table with Write, may overwrite a word of it with Patch, then calls Load and
// looks at g_Languages. The tests that load several files free the game data after each case.
class LanguageChunk : public GameLoadTest {
protected:
    std::vector<uint8_t>& Write(const GDLanguages& languages)
    {
        GDWriter w = Begin();
        m_lang = GD_WriteLanguages(w, languages);
        return Finish(w);
    }
    // Records of the (language, region) pairs over one entry.
    static GDLanguages Records(std::vector<std::pair<const char*, const char*>> pairs)
    {
        GDLanguages l;
        l.entries = {"greeting"};
        for (auto [name, region] : pairs)
            l.languages.push_back({name, region, {"text"}});
        return l;
    }
    static std::pair<std::string, std::string> Current()
    {
        char* name = nullptr;
        char* region = nullptr;
        Language_GetCurrent(&name, &region);
        std::pair<std::string, std::string> out{name ? name : "<none>", region ? region : "<none>"};
        MemoryManager::Free(name);
        MemoryManager::Free(region);
        return out;
    }
    // Changes the written bytes in place, so it belongs between Write and Load. The offset counts
    // from the start of the file, hence the callers add m_lang.
    void Patch(size_t at, uint32_t value) { std::memcpy(m_file.data() + at, &value, 4); }
    size_t m_lang = 0;
};

TEST_F(LanguageChunk, ReadsEntriesAndRecordsPointingIntoTheImage)
{
    GDLanguages l;
    l.entries = {"greeting", "farewell"};
    l.languages = {{"en", "US", {"hello", "bye"}}, {"de", "", {"hallo", nullptr}}};
    std::vector<uint8_t>& file = Write(l);
    ASSERT_TRUE(Load()) << m_output;
    const LanguageTable& t = g_Languages;
    ASSERT_EQ(t.languageCount, 2);
    ASSERT_EQ(t.entryCount, 2);
    EXPECT_EQ(t.current, 0);
    EXPECT_STREQ(t.entryNames[1], "farewell");
    EXPECT_STREQ(t.languages[1].name, "de");
    EXPECT_STREQ(t.languages[1].texts[0], "hallo");
    EXPECT_EQ(t.languages[1].texts[1], nullptr);
    // The table points into the loaded bytes instead of copying them, so its texts last no longer
    // than the file image does.
    const uint8_t* text = reinterpret_cast<const uint8_t*>(t.languages[0].texts[1]);
    EXPECT_TRUE(text >= file.data() && text < file.data() + file.size());
}

TEST_F(LanguageChunk, SelectionPrefersTheExactPairThenARecordWithoutRegion)
{
    struct Case {
        std::vector<std::pair<const char*, const char*>> records;
        const char* language;
        const char* region;
        // The index of the record expected. For en/GB, a record en without region at 1 beats en/US
        // at 0; with en/US and en/CA alone the first en wins; for de/DE with no de record the
        // answer is 0. A record without a name is passed over.
        int32_t current;
    } cases[] = {
        {{{"en", "US"}, {"en", ""}, {"fr", ""}}, "en", "GB", 1},
        {{{"en", "US"}, {"en", "CA"}}, "en", "GB", 0},
        {{{"en", "US"}, {"en", "CA"}}, "en", "CA", 1},
        {{{"fr", ""}, {"en", "US"}, {"en", ""}, {"en", "GB"}}, "en", "GB", 3},
        {{{"fr", ""}, {"en", "US"}}, "de", "DE", 0},
        {{{"fr", ""}, {"en", "US"}, {"en", "CA"}}, "en", "GB", 1},
        {{{nullptr, nullptr}, {"en", nullptr}, {"en", "US"}}, "en", "GB", 1},
    };
    for (const Case& c : cases) {
        Write(Records(c.records));
        ASSERT_TRUE(Load()) << m_output;
        // The first test shows a load leaving 0 here. Starting from the last record makes the
        // cases that expect 0 fail unless the selection really writes the index.
        g_Languages.current = g_Languages.languageCount - 1;
        Language_Select(c.language, c.region);
        EXPECT_EQ(g_Languages.current, c.current) << c.language << "/" << c.region;
        Language_Select(nullptr, "US");
        EXPECT_EQ(g_Languages.current, c.current) << "a missing text changes nothing";
        ChunkWalk_FreeGameData();
    }
}

TEST_F(LanguageChunk, CurrentLanguageComesAsCopiesTheCallerFrees)
{
    Write(Records({{"en", "US"}, {"fr", ""}}));
    ASSERT_TRUE(Load());
    Language_Select("fr", "FR");
    char* name = nullptr;
    char* region = nullptr;
    Language_GetCurrent(&name, &region);
    ASSERT_NE(name, nullptr);
    ASSERT_NE(region, nullptr);
    EXPECT_STREQ(name, "fr");
    EXPECT_STREQ(region, "");
    EXPECT_NE(name, g_Languages.languages[1].name);
    // Memory-manager blocks: resizing within their size keeps them (a foreign block would abort).
    EXPECT_EQ(MemoryManager::ReAlloc(name, 1, __FILE__, __LINE__), name);
    EXPECT_EQ(MemoryManager::ReAlloc(region, 1, __FILE__, __LINE__), region);
    MemoryManager::Free(name);
    MemoryManager::Free(region);
    // The variable still holds the address of the freed block, so the null below shows that the
    // refused call wrote to the one out place it was given.
    Language_GetCurrent(&name, nullptr);
    EXPECT_EQ(name, nullptr) << "both out places are needed";
}

TEST_F(LanguageChunk, NoLanguagesOrNoEntriesLeaveAnEmptyTable)
{
    struct Case {
        // One count of zero or less is enough to empty the table: 2 languages over 0 entries and 0
        // languages over 1 entry both end with two zero counts and current at -1.
        int32_t languages, entries;
    } cases[] = {{2, 0}, {0, 1}, {-1, 1}, {1, -5}};
    for (const Case& c : cases) {
        GDLanguages l = Records({{"en", "US"}, {"de", ""}});
        l.overrideCounts = true;
        l.languageCount = c.languages;
        l.entryCount = c.entries;
        Write(l);
        ASSERT_TRUE(Load()) << m_output;
        EXPECT_EQ(g_Languages.languageCount, 0);
        EXPECT_EQ(g_Languages.entryCount, 0);
        EXPECT_EQ(g_Languages.current, -1);
        EXPECT_EQ(Current(), (std::pair<std::string, std::string>{"<none>", "<none>"}));
        // With no records there is no index to choose, so a selection has to leave -1 in place.
        Language_Select("en", "US");
        EXPECT_EQ(g_Languages.current, -1);
        ChunkWalk_FreeGameData();
    }
}

// Counts whose records would pass the chunk (also where L × (8 + 4K) passes 32 bits) and texts past the
// file fail the load with the walk's line and leave no table.
TEST_F(LanguageChunk, ReadsOutsideTheFileFailTheLoad)
{
    struct Case {
        const char* what;
        size_t entries;     // entry names and texts per record
        // The language count lies at 4, the entry count at 8 and the first entry name at 12. With
        // one entry the first record starts at 16, and its text follows two words of name and
        // region, at 12 + 4 + 8 = 24.
        size_t at;          // from the chunk's data
        uint32_t value;
    } cases[] = {
        {"entry count past the chunk", 1, 8, 0x40000000u},
        {"language count past the chunk", 1, 4, 1000},
        {"L x (8 + 4K) wrapping to 0 in 32 bits", 2, 4, 0x10000000u},
        {"entry name past the file", 1, 12, 0xFFFFFF00u},
        {"record text past the file", 1, 12 + 4 + 8, 0xFFFFFF00u},
    };
    // In the wrapping case L is 0x10000000 and K is 2, so a record takes 8 + 4 × 2 = 16 bytes and
    // the product is 2^32, which is 0 in 32 bits. A check in that width would accept the count.
    for (const Case& c : cases) {
        GDLanguages l = Records({{"en", "US"}, {"de", ""}});
        // Entry names and texts get the same count, because each record carries one text per
        // entry; the offsets and the wrapping product above depend on it.
        l.entries.assign(c.entries, "e");
        for (GDLanguage& language : l.languages)
            language.texts.assign(c.entries, "t");
        Write(l);
        Patch(m_lang + c.at, c.value);
        EXPECT_FALSE(Load()) << c.what;
        EXPECT_NE(m_output.find("Damaged game file: chunk LANG"), std::string::npos) << c.what << "\n" << m_output;
        EXPECT_EQ(g_Languages.languageCount, 0) << c.what;
        EXPECT_EQ(g_Languages.current, -1) << c.what;
        ChunkWalk_FreeGameData();
    }
}

} // namespace
