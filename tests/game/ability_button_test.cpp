// The ability buttons of the play room: their frames, prices, purchases, sales and drawing, with input
// from playback records. Without a window the mouse reads (0, 0) in the room, so a test puts a button
// under the mouse by moving the button there.
#include "game_numbers.h"
#include "ship_fixture.h"

#include <map>

#ifdef VANTREL_BUILT_GAME_ASSETS
namespace {

constexpr int32_t OBJ_BUTTON_PARENT = 46;
constexpr int32_t DRAW_NORMAL = 0;
constexpr double AFFORDABLE = 2606733, SHORT = 255;
constexpr float BUTTON_X = 740, FIRST_BUTTON_Y = 232, BUTTON_SPACING = 66;

// The eight buttons in the room's instance order.
struct Member {
    int32_t object;
    const char* level;
    int32_t hotkey;
    double startPrice;
    const char* bought;
    const char* sold;
};
const Member kMembers[] = {
    {47, "autofire", 49, 1, "Bought AutoFire. Now Lv. ", "Sold AutoFire. Now Lv. "},
    {48, "turret_l", 50, 3, "Bought Turret L. Now Lv. ", "Sold Turret L. Now Lv. "},
    {50, "turret_r", 51, 3, "Bought Turret R. Now Lv. ", "Sold Turret R. Now Lv. "},
    {51, "support_strike", 52, 7, "Bought S. Strike. Now Lv. ", "Sold S. Strike. Now Lv. "},
    {52, "grenade_launcher", 53, 20, "Bought G. Launcher! Now Lv. ", "Sold G. Launcher. Now Lv. "},
    {53, "conjured_sword", 54, 15, "Bought C. Sword. Now Lv. ", "Sold C. Sword. It's now Lv. "},
    {54, "laser_beam", 55, 35, "Bought Laser Beam. Now Lv. ", "Sold Laser Beam. Now Lv. "},
    {55, "blackhole_launcher", 56, 50, "Bought BH Launcher. Now Lv. ", "Sold BH Launcher. Now Lv. "},
};
constexpr int AUTOFIRE = 0, TURRET_L = 1, TURRET_R = 2, SUPPORT_STRIKE = 3, GRENADE_LAUNCHER = 4, CONJURED_SWORD = 5,
              LASER_BEAM = 6, BLACKHOLE = 7;

class AbilityButtons : public PlayRoom {
protected:
    using PlayRoom::PlayRoom;
    void SetUp() override
    {
        PlayRoom::SetUp();
        for (const Member& member : kMembers) {
            ASSERT_EQ(GameHarness::InstanceCountOf(member.object), 1) << member.level;
            Set(m_gameState, member.level, 0);
        }
        for (const char* name : {"ap", "total_ap_spent", "finish", "vure_rank"})
            Set(m_gameState, name, 0);
        // A log timer below zero is one the Console leaves alone, so what a post adds stays readable.
        SetEvery(OBJ_CONSOLE, "logtimer", -100000);
        SetEvery(OBJ_CONSOLE, "logcount", 0);
        // The achievement check asks the platform once for every condition that holds and is not yet
        // unlocked: with one ability owned, one question per check.
        m_game.SetGlobal("steam_api", Real(1));
        GameHarness::WrapBuiltin("steam_get_achievement");
        m_game.Step();
        GameHarness::Calls().clear();
    }

    CInstance* Button(int member) { return GameHarness::FirstInstanceOf(kMembers[member].object); }
    // The button under the mouse (its sprite's middle at the room's origin) or back in its place.
    void Hover(CInstance* button, bool over, int slot)
    {
        Set(button, "x", over ? -128 : BUTTON_X);
        Set(button, "y", over ? -28 : FIRST_BUTTON_Y + BUTTON_SPACING * float(slot));
    }
    double Console(const char* name) { return Get(GameHarness::FirstInstanceOf(OBJ_CONSOLE), name); }
    std::string ConsoleLog() { return LastPostedLine(m_game, GameHarness::FirstInstanceOf(OBJ_CONSOLE)); }

    static GamePlaybackFrame Keys(std::vector<int32_t> held, std::vector<int32_t> released)
    {
        GamePlaybackFrame frame;
        frame.keysDown = std::move(held);
        frame.keysReleased = std::move(released);
        return frame;
    }
    // Mouse buttons: 0 left, 1 right.
    static GamePlaybackFrame Mouse(std::vector<int> held, std::vector<int> released)
    {
        GamePlaybackFrame frame;
        for (int b : held)
            frame.mouseDown[b] = true;
        for (int b : released)
            frame.mouseReleased[b] = true;
        return frame;
    }
    static GamePlaybackFrame Nothing() { return GamePlaybackFrame{}; }

