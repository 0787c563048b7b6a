// The pause and options menu in the play room: opening and closing by key and by the options icon,
// the selection, the live labels and descriptions, the volumes, the confirmed actions with their
// notices, saves, deletion and REWIND, and what the draw event draws.
#ifdef VANTREL_BUILT_GAME_ASSETS
#include "game_numbers.h"
#include <filesystem>
#include <fstream>
#include <sstream>

#include "os/load_save.h"
#include "ship_fixture.h"

namespace {

// The panel's 45 also stands as the last argument of the instance_create_depth lines expected
// below, so a changed index has to be changed in those strings too.
constexpr int32_t OBJ_OPTIONS_ICON = 44, OBJ_PANEL = 45;

// Indexed by item number, the same number that mpos holds. These are the fixed texts Create writes
// before any setting is read, so entry 8 says (5) although the deletion count starts at 10. The
// first open step replaces such entries with live ones.
const char* const kCreateLabels[11] = {
    "Resume Game (can press D)", "Music Volume: 0.50",  "Audio Volume: 0.50",   "Manual DMG Pops: ON",
    "?!?!?!: ?!?!?!",            "Show Month/Day/Year", "Toggle Autosaves: ON", "Save Game (Manual)",
    "Delete Save Data (5)",      "Restart Game",        "Exit Game",
};

// Describe, Label and the call log give a string value with its quotation marks, so expected text
// has to be wrapped the same way before comparing. Nothing is escaped: line breaks inside the text
// stay as they are.
std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// Puts the room into one known state before each test and offers helpers that feed single input
// frames, read the menu's variables and labels, and read what the Console was told. Most tests
// open the menu with OpenOn, act through Input or Confirm, then compare the call log, which they
// clear just before the act they check.
class Menu : public PlayRoom {
protected:
    void SetUp() override
    {
        PlayRoom::SetUp();
        m_menu = GameHarness::FirstInstanceOf(OBJ_MENU);
        ASSERT_EQ(GameHarness::InstanceCountOf(OBJ_MENU), 1);
        // Posted, Posts, LogTime and TakenUp look the Console up anew without a null check, so its
        // presence is settled here.
        ASSERT_NE(GameHarness::FirstInstanceOf(OBJ_CONSOLE), nullptr);
        // The fixture set the menu's flags by hand; its own Create puts them back.
        PerformEvent_Instance(m_menu, m_menu, EVENT_CREATE, 0);
        // Later expectations are worked out from these values: a first Right on item 1 gives 0.60
        // because the volume starts at 0.5, and 32 is the manual key whose label reads Spacebar.
        // Written after Create has run, they hold whatever that event did.
        for (auto [name, value] : {std::pair{"music_volume", 0.5}, {"audio_volume", 0.5}, {"manual_key", 32.0},
                                   {"day_month", 0.0}, {"auto_saves", 1.0}})
            m_game.SetGlobal(name, Real(value));
        // REWIND is unlocked at rank 10 exactly, so 0 keeps item 4 locked unless a test raises the
        // rank.
        Set(m_gameState, "vure_rank", 0);
        // Tests count panels exactly, for example one after opening, so panels left over from the
        // room's start must go.
        for (CInstance* panel : Every(OBJ_PANEL))
            Run_InstanceDestroy(panel);
    }
    void TearDown() override
    {
        // The pending room change is a global that outlives the room. Tests that end in a restart
        // leave -200 here, which would otherwise be carried into the next test.
        g_PendingRoomChange = -1;
        // Turns the simulated write failures off again, since the setting does not belong to the
        // fixture's objects and would reach the next test's saves.
        LoadSave_FailWritesAfter(-1);
        PlayRoom::TearDown();
    }

    // Builds one frame of a tap: the pressed keys count as both down and newly pressed, while
    // released keys go only into the release list. A key held over several frames needs a frame
    // built by hand with keysDown alone, as the held Enter test does.
    static GamePlaybackFrame Keys(std::vector<int32_t> pressed, std::vector<int32_t> released = {})
    {
        GamePlaybackFrame frame;
        // Assignment runs from right to left: keysPressed takes over the vector and keysDown then
        // copies it, so both lists hold the same keys.
        frame.keysDown = frame.keysPressed = std::move(pressed);
        frame.keysReleased = std::move(released);
        return frame;
    }
    static GamePlaybackFrame Released(std::vector<int32_t> released) { return Keys({}, std::move(released)); }

    // The menu open on an item, as the D key leaves it, after its first open step.
    void OpenOn(double item)
    {
        // Opening resets mpos to 0, so the item can only be chosen after this frame. The empty
        // frame that follows is an open step without keys, which writes the labels and the
        // description for the chosen item. The log is cleared last, so the opening sound and the
        // panel's creation do not show up in a test's expectations.
        Input(Keys({KEY_D}));
        ASSERT_EQ(Get(m_menu, "pause"), 1);
        Set(m_menu, "mpos", item);
        Input(GamePlaybackFrame{});
        GameHarness::Calls().clear();
    }
    // One step that confirms the item under the marker.
    void Confirm(double item)
    {
        // Setting mpos directly moves the marker without a move sound. The confirmation is sent as
        // a release because a press alone confirms nothing, so the step logs the confirm sound and
        // whatever the item itself does.
        Set(m_menu, "mpos", item);
        Input(Released({KEY_ENTER}));
    }

    // Reads one element of the menu array by index, because Describe answers an array only as its
    // size, "array[11]". The text comes back in quotation marks.
    std::string Label(int32_t item)
    {
        RValue value = Undefined();
        Variable_GetFromObject(reinterpret_cast<ZyObjectBase*>(m_menu), Id("menu"), item, &value, false, false);
        return Take(value);
    }
    std::vector<std::string> Labels()
    {
        std::vector<std::string> labels;
        for (int32_t i = 0; i < 11; i++)
            labels.push_back(Label(i));
        return labels;
    }
    // A Console step that ran after the post took the line up and counted the shared timer down once.
    bool TakenUp() { return Describe(GameHarness::FirstInstanceOf(OBJ_CONSOLE), "log") == "\"\""; }
    std::string Posted() { return LastPostedLine(m_game, GameHarness::FirstInstanceOf(OBJ_CONSOLE)); }
    // Tests compare this count before and after an act, not with a fixed number, since earlier
    // acts in the same test have posted as well.
    double Posts() { return Get(GameHarness::FirstInstanceOf(OBJ_CONSOLE), "logcount"); }
    double LogTime() { return Get(GameHarness::FirstInstanceOf(OBJ_CONSOLE), "logtimer"); }

