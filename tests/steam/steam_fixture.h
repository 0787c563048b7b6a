// Steam against the test double: the double's steering functions, a game id, a counted sleep, and the
// log lines each case captures.
#pragma once
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "support/async_fixture.h"
#include "core/builtin_record.h"
#include "steam/steam.h"
#include "steam/steam_builtins.h"
#include "os/load_save.h"
#include "os/timing.h"
#include "runner/steam_warning_hook.h"
#include "steam/steam_double/steam_double.h"
#include "support/builtin_calls.h"
#include "support/script_values.h"
#include "support/temp_dir.h"

// The double's own functions, looked up on the handle the loader also gets.
struct SteamDouble {
    // Members are null until Open fills them, and the function pointers may be called only between
    // a successful Open and Close, because they point into the loaded library.
    void* handle = nullptr;
    SteamDouble_Reset_t reset = nullptr;
    SteamDouble_SetKnob_t setKnob = nullptr;
    SteamDouble_Log_t log = nullptr;
    SteamDouble_ClearLog_t clearLog = nullptr;
    SteamDouble_QueueCallback_t queueCallback = nullptr;
    SteamDouble_QueueCallResult_t queueCallResult = nullptr;
    SteamDouble_Registered_t registered = nullptr;
    SteamDouble_AddEntry_t addEntry = nullptr;
    SteamDouble_Warn_t warn = nullptr;
    SteamDouble_LastDetails_t lastDetails = nullptr;
    SteamDouble_PutFile_t putFile = nullptr;
    SteamDouble_File_t file = nullptr;
    SteamDouble_AddItem_t addItem = nullptr;

    // Loads the library and looks up each steering function by its C name. A false result means
    // that either the load failed or at least one symbol was absent; in the second case handle
    // stays set, so Close is still needed.
    bool Open(const char* name)
    {
        // dlopen on a library that is already loaded gives the same handle and raises its
        // reference count. That is how the code under test and these steering functions come to
        // share one set of state.
        handle = dlopen(name, RTLD_NOW);
        if (!handle)
            return false;
        reset = reinterpret_cast<SteamDouble_Reset_t>(dlsym(handle, "SteamDouble_Reset"));
        setKnob = reinterpret_cast<SteamDouble_SetKnob_t>(dlsym(handle, "SteamDouble_SetKnob"));
        log = reinterpret_cast<SteamDouble_Log_t>(dlsym(handle, "SteamDouble_Log"));
        clearLog = reinterpret_cast<SteamDouble_ClearLog_t>(dlsym(handle, "SteamDouble_ClearLog"));
        queueCallback = reinterpret_cast<SteamDouble_QueueCallback_t>(dlsym(handle, "SteamDouble_QueueCallback"));
        queueCallResult = reinterpret_cast<SteamDouble_QueueCallResult_t>(dlsym(handle, "SteamDouble_QueueCallResult"));
        registered = reinterpret_cast<SteamDouble_Registered_t>(dlsym(handle, "SteamDouble_Registered"));
        addEntry = reinterpret_cast<SteamDouble_AddEntry_t>(dlsym(handle, "SteamDouble_AddEntry"));
        warn = reinterpret_cast<SteamDouble_Warn_t>(dlsym(handle, "SteamDouble_Warn"));
        lastDetails = reinterpret_cast<SteamDouble_LastDetails_t>(dlsym(handle, "SteamDouble_LastDetails"));
        putFile = reinterpret_cast<SteamDouble_PutFile_t>(dlsym(handle, "SteamDouble_PutFile"));
        file = reinterpret_cast<SteamDouble_File_t>(dlsym(handle, "SteamDouble_File"));
        addItem = reinterpret_cast<SteamDouble_AddItem_t>(dlsym(handle, "SteamDouble_AddItem"));
        return reset && setKnob && log && clearLog && queueCallback && queueCallResult && registered && addEntry && warn &&
               lastDetails && putFile && file && addItem;
    }
    void Close()
    {
        if (handle)
            dlclose(handle);
        // Clearing the handle makes a second Close do nothing.
        handle = nullptr;
    }
};