    // The purchase's trail in the call log: both sounds and one achievement check.
    void ExpectPurchaseCalls()
    {
        EXPECT_EQ(Log(), (std::vector<std::string>{"audio_play_sound(8, 5, 0)", "audio_play_sound(14, 3, 0)",
                                                   "steam_get_achievement(\"achievement" + std::to_string(m_achievementRow) + "\")"}));
    }
    int m_achievementRow = 0;
};

// The parent object's own Create and Step, on an instance of it made here.
TEST_F(AbilityButtons, TheParentShowsItsFrameFromTheMouseAndItsFlag)
{
    CInstance* parent = Create(OBJ_BUTTON_PARENT, 400, 400);
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(Get(parent, "image_index"), 0);
    EXPECT_EQ(Get(parent, "image_speed"), 0);
    EXPECT_EQ(Get(parent, "can_buy"), 1);
    struct Case {
        const char* what;
        bool over;
        double canBuy;
        GamePlaybackFrame input;
        double frame;
    };
    const Case cases[] = {
        {"elsewhere", false, 1, Nothing(), 0},
        {"over", true, 1, Nothing(), 1},
        {"left held over", true, 1, Mouse({0}, {}), 2},
        {"left released over", true, 1, Mouse({}, {0}), 1},
        {"left held elsewhere", false, 1, Mouse({0}, {}), 0},
        {"then moved on while held", true, 1, Mouse({0}, {}), 2},
        {"right held over", true, 1, Mouse({1}, {}), 1},
        {"right released over", true, 1, Mouse({}, {1}), 1},
        {"right held elsewhere", false, 1, Mouse({1}, {}), 0},
        {"unavailable over, left held", true, 0, Mouse({0}, {}), 3},
        {"unavailable elsewhere", false, 0, Nothing(), 3},
        {"unavailable over, released", true, 0, Mouse({}, {0}), 3},
        {"any flag but 1 is unavailable", true, 2, Nothing(), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Set(parent, "x", c.over ? -128 : 400);
        Set(parent, "y", c.over ? -28 : 400);
        Set(parent, "can_buy", c.canBuy);
        Input(c.input);
        EXPECT_EQ(Get(parent, "image_index"), c.frame);
    }

    // The sprite shows with the HUD only; the Step keeps the frame either way.
    GameHarness::WrapBuiltin("draw_self");
    for (double rewinds : {1.0, 0.0, -1.0}) {
        SetEvery(OBJ_MENU, "times_to_rewind", rewinds);
        Set(parent, "can_buy", 1);
        Set(parent, "x", -128);
        Set(parent, "y", -28);
        Input(Mouse({0}, {}));
        EXPECT_EQ(Get(parent, "image_index"), 2) << rewinds;
        GameHarness::Calls().clear();
        PerformEvent_Instance(parent, parent, EVENT_DRAW, DRAW_NORMAL);
        EXPECT_EQ(Log().size(), rewinds > 0 ? 1u : 0u) << rewinds;
    }
}

// The children inherit the parent's Draw: each button's sprite shows with the HUD.
TEST_F(AbilityButtons, EveryButtonDrawsItsSpriteOnlyWithTheHud)
{
    GameHarness::WrapBuiltin("draw_self");
    for (double rewinds : {1.0, 0.0}) {
        SetEvery(OBJ_MENU, "times_to_rewind", rewinds);
        for (int m = 0; m < 8; m++) {
            GameHarness::Calls().clear();
            PerformEvent_Instance(Button(m), Button(m), EVENT_DRAW, DRAW_NORMAL);
            EXPECT_EQ(Log(), rewinds > 0 ? std::vector<std::string>{"draw_self()"} : std::vector<std::string>{})
                << kMembers[m].level;
        }
    }
}

// Prices after the price block, both companion ranks; above the flat tier the refund is the formula's
// price of the level below, even where that level lies in the flat tier.
TEST_F(AbilityButtons, PricesAndRefundsFollowTheLevelAndTheRank)
{
    struct Price {
        double level;
        double cost3, refund3, cost4, refund4;
    };
    const std::vector<Price> autofire = {{0, 2, 2, 2, 2}, {1, 2, 2, 2, 2}, {2, 2, 2, 2, 2}, {3, 2, 2, 2, 2}, {7, 2, 2, 2, 2}, {8, 5, 5, 3, 2}, {9, 6, 5, 3, 3}};
    const std::vector<Price> strike = {{0, 15, 15, 15, 15}, {1, 15, 15, 15, 15}, {2, 21, 18, 18, 16}, {3, 24, 21, 21, 18}, {8, 39, 36, 34, 31}};
    const std::vector<Price> grenade = {{0, 30, 30, 30, 30}, {1, 30, 30, 30, 30}, {2, 42, 36, 39, 34}, {3, 48, 42, 45, 39}, {8, 78, 72, 73, 67}};
    const std::vector<Price> sword = {{0, 50, 50, 50, 50}, {1, 50, 50, 50, 50}, {2, 70, 60, 67, 58}, {3, 80, 70, 77, 67}, {8, 130, 120, 125, 115}};
    const std::vector<Price> laser = {{0, 75, 75, 75, 75}, {1, 75, 75, 75, 75}, {2, 105, 90, 102, 88}, {3, 120, 105, 117, 102}, {8, 195, 180, 190, 175}};
    const std::vector<Price> blackhole = {{0, 100, 100, 100, 100}, {1, 100, 100, 100, 100}, {2, 140, 120, 137, 118}, {3, 160, 140, 157, 137}, {8, 260, 240, 255, 235}};
    const std::vector<Price> turret = {{0, 6, 6, 6, 6},       {1, 6, 6, 6, 6},           {2, 6, 6, 6, 6},
                                       {3, 10, 8, 6, 6},      {4, 11, 10, 7, 6},         {5, 12, 11, 8, 7},
                                       {8, 16, 14, 10, 10},   {10, 18, 17, 12, 11},      {20, 30, 29, 20, 19},
                                       {827, 998, 997, 666, 665}, {828, 1000, 998, 666, 666},
                                       {1244, 1499, 1498, 999, 998}, {1245, 1500, 1499, 1000, 999}};
    const std::vector<Price>* tables[8] = {&autofire, &turret, &turret, &strike, &grenade, &sword, &laser, &blackhole};
    for (double rank : {3.0, 4.0}) {
        for (int m = 0; m < 8; m++) {
            for (const Price& p : *tables[m]) {
                SCOPED_TRACE(std::string(kMembers[m].level) + " at " + Number(p.level) + ", rank " + Number(rank));
                Set(m_gameState, "vure_rank", rank);
                Set(m_gameState, kMembers[m].level, p.level);
                Input(Nothing());
                EXPECT_EQ(Get(Button(m), "total_cost"), rank < 4 ? p.cost3 : p.cost4);
                EXPECT_EQ(Get(Button(m), "total_refund_cost"), rank < 4 ? p.refund3 : p.refund4);
            }
            Set(m_gameState, kMembers[m].level, 0);
        }
    }
    EXPECT_EQ(Count("audio_play_sound"), 0) << "no input, no purchase";
}

// A companion rank that is no number compares as that value: undefined is not at least 4, so every
// member above its flat tier takes its full base, and the step raises nothing.
TEST_F(AbilityButtons, AnUndefinedRankTakesTheFullBaseAndRaisesNothing)
{
    struct Price {
        int member;
        double level, cost, refund;
    } cases[] = {
        {AUTOFIRE, 8, 5, 5},          {TURRET_L, 4, 11, 10},       {SUPPORT_STRIKE, 3, 24, 21},
        {CONJURED_SWORD, 8, 130, 120}, {BLACKHOLE, 2, 140, 120},
    };
    for (const Price& c : cases)
        Set(m_gameState, kMembers[c.member].level, c.level);
    RValue undefined = Undefined();
    Variable_SetOnObject(reinterpret_cast<ZyObjectBase*>(m_gameState), Id("vure_rank"), ARRAY_INDEX_NONE, &undefined);
    m_game.BeginCapture();
    Input(Nothing());
    std::string output = m_game.EndCapture();
    EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
    for (const Price& c : cases) {
        SCOPED_TRACE(kMembers[c.member].level);
        EXPECT_EQ(Get(Button(c.member), "total_cost"), c.cost);
        EXPECT_EQ(Get(Button(c.member), "total_refund_cost"), c.refund);
    }
}

TEST_F(AbilityButtons, CreateSetsTheStartPriceWhichHoldsForTheFirstStep)
{
    for (const Member& member : kMembers) {
        SCOPED_TRACE(member.level);
        CInstance* fresh = Create(member.object, 400, 400);
        EXPECT_EQ(Get(fresh, "can_buy"), 0);
        EXPECT_EQ(Get(fresh, "image_index"), 0);
        EXPECT_EQ(Get(fresh, "image_speed"), 0);
        EXPECT_EQ(Get(fresh, "total_cost"), member.startPrice);
        EXPECT_EQ(Get(fresh, "total_refund_cost"), member.startPrice);
        Run_InstanceDestroy(fresh);
    }
    m_game.Step();

    // One AP buys autofire in a fresh button's first step; from its end the price block holds.
    DestroyEvery(kMembers[AUTOFIRE].object);
    m_game.Step();
    CInstance* fresh = Create(kMembers[AUTOFIRE].object, 400, 400);
    Set(m_gameState, "ap", 1);
    Input(Keys({}, {49}));
    EXPECT_EQ(Get(m_gameState, "autofire"), 1);
    EXPECT_EQ(Get(m_gameState, "ap"), 0);
    EXPECT_EQ(Get(m_gameState, "total_ap_spent"), 1);
    EXPECT_EQ(Get(fresh, "total_cost"), 2);
    EXPECT_EQ(Get(fresh, "total_refund_cost"), 2);
}

// Every member bought by its digit with the mouse elsewhere: sounds, AP, total, level, message, frame
// and one achievement check.
TEST_F(AbilityButtons, EachMemberIsBoughtByItsDigitWithTheMouseElsewhere)
{
    for (int m = 0; m < 8; m++) {
        SCOPED_TRACE(kMembers[m].level);
        const Member& member = kMembers[m];
        Set(m_gameState, "ap", 1000);
        Set(m_gameState, "total_ap_spent", 40);
        Set(m_gameState, member.level, 3);
        Input(Nothing());
        double price = Get(Button(m), "total_cost");
        double count = Console("logcount"), timer = Console("logtimer");
        GameHarness::Calls().clear();
        m_achievementRow = m < 2 ? m : m - 1; // both turrets share a row
        Input(Keys({}, {member.hotkey}));
        ExpectPurchaseCalls();
        EXPECT_EQ(Get(m_gameState, "ap"), 1000 - price);
        EXPECT_EQ(Get(m_gameState, "total_ap_spent"), 40 + price);
        EXPECT_EQ(Get(m_gameState, member.level), 4);
        EXPECT_EQ(ConsoleLog(), "\"" + std::string(member.bought) + "4\"");
        EXPECT_EQ(Console("logcount"), count + 1);
        EXPECT_EQ(Console("logtimer"), timer + 120);
        EXPECT_EQ(Get(Button(m), "image_index"), 1);
        for (int n = 0; n < 8; n++) {
            if (n != m) {
                EXPECT_EQ(Get(m_gameState, kMembers[n].level), 0) << kMembers[n].level;
            }
        }
        Set(m_gameState, member.level, 0);
    }
}

// Which input buys where: the mouse's left button or B over the button, the digit elsewhere; a purchase
// needs the release, and holding shows frame 2.
TEST_F(AbilityButtons, APurchaseNeedsItsInputReleasedInItsPlace)
{
    struct Case {
        const char* what;
        int member;
        bool over;
        GamePlaybackFrame hold, release;
        bool buys;
    };
    const Case cases[] = {
        {"left button over", AUTOFIRE, true, Mouse({0}, {}), Mouse({}, {0}), true},
        {"B over", AUTOFIRE, true, Keys({66}, {}), Keys({}, {66}), true},
        {"digit elsewhere", AUTOFIRE, false, Keys({49}, {}), Keys({}, {49}), true},
        {"left button over a turret", TURRET_L, true, Mouse({0}, {}), Mouse({}, {0}), true},
        {"3 elsewhere buys the right turret", TURRET_R, false, Keys({51}, {}), Keys({}, {51}), true},
        {"digit over its own button", AUTOFIRE, true, Keys({49}, {}), Keys({}, {49}), false},
        {"B elsewhere", AUTOFIRE, false, Keys({66}, {}), Keys({}, {66}), false},
        {"left button elsewhere", AUTOFIRE, false, Mouse({0}, {}), Mouse({}, {0}), false},
        {"right button over, unfinished", AUTOFIRE, true, Mouse({1}, {}), Mouse({}, {1}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Member& member = kMembers[c.member];
        Set(m_gameState, "ap", 500);
        Hover(Button(c.member), c.over, c.member);
        Input(Nothing());
        GameHarness::Calls().clear();
        for (int held = 0; held < 3; held++) {
            Input(c.hold);
            if (c.buys) {
                EXPECT_EQ(Get(Button(c.member), "image_index"), 2);
            }
        }
        EXPECT_EQ(Get(m_gameState, member.level), 0) << "holding buys nothing";
        Input(c.release);
        EXPECT_EQ(Get(m_gameState, member.level), c.buys ? 1 : 0);
        EXPECT_EQ(Count("audio_play_sound"), c.buys ? 2 : 0);
        if (c.buys) {
            EXPECT_EQ(Get(Button(c.member), "image_index"), 1);
        }
        Input(Nothing());
        EXPECT_EQ(Get(m_gameState, member.level), c.buys ? 1 : 0) << "once";
        Hover(Button(c.member), false, c.member);
        Set(m_gameState, member.level, 0);
    }
}

// The purchase block's frames, one step after another; with only the right button held over the button
// (before a finish) no frame is set, so the last one stays.
TEST_F(AbilityButtons, TheFrameFollowsTheMouseTheKeysAndTheAffordability)
{
    CInstance* autofire = Button(AUTOFIRE);
    Set(m_gameState, "ap", 2);
    struct Case {
        const char* what;
        bool over;
        GamePlaybackFrame input;
        double frame;
    };
    const Case cases[] = {
        {"elsewhere", false, Nothing(), 0},
        {"over", true, Nothing(), 1},
        {"left held", true, Mouse({0}, {}), 2},
        {"right held alone keeps it", true, Mouse({1}, {}), 2},
        {"over again", true, Nothing(), 1},
        {"right held alone keeps that too", true, Mouse({1}, {}), 1},
        {"B held", true, Keys({66}, {}), 2},
        {"right and left held", true, Mouse({0, 1}, {}), 2},
        {"its digit held elsewhere", false, Keys({49}, {}), 2},
        {"another digit held elsewhere", false, Keys({50}, {}), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Hover(autofire, c.over, AUTOFIRE);
        Input(c.input);
        EXPECT_EQ(Get(autofire, "image_index"), c.frame);
    }
    EXPECT_EQ(Get(m_gameState, "autofire"), 0);
    Set(m_gameState, "ap", 0);
    for (bool over : {true, false}) {
        Hover(autofire, over, AUTOFIRE);
        Input(Mouse({0}, {}));
        EXPECT_EQ(Get(autofire, "image_index"), 3) << over;
    }
}

// Short of the price (beyond the epsilon) nothing happens; within it the purchase goes through.
TEST_F(AbilityButtons, ARefusedPurchaseChangesNothing)
{
    CInstance* strike = Button(SUPPORT_STRIKE);
    ASSERT_EQ(Get(strike, "total_cost"), 15);
    Hover(strike, true, SUPPORT_STRIKE);
    const GamePlaybackFrame attempts[] = {Mouse({}, {0}), Keys({}, {66}), Mouse({0}, {}), Keys({66}, {})};
    for (const GamePlaybackFrame& attempt : attempts) {
        Set(m_gameState, "ap", 15 - 0.00002);
        double count = Console("logcount"), timer = Console("logtimer");
        GameHarness::Calls().clear();
        Input(attempt);
        EXPECT_EQ(Get(strike, "can_buy"), 0);
        EXPECT_EQ(Get(strike, "image_index"), 3);
        EXPECT_EQ(Log(), std::vector<std::string>{});
        EXPECT_EQ(Get(m_gameState, "support_strike"), 0);
        EXPECT_EQ(Get(m_gameState, "ap"), 15 - 0.00002);
        EXPECT_EQ(Get(m_gameState, "total_ap_spent"), 0);
        EXPECT_EQ(Console("logcount"), count);
        EXPECT_EQ(Console("logtimer"), timer);
    }
    Hover(strike, false, SUPPORT_STRIKE);
    Set(m_gameState, "ap", 7 - 0.000005);
    Set(m_gameState, "support_strike", 0);
    Input(Keys({}, {52}));
    EXPECT_EQ(Get(m_gameState, "support_strike"), 0) << "the price is 15 now";
    Set(m_gameState, "ap", 15 - 0.000005);
    Input(Keys({}, {52}));
    EXPECT_EQ(Get(m_gameState, "support_strike"), 1);
    EXPECT_NEAR(Get(m_gameState, "ap"), -0.000005, 1e-12);
}

// Two digits released together: each button tests AP in its own Step, in the room's instance order.
TEST_F(AbilityButtons, TwoDigitsInOneStepBuyInInstanceOrder)
{
    Set(m_gameState, "ap", 6);
    Input(Keys({}, {49, 50}));
    EXPECT_EQ(Get(m_gameState, "autofire"), 1);
    EXPECT_EQ(Get(m_gameState, "turret_l"), 0) << "autofire's purchase came first";
    EXPECT_EQ(Get(m_gameState, "ap"), 4);
    EXPECT_EQ(Get(Button(TURRET_L), "image_index"), 3);

    Set(m_gameState, "ap", 8 - 0.000008);
    Input(Keys({}, {49, 50}));
    EXPECT_EQ(Get(m_gameState, "autofire"), 2);
    EXPECT_EQ(Get(m_gameState, "turret_l"), 1);
    EXPECT_GE(Get(m_gameState, "ap"), -0.00001);
}

TEST_F(AbilityButtons, AFinishedGameSellsLevelsBack)
{
    struct Case {
        const char* what;
        int member;
        double level, finish;
        GamePlaybackFrame input;
        bool sells;
        const char* message;
    };
    const Case cases[] = {
        {"right button", AUTOFIRE, 1, 1, Mouse({}, {1}), true, "Sold AutoFire. Now Lv. 0"},
        {"R", SUPPORT_STRIKE, 3, 1, Keys({}, {82}), true, "Sold S. Strike. Now Lv. 2"},
        {"the sword's own words", CONJURED_SWORD, 2, 1, Mouse({}, {1}), true, "Sold C. Sword. It's now Lv. 1"},
        {"a turret", TURRET_R, 4, 1, Keys({}, {82}), true, "Sold Turret R. Now Lv. 3"},
        {"unfinished", AUTOFIRE, 1, 0, Mouse({}, {1}), false, nullptr},
        {"level 0", AUTOFIRE, 0, 1, Keys({}, {82}), false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Member& member = kMembers[c.member];
        Set(m_gameState, "ap", 0);
        Set(m_gameState, "total_ap_spent", 7);
        Set(m_gameState, "finish", c.finish);
        Set(m_gameState, member.level, c.level);
        Hover(Button(c.member), true, c.member);
        Input(Nothing());
        double refund = Get(Button(c.member), "total_refund_cost");
        double count = Console("logcount"), timer = Console("logtimer");
        std::string before = ConsoleLog();
        GameHarness::Calls().clear();
        Input(c.input);
        if (c.sells) {
            EXPECT_EQ(Log(), (std::vector<std::string>{"audio_play_sound(8, 5, 0)", "audio_play_sound(14, 3, 0)"}));
            EXPECT_EQ(Get(m_gameState, "ap"), refund);
            EXPECT_EQ(Get(m_gameState, member.level), c.level - 1);
            EXPECT_EQ(ConsoleLog(), "\"" + std::string(c.message) + "\"");
            EXPECT_EQ(Console("logcount"), count + 1);
            EXPECT_EQ(Console("logtimer"), timer + 120);
            EXPECT_EQ(Get(Button(c.member), "image_index"), 1);
        } else {
            EXPECT_EQ(Log(), std::vector<std::string>{});
            EXPECT_EQ(Get(m_gameState, "ap"), 0);
            EXPECT_EQ(Get(m_gameState, member.level), c.level);
            EXPECT_EQ(ConsoleLog(), before);
        }
        EXPECT_EQ(Get(m_gameState, "total_ap_spent"), 7);
        Hover(Button(c.member), false, c.member);
        Set(m_gameState, member.level, 0);
    }
}

// A level bought and sold back in a finished game: the sale gives the refund of the level sold, at the
// rank of the step before the sale. Above the flat tier that is the formula's price of the level below,
// so the first level above the tier pays back more than its flat price.
TEST_F(AbilityButtons, BuyingAndSellingALevelBackReturnsTheRefundOfTheLevelSold)
{
    struct Case {
        int member;
        double level, buyRank, sellRank, price, refund;
    } cases[] = {
        {AUTOFIRE, 0, 3, 3, 2, 2},         {AUTOFIRE, 7, 3, 3, 2, 5},         {AUTOFIRE, 7, 4, 4, 2, 2},
        {AUTOFIRE, 8, 3, 3, 5, 5},         {TURRET_L, 2, 3, 3, 6, 8},         {TURRET_L, 2, 4, 4, 6, 6},
        {TURRET_L, 3, 3, 3, 10, 10},       {TURRET_L, 3, 3, 4, 10, 6},        {TURRET_R, 4, 4, 4, 7, 7},
        {SUPPORT_STRIKE, 1, 3, 3, 15, 18}, {SUPPORT_STRIKE, 1, 4, 4, 15, 16}, {SUPPORT_STRIKE, 2, 3, 3, 21, 21},
        {GRENADE_LAUNCHER, 1, 3, 3, 30, 36}, {CONJURED_SWORD, 1, 3, 3, 50, 60}, {LASER_BEAM, 1, 3, 3, 75, 90},
        {BLACKHOLE, 1, 4, 4, 100, 118},
    };
    Set(m_gameState, "finish", 1);
    for (const Case& c : cases) {
        const Member& member = kMembers[c.member];
        SCOPED_TRACE(std::string(member.level) + " from " + Number(c.level) + ", rank " + Number(c.buyRank) + " then " +
                     Number(c.sellRank));
        Set(m_gameState, member.level, c.level);
        Set(m_gameState, "vure_rank", c.buyRank);
        Set(m_gameState, "ap", 1000);
        Set(m_gameState, "total_ap_spent", 0);
        Hover(Button(c.member), true, c.member);
        Input(Nothing());
        Input(Keys({}, {66}));
        EXPECT_EQ(Get(m_gameState, member.level), c.level + 1);
        EXPECT_EQ(Get(m_gameState, "ap"), 1000 - c.price);
        Set(m_gameState, "vure_rank", c.sellRank);
        Input(Nothing());
        Input(Keys({}, {82}));
        EXPECT_EQ(Get(m_gameState, member.level), c.level);
        EXPECT_EQ(Get(m_gameState, "ap"), 1000 - c.price + c.refund);
        EXPECT_EQ(Get(m_gameState, "total_ap_spent"), c.price) << "a sale leaves the total alone";
        Hover(Button(c.member), false, c.member);
        Set(m_gameState, member.level, 0);
    }
}

TEST_F(AbilityButtons, APurchaseAndASaleInOneStepCancelOut)
{
    CInstance* laser = Button(6);
    Set(m_gameState, "finish", 1);
    Set(m_gameState, "laser_beam", 3);
    Set(m_gameState, "ap", 500);
    Set(m_gameState, "total_ap_spent", 0);
    Hover(laser, true, 6);
    Input(Nothing());
    double price = Get(laser, "total_cost"), refund = Get(laser, "total_refund_cost");
    ASSERT_EQ(price, 120);
    ASSERT_EQ(refund, 105);
    double count = Console("logcount");
    Input(Mouse({}, {0, 1}));
    EXPECT_EQ(Get(m_gameState, "laser_beam"), 3);
    EXPECT_EQ(Get(m_gameState, "ap"), 500 + refund - price);
    EXPECT_EQ(Get(m_gameState, "total_ap_spent"), price);
    EXPECT_EQ(Console("logcount"), count + 2);
    EXPECT_EQ(ConsoleLog(), "\"Sold Laser Beam. Now Lv. 3\"");
    EXPECT_EQ(Get(laser, "image_index"), 1);

    // Finished and owned: the sale block's frame replaces "unavailable" away from the mouse.
    Hover(laser, false, 6);
    Set(m_gameState, "ap", 0);
    Input(Nothing());
    EXPECT_EQ(Get(laser, "can_buy"), 0);
    EXPECT_EQ(Get(laser, "image_index"), 0);
    Set(m_gameState, "finish", 0);
    Input(Nothing());
    EXPECT_EQ(Get(laser, "image_index"), 3);
}

// The buttons work whatever is open or hidden.
TEST_F(AbilityButtons, PausesAndAHiddenHudDoNotStopTheButtons)
{
    SetEvery(OBJ_MENU, "pause", 1);
    SetEvery(OBJ_SHOP, "pause", 1);
    SetEvery(OBJ_MENU, "times_to_rewind", 0);
    Set(m_gameState, "ap", 10);
    Input(Keys({}, {49}));
    EXPECT_EQ(Get(m_gameState, "autofire"), 1);
}

// What each member draws beside its sprite; the label and question marks at (x + 80, y + offset).
struct Looks {
    const char* label;
    const char* mystery; // null: never hidden
    double offset;
    double panelOffset;
    const char* owned;
    const char* unowned;
};
const Looks kLooks[] = {
    {"AUTOFIRE", nullptr, 25, 0, "Purchase: Add. DMG\nAutomatically fire your\nmain weapon.",
     "Purchase: Unlocks AF.\nAutomatically fire your\nmain weapon."},
    {"TURRET L", "?????? ?", 25, 0, "Purchase: Add. DMG\nSummon a Turret (L) to dish \nmore damage.",
     "Purchase: Unlocks T_L.\nSummon a Turret (L) to\ndish more damage."},
    {"TURRET R", "?????? ?", 25, 0, "Purchase: Add. DMG\nSummon a Turret (R) to\ndish more damage.",
     "Purchase: Unlocks T_R.\nSummon a Turret (R) to\ndish more damage."},
    {"SUPPORT \nSTRIKE", "??????? \n??????", 10, 0, "Purchase: Add. DMG\nCall a deadly strike that\ncan randomly do more hits.",
     "Purchase: Unlocks S_S.\nCall a deadly strike that\ncan randomly do more hits."},
    {"GRENADE \nLAUNCHER", "??????? \n????????", 10, 0, "Purchase: Add. DMG\nLob powerful grenades that \noverflows excess DMG.",
     "Purchase: Unlocks G_L.\nLob powerful grenades that \noverflows excess DMG."},
    {"CONJURED \nSWORD", "???????? \n?????", 10, 0, "Purchase: Add. DMG\nCause chaos with a deadly\n multi-hitting sword.",
     "Purchase: Unlocks C_S.\nCause chaos with a deadly\n multi-hitting sword."},
    {"LASER \nBEAM", "????? \n????", 10, 0, "Purchase: Add. DMG\nDestroy enemies till there \nis nothing left of them.",
     "Purchase: Unlocks L_B.\nDestroy enemies till there \nis nothing left of them."},
    {"BL. HOLE\nLAUNCHER", "????? ????\n????????", 9, -32, "Purchase: Add. DMG\nDamage the universe. \nThat's ok. Probably.",
     "Purchase: Unlocks BH_L.\nDamage the universe. \nThat's ok. Probably."},
};

class ButtonDrawing : public AbilityButtons {
protected:
    void SetUp() override
    {
        AbilityButtons::SetUp();
        for (const char* name : {"draw_set_font", "draw_set_colour", "draw_text", "draw_text_transformed", "draw_sprite"})
            GameHarness::WrapBuiltin(name);
    }
    // The calls of one Draw GUI. A text drawn smaller reads as drawn at its place, its scale kept aside:
    // the look of a text and its fit are checked apart.
    std::vector<std::string> DrawGui(int member)
    {
        GameHarness::Calls().clear();
        m_scales.clear();
        PerformEvent_Instance(Button(member), Button(member), EVENT_DRAW, DRAW_GUI);
        for (GameHarnessCall& call : GameHarness::Calls()) {
            if (call.name != "draw_text_transformed")
                continue;
            EXPECT_EQ(call.arguments.size(), 6u);
            EXPECT_EQ(call.arguments[3], call.arguments[4]) << "a text keeps its shape";
            EXPECT_EQ(call.arguments[5], "0") << "a text stays level";
            m_scales[call.arguments[2].substr(1, call.arguments[2].size() - 2)] = std::stod(call.arguments[3]);
            call.name = "draw_text";
            call.arguments.resize(3);
        }
        return Log();
    }
    // The scale the last Draw GUI drew a text at, 1 for full size.
    double ScaleOf(const std::string& text) { return m_scales.count(text) ? m_scales[text] : 1; }
    double WidthOf(const std::string& text)
    {
        CallWith("draw_set_font", {Real(2)});
        return std::stod(CallWith("string_width", {Text(text.c_str())}));
    }
    std::map<std::string, double> m_scales;
    static std::string TextAt(double x, double y, const std::string& text)
    {
        return "draw_text(" + Number(x) + ", " + Number(y) + ", \"" + text + "\")";
    }
    static std::string Colour(double colour) { return "draw_set_colour(" + Number(colour) + ")"; }
};

TEST_F(ButtonDrawing, EachMemberShowsItsNameOrQuestionMarksItsPriceAndItsLevel)
{
    const double levelZeroPrice[8] = {2, 6, 6, 15, 30, 50, 75, 100};
    struct Case {
        const char* what;
        double level, ap, finish;
        bool affordable, named;
    };
    const Case cases[] = {
        {"unknown and short", 0, 0, 0, false, false},
        {"affordable", 0, 1000, 0, true, true},
        {"owned but short", 1, 0, 0, false, true},
        {"finished", 0, 0, 1, false, true},
    };
    for (const Case& c : cases) {
        for (int m = 0; m < 8; m++) {
            SCOPED_TRACE(std::string(c.what) + ": " + kMembers[m].level);
            const Looks& looks = kLooks[m];
            Set(m_gameState, "ap", c.ap);
            Set(m_gameState, "finish", c.finish);
            Set(m_gameState, kMembers[m].level, c.level);
            Input(Nothing());
            double x = BUTTON_X, y = FIRST_BUTTON_Y + BUTTON_SPACING * m;
            double price = levelZeroPrice[m];
            std::vector<std::string> expected = {
                "draw_set_font(2)",
                Colour(c.affordable ? AFFORDABLE : SHORT),
                TextAt(x + 80, y + looks.offset, c.named || !looks.mystery ? looks.label : looks.mystery),
                TextAt(x + 180, y + 40, "COST: " + Number(price) + " AP"),
                TextAt(x + 180, y + 10, "Lv. " + Number(c.level)),
                Colour(-1)};
            if (m == AUTOFIRE)
                expected.push_back("draw_set_font(-1)");
            EXPECT_EQ(DrawGui(m), expected);
            Set(m_gameState, kMembers[m].level, 0);
        }
    }
}

// Under the mouse the panel at the button's own object's first instance, the text in black 216 px to its
// left; the black-hole button's panel stands 32 px above.
TEST_F(ButtonDrawing, TheTooltipShowsUnderTheMouseOnly)
{
    for (int m = 0; m < 8; m++) {
        for (double level : {0.0, 2.0}) {
            SCOPED_TRACE(std::string(kMembers[m].level) + " at " + Number(level));
            const Looks& looks = kLooks[m];
            Set(m_gameState, kMembers[m].level, level);
            Set(m_gameState, "ap", 1000);
            Hover(Button(m), true, m);
            Input(Nothing());
            std::vector<std::string> log = DrawGui(m);
            std::vector<std::string> tooltip = {
                "draw_sprite(94, 0, -128, " + Number(-28 + looks.panelOffset) + ")", Colour(0),
                TextAt(-128 - 216, -28 + looks.panelOffset + 12, level > 0 ? looks.owned : looks.unowned), Colour(-1)};
            ASSERT_GE(log.size(), 5u + tooltip.size());
            EXPECT_EQ(std::vector<std::string>(log.begin() + 5, log.begin() + 5 + long(tooltip.size())), tooltip);

            Hover(Button(m), false, m);
            Input(Nothing());
            for (const std::string& line : DrawGui(m))
                EXPECT_EQ(line.find("draw_sprite"), std::string::npos) << line;
            Set(m_gameState, kMembers[m].level, 0);
        }
    }
}

TEST_F(ButtonDrawing, PricesFromOneThousandShowInThousands)
{
    struct Case {
        double cost;
        const char* shown;
        double column;
    };
    const Case cases[] = {
        {999, "COST: 999 AP", 180}, {1000, "COST: 1K AP", 172},   {1020, "COST: 1.02K AP", 172},
        {1500, "COST: 1.50K AP", 172}, {1002, "COST: 1.00K AP", 172}, {1234, "COST: 1.23K AP", 172},
        {2, "COST: 2 AP", 180},         {10000, "COST: 10K AP", 172}, {12340, "COST: 12.34K AP", 172},
        {123400, "COST: 123.40K AP", 172}, {1e6, "COST: 1000K AP", 172},
    };
    double x = BUTTON_X, y = FIRST_BUTTON_Y + BUTTON_SPACING * SUPPORT_STRIKE;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cost);
        Set(Button(SUPPORT_STRIKE), "total_cost", c.cost);
        std::vector<std::string> log = DrawGui(SUPPORT_STRIKE);
        ASSERT_EQ(log.size(), 6u);
        EXPECT_EQ(log[3], TextAt(x + c.column, y + 40, c.shown));
        EXPECT_EQ(log[4], TextAt(x + c.column, y + 10, "Lv. 0"));
        // Full size while it fits the button, else just small enough to end 4 px inside its edge.
        double width = WidthOf(c.shown), room = 256 - 4 - c.column;
        if (width <= room)
            EXPECT_EQ(ScaleOf(c.shown), 1) << width << " px";
        else
            EXPECT_NEAR(ScaleOf(c.shown) * width, room, 1e-9);
        EXPECT_EQ(ScaleOf("Lv. 0"), 1);
    }
}

// Every text a button draws lies inside the rectangle its sprite draws, measured in the font the game
// ships as the runtime measures it, scaled as it is drawn. The rectangle's edge is drawn 1 px inside the
// sprite with a 2 px line, so a text ends by x + width - 2; a bar runs along the bottom from 6 px above
// it, and every text ends above the bar. A name line stays left of the price column (x + 172); a
// tooltip line stays inside the panel, whose right edge is x + 8. The prices run through every plain
// one and the thousands form past 10.00K (9995 on), then on to prices no run will see: there is no
// level cap, and AP has no ceiling.
TEST_F(ButtonDrawing, EveryTextFitsItsButtonInTheShippedFont)
{
    std::map<std::string, std::pair<double, double>> sizes;
    auto checkDrawn = [&](int member, const std::string& when) {
        CInstance* button = Button(member);
        double x = Get(button, "x"), y = Get(button, "y");
        std::vector<RValue> sprite = {Real(Get(button, "sprite_index"))};
        double right = x + std::stod(CallWith("sprite_get_width", sprite)) - 2;
        double bar = y + std::stod(CallWith("sprite_get_height", sprite)) - 6;
        GameHarness::Calls().clear();
        PerformEvent_Instance(button, button, EVENT_DRAW, DRAW_GUI);
        int texts = 0;
        for (const GameHarnessCall& call : GameHarness::Calls()) {
            bool scaled = call.name == "draw_text_transformed";
            if (call.name != "draw_text" && !scaled)
                continue;
            texts++;
            ASSERT_EQ(call.arguments.size(), scaled ? 6u : 3u);
            std::string text = call.arguments[2].substr(1, call.arguments[2].size() - 2);
            double atX = std::stod(call.arguments[0]), atY = std::stod(call.arguments[1]);
            double xscale = scaled ? std::stod(call.arguments[3]) : 1, yscale = scaled ? std::stod(call.arguments[4]) : 1;
            if (!sizes.count(text)) {
                CallWith("draw_set_font", {Real(2)});
                sizes[text] = {std::stod(CallWith("string_width", {Text(text.c_str())})),
                               std::stod(CallWith("string_height", {Text(text.c_str())}))};
            }
            double width = sizes[text].first * xscale, height = sizes[text].second * yscale;
            std::string what = kMembers[member].level + (" " + when) + ": \"" + text + "\" at (x + " +
                               Number(atX - x) + ", y + " + Number(atY - y) + "), " + Number(width) + " x " +
                               Number(height) + " px";
            if (atX - x == -216) {
                EXPECT_LE(atX + width, x + 8) << what;
                continue;
            }
            EXPECT_GE(atX, x + 2) << what;
            EXPECT_GE(atY, y + 2) << what;
            EXPECT_LE(atX + width, atX - x == 80 ? x + 172 : right) << what;
            EXPECT_LE(atY + height, bar) << what;
        }
        EXPECT_GE(texts, 3) << kMembers[member].level << " " << when << ": the name, the price and the level";
    };
    for (int m = 0; m < 8; m++) {
        for (double level : {0.0, 1.0}) {
            for (double ap : {0.0, 1e9}) {
                Set(m_gameState, kMembers[m].level, level);
                Set(m_gameState, "ap", ap);
                Hover(Button(m), true, m);
                Input(Nothing());
                checkDrawn(m, "at level " + Number(level) + " with " + Number(ap) + " AP, under the mouse");
                Hover(Button(m), false, m);
            }
        }
        Set(m_gameState, kMembers[m].level, 0);
    }
    Set(m_gameState, "ap", 0);
    Input(Nothing());
    std::vector<double> prices;
    for (int price = 0; price <= 12000; price++)
        prices.push_back(price);
    for (double far : {99994.0, 99995.0, 123456.0, 999995.0, 1e7, 123456789.0, 1e12, 1e15})
        prices.push_back(far);
    for (double price : prices) {
        Set(Button(SUPPORT_STRIKE), "total_cost", price);
        Set(m_gameState, "support_strike", price);
        checkDrawn(SUPPORT_STRIKE, "at price " + Number(price));
        if (HasFailure())
            return;
    }
}

TEST_F(ButtonDrawing, NothingIsDrawnWithoutTheHudWhileTheButtonsStillWork)
{
    Set(m_gameState, "ap", 100);
    for (double rewinds : {0.0, -1.0}) {
        SetEvery(OBJ_MENU, "times_to_rewind", rewinds);
        for (int m = 0; m < 8; m++) {
            Hover(Button(m), m == TURRET_L, m);
            EXPECT_EQ(DrawGui(m), std::vector<std::string>{}) << kMembers[m].level;
            Hover(Button(m), false, m);
        }
    }
    Input(Keys({}, {52}));
    EXPECT_EQ(Get(m_gameState, "support_strike"), 1);
}

// The turrets' titles: masked until either turret is owned, AP covers the price or the game is finished;
// in the frame of a purchase the colour still says affordable.
TEST_F(ButtonDrawing, TheTurretTitlesRevealTogether)
{
    double yl = FIRST_BUTTON_Y + BUTTON_SPACING * TURRET_L + 25, yr = FIRST_BUTTON_Y + BUTTON_SPACING * TURRET_R + 25;
    Set(m_gameState, "ap", 5);
    Input(Nothing());
    EXPECT_EQ(DrawGui(TURRET_L)[2], TextAt(820, yl, "?????? ?"));
    EXPECT_EQ(DrawGui(TURRET_R)[2], TextAt(820, yr, "?????? ?"));

    // The left button steps first: its purchase leaves the right one short in the same step.
    Set(m_gameState, "ap", 6);
    Input(Keys({}, {50}));
    ASSERT_EQ(Get(m_gameState, "turret_l"), 1);
    ASSERT_EQ(Get(m_gameState, "ap"), 0);
    std::vector<std::string> left = DrawGui(TURRET_L), right = DrawGui(TURRET_R);
    EXPECT_EQ(left[1], Colour(AFFORDABLE)) << "the purchase's frame";
    EXPECT_EQ(left[2], TextAt(820, yl, "TURRET L"));
    EXPECT_EQ(right[1], Colour(SHORT));
    EXPECT_EQ(right[2], TextAt(820, yr, "TURRET R")) << "owning either reveals both";
    Input(Nothing());
    EXPECT_EQ(DrawGui(TURRET_L)[1], Colour(SHORT));
}

// The drawn frame read back from the window, with the mouse where the playback records put it; the
// cases play on one started game, restarted between them through the game's own restart.
class ButtonPixels : public AbilityButtons {
protected:
    void SetUp() override
    {
        m_game.UseWindow();
        AbilityButtons::SetUp();
    }
    static GamePlaybackFrame MouseAt(int32_t x, int32_t y)
    {
        GamePlaybackFrame frame;
        frame.mouseX = x;
        frame.mouseY = y;
        return frame;
    }
    // Pixels of the rectangle within 10 of the colour in every channel.
    static int Near(int32_t left, int32_t top, int32_t width, int32_t height, int r, int g, int b)
    {
        int n = 0;
        for (uint32_t p : Pixels(left, top, width, height)) {
            int pr = int(p & 0xFF), pg = int(p >> 8 & 0xFF), pb = int(p >> 16 & 0xFF);
            n += std::abs(pr - r) <= 10 && std::abs(pg - g) <= 10 && std::abs(pb - b) <= 10;
        }
        return n;
    }
    // The rectangle in one read of the window, rows from the top.
    static std::vector<uint32_t> Pixels(int32_t left, int32_t top, int32_t width, int32_t height)
    {
        return GameHarness::WindowPixels(left, top, width, height);
    }
};

// A text drawn smaller is drawn with the texture filter on, so its glyphs keep their strokes (unfiltered,
// a shrunk T loses its bar), and the filter is left as the frame had it; a price that fits is drawn
// without touching the filter.
TEST_F(ButtonPixels, AShrunkTextIsFilteredAndTheFilterIsLeftAsFound)
{
    for (const char* name : {"gpu_set_texfilter", "draw_text_transformed"})
        GameHarness::WrapBuiltin(name);
    for (bool before : {false, true}) {
        SCOPED_TRACE(before ? "filter on" : "filter off");
        CallWith("gpu_set_texfilter", {Real(before ? 1 : 0)});
        GameHarness::Calls().clear();
        Input(MouseAt(100, 700));
        std::vector<std::string> log = Log();
        // Autofire's and the turrets' prices fit; the five others' are shrunk.
        int shrunk = 0;
        for (size_t i = 0; i < log.size(); i++) {
            if (log[i].rfind("draw_text_transformed", 0) != 0)
                continue;
            shrunk++;
            ASSERT_GE(i, 1u);
            ASSERT_LT(i + 1, log.size());
            EXPECT_EQ(log[i - 1], "gpu_set_texfilter(1)") << log[i];
            EXPECT_EQ(log[i + 1], before ? "gpu_set_texfilter(1)" : "gpu_set_texfilter(0)") << log[i];
        }
        EXPECT_EQ(shrunk, 5);
        EXPECT_EQ(log.size(), 3u * shrunk) << "the filter is touched for shrunk texts only";
        EXPECT_EQ(CallWith("gpu_get_texfilter", {}), before ? "1" : "0");
    }
}

TEST_F(ButtonPixels, TheLabelIsGreenWhileAffordableAndRedWhenShort)
{
    // "AUTOFIRE" at (820, 257), one line of the HUD font; the alignment another drawer left in force
    // decides on which side of x it stands, so both sides are read, above the price's line.
    const int32_t left = 730, top = 257, width = 180, height = 14;
    Set(m_gameState, "ap", 100);
    Input(MouseAt(100, 700));
    int green = Near(left, top, width, height, 141, 198, 39), red = Near(left, top, width, height, 255, 0, 0);
    EXPECT_GT(green, 20);
    EXPECT_EQ(red, 0);

    Set(m_gameState, "ap", 1);
    Input(MouseAt(100, 700));
    EXPECT_EQ(Near(left, top, width, height, 141, 198, 39), 0);
    EXPECT_GT(Near(left, top, width, height, 255, 0, 0), 20);
}

TEST_F(ButtonPixels, TheTooltipPanelAppearsAtItsAnchorOnlyUnderTheMouse)
{
    // Sprite 94 with its origin 224 px from its left edge, anchored at the hovered button: autofire's
    // at (740, 232), the right turret's at (740, 364).
    const int32_t left = 516, width = 232, height = 72, autofireTop = 232, turretTop = 364;
    auto changed = [](const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
        size_t n = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); i++)
            n += a[i] != b[i];
        return n;
    };
    Input(MouseAt(100, 700));
    std::vector<uint32_t> autofireAway = Pixels(left, autofireTop, width, height);
    std::vector<uint32_t> turretAway = Pixels(left, turretTop, width, height);

    Input(MouseAt(860, 260));
    EXPECT_GT(changed(autofireAway, Pixels(left, autofireTop, width, height)), autofireAway.size() / 2);
    EXPECT_EQ(Pixels(left, turretTop, width, height), turretAway);

    Input(MouseAt(860, 392));
    EXPECT_EQ(Pixels(left, autofireTop, width, height), autofireAway) << "gone as the mouse leaves";
    EXPECT_GT(changed(turretAway, Pixels(left, turretTop, width, height)), turretAway.size() / 2);

    Input(MouseAt(100, 700));
    EXPECT_EQ(Pixels(left, turretTop, width, height), turretAway);
}

} // namespace
#endif
