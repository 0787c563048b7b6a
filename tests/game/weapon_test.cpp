// The opening ship, the laser beam and its charge, the turrets and their bullets, the support-strike
// explosion's extra hits and the star slash, in the play room of the built game.
#ifdef VANTREL_BUILT_GAME_ASSETS
#include "ship_fixture.h"

namespace {

constexpr int32_t OBJ_TURRET_BULLET_L_ = 23;
// NaN is unequal to everything, itself included, so code that meets this marker has to use
// std::isnan and not ==.
constexpr double kUndefined = std::numeric_limits<double>::quiet_NaN();

// Each case feeds one input frame and checks the bullets made and how far lmb_count moved. Space
// and click together still give one bullet, and a click adds one to the count. An open
// conversation stops the space key but not the click.
TEST_F(PlayRoom, TheOpeningShipFiresOnEitherInputAndCountsTheMouse)
{
    struct Case {
        const char* what;
        bool space, click, textbox;
        int bullets, counted;
    };
    const Case cases[] = {
        {"space", true, false, false, 1, 0},      {"click", false, true, false, 1, 1},
        {"both", true, true, false, 1, 1},         {"space in a conversation", true, false, true, 0, 0},
        {"click in a conversation", false, true, true, 1, 1}, {"nothing", false, false, false, 0, 0},
    };
    // The bullet counts below are exact, so the ship of the room goes first and the opening ship
    // is the one that answers the input.
    DestroyEvery(OBJ_SHIP);
    CInstance* ship = Create(OBJ_SHIP_START, 518, 420, 3);
    EXPECT_EQ(Get(ship, "lmb_count"), 0);
    Set(m_gameState, "improve_bullet_speed", 2);
    // Starting from 9 and not 0 lets the check in the loop catch a reset as well as an increment.
    Set(m_gameState, "manual_shot_count", 9);
    m_game.SetGlobal("manual_key", Real(1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Set(ship, "lmb_count", 5);
        CInstance* textbox = c.textbox ? OpenBox() : nullptr;
        // The box is opened before this, so the log compared below holds just what the input frame
        // caused.
        GameHarness::Calls().clear();
        GamePlaybackFrame frame = c.click ? Click() : GamePlaybackFrame{};
        if (c.space)
            frame.keysDown = frame.keysPressed = {32};
        Input(frame);
        // This has to be an ASSERT: with no bullet the lookup below would have nothing to read
        // from.
        ASSERT_EQ(GameHarness::InstanceCountOf(OBJ_BULLET), c.bullets);
        EXPECT_EQ(Get(ship, "lmb_count"), 5 + c.counted);
        if (c.bullets) {
            CInstance* bullet = GameHarness::FirstInstanceOf(OBJ_BULLET);
            EXPECT_EQ(Get(bullet, "speed"), 20);
            EXPECT_EQ(Get(bullet, "direction"), 90);
            // The bullet starts 18 above the ship, 420 - 18 = 402, at depth -7, and its creation
            // comes before the sound.
            EXPECT_EQ(Log(), (std::vector<std::string>{"instance_create_depth(518, 402, -7, 21)", "audio_play_sound(9, 3, 0)"}));
        }
        EXPECT_EQ(Get(m_gameState, "manual_shot_count"), 9) << "the opening counts no manual shots";
        // A bullet left flying would be counted again in the next case.
        DestroyEvery(OBJ_BULLET);
        if (textbox)
            Run_InstanceDestroy(textbox);
        // A frame with nothing held lets the keys go, so the next case's press is a new one.
        Input(GamePlaybackFrame{});
    }

    for (const char* name : {"draw_set_font", "draw_text", "draw_set_halign"})
        GameHarness::WrapBuiltin(name);
    // The hint is drawn with a conversation open. The log also fixes the order: font and alignment
    // are set before the text and put back to -1 after it, and the text sits 110 below the ship,
    // 420 + 110 = 530.
    OpenBox();
    GameHarness::Calls().clear();
    PerformEvent_Instance(ship, ship, EVENT_DRAW, DRAW_GUI);
    EXPECT_EQ(Log(), (std::vector<std::string>{
                         "draw_set_font(2)", "draw_set_halign(1)",
                         "draw_text(518, 530, \"<Spacebar> or <LMB> to Attack\nYou can change the Manual Fire key in the settings.\")",
                         "draw_set_halign(-1)", "draw_set_font(-1)"}));
}

// With laser_c_m at 480 the last four steps begin at 480 - 4 = 476: a counter of 475 still gives
// sprite 117 and 476 gives 121. A beam turns 117 into -1, which draws nothing, but leaves 121 as
// it is.
TEST_F(PlayRoom, TheChargeShowsTheLastFourStepsAndHidesBehindABeam)
{
    Set(m_gameState, "laser_beam", 1);
    Set(m_gameState, "laser_c_m", 480);
    m_game.Step();
    CInstance* charge = GameHarness::FirstInstanceOf(OBJ_LASER_CHARGE);
    ASSERT_NE(charge, nullptr);
    struct Case {
        double counter;
        bool beam;
        double sprite;
    };
    const Case cases[] = {{0, false, 117}, {475, false, 117}, {476, false, 121}, {479, false, 121},
                          {480, false, 121}, {0, true, -1},     {475, true, -1},    {476, true, 121}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.counter << (c.beam ? " with a beam" : ""));
        CInstance* beam = c.beam ? Create(OBJ_LASER, 518, 384) : nullptr;
        Set(m_gameState, "laser_c", c.counter);
        // Performing the Step event alone keeps the counter at the value just set; a whole game
        // step could move it on before the sprite is chosen.
        PerformEvent_Instance(charge, charge, EVENT_STEP, 0);
        EXPECT_EQ(Get(charge, "sprite_index"), c.sprite);
        if (beam)
            Run_InstanceDestroy(beam);
    }
}

// Full width for 120 steps, then 0.96, 0.92, ...; the 25th narrowing leaves a residue that counts
// as 0, so the beam ends in its 26th.
TEST_F(PlayRoom, TheBeamHoldsThenNarrowsAndEnds)
{
    CInstance* beam = Create(OBJ_LASER, 518, 384, -10);
    EXPECT_EQ(GetAt(beam, "alarm", 0), 120);
    EXPECT_EQ(Get(beam, "image_xscale"), 1);
    EXPECT_EQ(Get(beam, "grow"), 0);
    // The alarm of 120 runs out in the 120th step, so 119 steps pass at full width and the loop
    // after this one begins with the first narrowing.
    for (int step = 1; step < 120; step++) {
        m_game.Step();
        ASSERT_EQ(Get(beam, "image_xscale"), 1) << step;
    }
    int narrowing = 0;
    double expected = 1;
    // The limit of 40 keeps a beam that never ends from looping for ever; the count of 26 checked
    // afterwards then fails instead.
    while (GameHarness::InstanceCountOf(OBJ_LASER) == 1 && narrowing < 40) {
        m_game.Step();
        narrowing++;
        expected -= 0.04;
        // The beam may have ended in the step just run, so it is looked for again before its
        // fields are read.
        if (GameHarness::InstanceCountOf(OBJ_LASER) == 1) {
            EXPECT_EQ(Get(beam, "grow"), 1);
            EXPECT_NEAR(Get(beam, "image_xscale"), expected, 1e-6) << narrowing; // kept in single precision
        }
    }
    EXPECT_EQ(narrowing, 26);

    CInstance* next = Create(OBJ_LASER, 518, 384);
    // The end of the animation moves sprite 113 on to 52; 52 and 5 stand for sprites it must leave
    // alone.
    for (double sprite : {113.0, 52.0, 5.0}) {
        Set(next, "sprite_index", sprite);
        PerformEvent_Instance(next, next, EVENT_OTHER, OTHER_ANIMATION_END);
        EXPECT_EQ(Get(next, "sprite_index"), sprite == 113 ? 52 : sprite);
    }
}

// A narrowing beam's box shrinks about its centre: an enemy whose box starts right of the centre
// stops taking hits in the first step whose narrowed box no longer reaches it.
TEST_F(PlayRoom, ANarrowingBeamStopsHittingAnEnemyBesideIt)
{
    Set(m_gameState, "laser_beam", 1);
    CInstance* beam = Create(OBJ_LASER, 518, 384, -10);
    double halfWidth = 518 - Get(beam, "bbox_left");
    // The enemy is hit all through the full-width steps too, so it needs far more hp than the beam
    // can take.
    CInstance* enemy = NewEnemy(1000000);
    // The enemy's x less its bbox_left is the distance from box edge to origin. Adding it puts the
    // left edge of the box, not the origin, half a half-width right of the centre. The beam should
    // then lose the enemy near scale 0.5: the 12th narrowing gives 0.52 and the 13th 0.48.
    Set(enemy, "x", 518 + (Get(enemy, "x") - Get(enemy, "bbox_left")) + halfWidth / 2);
    double enemyLeft = Get(enemy, "bbox_left");
    ASSERT_GT(enemyLeft, 518);
    ASSERT_LE(enemyLeft, Get(beam, "bbox_right"));
    // These steps use up the full width, so step 1 of the loop is the first narrowing.
    m_game.Step(119);
    int hitsAfterNarrowing = 0, lastHitStep = 0;
    for (int step = 1; step <= 26 && GameHarness::InstanceCountOf(OBJ_LASER); step++) {
        double before = Get(enemy, "hp");
        m_game.Step();
        if (!GameHarness::InstanceCountOf(OBJ_LASER))
            break;
        // The box is read after the step, so the hit is judged against the width the beam had
        // narrowed to in that same step.
        bool reaches = Get(beam, "bbox_right") >= enemyLeft;
        bool hit = Get(enemy, "hp") < before;
        EXPECT_EQ(hit, reaches) << "step " << step << ", beam right " << Get(beam, "bbox_right");
        if (hit)
            hitsAfterNarrowing++, lastHitStep = step;
    }
    EXPECT_GT(hitsAfterNarrowing, 0);
    EXPECT_LT(lastHitStep, 20) << "hits stop well before the beam ends";
}

// Runs each turret through its glide, its snap to home, its shots at three upgrade levels and, for
// the left one, its end at level 0. A shot is asked for by setting fire to 1, which the turret's
// Step event sets back to 0.
TEST_F(PlayRoom, TurretsGlideHomeFireAtTheSpawnPointAndLeaveWithTheirLevel)
{
    Set(m_gameState, "turret_l", 1);
    Set(m_gameState, "turret_r", 1);
    struct Side {
        int32_t turret, bullet;
        double angle, home, dx, aim;
    };
    // The sides mirror each other about x 518: the homes 448 and 588 are 70 away from it, and the
    // aims 76.2 and 103.8 are 13.8 degrees either side of straight up.
    const Side sides[] = {{OBJ_TURRET_L, OBJ_TURRET_BULLET_L_, -13, 448, 2, 76.2}, {OBJ_TURRET_R, OBJ_TURRET_BULLET_R, 13, 588, -2, 103.8}};
    for (const Side& s : sides) {
        SCOPED_TRACE(s.turret);
        // The turret starts 400 below its home, 816 against 416, so three steps at 1 pixel each
        // bring it to 813.
        CInstance* turret = Create(s.turret, float(s.home), 816, 2);
        EXPECT_EQ(Get(turret, "image_angle"), s.angle);
        EXPECT_EQ(Get(turret, "xx"), s.home);
        EXPECT_EQ(Get(turret, "yy"), 416);
        EXPECT_EQ(Get(turret, "fire"), 0);
        m_game.Step(3);
        EXPECT_NEAR(Get(turret, "y"), 813, 1e-9) << "1 pixel a step towards home";
        EXPECT_NEAR(Get(turret, "x"), s.home, 1e-9);

        // Nearer than 2 pixels it is put on its home, then carried a pixel on by its motion.
        Set(turret, "y", 417.5);
        // Only the Step event runs here, so y shows the snap by itself; the whole step after it
        // adds the motion and gives 415.
        PerformEvent_Instance(turret, turret, EVENT_STEP, 0);
        EXPECT_EQ(Get(turret, "y"), 416);
        EXPECT_EQ(Get(turret, "speed"), 1) << "snapping keeps the motion";
        m_game.Step();
        EXPECT_NEAR(Get(turret, "y"), 415, 1e-9) << "drawn a pixel beyond home";

        for (double upgrade : {0.0, 1.0, 2.0}) {
            Set(m_gameState, "improve_bullet_speed", upgrade);
            // The steps above left the turret off its home, and the bullet's place is measured
            // from the turret: x plus dx, and y 416 - 10 = 406.
            Set(turret, "x", s.home);
            Set(turret, "y", 416);
            Set(turret, "fire", 1);
            GameHarness::Calls().clear();
            PerformEvent_Instance(turret, turret, EVENT_STEP, 0);
            EXPECT_EQ(Get(turret, "fire"), 0);
            ASSERT_EQ(GameHarness::InstanceCountOf(s.bullet), 1);
            CInstance* bullet = GameHarness::FirstInstanceOf(s.bullet);
            EXPECT_EQ(Get(bullet, "x"), s.home + s.dx);
            EXPECT_EQ(Get(bullet, "y"), 406);
            EXPECT_EQ(Get(bullet, "depth"), -8);
            // The three upgrade levels give speeds of 14, 17 and 20.
            EXPECT_EQ(Get(bullet, "speed"), 14 + 3 * upgrade);
            EXPECT_NEAR(Get(bullet, "direction"), s.aim, 0.05);
            EXPECT_EQ(Get(bullet, "image_angle"), 0);
            Run_InstanceDestroy(bullet);
        }
        PerformEvent_Instance(turret, turret, EVENT_STEP, 0);
        EXPECT_EQ(GameHarness::InstanceCountOf(s.bullet), 0) << "fire 0 fires nothing";
        Run_InstanceDestroy(turret);
    }

    // At level 0 a pending shot still goes, then the explosion, the sound and the end, in one Step.
    CInstance* turret = Create(OBJ_TURRET_L, 448, 416, 2);
    Set(m_gameState, "turret_l", 0);
    Set(turret, "fire", 1);
    GameHarness::Calls().clear();
    PerformEvent_Instance(turret, turret, EVENT_STEP, 0);
    // The bullet leaves from its usual offset, (448 + 2, 416 - 10), while the explosion takes the
    // turret's own position and depth.
    EXPECT_EQ(Log(), (std::vector<std::string>{"instance_create_depth(450, 406, -8, 23)", "instance_create_depth(448, 416, 2, 65)",
                                                "audio_play_sound(0, 3, 0)"}));
    EXPECT_EQ(GameHarness::InstanceCountOf(OBJ_TURRET_L), 0);
}

TEST_F(PlayRoom, TurretBulletsEndOutsideTheRoomOrAtTheEnemy)
{
    Set(m_gameState, "turret_r", 1);
    Set(m_gameState, "turret_r_dmg", 3);
    // Ten steps of 20 to the right carry this bullet from 900 to 1100, beyond the room's width of
    // 1024.
    CInstance* miss = Create(OBJ_TURRET_BULLET_R, 900, 400);
    Set(miss, "speed", 20);
    Set(miss, "direction", 0);
    m_game.Step(10);
    EXPECT_EQ(GameHarness::InstanceCountOf(OBJ_TURRET_BULLET_R), 0);

    CInstance* enemy = NewEnemy(100);
    CInstance* turret = Create(OBJ_TURRET_R, 588, 416, 2);
    Set(turret, "fire", 1);
    // The loop stops at the first loss of hp, or after 40 steps if the shot misses. One hit at
    // turret_r_dmg 3 leaves 97, and the bullet must be gone with it.
    for (int step = 0; step < 40 && Get(enemy, "hp") == 100; step++)
        m_game.Step();
    EXPECT_EQ(Get(enemy, "hp"), 97);
    EXPECT_EQ(GameHarness::InstanceCountOf(OBJ_TURRET_BULLET_R), 0);
}

// Below vure_rank 6 the extra hit is tried on frames 1 and 3; from 6 on, frames 0, 2 and 4 count
// as well. It lands when random_chance is 1. A frame of 1.000001 passes as 1, while 1.5 matches no
// frame.
TEST_F(PlayRoom, TheStrikeExplosionTriesExtraHitsOnItsFrames)
{
    struct Case {
        double frame, vureRank, chance;
        bool enemy;
        double loss;
    };
    const Case cases[] = {
        {1, 0, 1, true, 49},   {3, 5, 1, true, 49},  {0, 5, 1, true, 0},   {2, 5, 1, true, 0},  {4, 5, 1, true, 0},
        {0, 6, 1, true, 49},   {2, 6, 1, true, 49},  {4, 6, 1, true, 49},  {1, 6, 1, true, 49}, {1.5, 6, 1, true, 0},
        {5, 6, 1, true, 0},    {1, 0, 0, true, 0},   {1, 0, 1, false, 0},  {1.000001, 0, 1, true, 49},
        // An undefined rank is not at least 6 and an undefined draw not 1; neither raises.
        {0, kUndefined, 1, true, 0}, {1, kUndefined, 1, true, 49}, {1, 6, kUndefined, true, 0},
    };
    // NaN in the table stands for an undefined value.
    auto put = [&](CInstance* instance, const char* name, double x) {
        RValue value = std::isnan(x) ? Undefined() : Real(x);
        // The value may be undefined, which a plain number cannot carry, so it is written to the
        // instance as an RValue.
        Variable_SetOnObject(reinterpret_cast<ZyObjectBase*>(instance), Id(name), ARRAY_INDEX_NONE, &value);
    };
    Set(m_gameState, "support_strike", 3);
    Set(m_gameState, "g_rank", 10);
    GameHarness::WrapBuiltin("event_user");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "frame " << c.frame << " vure " << c.vureRank << " chance " << c.chance);
        put(m_gameState, "vure_rank", c.vureRank);
        for (CInstance* controller : Every(OBJ_CONTROLLER))
            put(controller, "random_chance", c.chance);
        CInstance* enemy = c.enemy ? NewEnemy(500) : nullptr;
        // The -7 is a marker: if the hit wrote lastdmg, the check below would find another value.
        m_game.SetGlobal("lastdmg", Real(-7));
        CInstance* explosion = Create(OBJ_STRIKE_EXPLOSION, 518, 130, 6);
        Set(explosion, "image_index", c.frame);
        GameHarness::Calls().clear();
        // An error raised inside the event shows up as text in the captured output, which is how
        // the undefined cases are seen to pass quietly.
        m_game.BeginCapture();
        PerformEvent_Instance(explosion, explosion, EVENT_STEP, 0);
        std::string output = m_game.EndCapture();
        EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
        if (enemy) {
            EXPECT_EQ(Get(enemy, "hp"), 500 - c.loss);
            Run_InstanceDestroy(enemy);
        }
        EXPECT_EQ(m_game.GlobalReal("lastdmg"), -7) << "no number";
        EXPECT_EQ(Count("event_user"), 0);
        Run_InstanceDestroy(explosion);
    }
}

