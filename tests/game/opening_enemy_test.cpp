// The opening room's enemy: its hits, its defeat once with everything that follows, its GUI text.
#ifdef VANTREL_BUILT_GAME_ASSETS
#include "game_numbers.h"
#include "combat_fixture.h"
#include "runner/run_state.h"

namespace {


// Checks the opening room's enemy against the running game: starting values, bullet damage, what
// its defeat sets off, and its GUI drawing. SetUp puts a new enemy at a known place, reuses or
// makes the ship, and gives the click count and manual key known values. Tests then write hp, rank
// or clicks and trigger a hit, a whole step or one event before reading the results back.
// Instances belong to the game, so m_enemy must not be used once a defeat has removed it; the
// looping defeat tests look the enemy up again.
class OpeningEnemy : public Combat {
protected:
    void SetUp() override
    {
        Combat::SetUp();
        // The opening room may already hold its enemy and ship; the tests use those when it does.
        m_enemy = GameHarness::FirstInstanceOf(OBJ_ENEMY_START);
        if (m_enemy)
            Run_InstanceDestroy(m_enemy);
        m_enemy = Create(OBJ_ENEMY_START, 518, 130, 4);
        m_ship = GameHarness::FirstInstanceOf(OBJ_SHIP_START);
        if (!m_ship)
            m_ship = Create(OBJ_SHIP_START, 518, 600);
        Set(m_ship, "lmb_count", 0);
        m_game.SetGlobal("manual_key", Real(32));
        m_camera = GameHarness::FirstInstanceOf(OBJ_CAMERA);
    }

