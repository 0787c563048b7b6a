// The tag manager: the "TAGS" chunk written with tools/gamedata and read through the real load, its
// refusals of damaged chunks, and the tag operations on their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/memory_manager.h"
#include "gamedata/gamedata_paths.h"
#include "gamedata/gamedata_tags.h"
#include "support/game_load_fixture.h"
#include "runner/asset_lookup.h"
#include "runner/tag_manager.h"
#include "instance/path_table.h"

namespace {

// Indices of the assets that carry at least one of the texts, with -1 for every kind. Duplicates
// are kept, since one index may exist under several kinds, and the result is sorted so that
// expectations don't depend on the manager's order.
std::vector<int32_t> Ids(std::vector<const char*> texts, int32_t kind)
{
    int32_t count = 0;
    int32_t* ids = TagManager_GetAssetIds(texts.data(), int32_t(texts.size()), kind, &count);
    // The indices are copied out first, because the returned array belongs to the caller and is
    // freed on the next line.
    std::vector<int32_t> out(ids, ids + count);
    MemoryManager::Free(ids);
    std::sort(out.begin(), out.end());
    return out;
}

// The names of the tagged assets as a set, so neither order nor repeats are tested. Only the
// pointer array is freed; the strings it points to are copied and left alone.
std::set<std::string> Names(std::vector<const char*> texts)
{
    int32_t count = 0;
    const char** names = TagManager_GetAssetNames(texts.data(), int32_t(texts.size()), &count);
    std::set<std::string> out(names, names + count);
    MemoryManager::Free(names);
    return out;
}

std::string Joined(int32_t index, int32_t kind)
{
    const AssetTagList* list = TagManager_GetAssetTags(index, kind);
    // A missing entry is kept apart from an entry without tags, which joins to an empty text; the
    // clearing case depends on this difference.
    if (!list)
        return "<no entry>";
    char out[TAGMANAGER_JOIN_SIZE];
    TagManager_JoinTags(list, out);
    return out;
}

// True when at least one text was newly added. False when all were present already, or when the
// index or kind is refused.
bool Add(int32_t index, int32_t kind, std::vector<const char*> texts)
{
    return TagManager_AddAssetTags(index, kind, texts.data(), int32_t(texts.size()));
}

// True when a tag was taken off the asset; false when the asset has no entry or doesn't carry the
// tag.
bool Remove(int32_t index, int32_t kind, std::vector<const char*> texts)
{
    return TagManager_RemoveAssetTags(index, kind, texts.data(), int32_t(texts.size()));
}

// With all set, each known tag among the texts must be on the asset; otherwise one is enough.
bool Has(int32_t index, int32_t kind, std::vector<const char*> texts, bool all)
{
    return TagManager_AssetHasTags(index, kind, texts.data(), int32_t(texts.size()), all);
}

// Two named paths (kind 5, indices 0 and 1); sound 0 (kind 2) has no name by index.
class TagsChunk : public GameLoadTest {
protected:
    void TearDown() override
    {
        TagManager_Free();
        GameLoadTest::TearDown();
    }
    std::vector<uint8_t>& Write(const GDTags& tags)
    {
        GDWriter w = Begin();
        GDPath a, b;
        a.name = "pth_a";
        b.name = "pth_b";
        GD_WritePaths(w, {a, b});
        m_tags = GD_WriteTags(w, tags);
        return Finish(w);
    }
    // The tag "red" sits on index 0 of two kinds, which lets the tests tell a lookup by kind from
    // one over all kinds. The damage test computes its offsets from the three tags here, so adding
    // a tag moves them.
    static GDTags Sample()
    {
        GDTags t;
        t.tags = {"red", "blue", "big"};
        t.entries = {{GD_TagKey(ASSET_PATH, 0), {"red", "big"}},
                     {GD_TagKey(ASSET_PATH, 1), {"blue"}},
                     {GD_TagKey(ASSET_SOUND, 0), {"red"}}};
        return t;
    }
    // Overwrites four bytes of the finished file without a bounds check, so it needs a Write first
    // and an offset at least four bytes before the end.
    void Patch(size_t at, uint32_t value) { std::memcpy(m_file.data() + at, &value, 4); }
    // Where the written chunk starts for the tests: the tag count is 4 bytes after it and the
    // first tag's text offset 8 bytes after it.
    size_t m_tags = 0;
};

TEST_F(TagsChunk, EachTextIsStoredOnceAndTheEntriesShareItsId)
{
    std::vector<uint8_t>& file = Write(Sample());
    std::string bytes(file.begin(), file.end());
    // The length 4 takes the terminator into the search, so a longer text that merely begins with
    // "red" isn't counted.
    EXPECT_EQ(Count(bytes, std::string("red\0", 4)), 1u);
    ASSERT_TRUE(Load());

    EXPECT_EQ(Joined(0, ASSET_PATH), "red,big");
    EXPECT_EQ(Joined(1, ASSET_PATH), "blue");
    // One tag, one id: the two assets that carry "red" hold the same address, the chunk's text.
    const AssetTagList* path = TagManager_GetAssetTags(0, ASSET_PATH);
    const AssetTagList* sound = TagManager_GetAssetTags(0, ASSET_SOUND);
    ASSERT_TRUE(path && sound);
    EXPECT_EQ(path->ids[0], sound->ids[0]);
    // The word at m_tags + 8 is the file offset of the first tag's text, so the start of the file
    // plus that word must be the id itself. The file buffer therefore has to outlive the maps.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(path->ids[0]), file.data() + U32At(m_tags + 8));

    EXPECT_EQ(Ids({"red"}, -1), (std::vector<int32_t>{0, 0})) << "path 0 and sound 0 both answer index 0";
    EXPECT_EQ(Ids({"red"}, ASSET_PATH), (std::vector<int32_t>{0}));
    EXPECT_EQ(Ids({"red", "blue"}, ASSET_PATH), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(Ids({"green"}, -1), (std::vector<int32_t>{}));
    EXPECT_EQ(Names({"red", "blue"}), (std::set<std::string>{"pth_a", "pth_b"})) << "the sound has no name";
}

TEST_F(TagsChunk, AnotherVersionLeavesEmptyMapsAndTheGameLoads)
{
    GDTags tags = Sample();
    tags.version = 2;
    Write(tags);
    EXPECT_TRUE(Load());
    EXPECT_NE(m_output.find("unknown TAGS_VERSION:2 expected:1\n"), std::string::npos) << m_output;
    EXPECT_EQ(TagManager_GetAssetTags(0, ASSET_PATH), nullptr);
    EXPECT_EQ(Ids({"red"}, -1), (std::vector<int32_t>{}));
    EXPECT_EQ(Path_Find("pth_b"), 1) << "the chunks after it were read";
}

// An offset of 0 names no tag: the entry keeps only the others, so nothing reads a null id as text.
TEST_F(TagsChunk, AnEntryTagOfOffsetZeroIsLeftOut)
{
    GDTags tags;
    tags.tags = {"red"};
    // Null tags are written as offset 0. They stand on both sides of "red", so the loader has to
    // skip a leading one and still store "red" as the first id.
    tags.entries = {{GD_TagKey(ASSET_PATH, 1), {nullptr, "red", nullptr}}};
    Write(tags);
    ASSERT_TRUE(Load());
    const AssetTagList* list = TagManager_GetAssetTags(1, ASSET_PATH);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count, 1);
    EXPECT_EQ(Joined(1, ASSET_PATH), "red");
    testing::internal::CaptureStdout();
    TagManager_Dump();
    std::string dump = testing::internal::GetCapturedStdout();
    // The key is printed in hexadecimal: kind 5 above a 24-bit index of 1 gives 5000001.
    EXPECT_NE(dump.find("--- all asset tags ----\n5000001:red\n"), std::string::npos) << dump;
}

// Counts and offsets that lead outside the file fail the load with the walk's line.
TEST_F(TagsChunk, ReadsOutsideTheFileFailTheLoad)
{
    // Offsets from m_tags for a chunk with three tags: the tag offsets start at 8, the entry count
    // follows at 20 and the entry offsets at 24. An entry itself holds its tag count at 4 and its
    // first tag offset at 8.
    const size_t tagList = 8, entryCount = 8 + 4 * 3, entryList = 12 + 4 * 3;
    // Where the damage goes, once the sample is written: (file offset, value).
    struct Case {
        const char* what;
        std::function<std::pair<size_t, uint32_t>()> damage;
    } cases[] = {
        {"tag count past the chunk", [this] { return std::pair{m_tags + 4, 0x40000000u}; }},
        {"tag text past the file", [&] { return std::pair{m_tags + tagList + 4, uint32_t(m_file.size() + 10)}; }},
        {"entry count past the chunk", [&] { return std::pair{m_tags + entryCount, 0xFFFFFFFFu}; }},
        {"entry past the file", [&] { return std::pair{m_tags + entryList, uint32_t(m_file.size() - 4)}; }},
        {"entry tag count past the file", [&] { return std::pair{size_t(U32At(m_tags + entryList)) + 4, 0x3FFFFFFFu}; }},
        {"entry tag text past the file", [&] { return std::pair{size_t(U32At(m_tags + entryList)) + 8, 0xFFFFFFF0u}; }},
    };
    for (const Case& c : cases) {
        // The file is written anew for each row, so damage doesn't add up, and before damage()
        // runs, because that reads m_tags, m_file and offsets stored in the file.
        Write(Sample());
        auto [at, value] = c.damage();
        Patch(at, value);
        EXPECT_FALSE(Load()) << c.what;
        EXPECT_NE(m_output.find("Damaged game file: chunk TAGS"), std::string::npos) << c.what << "\n" << m_output;
        ChunkWalk_FreeGameData();
        // Even when the damage comes late in the chunk, after good tags were read, no entry may be
        // left once the failed load is freed.
        EXPECT_EQ(TagManager_GetAssetTags(0, ASSET_PATH), nullptr) << c.what;
    }
}

// Without a TAGS chunk the operations see empty maps; a game loaded after one with tags sees none.
TEST_F(TagsChunk, AGameWithoutTheChunkAnswersEmpty)
{
    // The first game fills the maps, so the empty answers after the second load show that nothing
    // was carried over.
    Write(Sample());
    ASSERT_TRUE(Load());
    ChunkWalk_FreeGameData();
    GDWriter w = Begin();
    Finish(w);
    ASSERT_TRUE(Load());
    EXPECT_EQ(TagManager_GetAssetTags(0, ASSET_PATH), nullptr);
    EXPECT_EQ(Ids({"red"}, -1), (std::vector<int32_t>{}));
    EXPECT_FALSE(Has(0, ASSET_PATH, {"red"}, false));
    EXPECT_FALSE(Remove(0, ASSET_PATH, {"red"}));
    EXPECT_FALSE(TagManager_ClearAssetTags(0, ASSET_PATH));
    EXPECT_TRUE(Add(0, ASSET_PATH, {"red"})) << "an add makes the maps";
    EXPECT_EQ(Ids({"red"}, ASSET_PATH), (std::vector<int32_t>{0}));
}

// Runs the operations with no game loaded. The manager's state is global, so it is emptied before
// and after each test to keep tests independent of their order.
class TagOperations : public ::testing::Test {
protected:
    void SetUp() override { TagManager_Free(); }
    void TearDown() override { TagManager_Free(); }
};

#if VANTREL_CHECKED_HEAP
// A figure that grows when memory is requested. Only its difference across a call matters, so the
// two builds may count different things: requests here, bytes in the other.
int64_t Requests()
{
    return MemoryManager::ThreadRequestCount();
}
#else
int64_t Requests()
{
    return MemoryManager::GetStats().bytesTotal;
}
#endif

TEST_F(TagOperations, Table)
{
    const int32_t SPRITE = ASSET_SPRITE, ROOM = ASSET_ROOM;
    struct Case {
        const char* what;
        std::function<void()> run;
    } cases[] = {
        {"adding an unknown tag creates it and finds the asset",
         [&] {
             EXPECT_TRUE(Add(7, SPRITE, {"new"}));
             EXPECT_EQ(Ids({"new"}, SPRITE), (std::vector<int32_t>{7}));
         }},
        {"one tag twice in one call is stored once; only present tags give false",
         [&] {
             EXPECT_TRUE(Add(1, SPRITE, {"a", "a"}));
             EXPECT_EQ(Joined(1, SPRITE), "a");
             EXPECT_FALSE(Add(1, SPRITE, {"a"}));
             // One new text is enough for true, although "a" is already there; only "b" is
             // appended.
             EXPECT_TRUE(Add(1, SPRITE, {"a", "b"}));
             EXPECT_EQ(Joined(1, SPRITE), "a,b");
             EXPECT_FALSE(Add(1, SPRITE, {""})) << "an empty text makes no tag";
         }},
        {"texts that name no tag: true for all, false for any; beside known ones ignored",
         [&] {
             Add(2, SPRITE, {"a"});
             // Unknown texts are dropped before the check. Nothing is then left to demand, so
             // "all" holds and "any" has nothing to match.
             EXPECT_TRUE(Has(2, SPRITE, {"x", "y"}, true));
             EXPECT_FALSE(Has(2, SPRITE, {"x", "y"}, false));
             EXPECT_TRUE(Has(2, SPRITE, {"x", "a"}, true));
             EXPECT_TRUE(Has(2, SPRITE, {"x", "a"}, false));
             // This makes "b" a known tag, carried by another asset. Without it "b" would be
             // dropped as unknown and the all-check on asset 2 below would pass.
             Add(3, SPRITE, {"b"});
             EXPECT_FALSE(Has(2, SPRITE, {"a", "b"}, true));
             EXPECT_TRUE(Has(2, SPRITE, {"a", "b"}, false));
             // An asset without an entry fails even the all-check, here with a tag that is known.
             EXPECT_FALSE(Has(9, SPRITE, {"a"}, true)) << "no entry";
         }},
        {"removing the first of three leaves the former third first",
         [&] {
             Add(4, SPRITE, {"one", "two", "three"});
             EXPECT_TRUE(Remove(4, SPRITE, {"one"}));
             // The last tag is moved into the gap instead of shifting the rest, so one,two,three
             // becomes three,two. Callers can't rely on the order of tags after a removal.
             EXPECT_EQ(Joined(4, SPRITE), "three,two");
             EXPECT_FALSE(Remove(4, SPRITE, {"one"}));
             EXPECT_FALSE(Remove(4, SPRITE, {"unknown"}));
         }},
        {"clearing and adding again reuses the array",
         [&] {
             Add(5, SPRITE, {"p", "q"});
             const TagId* before = TagManager_GetAssetTags(5, SPRITE)->ids;
             EXPECT_TRUE(TagManager_ClearAssetTags(5, SPRITE));
             // The entry survives with no tags: a removed one would read "<no entry>".
             EXPECT_EQ(Joined(5, SPRITE), "");
             int64_t requests = Requests();
             // "q" is already a known tag from the first add, so neither a new tag nor a larger
             // array is needed.
             EXPECT_TRUE(Add(5, SPRITE, {"q"}));
             EXPECT_EQ(Requests(), requests) << "no allocation";
             EXPECT_EQ(TagManager_GetAssetTags(5, SPRITE)->ids, before);
             EXPECT_EQ(Joined(5, SPRITE), "q");
         }},
        {"kind -1 answers every kind, an index under two kinds twice",
         [&] {
             Add(6, SPRITE, {"k"});
             Add(6, ROOM, {"k"});
             Add(8, ROOM, {"k"});
             EXPECT_EQ(Ids({"k"}, -1), (std::vector<int32_t>{6, 6, 8}));
             EXPECT_EQ(Ids({"k"}, ROOM), (std::vector<int32_t>{6, 8}));
             // Kind 300 matches nothing; only -1 stands for every kind.
             EXPECT_EQ(Ids({"k"}, 300), (std::vector<int32_t>{}));
         }},
        {"joined tags are cut at 2,047 characters",
         [&] {
             std::string longTag(1500, 'x');
             Add(9, SPRITE, {longTag.c_str(), "y", std::string(1500, 'z').c_str()});
             std::string joined = Joined(9, SPRITE);
             // The full text would be 1500 + 1 + 1 + 1 + 1500 = 3003 characters, so the cut falls
             // inside the last tag, after 544 of its characters.
             EXPECT_EQ(joined.size(), 2047u);
             // The x's end at position 1499, so five characters from 1498 cover the last two of
             // them, the comma, "y" and the next comma.
             EXPECT_EQ(joined.substr(1498, 5), "xx,y,");
         }},
        {"an index past 24 bits or a kind outside 0..255 names no asset",
         [&] {
             // 16777216 is 0x1000000: cut to 24 bits it would become index 0, so it has to be
             // refused rather than masked.
             EXPECT_FALSE(Add(16777216, SPRITE, {"wide"}));
             EXPECT_EQ(TagManager_GetAssetTags(0, SPRITE), nullptr) << "index 2^24 must not tag asset 0";
             EXPECT_FALSE(Add(0, 256, {"wide"}));
             EXPECT_FALSE(Add(0, -2, {"wide"}));
             // Packed without a range check, -1 and -1 would give the same key as the valid pair
             // 0xFFFFFF and 255 added below.
             EXPECT_FALSE(Add(-1, -1, {"wide"}));
             // None of the refused adds may have left an asset under this tag.
             EXPECT_EQ(Ids({"wide"}, -1), (std::vector<int32_t>{}));
             EXPECT_TRUE(Add(0xFFFFFF, 255, {"edge"}));
             EXPECT_EQ(Ids({"edge"}, 255), (std::vector<int32_t>{0xFFFFFF}));
             // Cut to 24 bits this index is 0xFFFFFF, the asset just tagged, so a clear that
             // masked it would wipe that entry and return true.
             EXPECT_FALSE(TagManager_ClearAssetTags(16777216 + 0xFFFFFF, 255));
         }},
    };
    for (const Case& c : cases) {
        // The expectations sit inside lambdas, so the trace adds the name of the running case to
        // each failure.
        SCOPED_TRACE(c.what);
        // Cases reuse texts such as "a" and "b", and whether a text is a known tag changes the
        // answers, so each one starts from empty maps.
        TagManager_Free();
        c.run();
    }
}

} // namespace
