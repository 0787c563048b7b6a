// A small game written with the game-data writer, loaded, prepared and entered as the start-up does;
// Run_Tick runs its frames. Its event handlers are the compiled functions of the case file's table.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/gc.h"
#include "draw/draw_setup.h"
#include "gpu/window_size.h"
#include "instance/instance.h"
#include "room_record/room.h"
#include "runner/frame_tick.h"
#include "runner/game_data.h"
#include "runner/room_switch.h"
#include "runner/run_state.h"
#include "runner/startup.h"
#include "script/link_record.h"
#include "support/gl_fixture.h"

class WrittenGameTest : public ::testing::Test {
protected:
    // Early initialisation and the link record of the table; the game is not loaded yet.
    void Prepare(GameFunctionEntry* functions, int32_t count, std::vector<uint8_t> file)
    {
        Console_EnableStartupOutput();
        ASSERT_TRUE(Runner_EarlyInit());
        g_GCSettings.freeMode = false;
        g_GCSettings.freeModeRequested = false;
        m_record.gameFunctionCount = count;
        m_record.gameFunctions = functions;
        LinkRecord_Install(&m_record);
        m_timingWait = g_TimingWait;
        g_TimingWait = false;
        m_file = std::move(file);
    }
    void TearDown() override
    {
        Stop();
        LinkRecord_Install(nullptr);
        g_TimingWait = m_timingWait;
    }

    // The load, PrepareGame and Run_Start as the start-up runs them; the console output is kept.
    void Start(std::function<void()> beforePrepare = nullptr)
    {
        if (m_window) {
            ASSERT_TRUE(GLFixture_Open(m_windowWidth, m_windowHeight)) << "needs an X server with GLX";
        } else {
            m_savedSize = {g_WindowWidth, g_WindowHeight, g_ClientWidth, g_ClientHeight};
            m_sizeSaved = true;
        }
        testing::internal::CaptureStdout();
        Runner_ReadHeader(m_file.data(), int64_t(m_file.size()));
        bool loaded = LoadGameData(m_file.data(), int64_t(m_file.size()));
        if (beforePrepare)
            beforePrepare();
        bool prepared = loaded && PrepareGame();
        if (prepared)
            Run_Start();
        m_output = testing::internal::GetCapturedStdout();
        m_started = true;
        ASSERT_TRUE(prepared) << m_output;
    }
    void Stop()
    {
        if (!m_started)
            return;
        m_started = false;
        Run_EndGame();
        Runner_ShutdownInput();
        Runner_FreeAll();
        Run_ReleaseState();
        Draw_ResetState();
        g_RunCommand.running = false;
        g_RunCommand.paused = false;
        if (m_sizeSaved) {
            g_WindowWidth = m_savedSize[0], g_WindowHeight = m_savedSize[1];
            g_ClientWidth = m_savedSize[2], g_ClientHeight = m_savedSize[3];
            m_sizeSaved = false;
        }
    }
    // The active instance of the current room with that id, or null.
    static CInstance* InstanceWithId(int32_t id)
    {
        for (CInstance* instance = g_RunRoom ? g_RunRoom->m_active.first : nullptr; instance;
             instance = instance->m_roomNext)
            if (instance->i_id == id)
                return instance;
        return nullptr;
    }

    CompiledCodeLinkRecord m_record{};
    std::vector<uint8_t> m_file;
    std::string m_output;
    bool m_started = false;
    bool m_window = false;
    int32_t m_windowWidth = 0, m_windowHeight = 0;
    bool m_timingWait = true;
    bool m_sizeSaved = false;
    std::array<int32_t, 4> m_savedSize{};
};
