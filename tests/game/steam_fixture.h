// The Steam test double as the Steam a started game finds: its library opened and steered through its
// own functions, Steam configured and started on it before the game loads, its call log read back by
// line prefix, and everything undone when the test ends. A mix-in over the game fixture the test needs.
#pragma once
#if defined(VANTREL_BUILT_GAME_ASSETS) && defined(VANTREL_STEAM_DOUBLE)
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "steam/steam.h"
#include "steam/steam_double/steam_double.h"
#include "os/timing.h"
#include "runner/steam_warning_hook.h"

// Each case starts and stops the game itself: Steam starts before the load and shuts down with the
// game, and what the runtime keeps of it is process-wide, which a restart would carry into the next case.
template <class Base>
class SteamFixture : public Base {
public:
    void SetUp() override {}
    void TearDown() override
    {
        // Steam's shutdown ends with a one-second sleep after unloading the library (the net suite
        // checks that it asks for it); the double leaves nothing running to wait for.
        Timing_SetSleepFunction(SkipSteamSleep);
        this->m_game.Stop();
        Timing_SetSleepFunction(nullptr);
        Steam_ForgetFailedStart();
        Steam_Configure(0, nullptr, nullptr);
        Steam_SetLibraryName(nullptr);
        if (m_double)
            dlclose(m_double);
    }

    // Opens the double with its answers at their defaults and an empty log.
    void OpenDouble()
    {
        m_double = dlopen(VANTREL_STEAM_DOUBLE, RTLD_NOW);
        ASSERT_NE(m_double, nullptr) << dlerror();
        auto reset = reinterpret_cast<SteamDouble_Reset_t>(dlsym(m_double, "SteamDouble_Reset"));
        m_log = reinterpret_cast<SteamDouble_Log_t>(dlsym(m_double, "SteamDouble_Log"));
        m_clearLog = reinterpret_cast<SteamDouble_ClearLog_t>(dlsym(m_double, "SteamDouble_ClearLog"));
        m_callback = reinterpret_cast<SteamDouble_QueueCallback_t>(dlsym(m_double, "SteamDouble_QueueCallback"));
        m_callResult = reinterpret_cast<SteamDouble_QueueCallResult_t>(dlsym(m_double, "SteamDouble_QueueCallResult"));
        m_knob = reinterpret_cast<SteamDouble_SetKnob_t>(dlsym(m_double, "SteamDouble_SetKnob"));
        ASSERT_TRUE(reset && m_log && m_clearLog && m_callback && m_callResult && m_knob);
        reset();
    }
    // The next start runs Steam on the double as a game with a Steam application id does, before the
    // game object's Create; the user's statistics arrive then too when `statsFirst`.
    void StartSteamBeforeLoad(bool statsFirst)
    {
        m_exe = std::filesystem::temp_directory_path() / "vantrel";
        this->m_game.BeforeLoad([this, statsFirst] {
            Steam_SetLibraryName(VANTREL_STEAM_DOUBLE);
            Steam_ForgetFailedStart();
            Steam_Configure(12345, m_exe.c_str(), Run_SteamWarningHook);
            Steam_Init();
            if (statsFirst)
                Stats();
        });
    }
    // The user's statistics arrive, delivered by a pump.
    void Stats()
    {
        UserStatsReceived_t received{12345, 1};
        m_callback(STEAM_CB_USER_STATS_RECEIVED, &received, sizeof received);
        Steam_Process();
    }
    // The double's log lines that start with `prefix`.
    std::vector<std::string> Logged(const std::string& prefix)
    {
        std::vector<std::string> lines;
        std::stringstream log(m_log());
        for (std::string line; std::getline(log, line);)
            if (line.rfind(prefix, 0) == 0)
                lines.push_back(line);
        return lines;
    }

    // Steam asks for a screenshot, as the overlay's key does.
    void RequestScreenshot()
    {
        ScreenshotRequested_t request{};
        m_callback(STEAM_CB_SCREENSHOT_REQUESTED, &request, sizeof request);
    }
    // The width and height a saved PNG file's header gives, (0, 0) when it is none.
    std::pair<uint32_t, uint32_t> PngSize(const std::string& name)
    {
        std::string bytes = this->Read(name.c_str());
        if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0)
            return {0, 0};
        auto word = [&](size_t at) {
            return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
                   uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
        };
        return {word(16), word(20)};
    }

    static int SkipSteamSleep(unsigned microseconds)
    {
        return microseconds == 1000000u ? 0 : usleep(microseconds);
    }

    void* m_double = nullptr;
    SteamDouble_Log_t m_log = nullptr;
    SteamDouble_ClearLog_t m_clearLog = nullptr;
    SteamDouble_QueueCallback_t m_callback = nullptr;
    SteamDouble_QueueCallResult_t m_callResult = nullptr;
    SteamDouble_SetKnob_t m_knob = nullptr;
    std::string m_exe;
};
#endif
