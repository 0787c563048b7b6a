// A started game for each test, with values made and read the way the game's tests need them.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/rvalue.h"
#include "core/string_record.h"
#include "instance/variable_access.h"
#include "support/game_harness.h"

inline RValue Real(double x)
{
    RValue v{};
    v.kind = VALUE_REAL;
    v.real = x;
    return v;
}

inline RValue Text(const char* text)
{
    RValue v{};
    v.kind = VALUE_UNDEFINED;
    RValue_InitString(&v, text);
    return v;
}

inline RValue Undefined()
{
    RValue v{};
    v.kind = VALUE_UNDEFINED;
    return v;
}

// Describes a value and releases it.
inline std::string Take(RValue value)
{
    std::string text = GameHarness_Describe(&value);
    RValue_Release(&value);
    return text;
}

// The line last posted to the message log: still in the Console's `log`, or already taken up into its
// newest row `logA[0]` by a Console step that ran after the post.
inline std::string LastPostedLine(const GameHarness& game, CInstance* console)
{
    std::string posted = Take(game.InstanceVariable(console, "log"));
    if (posted != "\"\"")
        return posted;
    RValue row{};
    row.kind = VALUE_UNDEFINED;
    Variable_GetFromObject(reinterpret_cast<ZyObjectBase*>(console), game.VariableId("logA"), 0, &row, false, false);
    return Take(row);
}

// The harness a case plays on: one of its own, or, for a fixture that passes true, the one the cases of
// its suite share: the first case's StartGame starts it, every later case's restarts it
// (GameHarness::Restart), and the suite's end frees it. A case run on its own still starts the game itself.
// Each case asks afresh for what its start needs (the game file, the window, the seeded files, the hook).
class CaseGame : public ::testing::Test {
public:
    explicit CaseGame(bool sharedStart) : m_game(sharedStart ? Shared() : m_ownGame), m_sharedStart(sharedStart)
    {
        if (sharedStart)
            m_game.ForgetNextStart();
    }
    bool StartGame() { return m_sharedStart ? m_game.Restart() : m_game.Start(); }
    void TearDown() override
    {
        if (!m_sharedStart)
            m_game.Stop();
    }
    static void TearDownTestSuite()
    {
        delete SharedSlot();
        SharedSlot() = nullptr;
    }

    GameHarness m_ownGame;
    GameHarness& m_game;
    const bool m_sharedStart;

private:
    static GameHarness*& SharedSlot()
    {
        static GameHarness* shared = nullptr;
        return shared;
    }
    static GameHarness& Shared()
    {
        if (!SharedSlot())
            SharedSlot() = new GameHarness;
        return *SharedSlot();
    }
};

class GameTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_game.Start()) << m_game.Output(); }
    void TearDown() override { m_game.Stop(); }

    GameHarness m_game;
};
