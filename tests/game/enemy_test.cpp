// The enemy's side of the fight on the built game: every weapon's hit, the grenade's carry-over, a
// new enemy's level and kind, the defeat's payout, the camera shake and the projectiles' lifetimes.
#ifdef VANTREL_BUILT_GAME_ASSETS
#include <set>

#include "combat_fixture.h"

namespace {

using Enemy = Combat;

TEST_F(Enemy, EveryWeaponHitsByItsFormula)
{
    // One row per weapon: the game variables to set, whether F. BOOST is on, the exact damage
    // expected and whether the projectile is used up by the hit.
    struct Case {
        const char* name;
        int32_t projectile;
        std::vector<std::pair<const char*, double>> game;
        double boost;
        double damage;
        bool removed;
        bool inPass = false; // found by the step's collision pass rather than performed here
    };
    // The rows include decoys and limits. The left turret deals 3 x 12 = 36 while the right one's
    // damage is set to 99, so reading the wrong variable would give 297. A rank of 1.999995 counts
    // as 2 and gives 9.5. The fractional row keeps the order (1.0 / 100) * 37, because the result
    // is later compared bit for bit and another order could round differently.
    const Case cases[] = {
        {"manual", OBJ_BULLET, {{"p_dmg", 10}, {"g_rank", 5}, {"damage_booster", 2}, {"c_dmg", 50}}, 0, 12, true},
        {"manual, in the collision pass", OBJ_BULLET, {{"p_dmg", 10}, {"g_rank", 5}, {"damage_booster", 2}, {"c_dmg", 50}},
         0, 12, true, true},
        {"manual under F. BOOST", OBJ_BULLET, {{"p_dmg", 10}, {"g_rank", 5}, {"damage_booster", 2}, {"c_dmg", 50}}, 1,
         1150, true},
        {"manual with a fractional booster part", OBJ_BULLET,
         {{"p_dmg", 10}, {"g_rank", 5}, {"damage_booster", 1}, {"c_dmg", 37}}, 0, 11 + ((1.0 / 100) * 37), true},
        {"autofire", OBJ_AUTO_BULLET, {{"autofire", 4}, {"g_rank", 10}}, 0, 9, true},
        {"autofire at companion rank 2", OBJ_AUTO_BULLET, {{"autofire", 4}, {"g_rank", 10}, {"vure_rank", 2}}, 0, 9.5,
         true},
        {"autofire within the epsilon of rank 2", OBJ_AUTO_BULLET,
         {{"autofire", 4}, {"g_rank", 10}, {"vure_rank", 1.999995}}, 0, 9.5, true},
        {"left turret", OBJ_TURRET_BULLET_L, {{"turret_l", 3}, {"turret_l_dmg", 12}, {"turret_r_dmg", 99}}, 0, 36, true},
        {"left turret at rank 3", OBJ_TURRET_BULLET_L, {{"turret_l", 3}, {"turret_l_dmg", 12}, {"vure_rank", 3}}, 0, 45,
         true},
        {"right turret", OBJ_TURRET_BULLET_R, {{"turret_r", 3}, {"turret_r_dmg", 12}, {"turret_l_dmg", 99}}, 0, 36, true},
        {"right turret at rank 3", OBJ_TURRET_BULLET_R, {{"turret_r", 3}, {"turret_r_dmg", 12}, {"vure_rank", 3}}, 0,
         45, true},
        {"black hole, a half bonus goes to even", OBJ_BLACK_HOLE, {{"blackhole_launcher", 1}, {"g_rank", 25}}, 0, 70,
         false},
        {"black hole", OBJ_BLACK_HOLE, {{"blackhole_launcher", 1}, {"g_rank", 40}}, 0, 72, false},
        {"laser", OBJ_LASER, {{"laser_beam", 1}}, 0, 32, false},
        {"laser, in the collision pass", OBJ_LASER, {{"laser_beam", 1}}, 0, 32, false, true},
        {"slash", OBJ_STARSLASH, {{"conjured_sword", 3}, {"g_rank", 10}}, 0, 79, false},
        {"support strike", OBJ_SUPPORT_STRIKE, {{"support_strike", 1}}, 0, 32, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Variables a row does not name must be 0, or a companion rank or booster from an earlier
        // row would change its damage.
        for (const char* name : kGameVariables)
            Set(m_gameState, name, 0);
        for (const auto& [name, value] : c.game)
            Set(m_gameState, name, value);
        Set(m_controller, "f_boost_a", c.boost);
        // 1000 hit points outlast the rows except the boosted shot, which leaves -150. Even then
        // the enemy is still there to be read, since a defeat is settled in its Step and not by
        // the hit.
        CInstance* enemy = NewEnemy(1000);
        int numbers = DamageNumbers();
        if (c.inPass)
            HitInPass(enemy, c.projectile);
        else
            Hit(enemy, c.projectile);
        // The subtraction from 1000 may round, so this check allows a few units in the last place.
        // The damage itself is stored negated in lastdmg and has to match exactly.
        EXPECT_DOUBLE_EQ(Get(enemy, "hp"), 1000 - c.damage);
        EXPECT_EQ(m_game.GlobalReal("lastdmg"), -c.damage) << "bit for bit";
        EXPECT_EQ(DamageNumbers(), numbers + 1) << "one damage number per hit";
        EXPECT_EQ(GameHarness::InstanceCountOf(c.projectile), c.removed ? 0 : 1);
        // The first instance is asked for again after each destroy, so the loop does not walk a
        // list that is changing under it. Strike explosions are included because the support
        // strike leaves one behind, which would otherwise stay for later rows.
        for (int32_t object : {OBJ_ENEMY, c.projectile, OBJ_STRIKE_EXPLOSION})
            for (CInstance* left = GameHarness::FirstInstanceOf(object); left; left = GameHarness::FirstInstanceOf(object))
                Run_InstanceDestroy(left);
    }
}

TEST_F(Enemy, ContinuousWeaponsHitEveryStepOfOverlap)
{
    Set(m_gameState, "laser_beam", 1);
    CInstance* enemy = NewEnemy(1000);
    CInstance* laser = Create(OBJ_LASER, 518, 130);
    int numbers = DamageNumbers();
    // Performing the collision ten times stands for ten steps of overlap. The laser deals 32 each
    // time, 320 in all, so there is no pause after a hit and the beam is not used up.
    for (int step = 0; step < 10; step++)
        PerformEvent_Instance(enemy, laser, EVENT_COLLISION, OBJ_LASER);
    EXPECT_EQ(Get(enemy, "hp"), 1000 - 320);
    EXPECT_EQ(DamageNumbers(), numbers + 10);
    EXPECT_EQ(GameHarness::InstanceCountOf(OBJ_LASER), 1);
}

TEST_F(Enemy, ASupportStrikeTakesEveryStrikeWithItAndLeavesOneExplosion)
{
    Set(m_gameState, "support_strike", 1);
    CInstance* enemy = NewEnemy(1000);
    // This second strike is far below the enemy and takes no part in the hit, yet it must vanish
    // with the one that does.
    Create(OBJ_SUPPORT_STRIKE, 518, 600);
    Hit(enemy, OBJ_SUPPORT_STRIKE);
    EXPECT_EQ(GameHarness::InstanceCountOf(OBJ_SUPPORT_STRIKE), 0) << "both strikes in flight are gone";
    ASSERT_EQ(GameHarness::InstanceCountOf(OBJ_STRIKE_EXPLOSION), 1);
    CInstance* explosion = GameHarness::FirstInstanceOf(OBJ_STRIKE_EXPLOSION);
    EXPECT_EQ(Get(explosion, "x"), 518);
    EXPECT_EQ(Get(explosion, "y"), 130);
    // A greater depth is drawn further back, so at 6 the explosion appears behind the enemy at 5.
    EXPECT_EQ(Get(explosion, "depth"), 6) << "one behind the enemy";
}

// The carry is the damage beyond the hit points of the enemy it killed, and only a kill sets it.
TEST_F(Enemy, AGrenadeCarriesOnlyWhatAKillLeavesOver)
{
    Set(m_gameState, "grenade_launcher", 2); // 170 a hit
    CInstance* survivor = NewEnemy(300);
    m_game.SetGlobal("grenade_overflow_dmg", Real(5)); // after the Create, which consumes a carry
    // 300 - 170 leaves 130, so nothing is left over and the carry of 5 set above must stay
    // untouched.
    Hit(survivor, OBJ_GRENADE);
    EXPECT_EQ(Get(survivor, "hp"), 130);
    EXPECT_EQ(m_game.GlobalReal("grenade_overflow_dmg"), 5) << "a survivor leaves the carry as it was";
    Run_InstanceDestroy(survivor);

    CInstance* killed = NewEnemy(100);
    Hit(killed, OBJ_GRENADE);
    EXPECT_EQ(Get(killed, "hp"), -70);
    EXPECT_EQ(m_game.GlobalReal("grenade_overflow_dmg"), 70);
    // Destroyed directly, without a Step, so this kill pays no experience. The total of 6 checked
    // at the end of the test depends on that.
    Run_InstanceDestroy(killed);

    m_game.SetGlobal("enemylvl", Real(10));
    CInstance* next = Create(OBJ_ENEMY, 518, 130);
    // Level 10 gives 10 x 15 = 150 hit points. The carry of 70 comes off hp alone, leaving 80 of
    // 150, and is then cleared so that it cannot hit a second enemy.
    EXPECT_EQ(Get(next, "hp"), 80);
    EXPECT_EQ(Get(next, "max_hp"), 150);
    EXPECT_EQ(m_game.GlobalReal("grenade_overflow_dmg"), 0);
    Run_InstanceDestroy(next);

    // A carry as big as the new enemy's hit points: it dies in its first Step and pays in full.
    m_game.SetGlobal("enemylvl", Real(2));
    // Level 2 has 2 x 15 = 30 hit points, so a carry of 30 brings hp to exactly 0 already in
    // Create. The enemy still exists until its Step settles the defeat.
    m_game.SetGlobal("grenade_overflow_dmg", Real(30));
    CInstance* stillborn = Create(OBJ_ENEMY, 518, 130);
    EXPECT_EQ(Get(stillborn, "hp"), 0);
    EXPECT_EQ(Get(stillborn, "max_hp"), 30);
    m_game.Step();
    EXPECT_EQ(GameHarness::InstanceCountOf(OBJ_ENEMY), 0);
    EXPECT_EQ(Get(m_gameState, "p_xp"), 6) << "level 2 pays 2 x 3";
}

TEST_F(Enemy, CreateTakesTheLevelAndAKindFromTheTable)
{
    struct Kind {
        int32_t sprite;
        const char* name;
    };
    // Kinds are numbered from 1, so entry 0 is left empty and the type can be used as the index.
    // The sprite numbers have gaps and cannot be computed from the type.
    const Kind kinds[16] = {{},
                            {5, "Rogue Ship"},
                            {7, "Rogue Data"},
                            {9, "Rogue Destroyer"},
                            {10, "Strange Craft"},
                            {12, "Strange Mech"},
                            {13, "Strange Carrier"},
                            {15, "Corrupted Foe"},
                            {16, "Corrupted Pet"},
                            {17, "Corrupted AI"},
                            {18, "Battle Ship"},
                            {19, "Battle S-Tank"},
                            {20, "Battle M.Drive"},
                            {22, "Scout Fort"},
                            {23, "Scout Rusher"},
                            {24, "Scout Pilot"}};
    // A fixed seed makes the draws repeatable, so whether the 15 kinds turn up within 300 tries
    // does not depend on luck.
    Call("random_set_seed", {12345});
    std::set<int> seen;
    for (int i = 0; i < 300 && seen.size() < 15; i++) {
        CInstance* enemy = Create(OBJ_ENEMY, 518, 130);
        EXPECT_EQ(Get(enemy, "lvl"), 1);
        EXPECT_EQ(Get(enemy, "hp"), 15);
        EXPECT_EQ(Get(enemy, "max_hp"), 15);
        double type = Get(enemy, "type");
        // Fatal, because the type indexes the table below; a fraction, a value outside 1 to 15 or
        // NaN stops the test here.
        ASSERT_TRUE(type >= 1 && type <= 15 && type == std::floor(type)) << type;
        seen.insert(int(type));
        EXPECT_EQ(Get(enemy, "sprite_index"), kinds[int(type)].sprite) << type;
        EXPECT_EQ(Describe(enemy, "name"), "\"" + std::string(kinds[int(type)].name) + "\"") << type;
        // Alarm 0's body is empty.
        PerformEvent_Instance(enemy, enemy, 2, 0);
        EXPECT_EQ(Get(enemy, "hp"), 15);
        Run_InstanceDestroy(enemy);
    }
    EXPECT_EQ(seen.size(), 15u) << "every kind drawn";
}

// An edited save's level below 1, not a number or not even a number's kind counts as 1.
TEST_F(Enemy, ALevelBelowOneOrNotANumberCountsAsOne)
{
    // 0.5 is the case just below the limit: it must be lifted to 1 as well, not rounded to 0 or
    // kept as half a level. The text checks a value that is no number at all.
    const RValue levels[] = {Real(-5), Real(0), Real(0.5), Real(std::nan("")), Text("ten")};
    for (const RValue& level : levels) {
        m_game.SetGlobal("enemylvl", level);
        CInstance* enemy = Create(OBJ_ENEMY, 518, 130);
        SCOPED_TRACE(Take(m_game.Global("enemylvl")));
        EXPECT_EQ(Get(enemy, "lvl"), 1);
        EXPECT_EQ(Get(enemy, "hp"), 15);
        Run_InstanceDestroy(enemy);
    }
    // The array is const, so the text is released through a plain copy of its value, which refers
    // to the same string. The real levels hold nothing to release.
    RValue text = levels[4];
    RValue_Release(&text);
    m_game.SetGlobal("enemylvl", Real(3));
    CInstance* enemy = Create(OBJ_ENEMY, 518, 130);
    EXPECT_EQ(Get(enemy, "hp"), 45) << "a real level is kept";
}

TEST_F(Enemy, ADefeatPaysExperienceOnceAndLeavesAnExplosion)
{
    // The pop-up's number is the defeat's experience before the ascension factor and unrounded.
    struct Case {
        double lvl, aRank, ascend, paid, shown;
    };
    // The ascension factor is 1 up to level 49, 2 from 50 to 150 and 3 at 151, so 121 pays 121,
    // 242 or 363. Rounding comes before the factor: 7.5 becomes 8 and doubles to 16, where
    // doubling first would give 15. The pop-up still shows 7.5.
    const Case cases[] = {
        {10, 5, 0, 121, 121},  {10, 5, 49, 121, 121}, {10, 5, 50, 242, 121}, {10, 5, 150, 242, 121},
        {10, 5, 151, 363, 121}, {5, 1, 0, 31, 31},     {4, 1, 0, 20, 20},     {1, 0, 0, 2, 2},
        {1, 0, 150, 4, 2},     {2.5, 0, 0, 8, 7.5},   {2.5, 0, 50, 16, 7.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "lvl " << c.lvl << " a_rank " << c.aRank << " ascend " << c.ascend);
        Set(m_gameState, "p_xp", 1000);
        Set(m_gameState, "a_rank", c.aRank);
        Set(m_gameState, "ascend_lvl", c.ascend);
        Set(m_gameState, "enemies_defeated", 7);
        // The enemy starts with no hit points and gets its level before the Step, so that Step
        // settles the defeat with the level of this case.
        CInstance* enemy = NewEnemy(0);
        Set(enemy, "lvl", c.lvl);
        m_game.Step();
        EXPECT_EQ(Get(m_gameState, "p_xp"), 1000 + c.paid);
        EXPECT_EQ(m_game.GlobalReal("lastxp"), c.shown);
        EXPECT_EQ(Get(m_gameState, "enemies_defeated"), 8);
        EXPECT_EQ(GameHarness::InstanceCountOf(OBJ_ENEMY), 0);
        ASSERT_EQ(GameHarness::InstanceCountOf(OBJ_EXPLOSION), 1);
        CInstance* explosion = GameHarness::FirstInstanceOf(OBJ_EXPLOSION);
        EXPECT_EQ(Get(explosion, "x"), 518);
        EXPECT_EQ(Get(explosion, "y"), 130);
        EXPECT_EQ(Get(explosion, "depth"), 5);
        // Cleared so that the count of exactly one explosion also holds for the next case.
        Run_InstanceDestroy(explosion);
    }
}

TEST_F(Enemy, TwoKillingHitsInOneFrameShowTwoNumbersAndPayOnce)
{
    Set(m_gameState, "p_dmg", 10);
    Set(m_gameState, "p_xp", 0);
    CInstance* enemy = NewEnemy(15);
    Set(enemy, "lvl", 1);
    int numbers = DamageNumbers();
    Hit(enemy, OBJ_BULLET);
    Hit(enemy, OBJ_BULLET);
    // Two bullets of 10 take 15 down to -5, and the enemy is still there for the second one.
    EXPECT_EQ(Get(enemy, "hp"), -5);
    EXPECT_EQ(DamageNumbers(), numbers + 2);
    // The reward is paid in the Step, which runs once however many hits came before it, so a level
    // 1 enemy gives 2 and not 4.
    m_game.Step();
    EXPECT_EQ(Get(m_gameState, "p_xp"), 2);
    EXPECT_EQ(GameHarness::InstanceCountOf(OBJ_EXPLOSION), 1);
}

// hp within the epsilon of 0 is a defeat; NaN (an edited save) is one too rather than a stalled fight.
TEST_F(Enemy, HitPointsAtZeroWithinTheEpsilonOrNotANumberAreADefeat)
{
    // NaN is the awkward one: a plain test for hp at or below 0 is false for it, and the enemy
    // would stay for ever.
    for (double hp : {0.000005, std::nan(""), -1.0}) {
        SCOPED_TRACE(hp);
        NewEnemy(hp);
        m_game.Step();
        EXPECT_EQ(GameHarness::InstanceCountOf(OBJ_ENEMY), 0);
    }
    NewEnemy(0.0001);
    m_game.Step();
    EXPECT_EQ(GameHarness::InstanceCountOf(OBJ_ENEMY), 1) << "above the epsilon it lives";
}

} // namespace
#endif