// Lines of text, split at '\n'.
inline std::vector<std::string> Steam_Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    // A final '\n' adds no empty last line, while empty lines in the middle are kept: "a\n\nb\n"
    // gives "a", "", "b", and empty text gives no lines.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        // For a last line without '\n', end is the text's size, so start passes it and the loop
        // stops.
        start = end + 1;
    }
    return lines;
}

// True when every wanted text appears in text, in this order.
inline ::testing::AssertionResult Steam_InOrder(const std::string& text, const std::vector<std::string>& wanted)
{
    size_t at = 0;
    for (const std::string& w : wanted) {
        size_t found = text.find(w, at);
        if (found == std::string::npos)
            return ::testing::AssertionFailure() << "missing in order: \"" << w << "\" in:\n" << text;
        // The search resumes after the match, so one occurrence can't serve two wanted texts:
        // {"a", "a"} needs two of them. Other text may stand between matches.
        at = found + w.size();
    }
    return ::testing::AssertionSuccess();
}

// Counts occurrences that don't overlap, so "aa" is found twice in "aaaa". The part must not be
// empty, or the search position would never advance.
inline size_t Steam_Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        count++;
    return count;
}

// Every entry of a map with its value's kind: texts as they are, int64 values as "i64:<n>", reals "%.17g".
inline std::map<std::string, std::string> Steam_MapValues(int32_t handle)
{
    std::map<std::string, std::string> values;
    CDS_Map* map = DsMap_Get(handle);
    // A handle without a map gives the same empty result as an empty map.
    if (!map)
        return values;
    for (DsMapEntry* entry = map->FindFirst(); entry; entry = map->WalkNext(entry)) {
        const RValue& value = entry->value;
        std::string text;
        if (RValue_Kind(&value) == VALUE_STRING) {
            text = value.str && value.str->text ? value.str->text : "";
        } else if (RValue_Kind(&value) == VALUE_INT64) {
            // The prefix lets a test tell an int64 5 ("i64:5") from a real 5 ("5").
            text = "i64:" + std::to_string(value.v64);
        } else {
            char number[64];
            // Seventeen significant digits identify a double exactly, so 0.5 prints as "0.5" but
            // 0.1 as "0.10000000000000001". Every kind other than string and int64 is read as a
            // real here.
            snprintf(number, sizeof number, "%.17g", value.real);
            text = number;
        }
        values[entry->key.str && entry->key.str->text ? entry->key.str->text : ""] = text;
    }
    return values;
}

class SteamFixture : public AsyncFixture {
protected:
    void SetUp() override
    {
        AsyncFixture::SetUp();
        // A failed assertion leaves only this SetUp. GoogleTest still runs TearDown, which copes
        // with a null handle.
        ASSERT_TRUE(m_double.Open("libsteam_api.so")) << dlerror();
        // The library can outlive an earlier test's Close if another reference holds it, so the
        // knobs, log and queues are reset before each test.
        m_double.reset();
        s_sleeps.clear();
        Timing_SetSleepFunction(CountSleep);
        m_exe = m_dir.File("vantrel");
        Steam_SetLibraryName(nullptr);
        Steam_ForgetFailedStart();
        // The id equals the double's default GetAppID answer. The path is a member, so its
        // characters stay valid for the whole test.
        Steam_Configure(12345, m_exe.c_str(), Run_SteamWarningHook);
    }
    void TearDown() override
    {
        // Shutdown has to come before m_double.Close, while the double's handle is still held. Its
        // printed text is captured and dropped to keep it out of the test output.
        if (Steam_IsInitialised()) {
            testing::internal::CaptureStdout();
            Steam_Shutdown();
            testing::internal::GetCapturedStdout();
        }
        Steam_ForgetFailedStart();
        Steam_Configure(0, nullptr, nullptr);
        Timing_SetSleepFunction(nullptr);
        m_double.Close();
        AsyncFixture::TearDown();
    }

    // Records the requested time and returns at once, so waits cost the test nothing. It is static
    // because it is installed as a plain function, which is why s_sleeps is static too.
    static int CountSleep(unsigned microseconds)
    {
        s_sleeps.push_back(microseconds);
        return 0;
    }

    // Runs f with the log captured; the printed text.
    template <typename F>
    static std::string Logged(F f)
    {
        // GoogleTest allows one stdout capture at a time, so f must not call Logged, Start, Step
        // or StartWithStats.
        testing::internal::CaptureStdout();
        f();
        return testing::internal::GetCapturedStdout();
    }

