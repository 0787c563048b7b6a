// The tag builtins over a loaded game with two named paths and a TAGS chunk: how they read assets and
// tag lists, their messages and raised errors, and that the array builtins always answer an array.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/array.h"
#include "core/rvalue.h"
#include "gamedata/gamedata_paths.h"
#include "gamedata/gamedata_tags.h"
#include "support/game_load_fixture.h"
#include "runner/asset_lookup.h"
#include "runner/tag_builtins.h"
#include "runner/tag_manager.h"
#include "support/builtin_calls.h"
#include "support/script_values.h"

namespace {

using Builtin = void (*)(RValue&, CInstance*, CInstance*, int, RValue*);

// An array of the values, which it takes over; release it.
RValue Array(std::vector<RValue> items)
{
    RValue v = V_Kind(VALUE_ARRAY);
    // The element storage must be grown before the loop, which writes straight into m_items by
    // index.
    v.arr = RefDynamicArrayOfRValue::Create();
    RefDynamicArrayOfRValue::Grow(v.arr, int64_t(items.size()));
    for (size_t i = 0; i < items.size(); i++)
        v.arr->m_items[i] = items[i];
    return v;
}

// The result as text: a number, or the array's elements in brackets.
std::string Shown(const RValue& v)
{
    // Numbers are cut to whole ones, so a builtin's 1.0 reads "1" in the expectations.
    if (RValue_Kind(&v) == VALUE_REAL)
        return std::to_string(int(v.real));
    // Any other kind gets its own text, so a result left undefined can't pass for "0" or "[]".
    if (RValue_Kind(&v) != VALUE_ARRAY)
        return "<other>";
    std::string out = "[";
    // An array value whose arr is null also shows as "[]": that text proves the kind of the
    // result, not that it has storage.
    for (int32_t i = 0; v.arr && i < v.arr->m_length; i++) {
        const RValue& e = v.arr->m_items[i];
        // An element that is no string is read as a real without a check. For example "a" and 3
        // show as "[a,3]".
        out += (i ? "," : "") + (RValue_Kind(&e) == VALUE_STRING ? V_Text(e) : std::to_string(int(e.real)));
    }
    return out + "]";
}

// Each test starts from a freshly loaded game in which path 0 (pth_a) has no tags and path 1
// (pth_b) has red and blue. Calls within a test change the tag manager's maps, so later
// expectations build on earlier ones.
class TagBuiltins : public GameLoadTest {
protected:
    void SetUp() override
    {
        GameLoadTest::SetUp();
        GDWriter w = Begin();
        GDPath a, b;
        a.name = "pth_a";
        b.name = "pth_b";
        // The position in this list is the asset index: pth_a is 0 and pth_b is 1, which the index
        // forms of the calls rely on.
        GD_WritePaths(w, {a, b});
        GDTags tags;
        tags.tags = {"red", "blue"};
        tags.entries = {{GD_TagKey(ASSET_PATH, 1), {"red", "blue"}}};
        GD_WriteTags(w, tags);
        Finish(w);
        // A failed load ends the test here with the loader's output, instead of letting each
        // builtin fail on empty maps.
        ASSERT_TRUE(Load()) << m_output;
    }
    void TearDown() override
    {
        // Tag ids read from the chunk are addresses in the loaded file, so the maps are dropped
        // before the base class tears down.
        TagManager_Free();
        GameLoadTest::TearDown();
    }
    // Calls the builtin on the values (released afterwards); the result shown, and the log lines.
    std::string Call(Builtin f, std::vector<RValue> args)
    {
        RValue result;
        testing::internal::CaptureStdout();
        try {
            result = Builtin_CallFunction(f, std::move(args));
        } catch (...) {
            // The capture has to end on the throwing path too, because gtest allows only one
            // stdout capture at a time and the next Call would start a second.
            m_log = testing::internal::GetCapturedStdout();
            throw;
        }
        m_log = testing::internal::GetCapturedStdout();
        // The text is made before the release, since Shown reads the array's elements.
        std::string shown = Shown(result);
        RValue_Release(&result);
        return shown;
    }
    // Standard output of the latest Call, set even when the builtin threw; the next Call replaces
    // it.
    std::string m_log;
};

TEST_F(TagBuiltins, AssetsByNameOrIndexAndTheirTags)
{
    EXPECT_EQ(Call(F_AssetAddTags, {V_String("pth_a"), Array({V_String("a"), V_Real(3), V_String("b")})}), "1");
    EXPECT_EQ(Call(F_AssetGetTags, {V_String("pth_a")}), "[a,b]") << "the number is skipped";
    // Index 0 with the path kind reaches the same entry that the name pth_a did.
    EXPECT_EQ(Call(F_AssetGetTags, {V_Real(0), V_Real(ASSET_PATH)}), "[a,b]");
    EXPECT_EQ(Call(F_AssetGetTags, {V_Real(1), V_Real(ASSET_PATH)}), "[red,blue]");
    EXPECT_EQ(Call(F_TagGetAssetIds, {V_String("red"), V_Real(ASSET_PATH)}), "[1]");
    EXPECT_EQ(Call(F_TagGetAssetIds, {V_String("red"), V_Real(ASSET_SPRITE)}), "[]");
    EXPECT_EQ(Call(F_TagGetAssets, {Array({V_String("a")})}), "[pth_a]");
    // Path 1 carries both tags, so the all-tags builtin gives 1. Below, "a" alone gives 0, while
    // the any-tag builtin accepts "a" and "red" because one match is enough.
    EXPECT_EQ(Call(F_AssetHasTags, {V_String("pth_b"), Array({V_String("red"), V_String("blue")})}), "1");
    EXPECT_EQ(Call(F_AssetHasTags, {V_Real(1), V_String("a"), V_Real(ASSET_PATH)}), "0");
    EXPECT_EQ(Call(F_AssetHasAnyTag, {V_Real(1), Array({V_String("a"), V_String("red")}), V_Real(ASSET_PATH)}), "1");
    EXPECT_EQ(Call(F_AssetRemoveTags, {V_String("pth_b"), V_String("red")}), "1");
    EXPECT_EQ(Call(F_AssetGetTags, {V_String("pth_b")}), "[blue]");
    EXPECT_EQ(Call(F_AssetClearTags, {V_Real(1), V_Real(ASSET_PATH)}), "1");
    EXPECT_EQ(Call(F_AssetGetTags, {V_String("pth_b")}), "[]");
    // A name given with a kind reads the name; the kind is not looked at.
    EXPECT_EQ(Call(F_AssetHasTags, {V_String("pth_a"), V_String("a"), V_Real(ASSET_SOUND)}), "1");
}

TEST_F(TagBuiltins, ANameOfNoAssetGivesZeroOrAnEmptyArray)
{
    EXPECT_EQ(Call(F_AssetAddTags, {V_String("nothing"), V_String("a")}), "0");
    // The tag "red" exists in this game, so the 0 comes from the unknown asset name and not from
    // an unknown tag.
    EXPECT_EQ(Call(F_AssetHasAnyTag, {V_String("nothing"), V_String("red")}), "0");
    EXPECT_EQ(Call(F_AssetRemoveTags, {V_String("nothing"), V_String("red")}), "0");
    EXPECT_EQ(Call(F_AssetClearTags, {V_String("nothing")}), "0");
    EXPECT_EQ(Call(F_AssetGetTags, {V_String("nothing")}), "[]");
    EXPECT_EQ(Call(F_TagGetAssets, {V_String("green")}), "[]");
    EXPECT_EQ(TagManager_GetAssetTags(-1, -1), nullptr) << "no entry was made for the missing asset";
}

TEST_F(TagBuiltins, TagArgumentsThatAreNoStringsPrintAndGiveTheDefault)
{
    EXPECT_EQ(Call(F_TagGetAssets, {V_Real(5)}), "[]");
    EXPECT_EQ(m_log, "tag_get_assets: parameter 1 should be string or array of strings\n");
    // An array kind with a null arr takes a different path from a value of the wrong kind: it has
    // its own message, yet still answers an empty array.
    RValue bare = V_Kind(VALUE_ARRAY);
    bare.arr = nullptr;
    EXPECT_EQ(Call(F_TagGetAssets, {bare}), "[]");
    EXPECT_EQ(m_log, "tag_get_assets: array parameter 1 invalid\n");
    EXPECT_EQ(Call(F_AssetAddTags, {V_String("pth_a"), V_Real(1)}), "0");
    EXPECT_EQ(m_log, "asset_add_tags: parameter 2 should be string or array of strings\n");
    EXPECT_EQ(Call(F_AssetGetTags, {V_String("pth_a")}), "[]") << "nothing was added";
}

TEST_F(TagBuiltins, WrongCountsAndMissingKindsRaiseTheirMessages)
{
    // The first eight rows give a wrong number of arguments. The last six give an accepted number,
    // but name the asset by index without its kind.
    struct Case {
        Builtin f;
        std::vector<double> args; // numbers: the asset is given by index
        const char* message;
        bool tagSecond = false;   // the second argument is the tag "a"
    } cases[] = {
        {F_TagGetAssetIds, {1}, "tag_get_asset_ids() - wrong number of arguments"},
        {F_TagGetAssets, {1, 2}, "tag_get_assets() - wrong number of arguments"},
        {F_AssetGetTags, {1, 2, 3}, "asset_get_tags() - wrong number of arguments"},
        {F_AssetClearTags, {}, "asset_clear_tags() - wrong number of arguments"},
        {F_AssetAddTags, {1}, "asset_add_tags() - wrong number of arguments"},
        {F_AssetRemoveTags, {1, 2, 3, 4}, "asset_remove_tags() - wrong number of arguments"},
        {F_AssetHasTags, {1}, "asset_has_tag() - wrong number of arguments"},
        {F_AssetHasAnyTag, {1}, "asset_has_any_tag() - wrong number of arguments"},
        {F_AssetGetTags, {1}, "asset_get_tags() - asset type argument is required"},
        {F_AssetClearTags, {1}, "asset_clear_tags() - asset type argument is required"},
        {F_AssetAddTags, {4, 0}, "asset_add_tags() - asset type argument is required", true},
        {F_AssetRemoveTags, {4, 0}, "asset_remove_tags() - asset type argument is required", true},
        {F_AssetHasTags, {4, 0}, "asset_has_tag() - asset type argument is required", true},
        {F_AssetHasAnyTag, {4, 0}, "asset_has_any_tag() - asset type argument is required", true},
    };
    for (const Case& c : cases) {
        // Builds fresh values for each call, because Call releases the ones it is given and every
        // row is run twice.
        auto args = [&c] {
            std::vector<RValue> values;
            for (double x : c.args)
                values.push_back(V_Real(x));
            // The 0 in the row only holds the place: {4, 0} becomes asset index 4 and tag "a", so
            // the missing kind is what gets reported.
            if (c.tagSecond)
                values[1] = V_String("a");
            return values;
        };
        // This call must come before the CatchingScope below, so that the error really leaves the
        // builtin and Raised can compare its text.
        EXPECT_EQ(Raised([&] { Call(c.f, args()); }), c.message);
        // With errors caught the builtin answers its default: the array builtins an array.
        CatchingScope catching;
        bool arrays = c.f == F_TagGetAssetIds || c.f == F_TagGetAssets || c.f == F_AssetGetTags;
        EXPECT_EQ(Call(c.f, args()), arrays ? "[]" : "0") << c.message;
        // The default answer alone looks like a normal result; the flag shows that an error was
        // raised as well.
        EXPECT_TRUE(g_ErrorFlag) << c.message;
    }
}

} // namespace