    // Asks the game's own resolver for the path, so the tests look where saves are really written.
    // The size passed is that of the whole array, as path is a true array here and not a pointer.
    std::string SavePath(const char* name)
    {
        char path[LOADSAVE_PATH_SIZE];
        LoadSave_ResolveSavePath(path, sizeof path, name);
        return path;
    }
    // A file that cannot be opened yields an empty string, so the searches for a key in it fail
    // and the test reports the missing save. Binary mode leaves line ends as they were written.
    std::string ReadSave(const char* name)
    {
        std::ifstream in(SavePath(name), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Found in SetUp after the room exists; tests use it without checking, because SetUp requires
    // exactly one menu.
    CInstance* m_menu = nullptr;
};

TEST_F(Menu, TheCreateEventLeavesItClosedWithItsFirstLabels)
{
    EXPECT_EQ(Get(m_menu, "pause"), 0);
    EXPECT_EQ(Get(m_menu, "visible"), 0);
    EXPECT_EQ(Describe(m_menu, "option_description"), "\"\"");
    EXPECT_EQ(Get(m_menu, "times_to_delete"), 10);
    EXPECT_EQ(Get(m_menu, "times_to_rewind"), 10);
    EXPECT_EQ(Get(m_menu, "space"), 48);
    EXPECT_EQ(Get(m_menu, "mpos"), 0);
    std::vector<std::string> expected;
    for (const char* label : kCreateLabels)
        expected.push_back(Quoted(label));
    EXPECT_EQ(Describe(m_menu, "menu"), "array[11]");
    EXPECT_EQ(Labels(), expected);

    // Closed steps leave the labels as they are; the first open step rewrites the live ones.
    m_game.Step(3);
    EXPECT_EQ(Labels(), expected);
    Input(Keys({KEY_D}));
    // With the fixture's settings three labels change on the first open step: 3 and 8 take new
    // texts, and 5 swaps its order because the item names the format it would switch to, not the
    // one in use.
    EXPECT_EQ(Label(3), Quoted("Manual Shot Key: Spacebar"));
    EXPECT_EQ(Label(8), Quoted("Delete Save Data (10)"));
    EXPECT_EQ(Label(5), Quoted("Show Day/Month/Year"));
}

// The D and Escape handlers as the keyboard pass performs them, a panel from an earlier close
// still narrowing.
TEST_F(Menu, DAndEscapeOpenAndCloseUnlessSomethingElseHoldsTheScreen)
{
    const std::string opening = "audio_play_sound(12, 3, 0)";
    // The fields from open to rewinds are set up before the key event; log and pauseAfter are what
    // it must produce. An empty log means the handler did nothing at all.
    struct Case {
        const char* what;
        int32_t key;
        bool open, box;
        double shopPause, rewinds;
        std::vector<std::string> log;
        double pauseAfter;
    };
    // Sound 12 belongs to opening and sound 10 to closing. Escape only closes, and does so even
    // with no rewinds left, while D then works in neither direction. A shop pause of 0.5 blocks D
    // just as 1 does, so the check must not wait for a full 1.
    const Case cases[] = {
        {"D on a closed menu", KEY_D, false, false, 0, 10, {opening, "instance_create_depth(288, 0, -100, 45)"}, 1},
        {"D on an open menu", KEY_D, true, false, 0, 10, {"audio_play_sound(10, 3, 0)"}, 0},
        {"Escape on an open menu", KEY_ESCAPE, true, false, 0, 10, {"audio_play_sound(10, 3, 0)"}, 0},
        {"Escape on a closed menu", KEY_ESCAPE, false, false, 0, 10, {}, 0},
        {"D with a box", KEY_D, false, true, 0, 10, {}, 0},
        {"Escape with a box", KEY_ESCAPE, true, true, 0, 10, {}, 1},
        {"D with the shop open", KEY_D, false, false, 1, 10, {}, 0},
        {"Escape with the shop open", KEY_ESCAPE, true, false, 1, 10, {}, 1},
        {"D with the shop at 0.5", KEY_D, false, false, 0.5, 10, {}, 0},
        {"D closed, no rewinds left", KEY_D, false, false, 0, 0, {}, 0},
        {"D open, no rewinds left", KEY_D, true, false, 0, 0, {}, 1},
        {"Escape open, no rewinds left", KEY_ESCAPE, true, false, 0, 0, {"audio_play_sound(10, 3, 0)"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The opening creates its panel at depth -100, as the expected call shows, so this settles
        // the depth before the log is compared.
        ASSERT_EQ(Get(m_menu, "depth"), -100) << "the menu stands on the Menu layer";
        Set(m_menu, "pause", c.open);
        // Any item but 0 would do: opening must bring the marker back to 0, and every other
        // outcome must leave this 5 alone.
        Set(m_menu, "mpos", 5);
        Set(m_menu, "times_to_rewind", c.rewinds);
        SetEvery(OBJ_SHOP, "pause", c.shopPause);
        CInstance* box = c.box ? OpenBox() : nullptr;
        // Opening must turn this older panel into an opening one too, with sprite 48 and width 0.
        // In the rows that do not open, its 47 and 0.5 must still be there afterwards. It is
        // created before the log is cleared, so its creation is not counted.
        CInstance* leftover = Create(OBJ_PANEL, 288, 0, -100);
        Set(leftover, "sprite_index", 47);
        Set(leftover, "image_xscale", 0.5);
        GameHarness::Calls().clear();
        // The event is performed directly, without a game step, so no step code can alter the
        // panel's width or the marker between the key and the checks.
        PerformEvent_Instance(m_menu, m_menu, EVENT_KEYPRESS, c.key);
        EXPECT_EQ(Log(), c.log);
        EXPECT_EQ(Get(m_menu, "pause"), c.pauseAfter);
        // Whether the row opens the menu is read from its expected log: the opening sound comes
        // first there and in no other row.
        bool opened = !c.log.empty() && c.log[0] == opening;
        EXPECT_EQ(Get(m_menu, "mpos"), opened ? 0 : 5);
        std::vector<CInstance*> panels = Every(OBJ_PANEL);
        // An opening adds one panel to the leftover, making two; otherwise only the leftover
        // remains. Both are destroyed below, so the next row's count starts from none.
        ASSERT_EQ(panels.size(), opened ? 2u : 1u);
        for (CInstance* panel : panels) {
            EXPECT_EQ(Get(panel, "sprite_index"), opened ? 48 : 47);
            EXPECT_EQ(Get(panel, "image_xscale"), opened ? 0 : 0.5);
            if (opened) {
                EXPECT_EQ(Get(panel, "depth"), -100);
            }
            Run_InstanceDestroy(panel);
        }
        if (box)
            Run_InstanceDestroy(box);
    }
}

// The same handlers reached through the keyboard pass of a step, and the closing by D undone by
// nothing else: Escape after D, D after D.
TEST_F(Menu, KeysReachTheMenuThroughTheKeyboardPass)
{
    Input(Keys({KEY_D}));
    EXPECT_EQ(Get(m_menu, "pause"), 1);
    EXPECT_EQ(Get(m_menu, "visible"), 1) << "the step of the same frame shows it";
    EXPECT_EQ(GameHarness::InstanceCountOf(OBJ_PANEL), 1);
    Input(Keys({KEY_ESCAPE}));
    EXPECT_EQ(Get(m_menu, "pause"), 0);
    EXPECT_EQ(Get(m_menu, "visible"), 0);
    Input(Keys({KEY_D}));
    Input(Keys({KEY_D}));
    EXPECT_EQ(Get(m_menu, "pause"), 0);
    // Two openings and two closings, with one sound each.
    EXPECT_EQ(Count("audio_play_sound"), 4);
}

// A left press over the icon's mask opens the menu as D does; nothing else does. The windowless
// harness reads the mouse at (0, 0), so "over the icon" moves the icon there.
TEST_F(Menu, TheOptionsIconOpensTheMenuOnALeftPressOverItsMaskOnly)
{
    CInstance* icon = GameHarness::FirstInstanceOf(OBJ_OPTIONS_ICON);
    ASSERT_NE(icon, nullptr);
    // The icon's own place serves twice: as the position away from the mouse in the row outside
    // the mask, and to put the icon back at the end.
    double homeX = Get(icon, "x"), homeY = Get(icon, "y");
    // The arrays count buttons from 0 and the two button numbers from 1, with 0 for none. A left
    // press is therefore index 0 with mouseButton 1, and a left release has mouseButton 0 but
    // still mouseLastButton 1.
    auto button = [](int b, bool pressed, bool down, bool released) {
        GamePlaybackFrame frame;
        frame.mousePressed[b] = pressed;
        frame.mouseDown[b] = down;
        frame.mouseReleased[b] = released;
        frame.mouseButton = down ? b + 1 : 0;
        frame.mouseLastButton = b + 1;
        return frame;
    };
    struct Case {
        const char* what;
        GamePlaybackFrame frame;
        bool over, menuOpen, shopOpen, box, opens;
    };
    const Case cases[] = {
        {"left press over the icon", button(0, true, true, false), true, false, false, false, true},
        {"left press outside the mask", button(0, true, true, false), false, false, false, false, false},
        {"the shop open", button(0, true, true, false), true, false, true, false, false},
        {"the menu already open", button(0, true, true, false), true, true, false, false, false},
        {"a conversation on screen", button(0, true, true, false), true, false, false, true, false},
        {"right press", button(1, true, true, false), true, false, false, false, false},
        {"middle press", button(2, true, true, false), true, false, false, false, false},
        {"left held from before", button(0, false, true, false), true, false, false, false, false},
        {"left released", button(0, false, false, true), true, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // At (-8, -8) the mouse at (0, 0) lies 8 pixels right of and below the icon's position,
        // which is inside its mask.
        Set(icon, "x", c.over ? -8 : homeX);
        Set(icon, "y", c.over ? -8 : homeY);
        Set(m_menu, "pause", c.menuOpen);
        Set(m_menu, "mpos", 5);
        SetEvery(OBJ_SHOP, "pause", c.shopOpen);
        CInstance* box = c.box ? OpenBox() : nullptr;
        // Cleared after the box is opened, so that what opening it logs is not taken for the
        // click's doing.
        GameHarness::Calls().clear();
        Input(c.frame);
        if (c.opens) {
            EXPECT_EQ(Log(), (std::vector<std::string>{"audio_play_sound(12, 3, 0)",
                                                        "instance_create_depth(288, 0, -100, 45)"}));
            EXPECT_EQ(Get(m_menu, "pause"), 1);
            EXPECT_EQ(Get(m_menu, "mpos"), 0);
            ASSERT_EQ(GameHarness::InstanceCountOf(OBJ_PANEL), 1);
            EXPECT_EQ(Get(GameHarness::FirstInstanceOf(OBJ_PANEL), "sprite_index"), 48);
        } else {
            EXPECT_EQ(Log(), std::vector<std::string>{});
            EXPECT_EQ(Get(m_menu, "pause"), c.menuOpen);
            EXPECT_EQ(Get(m_menu, "mpos"), 5);
            // No panel is expected even in the row with the menu already open, because that row
            // sets pause by hand and so never ran the opening that creates one.
            EXPECT_EQ(GameHarness::InstanceCountOf(OBJ_PANEL), 0);
        }
        if (box)
            Run_InstanceDestroy(box);
        DestroyEvery(OBJ_PANEL);
        // A frame with no buttons between rows, so the next row's press does not follow directly
        // on this row's held button.
        Input(GamePlaybackFrame{});
    }
    Set(icon, "x", homeX);
    Set(icon, "y", homeY);
}

TEST_F(Menu, TheMoveKeysWrapTheSelectionAndAlwaysSound)
{
    struct Case {
        double from;
        std::vector<int32_t> keys;
        double to;
    };
    // The eleven items form a ring, so Up from 0 gives 10 and Down from 10 gives 0. Keys for
    // opposite directions cancel out: 3 with Up and Down stays 3. Two keys for the same direction
    // count once: 3 with Up and W gives 2, not 1.
    const Case cases[] = {
        {0, {KEY_UP}, 10},          {0, {KEY_W}, 10},          {10, {KEY_DOWN}, 0}, {10, {KEY_S}, 0},
        {3, {KEY_DOWN}, 4},         {3, {KEY_W}, 2},           {3, {KEY_UP, KEY_DOWN}, 3},
        {3, {KEY_W, KEY_S}, 3},     {3, {KEY_UP, KEY_S}, 3},   {3, {KEY_UP, KEY_W}, 2},
    };
    OpenOn(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.from << " with " << c.keys.size() << " keys, first " << c.keys[0]);
        Set(m_menu, "mpos", c.from);
        GameHarness::Calls().clear();
        Input(Keys(c.keys));
        EXPECT_EQ(Get(m_menu, "mpos"), c.to);
        // Exactly one move sound per step, also for the rows where opposite keys leave the marker
        // in place.
        EXPECT_EQ(Log(), std::vector<std::string>{"audio_play_sound(13, 5, 0)"});
    }

    // Closed, the step only hides the menu.
    Set(m_menu, "pause", 0);
    // Shown by hand although closed, so that the step has something to hide. The keys sent with it
    // would move, change a volume or confirm if the step handled input while closed.
    Set(m_menu, "visible", 1);
    Set(m_menu, "mpos", 3);
    GameHarness::Calls().clear();
    Input(Keys({KEY_DOWN, KEY_RIGHT}, {KEY_ENTER}));
    EXPECT_EQ(Get(m_menu, "visible"), 0);
    EXPECT_EQ(Get(m_menu, "mpos"), 3);
    EXPECT_EQ(Log(), std::vector<std::string>{});
}

TEST_F(Menu, AConfirmationAnswersTheReleaseOnceAfterTheMove)
{
    OpenOn(6);
    Input(Keys({KEY_ENTER}));
    EXPECT_EQ(m_game.GlobalReal("auto_saves"), 1) << "a press confirms nothing";
    EXPECT_EQ(Log(), std::vector<std::string>{});

    // Two confirmations in this step would turn autosaves off and on again and leave 1, so the 0
    // below proves there was a single one.
    Input(Released({KEY_ENTER, KEY_SPACE}));
    EXPECT_EQ(Log(), std::vector<std::string>{"audio_play_sound(8, 5, 0)"});
    EXPECT_EQ(m_game.GlobalReal("auto_saves"), 0) << "both released confirm once";
    EXPECT_EQ(Label(6), Quoted("Toggle Autosaves: OFF")) << "the label shows the result in the same step";

    // A move and a release in one step confirm the newly selected item.
    Set(m_menu, "mpos", 4);
    GameHarness::Calls().clear();
    Input(Keys({KEY_DOWN}, {KEY_SPACE}));
    EXPECT_EQ(Get(m_menu, "mpos"), 5);
    EXPECT_EQ(m_game.GlobalReal("day_month"), 1);
    EXPECT_EQ(Log(), (std::vector<std::string>{"audio_play_sound(13, 5, 0)", "audio_play_sound(8, 5, 0)"}));
}

// Enter held down while D opens the menu confirms Resume when it is let go.
TEST_F(Menu, AKeyHeldWhileTheMenuOpensResumesWhenLetGo)
{
    // A marker left on Save Game, so that the release below resumes only if opening really moved
    // it to item 0.
    Set(m_menu, "mpos", 7);
    Input(Keys({KEY_D, KEY_ENTER}));
    ASSERT_EQ(Get(m_menu, "pause"), 1);
    // Down but not newly pressed: the key is simply still held, which must confirm nothing.
    GamePlaybackFrame held;
    held.keysDown = {KEY_ENTER};
    Input(held);
    ASSERT_EQ(Get(m_menu, "pause"), 1);
    GameHarness::Calls().clear();
    Input(Released({KEY_ENTER}));
    EXPECT_EQ(Get(m_menu, "pause"), 0);
    EXPECT_EQ(Get(m_menu, "visible"), 1) << "still shown until the next step";
    EXPECT_EQ(Log(), (std::vector<std::string>{"audio_play_sound(8, 5, 0)", "audio_play_sound(10, 3, 0)"}));
    m_game.Step();
    EXPECT_EQ(Get(m_menu, "visible"), 0);
}

TEST_F(Menu, TheVolumeLabelsStepByATenthAndWrapToWholeNumbers)
{
    // Wrapped so that the gain calls appear in the log beside the sounds.
    GameHarness::WrapBuiltin("audio_group_set_gain");
    OpenOn(1);
    // The labels are written before the keys change the volume, so each shows in the next step.
    const char* up[] = {"0.60", "0.70", "0.80", "0.90", "1.00", "0", "0.10"};
    for (const char* expected : up) {
        GameHarness::Calls().clear();
        Input(Keys({KEY_RIGHT}));
        // The expected call is built from the volume as it stands after the step, since the gain
        // must receive the unrounded value and not the two decimals of the label.
        double volume = m_game.GlobalReal("music_volume");
        EXPECT_EQ(Log(), (std::vector<std::string>{"audio_play_sound(8, 5, 0)",
                                                    "audio_group_set_gain(2, " + Number(volume) + ", 0)"}));
        Input(GamePlaybackFrame{});
        EXPECT_EQ(Label(1), Quoted(std::string("Music Volume: ") + expected));
    }
    EXPECT_EQ(m_game.GlobalReal("music_volume"), 0.1);
    m_game.SetGlobal("music_volume", Real(0));
    Input(Keys({KEY_LEFT}));
    EXPECT_EQ(m_game.GlobalReal("music_volume"), 1) << "exactly 1";
    Input(GamePlaybackFrame{});
    EXPECT_EQ(Label(1), Quoted("Music Volume: 1"));

    m_game.SetGlobal("music_volume", Real(0.5));
    // The same downwards: 0.5 less five tenths leaves a tiny remainder, shown as "0.00", and only
    // the next Left wraps to a whole 1.
    const char* down[] = {"0.40", "0.30", "0.20", "0.10", "0.00", "1"};
    for (const char* expected : down) {
        Input(Keys({KEY_LEFT}));
        Input(GamePlaybackFrame{});
        EXPECT_EQ(Label(1), Quoted(std::string("Music Volume: ") + expected));
    }

    // Left wins over Right; neither acts off the two volume items.
    m_game.SetGlobal("music_volume", Real(0.5));
    Input(Keys({KEY_LEFT, KEY_RIGHT}));
    EXPECT_DOUBLE_EQ(m_game.GlobalReal("music_volume"), 0.4);
    // Items with no volume must not even make the confirm sound when Left or Right is pressed.
    for (double item : {0.0, 3.0, 10.0}) {
        Set(m_menu, "mpos", item);
        GameHarness::Calls().clear();
        Input(Keys({KEY_RIGHT}));
        Input(Keys({KEY_LEFT}));
        EXPECT_EQ(Log(), std::vector<std::string>{}) << item;
    }
    EXPECT_DOUBLE_EQ(m_game.GlobalReal("music_volume"), 0.4);
    EXPECT_EQ(m_game.GlobalReal("audio_volume"), 0.5);
}

// The sound-effect volume goes to audio group 1 at once; the music's sounds keep their gain.
TEST_F(Menu, TheSoundEffectVolumeReachesItsGroupAtOnce)
{
    GameHarness::WrapBuiltin("audio_group_set_gain");
    // Sound 1 stands for the music and sound 8 for the effects. The gain is read before anything
    // changes, so the check below can tell that raising the effects left the music alone.
    double musicGain = Call("audio_sound_get_gain", {1});
    OpenOn(2);
    Input(Keys({KEY_RIGHT}));
    EXPECT_DOUBLE_EQ(m_game.GlobalReal("audio_volume"), 0.6);
    EXPECT_EQ(Count("audio_group_set_gain"), 1);
    // The gain comes back at single precision, so the exact comparison needs 0.6 rounded to float
    // first; the double 0.6 would differ.
    EXPECT_EQ(Call("audio_sound_get_gain", {8}), double(0.6f));
    EXPECT_EQ(Call("audio_sound_get_gain", {1}), musicGain);

    // Confirming item 1 raises the music as Right does, through the action script.
    Set(m_menu, "mpos", 1);
    GameHarness::Calls().clear();
    Input(Released({KEY_ENTER}));
    EXPECT_DOUBLE_EQ(m_game.GlobalReal("music_volume"), 0.6);
    EXPECT_EQ(Log(), (std::vector<std::string>{"audio_play_sound(8, 5, 0)",
                                                "audio_group_set_gain(2, " + Number(m_game.GlobalReal("music_volume")) +
                                                    ", 0)"}));
    EXPECT_EQ(Call("audio_sound_get_gain", {1}), double(0.6f));
}

TEST_F(Menu, LabelsAndDescriptionsFollowTheSettings)
{
    struct Case {
        const char* variable; // a global, or "vure_rank" of oGame
        double value;
        int32_t item;
        const char* label;
    };
    // Several rows probe values beside the usual ones. A manual key of 5 reads LMB like 1, ranks 9
    // and 11 leave REWIND hidden on either side of 10, and autosaves at 2 read OFF, since ON needs
    // exactly 1.
    const Case cases[] = {
        {"manual_key", 32, 3, "Manual Shot Key: Spacebar"},
        {"manual_key", 1, 3, "Manual Shot Key: LMB"},
        {"manual_key", 5, 3, "Manual Shot Key: LMB"},
        {"vure_rank", 10, 4, "REWIND (10)"},
        {"vure_rank", 9, 4, "?!?!?!: ?!?!?!"},
        {"vure_rank", 11, 4, "?!?!?!: ?!?!?!"},
        {"day_month", 0, 5, "Show Day/Month/Year"},
        {"day_month", 1, 5, "Show Month/Day/Year"},
        {"auto_saves", 1, 6, "Toggle Autosaves: ON"},
        {"auto_saves", 0, 6, "Toggle Autosaves: OFF"},
        {"auto_saves", 2, 6, "Toggle Autosaves: OFF"},
    };
    OpenOn(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.variable << " " << c.value);
        // The rank is a variable of the game state instance, while the other settings are globals,
        // so the two need different setters.
        if (std::string(c.variable) == "vure_rank")
            Set(m_gameState, "vure_rank", c.value);
        else
            m_game.SetGlobal(c.variable, Real(c.value));
        m_game.Step();
        EXPECT_EQ(Label(c.item), Quoted(c.label));
    }

    // Compared character for character, with line breaks, stray spaces and spelling as the game
    // shows them. The index is the item number.
    const char* descriptions[11] = {
        "Resume the game.\n Can also press D/ESC to close the menu.",
        "Adjust the music volume in increments of 0.10. \nIt goes in order of 0.00-1.00 and loops around.\nCan also "
        "press Left/Right keys to change volume.",
        "Adjust the SFX volume in increments of 0.10. \nIt goes in order of 0.00-1.00 and loops around.\nCan also "
        "press Left/Right keys to change volume.",
        "Toggles whatever to use the spacebar or the \nleft mouse button for your manual shot.",
        "Reset the adventure from the beginning, and update \nyour current REWIND Lvl. Must select \nten times.",
        "Swap the Date on the top left to either show\n Month/Day/Year or Day/Month/Year.",
        "Toggles autosaves on and off.\nWhen on, the game autosaves every single minute.",
        "Save manually.",
        "Delete your save for good.\nYou have to press confirm multiple times before \ndoing so.",
        "Restarts the game - this will save your game too.\nMay help refreshing performance issues.",
        "Close the game - this will also save your game.\n NOTE: Game progression will not happen while the game "
        "\nis closed.",
    };
    // Without rank 10, item 4 would describe itself as LOCKED and not match the list.
    Set(m_gameState, "vure_rank", 10);
    for (int32_t item = 0; item < 11; item++) {
        Set(m_menu, "mpos", item);
        m_game.Step();
        EXPECT_EQ(Describe(m_menu, "option_description"), Quoted(descriptions[item])) << item;
    }
    for (double rank : {9.0, 11.0}) {
        Set(m_gameState, "vure_rank", rank);
        Set(m_menu, "mpos", 4);
        m_game.Step();
        EXPECT_EQ(Describe(m_menu, "option_description"), "\"LOCKED.\"") << rank;
    }
    // The step before this one left LOCKED in place, and no text belongs to item 11, so the same
    // text has to remain.
    Set(m_menu, "mpos", 11);
    m_game.Step();
    EXPECT_EQ(Describe(m_menu, "option_description"), "\"LOCKED.\"") << "an item beyond the list keeps the last one";
}

// Each toggle posts its notice for 240 steps and flips its setting both ways; items that do nothing
// post nothing.
TEST_F(Menu, TheTogglesPostWhatTheyDid)
{
    struct Case {
        int32_t item;
        const char* variable;
        double before, after;
        const char* notice; // null: nothing posted
    };
    // A manual key of 5 goes to 1 just as 32 does; only 1 goes back to 32. In the last two rows
    // auto_saves merely serves as a setting that has to stay untouched.
    const Case cases[] = {
        {3, "manual_key", 32, 1, "M. Shot key is now LMB."},
        {3, "manual_key", 5, 1, "M. Shot key is now LMB."},
        {3, "manual_key", 1, 32, "M. Shot key is now Spacebar."},
        {5, "day_month", 0, 1, "Date now display as DD/MM/YY."},
        {5, "day_month", 1, 0, "Date now display as MM/DD/YY."},
        {6, "auto_saves", 1, 0, "Autosaves are now turned off."},
        {6, "auto_saves", 0, 1, "Autosaves are now turned on."},
        {4, "auto_saves", 1, 1, nullptr}, // REWIND below rank 10
        {11, "auto_saves", 1, 1, nullptr},
    };
    OpenOn(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.item << " " << c.variable << " " << c.before);
        m_game.SetGlobal(c.variable, Real(c.before));
        double posts = Posts(), time = LogTime();
        GameHarness::Calls().clear();
        Confirm(c.item);
        EXPECT_EQ(m_game.GlobalReal(c.variable), c.after);
        if (c.notice) {
            EXPECT_EQ(Posted(), Quoted(c.notice));
            EXPECT_EQ(Posts(), posts + 1);
            // A notice adds 240 to whatever time is left and does not restart the timer. From 100
            // it gives 340, or 339 if the Console already counted down in this same step.
            EXPECT_EQ(LogTime(), time + 240 - (TakenUp() ? 1 : 0));
        } else {
            EXPECT_EQ(Posts(), posts);
            // Confirming REWIND while it is locked must not use up any of its ten confirmations.
            EXPECT_EQ(Get(m_menu, "times_to_rewind"), 10);
        }
        EXPECT_EQ(Log(), std::vector<std::string>{"audio_play_sound(8, 5, 0)"}) << "no sound of its own";
        EXPECT_EQ(Get(m_menu, "pause"), 1);
    }
}

TEST_F(Menu, ResumeClosesAndTheDrawThenDrawsNothing)
{
    // Only the calls that put something on screen are wrapped. The draw event still sets its
    // alignment, colour and font when closed, and those calls would fill the log that has to stay
    // empty here.
    for (const char* name : {"draw_text", "draw_sprite"})
        GameHarness::WrapBuiltin(name);
    OpenOn(0);
    Input(Released({KEY_SPACE}));
    EXPECT_EQ(Get(m_menu, "pause"), 0);
    // The menu is still visible in this frame, so its draw event can still run. That event has to
    // check pause itself, which is what is tested next.
    EXPECT_EQ(Get(m_menu, "visible"), 1);
    GameHarness::Calls().clear();
    PerformEvent_Instance(m_menu, m_menu, EVENT_DRAW, 0);
    EXPECT_EQ(Log(), std::vector<std::string>{});
}

// The save notice only once the pair is written; a failed save names its cause; restart only after a
// save that worked, and Exit after a failed save only once the player was told a second Exit leaves.
TEST_F(Menu, SavingRestartingAndEndingWaitForAGoodSave)
{
    // The wrapped calls are counted and still take effect, as the pending room values checked
    // below show.
    for (const char* name : {"game_restart", "game_end"})
        GameHarness::WrapBuiltin(name);
    const std::string failed = Quoted("Save failed: its checksum file qor_save.qor.tmp could not be written.");
    OpenOn(0);
    // Raises the effects volume to 0.6 through the menu before saving, so the file must show a
    // changed 0.600000 next to the untouched music at 0.500000.
    m_game.SetGlobal("audio_volume", Real(0.5));
    Set(m_menu, "mpos", 2);
    Input(Keys({KEY_RIGHT}));
    Confirm(7);
    EXPECT_EQ(Posted(), Quoted("Your game has been saved."));
    std::string save = ReadSave("qor_save.sav");
    EXPECT_NE(save.find("[Options]"), std::string::npos) << save;
    EXPECT_NE(save.find("SFX_Volume=\"0.600000\""), std::string::npos) << save;
    EXPECT_NE(save.find("Music_Volume=\"0.500000\""), std::string::npos) << save;

    // No write succeeds: the first write of a save is its checksum file under its temporary name.
    LoadSave_FailWritesAfter(0);
    struct Failing {
        int32_t item;
        std::string notice;
        const char* ends; // what the confirmation then asks of the runner, or null
    };
    // The second Exit still tries to save; failing again, it leaves all the same.
    const Failing failing[] = {
        {7, failed, nullptr},
        {9, failed, nullptr},
        {10, Quoted("Save failed: its checksum file qor_save.qor.tmp could not be written. Choose Exit Game again to "
                    "leave without saving."),
         nullptr},
        {10, failed, "game_end"},
    };
    for (const Failing& c : failing) {
        SCOPED_TRACE(c.item);
        double posts = Posts();
        GameHarness::Calls().clear();
        Confirm(c.item);
        EXPECT_EQ(Posts(), posts + 1);
        EXPECT_EQ(Posted(), c.notice);
        EXPECT_EQ(Count("game_restart"), 0);
        EXPECT_EQ(Count("game_end"), c.ends ? 1 : 0);
        // -100 is the pending room after game_end, -200 after game_restart, and -1 means no change
        // is pending.
        EXPECT_EQ(g_PendingRoomChange, c.ends ? -100 : -1);
        EXPECT_EQ(Get(m_menu, "pause"), 1) << "the menu stays open";
    }
    // Both are put back before the good saves: the writes have to work again, and a leftover -100
    // would pass for the result of the next Exit.
    g_PendingRoomChange = -1;
    LoadSave_FailWritesAfter(-1);

    struct Case {
        int32_t item;
        const char* call;
        int32_t pending;
    };
    for (const Case& c : {Case{9, "game_restart", -200}, Case{10, "game_end", -100}}) {
        SCOPED_TRACE(c.item);
        // The earlier save is removed first, so that finding the file afterwards proves this
        // confirmation wrote it.
        std::filesystem::remove(SavePath("qor_save.sav"));
        double posts = Posts();
        GameHarness::Calls().clear();
        Set(m_menu, "mpos", c.item);
        m_game.PlayBack({Released({KEY_ENTER})});
        m_game.Step();
        EXPECT_EQ(Count(c.call), 1);
        EXPECT_EQ(g_PendingRoomChange, c.pending);
        EXPECT_TRUE(std::filesystem::is_regular_file(SavePath("qor_save.sav")));
        EXPECT_EQ(Posts(), posts) << "no notice";
        g_PendingRoomChange = -1;
    }
}

TEST_F(Menu, TenDeletionConfirmationsWithinTheWindowDeleteAndRestart)
{
    GameHarness::WrapBuiltin("game_restart");
    OpenOn(7);
    // A manual save creates both the save and its checksum file, so there is something for the
    // deletion to remove.
    Confirm(7);
    ASSERT_TRUE(std::filesystem::exists(SavePath("qor_save.sav")));
    ASSERT_TRUE(std::filesystem::exists(SavePath("qor_save.qor")));

    // Nine, then a pause: the count and the label come back to 10 after 180 steps.
    for (int n = 9; n >= 1; n--) {
        Confirm(8);
        EXPECT_EQ(Posted(), Quoted(std::to_string(n) + " confirms left til deletion."));
        EXPECT_EQ(Label(8), Quoted("Delete Save Data (" + std::to_string(n) + ")"));
        // Waits 170 steps after counts 9, 6 and 3, and 2 after the others. Each gap stays under
        // 180 while together they come to 522, so the count survives only if every confirmation
        // starts the window afresh.
        m_game.Step(n % 3 == 0 ? 170 : 2);
    }
    // The loop has already run 2 steps since the last confirmation; 176 more make 178, just inside
    // the window. The next 2 reach 180, and the count is back at 10.
    m_game.Step(178 - 2);
    EXPECT_EQ(Get(m_menu, "times_to_delete"), 1) << "within the window";
    m_game.Step(2);
    EXPECT_EQ(Get(m_menu, "times_to_delete"), 10);
    EXPECT_EQ(Label(8), Quoted("Delete Save Data (10)"));

    // A full second round of nine, closely spaced, brings the count down to 1 again with the files
    // still in place and no restart asked for.
    for (int n = 9; n >= 1; n--) {
        Confirm(8);
        m_game.Step(3);
    }
    EXPECT_TRUE(std::filesystem::exists(SavePath("qor_save.sav")));
    EXPECT_EQ(Count("game_restart"), 0);
    double posts = Posts();
    Confirm(8);
    EXPECT_EQ(Posted(), Quoted("Goodbye.")) << "posted after the last count in the same step";
    // Two lines in one step: the notice for the last count and then the farewell, which is the one
    // Posted returns.
    EXPECT_EQ(Posts(), posts + 2);
    EXPECT_FALSE(std::filesystem::exists(SavePath("qor_save.sav")));
    EXPECT_FALSE(std::filesystem::exists(SavePath("qor_save.qor")));
    EXPECT_EQ(Count("game_restart"), 1);
    // The restart is pending, and both files are already gone, so this path must not save on its
    // way out as the Restart item does.
    EXPECT_EQ(g_PendingRoomChange, -200);
}

TEST_F(Menu, TheDrawShowsTheColumnMarkerDescriptionAndHelp)
{
    for (const char* name : {"draw_set_halign", "draw_set_valign", "draw_set_colour", "draw_set_font", "draw_text",
                             "draw_sprite"})
        GameHarness::WrapBuiltin(name);
    OpenOn(10);
    GameHarness::Calls().clear();
    PerformEvent_Instance(m_menu, m_menu, EVENT_DRAW, 0);
    // The list is in drawing order, and the comparison needs every call in its place. Labels lie
    // 48 apart from y 216, so item 10 is at 696. The marker goes by the same spacing from 206,
    // which puts it at 686 for item 10, ten pixels above the label's middle line.
    std::vector<std::string> expected = {"draw_set_halign(0)", "draw_set_valign(1)", "draw_set_colour(0)",
                                         "draw_set_font(2)"};
    // The labels already carry quotation marks, the form in which the log shows string arguments,
    // so they go into the expected lines unchanged.
    std::vector<std::string> labels = Labels();
    for (int i = 0; i < 11; i++)
        expected.push_back("draw_text(408, " + std::to_string(216 + 48 * i) + ", " + labels[size_t(i)] + ")");
    expected.push_back("draw_set_halign(1)");
    expected.push_back("draw_text(510, 140, " + Describe(m_menu, "option_description") + ")");
    expected.push_back("draw_sprite(49, 0, 386, 686)");
    expected.push_back("draw_text(510, 740, \"Spacebar/Enter to Confirm\")");
    expected.push_back("draw_text(510, 720, \"W/S/Up/Down Keys to Select Up/Down\")");
    for (const char* reset : {"draw_set_halign(-1)", "draw_set_colour(-1)", "draw_set_valign(-1)"})
        expected.push_back(reset);
    EXPECT_EQ(Log(), expected);
    EXPECT_EQ(labels[10], "\"Exit Game\"");
    // The resets pass -1, which reads back as 0 for both alignments and as white for the colour.
    // The font is not reset and stays at 2.
    EXPECT_EQ(Call("draw_get_halign", {}), 0);
    EXPECT_EQ(Call("draw_get_valign", {}), 0);
    EXPECT_EQ(Call("draw_get_colour", {}), 16777215);
    EXPECT_EQ(Call("draw_get_font", {}), 2);

    Set(m_menu, "mpos", 0);
    GameHarness::Calls().clear();
    PerformEvent_Instance(m_menu, m_menu, EVENT_DRAW, 0);
    EXPECT_NE(Log().size(), 0u);
    // Position 17 in the log is the marker: four settings, eleven labels, then the alignment
    // change and the description come before it.
    EXPECT_EQ(Log()[4 + 11 + 2], "draw_sprite(49, 0, 386, 206)");

    Set(m_menu, "pause", 0);
    GameHarness::Calls().clear();
    PerformEvent_Instance(m_menu, m_menu, EVENT_DRAW, 0);
    // Closed, the event still sets and resets the drawing state but puts no text or sprite between
    // the two.
    EXPECT_EQ(Log(), (std::vector<std::string>{"draw_set_halign(0)", "draw_set_valign(1)", "draw_set_colour(0)",
                                                "draw_set_font(2)", "draw_set_halign(-1)", "draw_set_colour(-1)",
                                                "draw_set_valign(-1)"}));
}

// REWIND at rank 10: ten confirmations close the menu, start the banner and block D; the banner's
// moment performs the rewind within alarm 1's window.
TEST_F(Menu, TenRewindConfirmationsStartTheBannerThatRewinds)
{
    for (const char* name : {"layer_sequence_create", "game_restart"})
        GameHarness::WrapBuiltin(name);
    Set(m_gameState, "vure_rank", 10);
    // A level and a rank well away from their starting values, so that the 1 and 0 found in the
    // save at the end can only come from the rewind.
    Set(m_gameState, "p_lvl", 40);
    OpenOn(4);
    EXPECT_EQ(Label(4), Quoted("REWIND (10)"));
    for (int n = 9; n >= 1; n--) {
        Confirm(4);
        EXPECT_EQ(Posted(), Quoted(std::to_string(n) + " confirms left til REWIND."));
        EXPECT_EQ(Label(4), Quoted("REWIND (" + std::to_string(n) + ")"));
        // Five steps between confirmations keep the count well inside its window of 180.
        m_game.Step(5);
    }
    EXPECT_EQ(Count("layer_sequence_create"), 0);
    GameHarness::Calls().clear();
    Confirm(4);
    EXPECT_EQ(Posted(), Quoted("0 confirms left til REWIND."));
    // The tenth confirmation sounds first, then starts the banner, and only then closes the menu
    // with its closing sound.
    EXPECT_EQ(Log(), (std::vector<std::string>{"audio_play_sound(8, 5, 0)",
                                                "layer_sequence_create(\"Text\", 518, 416, 1)",
                                                "audio_play_sound(10, 3, 0)"}));
    EXPECT_EQ(Get(m_menu, "pause"), 0);
    // The count stays at 0 after the menu closes. That 0 is what keeps D from opening it again
    // while the banner runs.
    EXPECT_EQ(Get(m_menu, "times_to_rewind"), 0);

    // D can no longer open the menu; further confirmations count nothing.
    Input(Keys({KEY_D}));
    EXPECT_EQ(Get(m_menu, "pause"), 0);
    // The confirming step and the step with D have already run, so the count begins at 2. The
    // loop's limit also ends the test if the restart never comes.
    int steps = 2;
    while (steps < 180 && Count("game_restart") == 0) {
        m_game.Step();
        steps++;
    }
    EXPECT_LT(steps, 180) << "the rewind comes before alarm 1 gives the count back";
    EXPECT_EQ(Count("game_restart"), 1);
    std::string save = ReadSave("qor_save.sav");
    EXPECT_NE(save.find("Plvl=\"1.000000\""), std::string::npos) << save;
    EXPECT_NE(save.find("Vure Rank=\"0.000000\""), std::string::npos) << save;
}

// The menu as the application surface holds it before the screen effect: the marker where it belongs,
// the labels' black glyphs on the light panel drawn before them.
class MenuPixels : public Menu {
protected:
    void SetUp() override
    {
        // The window is asked for before the base SetUp sets up the room, as these tests read back
        // real pixels.
        m_game.UseWindow();
        Menu::SetUp();
    }
    uint32_t SurfacePixel(double surface, int x, int y)
    {
        return uint32_t(Call("surface_getpixel", {surface, double(x), double(y)}));
    }
    // Red is in the lowest byte, then green, then blue, and all three must be below 0x50. The
    // panel's 0xF2EBE4 has 0xE4 as its red and is therefore not dark.
    static bool Dark(uint32_t bgr) { return (bgr & 0xFF) < 0x50 && ((bgr >> 8) & 0xFF) < 0x50 && (bgr >> 16) < 0x50; }
};

TEST_F(MenuPixels, TheMarkerAndTheLabelsLieOverThePanel)
{
    const uint32_t panel = 0xF2EBE4; // the panel's inside, #e4ebf2 as the surface answers it
    Input(Keys({KEY_D}));
    ASSERT_EQ(Get(m_menu, "pause"), 1);
    // Opening starts the panel at width 0. Setting the full width by hand spares the test from
    // waiting for it to unroll and puts it behind all the spots read below.
    for (CInstance* shown : Every(OBJ_PANEL))
        Set(shown, "image_xscale", 1); // unrolled
    Set(m_menu, "mpos", 3);
    m_game.Step(2);
    double application = Get(m_gameState, "application_surface");
    // This spot lies left of the marker at 386 and the labels at 408, so nothing but the panel
    // should colour it.
    ASSERT_EQ(SurfacePixel(application, 300 + 8, 600), panel) << "the panel is drawn";

    // The marker: sprite 49 drawn on the panel's colour elsewhere gives the same 16 x 16 pixels.
    double reference = Call("surface_create", {16, 16});
    Call("surface_set_target", {reference});
    Call("draw_clear", {double(panel)});
    Call("draw_sprite", {49, 0, 0, 0});
    // Drawing has to go back to the normal target before the game draws again or the reference is
    // read.
    Call("surface_reset_target", {});
    int differ = 0;
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) {
            uint32_t expected = SurfacePixel(reference, x, y);
            // Counts the reference pixels that differ from the bare panel. Without this, a sprite
            // that drew nothing would match an empty panel and the comparison would pass.
            differ += expected != panel;
            // For item 3 the marker's top is at 206 + 144 = 350.
            ASSERT_EQ(SurfacePixel(application, 386 + x, 206 + 48 * 3 + y), expected) << x << "," << y;
        }
    EXPECT_GT(differ, 40) << "the sprite covers the spot";
    Call("surface_free", {reference});

    // Item 0's label: dark glyph pixels among the panel's.
    int dark = 0, light = 0;
    // The area is 21 rows around the label's middle line at 216 and 192 columns from its left
    // edge, 4032 pixels in all. The limits below ask only for some glyphs and plenty of bare
    // panel, so they do not depend on the exact letter shapes.
    for (int y = 206; y <= 226; y++)
        for (int x = 408; x < 600; x++) {
            uint32_t pixel = SurfacePixel(application, x, y);
            dark += Dark(pixel);
            light += pixel == panel;
        }
    EXPECT_GT(dark, 50);
    EXPECT_GT(light, 1000);

    // Closed, the same place shows the panel alone.
    Input(Keys({KEY_ESCAPE}));
    // Closing makes the panel narrow, so it is set to full width again. Otherwise the room behind
    // could show through and add dark pixels of its own.
    for (CInstance* shown : Every(OBJ_PANEL))
        Set(shown, "image_xscale", 1);
    m_game.Step();
    dark = 0;
    for (int y = 206; y <= 226; y++)
        for (int x = 408; x < 600; x++)
            dark += Dark(SurfacePixel(application, x, y));
    EXPECT_EQ(dark, 0);
}

} // namespace
#endif
