// Fixture for game-file tests: fresh tables, a file written with tools/gamedata, the two walks run
// in-process with the console output captured, and everything the load made freed afterwards.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/gc.h"
#include "gamedata/gamedata_chunks.h"
#include "runner/game_data.h"
#include "format/game_file.h"
#include "runner/game_header.h"
#include "runner/run_state.h"
#include "runner/startup.h"
#include "script/builtin_table.h"
#include "script/builtin_variable.h"
#include "script/code_constant.h"
#include "script/code_variable.h"
#include "script/link_record.h"
#include "script/runtime_error.h"
#include "script/script.h"

class GameLoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Console_EnableStartupOutput();
        ASSERT_TRUE(Runner_EarlyInit());
        // The collector frees on the main thread: no "GC Thread" beside the death tests' forks.
        g_GCSettings.freeMode = false;
        g_GCSettings.freeModeRequested = false;
        Variable_BuiltIn_Init();
        Code_Variable_Free();
        Code_Variable_Init(0, 0, 0);
        g_InAWindow = false;
        g_SteamMode = false;
        GameData_NewFormat = false;
        GameData_NewLayout = true;
        GameData_ScriptObjects = false;
        LinkRecord_Install(nullptr);
    }
    void TearDown() override
    {
        ChunkWalk_FreeGameData();
        ReleaseGlobals();
        Code_Function_Free();
        Code_Variable_Free();
        Variable_Shutdown();
        // The start-up defines its constants afresh: kept, every case's table would grow by all of them.
        Code_Constant_Free();
        LinkRecord_Install(nullptr);
        GameData_NewLayout = true;
        GameData_NewFormat = false;
        GameData_ScriptObjects = false;
    }

    // The global object and its container, made by the load, go with a full collection.
    static void ReleaseGlobals()
    {
        if (g_GCRootContainer)
            GC_RemoveFromGenerations(g_GCRootContainer);
        GC_ReleaseGlobals();
        GC_CollectAll();
    }

    // A writer holding a header of `version` (newer format unless major says otherwise).
    static GDWriter Begin(const GDHeader& header = GDHeader{})
    {
        GDWriter w;
        GD_Begin(w);
        GD_WriteHeader(w, header);
        return w;
    }

    // Finishes the file (strings last) and keeps it for the test's life.
    std::vector<uint8_t>& Finish(GDWriter& w)
    {
        GD_WriteStrings(w);
        m_file = GD_Finish(w);
        return m_file;
    }

    // Both walks; returns LoadGameData's result and keeps the main console's text.
    bool Load(std::vector<uint8_t>& file)
    {
        testing::internal::CaptureStdout();
        Runner_ReadHeader(file.data(), static_cast<int64_t>(file.size()));
        bool ok = LoadGameData(file.data(), static_cast<int64_t>(file.size()));
        m_output = testing::internal::GetCapturedStdout();
        return ok;
    }
    bool Load() { return Load(m_file); }

    static size_t Count(const std::string& text, const std::string& part)
    {
        size_t n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            n++;
        return n;
    }
    uint32_t U32At(size_t at) const
    {
        uint32_t v;
        std::memcpy(&v, m_file.data() + at, 4);
        return v;
    }

    std::vector<uint8_t> m_file;
    std::string m_output;
};