    CInstance* m_enemy = nullptr;
    CInstance* m_ship = nullptr;
    CInstance* m_camera = nullptr;
};

TEST_F(OpeningEnemy, StartsAtLevelOneWithFifteenHitPoints)
{
    EXPECT_EQ(Get(m_enemy, "lvl"), 1);
    EXPECT_EQ(Get(m_enemy, "hp"), 15);
    EXPECT_EQ(Get(m_enemy, "max_hp"), 15);
    EXPECT_EQ(Get(m_enemy, "em_lvl_text"), 1);
}

TEST_F(OpeningEnemy, ABulletDealsTheManualDamageWithTheRankBonus)
{
    struct Case {
        double pDmg, gRank, damage;
    };
    // Hit points go back to 15 before each hit, so the cases don't add up. Rank 5 turns 10 into
    // 11, giving 4 hit points; rank 1 leaves 25 unchanged, giving -10, so the result is not held
    // at 0.
    for (const Case& c : {Case{10, 5, 11}, Case{25, 1, 25}, Case{7, 0, 7}}) {
        Set(m_gameState, "p_dmg", c.pDmg);
        Set(m_gameState, "g_rank", c.gRank);
        Set(m_enemy, "hp", 15);
        Hit(m_enemy, OBJ_BULLET);
        EXPECT_EQ(Get(m_enemy, "hp"), 15 - c.damage);
        EXPECT_EQ(m_game.GlobalReal("lastdmg"), -c.damage);
        EXPECT_EQ(GameHarness::InstanceCountOf(OBJ_BULLET), 0) << "the bullet is gone";
    }
}

TEST_F(OpeningEnemy, TheDefeatRunsOnceAndOpensThePlayRoom)
{
    GameHarness::WrapBuiltin("audio_play_sound");
    Set(m_gameState, "p_xp", 0);
    // Starts below zero rather than at it, so the defeat must not depend on hp being exactly 0.
    Set(m_enemy, "hp", -6);
    m_game.Step();
    EXPECT_EQ(Get(m_gameState, "p_xp"), 2);
    EXPECT_EQ(Log(), std::vector<std::string>{"audio_play_sound(0, 3, 0)"});
    EXPECT_EQ(GameHarness::InstanceCountOf(OBJ_ENEMY_START), 0);
    EXPECT_EQ(g_RunCommand.room, 7) << "the play room from the next step";
    // Only the sign is checked after a whole step; the next test reads the exact value straight
    // after the event.
    EXPECT_EQ(Get(m_camera, "shake") > 0, true);
}

// The experience does not grow with the Adamant rank at level 1; the explosion stands where the
// enemy stood; the camera gets a shake of 30.
TEST_F(OpeningEnemy, TheDefeatPaysTwoAtEveryRankAndShakesTheCamera)
{
    for (double aRank = 0; aRank <= 5; aRank++) {
        SCOPED_TRACE(aRank);
        g_PendingRoomChange = -1; // the last case's defeat asked for the play room
        CInstance* enemy = GameHarness::FirstInstanceOf(OBJ_ENEMY_START);
        // The first pass finds the enemy from SetUp; a later pass makes another when the defeat
        // has removed it.
        if (!enemy)
            enemy = Create(OBJ_ENEMY_START, 518, 130, 4);
        Set(m_gameState, "a_rank", aRank);
        Set(m_gameState, "p_xp", 100);
        Set(enemy, "hp", 0);
        PerformEvent_Instance(enemy, enemy, 3, 0);
        EXPECT_EQ(Get(m_gameState, "p_xp"), 102);
        EXPECT_EQ(Get(m_camera, "shake"), 30);
        ASSERT_EQ(GameHarness::InstanceCountOf(OBJ_EXPLOSION), 1);
        CInstance* explosion = GameHarness::FirstInstanceOf(OBJ_EXPLOSION);
        EXPECT_EQ(Get(explosion, "x"), 518);
        EXPECT_EQ(Get(explosion, "depth"), 4);
        // Removed so that the next rank's count of exactly one explosion holds.
        Run_InstanceDestroy(explosion);
    }
}

TEST_F(OpeningEnemy, AFirstTimePlayerWhoUsedTheMouseKeepsIt)
{
    struct Case {
        bool saved;
        double clicks, manualKey;
    };
    // The unsaved cases must come first, because the save file made for the third stays for the
    // fourth. Without a save, 6 clicks keep key 32 and 7 switch it to 1; with one, 7 clicks change
    // nothing.
    const Case cases[] = {{false, 6, 32}, {false, 7, 1}, {true, 6, 32}, {true, 7, 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "saved " << c.saved << ", clicks " << c.clicks);
        if (c.saved) {
            // Opening for writing and closing at once is enough to make the file exist. The handle
            // comes back as text, hence the conversion before closing.
            std::string file = CallWith("file_text_open_write", {Text("qor_save.sav")});
            CallWith("file_text_close", {Real(std::atof(file.c_str()))});
        }
        EXPECT_EQ(CallWith("file_exists", {Text("qor_save.sav")}), c.saved ? "1" : "0");
        m_game.SetGlobal("manual_key", Real(32));
        g_PendingRoomChange = -1; // the last case's defeat asked for the play room
        CInstance* enemy = GameHarness::FirstInstanceOf(OBJ_ENEMY_START);
        if (!enemy)
            enemy = Create(OBJ_ENEMY_START, 518, 130, 4);
        Set(m_ship, "lmb_count", c.clicks);
        Set(enemy, "hp", 0);
        PerformEvent_Instance(enemy, enemy, 3, 0);
        EXPECT_EQ(m_game.GlobalReal("manual_key"), c.manualKey);
    }
}

TEST_F(OpeningEnemy, TheGuiShowsLevelHitPointsAndBar)
{
    for (const char* row : {"draw_set_font", "draw_text", "draw_healthbar"})
        GameHarness::WrapBuiltin(row);
    PerformEvent_Instance(m_enemy, m_enemy, EVENT_DRAW, DRAW_GUI);
    EXPECT_EQ(Log(), (std::vector<std::string>{
                         "draw_set_font(2)",
                         "draw_text(464, 60, \"Lv. 1 ???\")",
                         "draw_text(574, 82, \"15 / 15\")",
                         "draw_healthbar(464, 80, 564, 95, 100, 8421504, 255, 32768, -1, 1, -1)",
                     }));
    // Emptied so that the indices below count from this second drawing alone.
    GameHarness::Calls().clear();
    Set(m_enemy, "hp", -6);
    PerformEvent_Instance(m_enemy, m_enemy, EVENT_DRAW, DRAW_GUI);
    ASSERT_EQ(Log().size(), 4u);
    EXPECT_EQ(Log()[2], "draw_text(574, 82, \"-6 / 15\")");
    // The bar's value is a percentage of max_hp and goes negative with hp: -6 / 15 * 100 = -40.
    EXPECT_EQ(Log()[3], "draw_healthbar(464, 80, 564, 95, -40, 8421504, 255, 32768, -1, 1, -1)");
}

} // namespace
#endif