// In play: at most one extra hit a step, the same hits under the same seed, the end at the
// animation's end.
TEST_F(PlayRoom, AStrikeInPlayRepeatsItsHitsUnderTheSameSeed)
{
    Set(m_gameState, "support_strike", 2);
    Set(m_gameState, "vure_rank", 6);
    auto run = [&](double seed) {
        // Seeding comes before the draws in the loop, which go through the game's own
        // irandom_range, so both runs get the same row of zeros and ones.
        Call("random_set_seed", {seed});
        CInstance* enemy = NewEnemy(10000);
        Create(OBJ_STRIKE_EXPLOSION, 518, 130, 6);
        std::vector<double> losses;
        for (int step = 0; step < 20 && GameHarness::InstanceCountOf(OBJ_STRIKE_EXPLOSION); step++) {
            SetEvery(OBJ_CONTROLLER, "random_chance", Call("irandom_range", {0, 1}));
            double before = Get(enemy, "hp");
            m_game.Step();
            losses.push_back(before - Get(enemy, "hp"));
        }
        EXPECT_EQ(GameHarness::InstanceCountOf(OBJ_STRIKE_EXPLOSION), 0) << "ended with its animation";
        Run_InstanceDestroy(enemy);
        return losses;
    };
    std::vector<double> first = run(42), again = run(42);
    EXPECT_EQ(first, again);
    EXPECT_LE(first.size(), 6u);
    int landed = 0;
    for (double loss : first) {
        // A single hit costs 32 here, so two hits in one step would show as 64 and fail.
        EXPECT_TRUE(loss == 0 || loss == 32) << loss;
        landed += loss == 32;
    }
    // Two runs without any hit would also compare equal, so at least one has to land for the
    // comparison to mean something.
    EXPECT_GT(landed, 0) << "some tried hits land";
}

