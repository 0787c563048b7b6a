// The texture-page and texture-group builtins over a loaded game in a GL window: residency by group name
// and by page id, prefetch and flush, the lists a group holds, and the debug lines of uploads and releases.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "support/builtin_capture.h"
#include "gamedata/gamedata_textures.h"
#include "gpu/texture_page.h"
#include "gpu/graphics.h"
#include "support/game_load_fixture.h"
#include "runner/resource_registration.h"
#include "gpu/texture_messages.h"
#include "script/builtin_call.h"
#include "support/gl_fixture.h"
#include "support/script_values.h"

namespace {

// Builds a small game with two texture groups and one ungrouped page, loads it in a GL window and
// runs the texture builtins against it by name. SetUp reads the page ids back from the loaded
// groups and releases their GL textures, so a test begins with none of these pages resident. The
// tests compare a builtin's answer with the residency flag read straight from the page table, with
// the ids in a group, or with the printed text. Steps within a test build on the residency the
// step before has left.
class TextureGroupBuiltinsTest : public GameLoadTest {
protected:
    void SetUp() override
    {
        GameLoadTest::SetUp();
        ASSERT_TRUE(GLFixture_Open(640, 480)) << "needs an X server with GLX";
        GDWriter w = Begin();
        GDTextureGroup g, digits;
        g.name = "g";
        g.textures = {0, 1};
        g.sprites = {3, 5};
        g.fonts = {1};
        g.tilesets = {0, 2, 4};
        digits.name = "0"; // a name of digits is still a name
        digits.textures = {2};
        GD_WriteTextureGroups(w, {g, digits});
        // The four pages differ in size, so a debug line about the wrong page shows in its width
        // and height.
        GD_WriteTextures(w,
            {{0, 0, GD_PngImage(8, 4, {})}, {0, 0, GD_PngImage(4, 2, {})}, {0, 0, GD_PngImage(2, 2, {})},
                {0, 0, GD_PngImage(2, 1, {})}},
            true);
        Finish(w);
        ASSERT_TRUE(Load()) << m_output;
        Code_Function_Free();
        Resource_RegisterFunctions();
        // Page ids are taken from the loaded groups, not assumed to be 0, 1 and 2, so the tests
        // hold wherever loading places the pages.
        const TextureGroup* group = TextureGroup_FindByName("g");
        ASSERT_NE(group, nullptr);
        ASSERT_EQ(group->textureCount, 2);
        m_pages = {group->textures[0], group->textures[1], TextureGroup_FindByName("0")->textures[0]};
        m_loose = m_pages[2] + 1; // the fourth page, in no group
        // Without this release a page made resident during loading would spoil the first checks,
        // which expect group g not to be ready.
        for (int32_t page : {m_pages[0], m_pages[1], m_pages[2], m_loose})
            GLTexture_ReleaseGL(Texture_GetGLTexture(page));
    }
    void TearDown() override
    {
        // These are globals and would carry over into the next test; the debug test, for one, ends
        // at level 2.
        g_TextureDebugLevel = 0;
        g_ErrorCatching = false;
        g_ErrorFlag = false;
        GameLoadTest::TearDown();
    }
    static void TearDownTestSuite()
    {
        Graphics_Shutdown();
        Texture_FreeAll();
    }
    // The builtin's raised message, or "<none>"; the result goes to *out, the lines printed to *printed.
    std::string Call(const char* name, std::vector<RValue> args, RValue* out = nullptr, std::string* printed = nullptr)
    {
        return Builtin_CallCapturing(name, std::move(args), out, printed);
    }
    double Real(const char* name, RValue arg, std::string* printed = nullptr)
    {
        // A raised message fails the test here, with the builtin's name. A result that is no real
        // becomes NaN, which equals nothing, so the caller's comparison fails too.
        RValue r;
        EXPECT_EQ(Call(name, {arg}, &r, printed), "<none>") << name;
        double value = r.kind == VALUE_REAL ? r.real : std::nan("");
        RValue_Release(&r);
        return value;
    }
    // The numbers of an array result; {-2} for anything that is no array.
    std::vector<double> Numbers(const char* name, std::vector<RValue> args)
    {
        RValue r;
        Call(name, std::move(args), &r);
        std::vector<double> out;
        // A plain number comes back as a list of one, which lets a caller tell the error result
        // -1, seen as {-1}, from an empty array, seen as {}.
        if (r.kind != VALUE_ARRAY)
            out.push_back(r.kind == VALUE_REAL ? r.real : -2);
        else
            for (int32_t i = 0; i < r.arr->m_length; i++)
                out.push_back(r.arr->m_items[i].real);
        // The items were copied out as doubles above, so the array may go now.
        RValue_Release(&r);
        return out;
    }
    // The printed text without the upload's own "Texture #" lines, which every level prints.
    static std::string Logged(const std::string& printed)
    {
        std::string out;
        size_t at = 0;
        while (at < printed.size()) {
            size_t end = printed.find('\n', at);
            // The end lies one past the newline, so kept lines keep theirs; a last line without a
            // newline runs to the end of the text.
            end = end == std::string::npos ? printed.size() : end + 1;
            // Nine characters are enough: "Texture #" is dropped, while "Texture unpacked" and
            // "Texture flushed" differ at the ninth and stay.
            if (printed.compare(at, 9, "Texture #") != 0)
                out += printed.substr(at, end - at);
            at = end;
        }
        return out;
    }
    // Reads the flag without asking texture_is_ready, so the builtin is checked against the state
    // itself. The page id must be valid, since the texture pointer is used unchecked.
    static bool Resident(int32_t page) { return Texture_GetGLTexture(page)->flags & GLTEX_RESIDENT; }
    std::vector<int32_t> m_pages;
    int32_t m_loose = -1;
};

} // namespace

