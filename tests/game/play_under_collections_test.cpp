// The built game loaded and played in its play room, the ship firing at the enemy. Under the suite's
// stress entry this runs with a complete collection before every new collected object, so whatever the
// load, the room start and the frames hold outside the object graph must be a root at each of them.
#ifdef VANTREL_BUILT_GAME_ASSETS
#include "built_game_fixture.h"

#include <optional>

#include "script/runtime_error.h"
#include "support/gc_test_roots.h"

namespace {

// A long-played game: the ship, the enemy, the HUD, the ability buttons and the sidebar. Autosaves
// off, so no frame writes a file.
const char kPlayedSave[] =
    "[Base Stats]\nPlvl=\"50.000000\"\nAP=\"400.000000\"\nSP=\"40.000000\"\n"
    "[VODI Stats]\nVure Rank=\"3.000000\"\n"
    "[Upgrades]\nCellphone=\"1.000000\"\n"
    "[Options]\nAuto_Saves=\"0.000000\"\nManual_Key=\"32.000000\"\n";

constexpr int32_t PLAY_ROOM = 7, TAPS = 100;

class PlayUnderCollections : public BuiltGameTest {
protected:
    void SetUp() override
    {
        // The suite's stress entry collects every few new objects; this stretch of play, before every one.
        if (g_GCStressPeriod > 0)
            m_everyObject.emplace(1);
        ASSERT_TRUE(Start({{"qor_save.sav", kPlayedSave}})) << m_game.Output();
    }

    std::optional<GCStressScope> m_everyObject;
};

TEST_F(PlayUnderCollections, ThePlayRoomRunsAndTheShipFires)
{
    ASSERT_EQ(Room(), PLAY_ROOM) << "the save opens the play room";
    double shotsBefore = Var("manual_shot_count");
    std::vector<std::vector<int32_t>> taps;
    for (int32_t i = 0; i < TAPS; i++) {
        taps.push_back({KEY_SPACE});
        taps.push_back({});
    }
    m_game.Press(taps);
    EXPECT_EQ(Room(), PLAY_ROOM) << "still in play";
    EXPECT_GT(Var("manual_shot_count"), shotsBefore) << "the taps fired";
    EXPECT_FALSE(g_ErrorOccurred) << m_game.Output();
}

} // namespace
#endif