TEST_F(PlayRoom, TheStarSlashSweepsRightHurtingWhileTheBoxesOverlap)
{
    Set(m_gameState, "conjured_sword", 1);
    CInstance* enemy = NewEnemy(100000);
    CInstance* slash = Create(OBJ_STARSLASH, 0, 100, 105);
    double roomWidth = 1024;
    int hits = 0, overlaps = 0, n = 0;
    while (GameHarness::InstanceCountOf(OBJ_STARSLASH) && n < 80) {
        double before = Get(enemy, "hp");
        // The slash moves 25 and then hurts within the same step, so the overlap is worked out
        // beforehand from its box shifted by 25.
        double left = Get(slash, "bbox_left") + 25, right = Get(slash, "bbox_right") + 25;
        bool overlap = left <= Get(enemy, "bbox_right") && right >= Get(enemy, "bbox_left");
        // Once the left edge is past 1024 no part of the slash is in the room, and the coming step
        // must remove it.
        bool outside = left > roomWidth;
        m_game.Step();
        n++;
        if (outside) {
            EXPECT_EQ(GameHarness::InstanceCountOf(OBJ_STARSLASH), 0) << "gone once wholly past the edge";
            break;
        }
        ASSERT_EQ(GameHarness::InstanceCountOf(OBJ_STARSLASH), 1) << "step " << n;
        EXPECT_EQ(Get(slash, "x"), 25 * n);
        EXPECT_EQ(before - Get(enemy, "hp"), overlap ? 26 : 0) << "step " << n;
        hits += before != Get(enemy, "hp");
        overlaps += overlap;
    }
    EXPECT_GT(hits, 0);
    // A hit is a step in which hp changed, an overlap one in which the boxes were predicted to
    // meet; each overlapping step costs 26.
    EXPECT_EQ(hits, overlaps);

    // A slash in flight after the ability is given up hits for 0 and still shows the number.
    Set(m_gameState, "conjured_sword", 0);
    GameHarness::WrapBuiltin("event_user");
    Create(OBJ_STARSLASH, 400, 100, 105);
    GameHarness::Calls().clear();
    m_game.Step();
    EXPECT_EQ(Get(enemy, "hp"), 100000 - 26 * hits);
    // A hit for 0 leaves hp as a miss would, so the call of event_user is what shows that the
    // slash struck.
    EXPECT_GE(Count("event_user"), 1);
}