TEST_F(TextureGroupBuiltinsTest, ResidencyByGroupAndByPage)
{
    EXPECT_EQ(Real("texture_is_ready", V_String("g")), 0);
    // The result -1 says nothing of success, as an unknown group gives it too; the flag on the
    // next line is the real check.
    EXPECT_EQ(Real("texture_prefetch", V_Real(m_pages[0])), -1);
    EXPECT_TRUE(Resident(m_pages[0]));
    EXPECT_EQ(Real("texture_is_ready", V_Real(m_pages[0])), 1);
    EXPECT_EQ(Real("texture_is_ready", V_String("g")), 0) << "one page of g is still not resident";
    // One page of g is resident already, so this call has only the second one left to load.
    EXPECT_EQ(Real("texture_prefetch", V_String("g")), -1);
    EXPECT_TRUE(Resident(m_pages[1]));
    EXPECT_EQ(Real("texture_is_ready", V_String("g")), 1);
    EXPECT_FALSE(Resident(m_pages[2])) << "other groups are left";
    EXPECT_EQ(Real("texture_flush", V_String("g")), -1);
    EXPECT_FALSE(Resident(m_pages[0]) || Resident(m_pages[1]));
    EXPECT_EQ(Real("texture_is_ready", V_String("g")), 0);

    // "0" names the group of the third page; the number 0 is a page id.
    Real("texture_prefetch", V_String("0"));
    EXPECT_TRUE(Resident(m_pages[2]));
    EXPECT_EQ(Real("texture_is_ready", V_String("0")), 1);
    // Still 0 from the flush of g: prefetching the string "0" did not reach the first page.
    EXPECT_EQ(Real("texture_is_ready", V_Real(m_pages[0])), 0);
    Real("texture_flush", V_Real(m_pages[2]));
    EXPECT_EQ(Real("texture_is_ready", V_String("0")), 0);

    // Unknown groups print their line; page ids that name no page are left alone.
    std::string printed;
    const char* names[] = {"texture_is_ready", "texture_prefetch", "texture_flush"};
    // Results stand in the order of the names: "not ready" for the query, -1 for the two commands.
    const double results[] = {0, -1, -1};
    for (size_t i = 0; i < 3; i++) {
        EXPECT_EQ(Real(names[i], V_String("nope"), &printed), results[i]);
        EXPECT_EQ(printed, std::string(names[i]) + "(): Texture group nope not found\n");
        // One id lies below the table and one far above its end.
        for (double page : {-1.0, 1e6})
            EXPECT_EQ(Real(names[i], V_Real(page), &printed), results[i]) << names[i] << " " << page;
    }
}

