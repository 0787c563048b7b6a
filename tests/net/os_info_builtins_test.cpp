// Builtins and variables that describe the platform: timer, info map, configuration, language, fixed answers.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <string>

#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "core/string_record.h"
#include "data/ds_map.h"
#include "data/ds_native.h"
#include "net/net_setup.h"
#include "os/os_services.h"
#include "platform/platform_hooks.h"
#include "platform/window.h"
#include "runner/game_header.h"
#include "script/builtin_table.h"
#include "support/builtin_calls.h"
#include "support/builtin_rows.h"
#include "support/script_values.h"
#include "support/temp_dir.h"

namespace {

// The value under a text key, or null.
const RValue* MapValue(int32_t handle, const char* key)
{
    // The returned pointer points into the map's own entry, so it is valid only until that map is
    // destroyed; read the value before calling DsMap_Destroy.
    CDS_Map* map = DsMap_Get(handle);
    if (!map)
        return nullptr;
    // The key exists only for the lookup and is released before the return, since the result
    // points at the entry and not at the key.
    RValue name = V_String(key);
    DsMapEntry* entry = map->Find(&name);
    RValue_Release(&name);
    return entry ? &entry->value : nullptr;
}

// Each test runs against a freshly registered builtin table and gets its own scratch directory for
// the fake machine id files.
class OSInfoBuiltins : public ::testing::Test {
protected:
    void SetUp() override { PlatformServices_RegisterFunctions(); }
    void TearDown() override
    {
        // The machine id paths a test sets lead into m_dir, so they are replaced with null before
        // the fixture, and the directory object with it, is destroyed.
        OSServices_SetMachineIdFiles(nullptr, nullptr);
        Code_Function_Free();
    }
    // Looks the name up on every call, so it works only between SetUp and TearDown. The argument
    // pointer may stay null when argc is 0.
    static RValue Call(const char* name, int argc = 0, RValue* args = nullptr)
    {
        return Builtin_CallIndex(Builtin_Index(name), argc, args);
    }
    // For builtins without arguments that answer with text. The characters are copied into a
    // std::string before the result is released, so callers can compare freely and have nothing to
    // clean up.
    static std::string Text(const char* name)
    {
        RValue result = Call(name);
        EXPECT_EQ(RValue_Kind(&result), VALUE_STRING) << name;
        std::string text = V_Text(result);
        RValue_Release(&result);
        return text;
    }
    TempDir m_dir;
};

TEST_F(OSInfoBuiltins, TimerNeverGoesBack)
{
    double last = Call("get_timer").real;
    EXPECT_GE(last, 0);
    // Even rounds read Ombi_GetTimer and odd rounds get_timer, so each reading is compared with
    // one taken through the other name. Equal readings pass, because two calls may fall within one
    // tick of the clock.
    for (int i = 0; i < 1000; i++) {
        double now = Call(i % 2 ? "get_timer" : "Ombi_GetTimer").real;
        ASSERT_GE(now, last);
        last = now;
    }
}

TEST_F(OSInfoBuiltins, InfoMapHoldsUdidOnlyWithAMachineId)
{
    std::string idFile = m_dir.File("machine-id");
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // builtin looks for it.
    std::ofstream(idFile) << "0123abcd\n";
    // Only the first of the two paths exists, and that one file is enough for a udid.
    OSServices_SetMachineIdFiles(idFile.c_str(), m_dir.File("none").c_str());
    RValue result = Call("os_get_info");
    // The builtin answers with a map handle carried in a real, hence the cast before the handle
    // can be used.
    int32_t map = static_cast<int32_t>(result.real);
    ASSERT_NE(DsMap_Get(map), nullptr);
    for (const char* key : {"gl_vendor_string", "gl_renderer_string", "gl_version_string", "udid", "is64bit"})
        EXPECT_NE(MapValue(map, key), nullptr) << key;
    // The loop above only records a missing key and goes on, so this check has to stop the test
    // before the pointer is dereferenced.
    ASSERT_NE(MapValue(map, "udid"), nullptr);
    // The udid is the file's content as it stands, with the line break kept.
    EXPECT_EQ(V_Text(*MapValue(map, "udid")), "0123abcd\n");
    EXPECT_EQ(MapValue(map, "is64bit")->real, 1.0);
    DsMap_Destroy(map);

    // With neither file present the udid key is absent altogether instead of holding an empty
    // text, while the other information is still filled in.
    OSServices_SetMachineIdFiles(m_dir.File("none").c_str(), m_dir.File("none2").c_str());
    map = static_cast<int32_t>(Call("os_get_info").real);
    ASSERT_NE(DsMap_Get(map), nullptr);
    EXPECT_EQ(MapValue(map, "udid"), nullptr);
    EXPECT_NE(MapValue(map, "is64bit"), nullptr);
    DsMap_Destroy(map);
}

TEST_F(OSInfoBuiltins, ConfigurationNameOrDefault)
{
    // configName is a plain pointer into storage owned elsewhere. It points at a local array
    // during the test, so the old pointer must be back before the function returns.
    char* kept = g_GameHeader.configName;
    char name[] = "Steam";
    g_GameHeader.configName = name;
    EXPECT_EQ(Text("os_get_config"), "Steam");
    EXPECT_EQ(Text("Ombi_GetConfig"), "Steam");
    // A null name is a valid state of the header and reads as "Default".
    g_GameHeader.configName = nullptr;
    EXPECT_EQ(Text("os_get_config"), "Default");
    g_GameHeader.configName = kept;
}

TEST_F(OSInfoBuiltins, LanguageComesFromTheEnvironmentWithoutChangingTheLocale)
{
    // Passing null only queries the locale. The answer is copied because a later setlocale call
    // may overwrite the string it returned.
    std::string before = setlocale(LC_ALL, nullptr);
    const char* keptAll = getenv("LC_ALL");
    const char* keptMessages = getenv("LC_MESSAGES");
    const char* keptLang = getenv("LANG");
    // The values are copied before the environment changes, since setenv and unsetenv can
    // invalidate what getenv returned. From here on the kept pointers serve only to tell a
    // variable that was unset from one that was empty.
    std::string all = keptAll ? keptAll : "", messages = keptMessages ? keptMessages : "", lang = keptLang ? keptLang : "";
    // LC_ALL and LC_MESSAGES take precedence over LANG by POSIX rules, so both must be gone for
    // LANG to decide the answer.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    setenv("LANG", "de_DE.UTF-8", 1);
    // Only the part before the underscore is returned: "de_DE.UTF-8" gives "de".
    EXPECT_EQ(Text("os_get_language"), "de");
    EXPECT_EQ(setlocale(LC_ALL, nullptr), before);
    keptAll ? setenv("LC_ALL", all.c_str(), 1) : unsetenv("LC_ALL");
    keptMessages ? setenv("LC_MESSAGES", messages.c_str(), 1) : unsetenv("LC_MESSAGES");
    keptLang ? setenv("LANG", lang.c_str(), 1) : unsetenv("LANG");
}

TEST_F(OSInfoBuiltins, FixedAnswers)
{
    EXPECT_EQ(Text("os_get_region"), "us");
    struct Case {
        const char* name;
        int argc;
        double expected;
    } cases[] = {
        {"os_is_network_connected", 0, 1}, {"os_is_network_connected", 1, 1}, {"window_has_focus", 0, 1},
        {"code_is_compiled", 0, 1}, {"Ombi_GetPlatform", 0, 6}, {"Ombi_GetDevice", 0, -1},
        {"Ombi_GetCPUDetails", 0, 0}, {"device_get_tilt_x", 0, 0}, {"device_get_tilt_y", 0, 0},
        {"device_get_tilt_z", 0, 0}, {"Ombi_GetTiltX", 0, 0}, {"Ombi_GetTiltY", 0, 0}, {"Ombi_GetTiltZ", 0, 0},
        {"device_is_keypad_open", 0, 0}, {"Ombi_IsKeypadOpen", 0, 0}, {"os_request_permission", 1, 0},
        {"os_check_permission", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Four reals are supplied whatever argc says; argc alone tells the builtin how many count.
        // The second row passes one argument to os_is_network_connected and expects the same
        // answer as with none.
        RValue args[4] = {V_Real(1), V_Real(1), V_Real(1), V_Real(1)};
        RValue result = Call(c.name, c.argc, args);
        EXPECT_EQ(RValue_Kind(&result), VALUE_REAL);
        EXPECT_EQ(result.real, c.expected);
    }
    // Left unset.
    RValue args[4] = {V_Real(1), V_Real(1), V_Real(1), V_Real(1)};
    RValue result = Call("os_powersave_enable", 1, args);
    EXPECT_TRUE(Builtin_GivesUndefined(result));
}

// A lock hands the orientation hook the display's one orientation (landscape here); an unlock hands it
// again the orientations the options allow.
TEST_F(OSInfoBuiltins, LockOrientationHandsTheHookItsFlags)
{
    // This points at the live option flags, not at a copy, so the four values are saved first and
    // written back at the end.
    bool* allowed = Window_AllowedOrientations();
    bool kept[4] = {allowed[0], allowed[1], allowed[2], allowed[3]};
    // The pattern 0, 1, 0, 1 differs from the 1, 0, 0, 0 handed over by a lock, so the two
    // outcomes cannot be mistaken for each other.
    allowed[0] = false;
    allowed[1] = true;
    allowed[2] = false;
    allowed[3] = true;
    // The fractional and negative rows pin down what counts as a lock: 0.5 locks, so the argument
    // is not cut down to a whole number first, and -3 unlocks, so being nonzero is not enough.
    struct Case {
        double lock;
        const char* handed;
    } cases[] = {
        {1, "Platform_SetOrientations(1, 0, 0, 0)"},
        {0, "Platform_SetOrientations(0, 1, 0, 1)"},
        {0.5, "Platform_SetOrientations(1, 0, 0, 0)"},
        {-3, "Platform_SetOrientations(0, 1, 0, 1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lock);
        // The hook counter runs on across calls, so the check is on its growth by exactly one.
        int64_t calls = PlatformHooks_CallCount();
        RValue args[1] = {V_Real(c.lock)};
        RValue result = Call("os_lock_orientation", 1, args);
        EXPECT_EQ(RValue_Kind(&result), VALUE_REAL);
        EXPECT_EQ(result.real, 0);
        EXPECT_EQ(PlatformHooks_CallCount(), calls + 1);
        EXPECT_STREQ(PlatformHooks_LastCall(), c.handed);
    }
    for (int i = 0; i < 4; i++)
        allowed[i] = kept[i];
}

TEST_F(OSInfoBuiltins, ReleaseModeSwitchesTheChecks)
{
    bool kept = g_DsGridChecks;
    // The sense is inverted: release mode 1 turns the grid checks off, and 0 turns them on again.
    RValue args[4] = {V_Real(1), V_Real(0), V_Real(0), V_Real(0)};
    RValue result = Call("qsl_release_mode", 1, args);
    EXPECT_FALSE(g_DsGridChecks);
    EXPECT_TRUE(Builtin_GivesUndefined(result));
    args[0] = V_Real(0);
    Call("qsl_release_mode", 1, args);
    EXPECT_TRUE(g_DsGridChecks);
    // The flag is global and outlives the test, so its earlier value is put back.
    g_DsGridChecks = kept;
}

TEST_F(OSInfoBuiltins, VariablesReadTheWindowAndVersion)
{
    Rows_Init();
    int32_t width = g_DeviceWidth, height = g_DeviceHeight;
    // Two different numbers, so that a width and height read the wrong way round would show.
    g_DeviceWidth = 1234;
    g_DeviceHeight = 567;
    EXPECT_EQ(Rows_Real("browser_width"), 1234);
    EXPECT_EQ(Rows_Real("browser_height"), 567);
    g_DeviceWidth = width;
    g_DeviceHeight = height;
    // The version depends on the machine running the test, so it is compared with the platform's
    // own answer instead of a fixed number.
    EXPECT_EQ(Rows_Real("os_version"), Platform_GetOSVersion());
    // The same 6 and -1 that Ombi_GetPlatform and Ombi_GetDevice give in FixedAnswers.
    EXPECT_EQ(Rows_Real("os_type"), 6);
    EXPECT_EQ(Rows_Real("os_device"), -1);
    EXPECT_EQ(Rows_Real("os_browser"), -1);
}

} // namespace