// Nothing arms the slash's alarms; each, performed, shows large red bursts around the slash and none
// ends it. Alarm 3 plays between its two bursts the sound the slash holds in snd_destroy.
TEST_F(PlayRoom, TheStarSlashAlarmsBurstAroundItAndTheLastPlaysItsOwnSound)
{
    struct Case {
        int alarm;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {0, {"effect_create_above"}},
        {1, {"effect_create_above"}},
        {2, {"effect_create_above"}},
        {3, {"effect_create_above", "audio_play_sound", "effect_create_above"}},
    };
    GameHarness::WrapBuiltin("effect_create_above");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alarm);
        CInstance* slash = Create(OBJ_STARSLASH, 300, 200, 105);
        // The sound number is set on this slash, so a 4 in the logged call shows that the alarm
        // reads it from the instance.
        Set(slash, "snd_destroy", 4);
        GameHarness::Calls().clear();
        PerformEvent_Instance(slash, slash, EVENT_ALARM, c.alarm);
        std::vector<std::string> names;
        for (const GameHarnessCall& call : GameHarness::Calls()) {
            names.push_back(call.name);
            if (call.name == "audio_play_sound") {
                EXPECT_EQ(call.arguments, (std::vector<std::string>{"4", "3", "0"}));
                continue;
            }
            ASSERT_EQ(call.arguments.size(), 5u);
            EXPECT_EQ(call.arguments[0], "0") << "an explosion";
            EXPECT_EQ(call.arguments[1], "300");
            double y = std::stod(call.arguments[2]);
            // The burst keeps the slash's x of 300, but its y may be any whole number within 20 of
            // the slash's 200.
            EXPECT_TRUE(y >= 180 && y <= 220 && y == std::floor(y)) << y;
            EXPECT_EQ(call.arguments[3], "2") << "large";
            EXPECT_EQ(call.arguments[4], "255") << "red";
        }
        // Comparing the names as a list checks the order too, so in alarm 3 the sound must fall
        // between the bursts.
        EXPECT_EQ(names, c.calls);
        EXPECT_EQ(GameHarness::InstanceCountOf(OBJ_STARSLASH), 1) << "the slash goes on";
        Run_InstanceDestroy(slash);
    }
}

} // namespace
#endif