    std::string Start()
    {
        return Logged([] { Steam_Init(); });
    }

    // Start-up, then the statistics arrive for our game.
    void StartWithStats()
    {
        Start();
        ASSERT_TRUE(Steam_IsInitialised());
        // The game id matches the one configured in SetUp, and 1 is the result code. The struct
        // stays alive until Steam_Process has run the delivery.
        UserStatsReceived_t received{12345, 1};
        m_double.queueCallback(STEAM_CB_USER_STATS_RECEIVED, &received, sizeof received);
        Logged([] { Steam_Process(); });
        // Later DoubleLog checks then see only the calls made after start-up.
        m_double.clearLog();
    }

    std::string DoubleLog() const { return m_double.log(); }

    // A builtin's real result with these arguments.
    static double Call(void (*builtin)(RValue&, CInstance*, CInstance*, int, RValue*), std::vector<RValue> args = {})
    {
        RValue result = Builtin_CallFunction(builtin, std::move(args));
        EXPECT_EQ(RValue_Kind(&result), VALUE_REAL);
        // The number is read before the release, which ends the use of result.
        double value = result.real;
        RValue_Release(&result);
        return value;
    }

    // A builtin's result value as it left it (Builtin_Unwritten when it wrote none); release it.
    static RValue CallValue(void (*builtin)(RValue&, CInstance*, CInstance*, int, RValue*), std::vector<RValue> args = {})
    {
        return Builtin_CallFunction(builtin, std::move(args));
    }

    // A text builtin's result.
    static std::string CallText(void (*builtin)(RValue&, CInstance*, CInstance*, int, RValue*), std::vector<RValue> args = {})
    {
        RValue result = CallValue(builtin, std::move(args));
        EXPECT_EQ(RValue_Kind(&result), VALUE_STRING);
        // A wrong kind fails the expectation but doesn't stop the test, so V_Text is reached only
        // for a real string.
        std::string text = RValue_Kind(&result) == VALUE_STRING ? V_Text(result) : "<not a string>";
        RValue_Release(&result);
        return text;
    }

    // The callbacks and call results, then the posted events; the log printed meanwhile.
    std::string Step()
    {
        // Callbacks run first, so the events they post are performed within the same step.
        return Logged([] {
            Steam_Process();
            Async_ProcessRequests();
        });
    }

    // The maps of the Steam events performed from now on, taken while each event runs.
    void CaptureEvents()
    {
        s_events.clear();
        // The hook captures nothing and reaches the list through the static s_events. Events of
        // other kinds are ignored.
        s_during = [] {
            if (g_EventNumber == ASYNC_EVENT_STEAM)
                s_events.push_back(Steam_MapValues(g_AsyncLoadMap));
        };
    }

    SteamDouble m_double;
    static inline std::vector<std::map<std::string, std::string>> s_events;
    TempDir m_dir;
    std::string m_exe;
    // Statics outlive a single test, so SetUp empties this list and CaptureEvents empties
    // s_events.
    static inline std::vector<unsigned> s_sleeps;
};

// Steam with a save area and a bundle of the case's own.
class SteamAreaFixture : public SteamFixture {
protected:
    void SetUp() override
    {
        SteamFixture::SetUp();
        // Each test has its own fixture object and so its own m_dir; mkdir would fail if the
        // folder already existed.
        ASSERT_EQ(mkdir(m_dir.File("save").c_str(), 0700), 0);
        ASSERT_EQ(mkdir(m_dir.File("bundle").c_str(), 0700), 0);
        // The prefix ends in a slash, so that a name appended to it gives the same path as
        // Save(name).
        SavePrePend_Set((m_dir.File("save") + "/").c_str());
        LoadSave_SetBundlePrefix((m_dir.File("bundle") + "/").c_str());
    }
    void TearDown() override
    {
        // The prefixes are cleared before the base teardown, so no later test inherits paths in
        // this test's folder.
        SavePrePend_Set(nullptr);
        LoadSave_SetBundlePrefix(nullptr);
        SteamFixture::TearDown();
    }
    std::string Save(const std::string& name) { return m_dir.File("save") + "/" + name; }
    std::string Bundle(const std::string& name) { return m_dir.File("bundle") + "/" + name; }
};
