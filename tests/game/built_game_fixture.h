// A test on the built game: the real rooms, objects and sounds, a fresh save area in a temporary
// HOME, and the progress state read and written by variable name.
#pragma once
#ifdef VANTREL_BUILT_GAME_ASSETS
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "game_fixture.h"
#include "instance/instance.h"
#include "platform/load_save.h"
#include "platform/save_prefix.h"
#include "core/value_convert.h"
#include "runner/run_state.h"
#include "script/variable_access.h"

constexpr int32_t OBJ_GAME = 16;
constexpr int32_t OBJ_CONTROLLER = 17;
constexpr int32_t OBJ_TANDREL = 63;
constexpr int32_t OBJ_CONSOLE = 66;
constexpr int32_t OBJ_MUSIC = 67;

class BuiltGameTest : public ::testing::Test {
public:
    // Save-area files by name.
    std::string SavePath(const char* name)
    {
        char path[LOADSAVE_PATH_SIZE];
        LoadSave_ResolveSavePath(path, sizeof path, name);
        return path;
    }
    void Remove(const char* name)
    {
        std::error_code error;
        std::filesystem::remove_all(SavePath(name), error);
    }

protected:
    void SetUp() override { ASSERT_TRUE(Start()) << m_game.Output(); }
    void TearDown() override { m_game.Stop(); }

    // Starts the built game; the seeded save-area files (by name) are in place before it loads.
    bool Start(std::vector<std::pair<std::string, std::string>> saveFiles = {})
    {
        std::vector<std::pair<std::string, std::string>> seeded;
        for (auto& [name, bytes] : saveFiles)
            seeded.emplace_back(m_saveDir + name, bytes);
        m_game.SeedHome(std::move(seeded));
        m_game.UseBuiltGame(VANTREL_BUILT_GAME_ASSETS);
        bool started = m_game.Start();
        if (started && m_saveDir.empty()) {
            std::string prefix = GetSavePrePend();
            std::string home = m_game.Home();
            if (prefix.compare(0, home.size(), home) == 0)
                m_saveDir = prefix.substr(home.size() + 1);
        }
        return started;
    }

    CInstance* Game() { return GameHarness::FirstInstanceOf(OBJ_GAME); }
    double Var(const char* name) { return m_game.InstanceReal(Game(), name); }
    void SetVar(CInstance* instance, const char* name, RValue value)
    {
        Variable_SetOnObject(reinterpret_cast<ZyObjectBase*>(instance), m_game.VariableId(name), ARRAY_INDEX_NONE, &value);
        RValue_Release(&value);
    }
    void SetVar(const char* name, double x) { SetVar(Game(), name, Real(x)); }
    double Global(const char* name) { return m_game.GlobalReal(name); }
    void SetGlobal(const char* name, double x) { m_game.SetGlobal(name, Real(x)); }
    std::string Call(const char* script, std::vector<RValue> arguments = {}, CInstance* self = nullptr)
    {
        return Take(m_game.CallScript(script, std::move(arguments), self));
    }

    bool Exists(const char* name) { return std::filesystem::exists(SavePath(name)); }
    std::string Read(const char* name)
    {
        std::ifstream in(SavePath(name), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void Write(const char* name, const std::string& bytes)
    {
        std::ofstream out(SavePath(name), std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    int32_t Room() const { return g_RunCommand.room; }

    GameHarness m_game;
    std::string m_saveDir; // the save area relative to HOME, "" before the first start
};
#endif
