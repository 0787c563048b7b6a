// A loaded game in a GL window with the graphics and resource families registered, calls of their
// builtins by name with the log lines they print, and a save area and bundle in scratch directories.
#pragma once
#include <gtest/gtest.h>
#include <png.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "draw/draw_setup.h"
#include "gpu/batch.h"
#include "gpu/graphics.h"
#include "gpu/texture_page.h"
#include "os/load_save.h"
#include "support/game_load_fixture.h"
#include "runner/resource_registration.h"
#include "script/builtin_call.h"
#include "sprite/sprite_table.h"
#include "support/builtin_capture.h"
#include "support/gl_fixture.h"
#include "support/script_values.h"
#include "support/temp_dir.h"

// Gives tests of script builtins a GL window, a private HOME and a bundle directory, then tears
// these down without leaving state for the next test. A test first calls LoadAndRegister, then
// reaches builtins by name through Call, or through Real and Text, which also expect that nothing
// was raised. Files that a builtin saves are looked up through the same path resolution as the
// save area and decoded with libpng.
class ResourceBuiltinTest : public GameLoadTest {
protected:
    void SetUp() override
    {
        GameLoadTest::SetUp();
        ASSERT_TRUE(GLFixture_Open(640, 480)) << "needs an X server with GLX";
        const char* home = std::getenv("HOME");
        // Copied into a string because the pointer getenv returns may not survive the setenv
        // below.
        m_oldHome = home ? home : "";
        std::string scratch = m_dir.File("home");
        ASSERT_EQ(mkdir(scratch.c_str(), 0700), 0);
        ASSERT_EQ(mkdir(m_dir.File("bundle").c_str(), 0700), 0);
        setenv("HOME", scratch.c_str(), 1);
        SavePrePend_Set(nullptr);
        SaveArea_SetSandbox(true);
        SaveArea_SetGameName("g");
        LoadSave_SetBundlePrefix((m_dir.File("bundle") + "/").c_str());
    }
    void TearDown() override
    {
        Graphics_ResetBatch();
        // Takes targets off until the stack is empty, so that no surface is still a target when
        // Surface_FreeAll runs.
        while (g_Surfaces.depth > 0)
            Surface_ResetTarget();
        Surface_FreeAll();
        g_ErrorCatching = false;
        g_ErrorFlag = false;
        LoadSave_SetBundlePrefix(nullptr);
        SaveArea_SetGameName(nullptr);
        SavePrePend_Set(nullptr);
        setenv("HOME", m_oldHome.c_str(), 1);
        Sprite_Free();
        GameLoadTest::TearDown();
    }
    static void TearDownTestSuite()
    {
        // Runs once after the suite's last test, so graphics set up by one test stay up for the
        // next.
        Graphics_Shutdown();
        Texture_FreeAll();
    }
    // Loads the finished file and registers the two families.
    void LoadAndRegister()
    {
        // A failed assertion leaves only this helper, not the test that called it; the families
        // then stay unregistered.
        ASSERT_TRUE(Load()) << m_output;
        // Clears the function table before the two families are added; freeing it afterwards would
        // drop them again.
        Code_Function_Free();
        Graphics_RegisterFunctions();
        Resource_RegisterFunctions();
    }
    std::string BundleFile(const char* name) const { return m_dir.File("bundle") + "/" + name; }

    std::string Call(const char* name, std::vector<RValue> args, RValue* out = nullptr, std::string* printed = nullptr)
    {
        return Builtin_CallCapturing(name, std::move(args), out, printed);
    }
    // The number the builtin answers (NaN for anything else); it must raise nothing.
    double Real(const char* name, std::vector<RValue> args = {}, std::string* printed = nullptr)
    {
        RValue r;
        EXPECT_EQ(Call(name, std::move(args), &r, printed), "<none>") << name;
        // NaN equals nothing, itself included, so a wrong kind of answer also fails the caller's
        // comparison.
        double value = r.kind == VALUE_REAL ? r.real : std::nan("");
        RValue_Release(&r);
        return value;
    }
    std::string Text(const char* name, std::vector<RValue> args)
    {
        RValue r;
        EXPECT_EQ(Call(name, std::move(args), &r), "<none>") << name;
        std::string text = r.kind == VALUE_STRING ? V_Text(r) : "<not a string>";
        RValue_Release(&r);
        return text;
    }

    // A PNG of the save area: its size and RGBA pixels (0xAABBGGRR); width 0 when unreadable.
    struct Image {
        uint32_t width = 0, height = 0;
        std::vector<uint32_t> pixels;
    };
    static Image ReadSaved(const char* name)
    {
        // The width is filled in last, so each early return leaves it 0. Test the width and not
        // the pixels, which are already sized when decoding fails.
        Image out;
        char path[2048];
        if (LoadSave_ResolveSavePath(path, sizeof path, name) != 0)
            return out;
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, path))
            return out;
        // Asks libpng to convert whatever the file holds to four bytes per pixel, which is one
        // uint32_t each in the vector.
        image.format = PNG_FORMAT_RGBA;
        out.pixels.resize(size_t(image.width) * image.height);
        if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr))
            return out;
        out.width = image.width;
        out.height = image.height;
        return out;
    }
    static bool SavedExists(const char* name)
    {
        char path[2048];
        struct stat st;
        return LoadSave_ResolveSavePath(path, sizeof path, name) == 0 && stat(path, &st) == 0;
    }

    TempDir m_dir;
    std::string m_oldHome;
};