TEST_F(TextureGroupBuiltinsTest, ListsOfAGroup)
{
    // Textures are listed by their page ids after loading; the other three lists give back the
    // indices written in SetUp.
    EXPECT_EQ(Numbers("texturegroup_get_textures", {V_String("g")}), (std::vector<double>{double(m_pages[0]), double(m_pages[1])}));
    EXPECT_EQ(Numbers("texturegroup_get_sprites", {V_String("g")}), (std::vector<double>{3, 5}));
    EXPECT_EQ(Numbers("texturegroup_get_fonts", {V_String("g")}), (std::vector<double>{1}));
    EXPECT_EQ(Numbers("texturegroup_get_tilesets", {V_String("g")}), (std::vector<double>{0, 2, 4}));
    EXPECT_EQ(Numbers("texturegroup_get_sprites", {V_String("0")}), (std::vector<double>{}));
    for (const char* name : {"texturegroup_get_textures", "texturegroup_get_sprites", "texturegroup_get_fonts",
             "texturegroup_get_tilesets"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Numbers(name, {V_String("nope")}), (std::vector<double>{})) << "an empty array";
        // One message serves both a surplus argument and a missing one.
        const std::string message = std::string(name) + "() - needs the name of the texture group";
        EXPECT_EQ(Call(name, {V_String("g"), V_Real(1)}), message);
        EXPECT_EQ(Call(name, {}), message);
        // Declared last in the loop body, so it covers just the next call, whose failure then
        // shows as the result -1.
        CatchingScope catching;
        EXPECT_EQ(Numbers(name, {V_String("g"), V_Real(1)}), (std::vector<double>{-1}));
    }
}

TEST_F(TextureGroupBuiltinsTest, DebugLinesOfUploadsAndReleases)
{
    // The caller supplies the quotes, because a group's name is printed in them and None is not.
    // The match is exact, down to "Height" having no colon.
    auto line = [](const char* what, const char* group, int32_t page, int32_t w, int32_t h) {
        return std::string("Texture ") + what + " - Group: " + group + ", Texture ID: " + std::to_string(page) +
               ", Width: " + std::to_string(w) + ", Height " + std::to_string(h) + "\n";
    };
    std::string printed;
    // Level 0: nothing.
    Real("texture_prefetch", V_String("g"), &printed);
    EXPECT_EQ(Logged(printed), "");
    Real("texture_flush", V_String("g"), &printed);
    EXPECT_EQ(Logged(printed), "");

    // Level 1 reports pages that belong to a group and keeps silent about the others.
    EXPECT_EQ(Real("texture_debug_messages", V_Real(1)), -1);
    Real("texture_prefetch", V_Real(m_pages[0]), &printed);
    EXPECT_EQ(Logged(printed), line("unpacked", "\"g\"", m_pages[0], 8, 4));
    Real("texture_prefetch", V_Real(m_pages[0]), &printed);
    EXPECT_EQ(Logged(printed), "") << "once: it is resident already";
    Real("texture_prefetch", V_Real(m_loose), &printed);
    EXPECT_EQ(Logged(printed), "") << "an ungrouped page at level 1";
    Real("texture_flush", V_Real(m_pages[0]), &printed);
    EXPECT_EQ(Logged(printed), line("flushed", "\"g\"", m_pages[0], 8, 4));
    // Silent, yet needed: the page must be out again for the level 2 prefetch below to upload it
    // and print.
    Real("texture_flush", V_Real(m_loose), &printed);
    EXPECT_EQ(Logged(printed), "");

    // Level 2 adds the ungrouped pages, with None in place of a group name.
    Real("texture_debug_messages", V_Real(2));
    Real("texture_prefetch", V_Real(m_loose), &printed);
    EXPECT_EQ(Logged(printed), line("unpacked", "None", m_loose, 2, 1));
    Real("texture_prefetch", V_String("0"), &printed);
    EXPECT_EQ(Logged(printed), line("unpacked", "\"0\"", m_pages[2], 2, 2));
    Real("texture_flush", V_Real(m_loose), &printed);
    EXPECT_EQ(Logged(printed), line("flushed", "None", m_loose, 2, 1));
}
