// Speakers, the page-variable reset, the line scripts, text events, the player documents, the
// demonstration pair and the dialogue debug object, on the built game.
#include "game_numbers.h"
#include "dialogue_fixture.h"
#ifdef VANTREL_BUILT_GAME_ASSETS

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "instance/variable_access.h"
#include "support/script_values.h"

namespace {

constexpr int32_t OBJ_TEXTEVENT = 58, OBJ_EXAMPLE = 60, OBJ_PLAYER = 61;

// The demonstration pair is gone by the time a case of this fixture starts, so a case that needs a
// player or a speaker makes its own with Create or MakeSpeaker.
class SpeakerTest : public DialogueTest {
protected:
    // Returns null when the builtin's result is neither a number nor an instance, because CallReal
    // gives NAN for such values. The id is looked up again so that callers can read the instance's
    // fields directly.
    CInstance* Create(int32_t object, double x = 0, double y = 0, const char* layer = "Instances")
    {
        double id = CallReal("instance_create_layer", {Real(x), Real(y), Text(layer), Real(object)});
        return std::isnan(id) ? nullptr : InstanceIdMap_Find(int32_t(id));
    }
    // Steps holding the keys, then one step with none held.
    void Hold(const std::vector<int32_t>& keys, int steps)
    {
        // A key counts as pressed in the first frame alone but as down in each held frame, as with
        // a real key. Code that reacts to the press therefore runs once, and code that reads the
        // held state runs on every step.
        std::vector<GamePlaybackFrame> records;
        for (int s = 0; s < steps; s++) {
            GamePlaybackFrame f;
            f.keysDown = keys;
            if (s == 0)
                f.keysPressed = keys;
            records.push_back(f);
        }
        records.push_back(GamePlaybackFrame{});
        m_game.PlayBack(records);
        m_game.Step(steps);
    }
    // Reveals and turns a text page; confirms a choice page's option and waits for it.
    void Turn() { Press({{KEY_SPACE}, {KEY_SPACE}, {}}); }
    // The number of options to move down from the one selected first: 0 confirms the first option,
    // 1 presses S once and confirms the second. The ten steps afterwards let the box leave the
    // choice page before the caller looks at it.
    void Choose(int down)
    {
        for (int i = 0; i < down; i++)
            Press({{KEY_S}});
        Press({{KEY_SPACE}});
        m_game.Step(10);
    }
    // Gives the bare characters, where BoxValue would add quotes, so callers can cut words out by
    // position. The text is copied before the value is released, since the release may free the
    // string. Anything but a string gives an empty result.
    std::string TextOfPage()
    {
        RValue text = m_game.InstanceVariable(Box(), "text_NE");
        std::string out = RValue_Kind(&text) == VALUE_STRING && text.str ? text.str->text : "";
        RValue_Release(&text);
        return out;
    }
    // A value that is not an array gives -1, which cannot be mistaken for a real page count.
    int PageCountOf()
    {
        RValue text = m_game.InstanceVariable(Box(), "text");
        int n = RValue_Kind(&text) == VALUE_ARRAY && text.arr ? text.arr->m_length : -1;
        RValue_Release(&text);
        return n;
    }
    // Hides the inherited Describe for values inside this class and its cases. It formats an
    // expected number the way Deep formats a plain number it has read, so the two can be compared
    // as text.
    static std::string Describe(double x)
    {
        RValue v = Real(x);
        return GameHarness_Describe(&v);
    }
};

// Plays on the room's own speaker and player instead of removing them. SetUp returns early for
// this fixture, so the step that follows the removal is not run either.
class DemoTest : public SpeakerTest {
protected:
    bool KeepDemoPair() const override { return true; }
    // The first instance found. The demonstration can make a second one when its choice is
    // answered, and the cases go on reading the remembered answer through this call.
    CInstance* Blue() { return GameHarness::FirstInstanceOf(OBJ_EXAMPLE); }
    CInstance* Green() { return GameHarness::FirstInstanceOf(OBJ_PLAYER); }
    // Writes the position straight into the instance, so no movement code runs. The speaker sees
    // the new place when the next step is played.
    void PlacePlayer(double x, double y)
    {
        Green()->i_x = float(x);
        Green()->i_y = float(y);
    }
};

TEST_F(SpeakerTest, TheInitialisersBindEveryScriptOfTheirFiles)
{
    for (const char* name : {"reset_dialogue_defaults", "change_variable", "bg_change", "create_textevent",
                             "create_document_notes", "create_document_manual"}) {
        // A script bound by its file's initialiser shows up as a global holding a method, which
        // has the object kind. A name left unbound would have another kind.
        RValue method = m_game.Global(name);
        EXPECT_EQ(RValue_Kind(&method), VALUE_OBJECT) << name;
        RValue_Release(&method);
    }
}

TEST_F(SpeakerTest, ResetEmptiesThePageVariablesAndLeavesAnOpenBoxAlone)
{
    CInstance* s = MakeSpeaker(0, 0, "None", -1);
    Open(s, {Texts({"kept page"}), Real(-1)});
    Set(s, "myText", Texts({"old"}));
    Set(s, "myEmote", Reals({5}));
    Take(m_game.CallScript("reset_dialogue_defaults", {Real(1)}, s));
    // The empty value differs by variable: -1 for text, speaker and emote, 0 for the other page
    // settings and -4 for the box reference.
    const std::pair<const char*, double> values[] = {
        {"myTextbox", -4}, {"myText", -1}, {"mySpeaker", -1}, {"myEffects", 0}, {"myTextSpeed", 0}, {"myTypes", 0},
        {"myNextLine", 0}, {"myScripts", 0}, {"myTextCol", 0}, {"myEmotion", 0}, {"myEmote", -1}};
    for (const auto& [name, value] : values)
        EXPECT_EQ(Deep(name, s), Describe(value)) << name;
    // The speaker's myTextbox is -4 by now, yet the box is still there with its page. The reset
    // drops the reference and does not destroy what it pointed to.
    ASSERT_NE(Box(), nullptr);
    EXPECT_EQ(BoxValue("text_NE"), "\"kept page\"");
    Call("instance_destroy", {}, Box());
    m_game.Step();

    // Pages written into the reset variables: the gaps read 0 and keep the defaults.
    Set(s, "myText", Texts({"a", "b", "c"}));
    // Starts from the plain 0 that the reset leaves, as game code would. Writing index 2 turns the
    // number into an array of three, with 0 in the two places before it.
    RValue effects = Real(0);
    RValue pair = Reals({1, 2});
    RValue_AssignAt(&effects, &pair, nullptr, 2);
    Set(s, "myEffects", effects);
    RValue_Release(&pair);
    // Index 1 is the last one written, so page 2 lies past the end of this list. The box must fill
    // in -1 there as well as for page 0.
    RValue emote = Real(-1);
    RValue nine = Real(9);
    RValue_AssignAt(&emote, &nine, nullptr, 1);
    Set(s, "myEmote", emote);
    EXPECT_EQ(Deep("myEffects", s), "[0, 0, [1, 2]]");
    // create_dialogue takes its arguments by position, so the order of these names matters.
    // Swapping two of them would hand one setting's list to another.
    std::vector<RValue> arguments;
    for (const char* name : {"myText", "mySpeaker", "myEffects", "myTextSpeed", "myTypes", "myNextLine", "myScripts",
                             "myTextCol", "myEmotion", "myEmote"})
        arguments.push_back(m_game.InstanceVariable(s, name));
    Open(s, std::move(arguments));
    ASSERT_NE(Box(), nullptr);
    // Pages 0 and 1 held 0 and got the default pair [1, 0]. Page 2 keeps the [1, 2] that was
    // written.
    EXPECT_EQ(Deep("effects"), "[[1, 0], [1, 0], [1, 2]]");
    EXPECT_EQ(Deep("emotes"), "[-1, 9, -1]");
    EXPECT_EQ(GameHarness::InstanceCountOf(OBJ_EMOTE), 0) << "page 0 has no emote";
    // The first press completes the text of page 0 and the second turns to page 1, whose emote
    // entry is 9.
    Press({{KEY_SPACE}, {KEY_SPACE}});
    CInstance* shown = GameHarness::FirstInstanceOf(OBJ_EMOTE);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->i_imageindex, 9);
}

TEST_F(SpeakerTest, ChangeVariableSetsTheLastVisitedInstanceAndBgChangeSwapsTheEpilogue)
{
    CInstance* first = MakeSpeaker(0, 0, "None", -1);
    CInstance* second = MakeSpeaker(0, 0, "None", -1);
    // Given an instance id, the script touches that instance alone, so the second speaker must not
    // even have the variable.
    Take(m_game.CallScript("change_variable", {Real(first->i_id), Text("story_flag"), Text("on")}));
    EXPECT_EQ(Take(Call("variable_instance_get", {Real(first->i_id), Text("story_flag")})), "\"on\"");
    EXPECT_EQ(CallReal("variable_instance_exists", {Real(second->i_id), Text("story_flag")}), 0);
    Take(m_game.CallScript("change_variable", {Real(OBJ_PLAIN), Text("choice_variable"), Real(7)}));
    // Counts the changed speakers instead of naming one, so the case does not depend on the order
    // in which the instances are visited.
    int changed = 0;
    for (CInstance* i : {first, second})
        changed += m_game.InstanceReal(i, "choice_variable") == 7;
    EXPECT_EQ(changed, 1) << "only the instance visited last";

    // As a page's line script it runs when the page is left.
    CInstance* game = GameHarness::FirstInstanceOf(OBJ_GAME);
    if (!game)
        game = Create(OBJ_GAME);
    ASSERT_NE(game, nullptr);
    // A line script is stored as an array with the script's number first and its arguments after
    // it. This entry stands for change_variable(OBJ_GAME, "knows_vodi", 1).
    int32_t change = m_game.ScriptId("change_variable");
    RValue entry = Arr({Real(change), Real(OBJ_GAME), Text("knows_vodi"), Real(1)});
    // The fourth argument gives page 0 a text speed of 20. Its eight characters are then complete
    // after one step, so the single press below leaves the page instead of finishing the reveal.
    Open(first, {Texts({"a secret", "b"}), Real(-1), Real(0), Arr({Reals({1, 20})}), Real(0), Real(0), Arr({entry})});
    m_game.Step();
    // Opening and showing the page must not run the script yet. Without this check, a script that
    // ran too early would also pass the last one.
    EXPECT_NE(m_game.InstanceReal(game, "knows_vodi"), 1);
    Press({{KEY_SPACE}});
    EXPECT_EQ(m_game.InstanceReal(game, "knows_vodi"), 1);

    // Called without an argument and before this case has made an epilogue. The call only has to
    // return.
    Take(m_game.CallScript("bg_change", {}));
    CInstance* epilogue = Create(OBJ_EPILOGUE);
    ASSERT_NE(epilogue, nullptr);
    // Makes sure the sprite is not 8 from the start, so that the 8 below can be put down to
    // bg_change. The second round shows that repeating the call does not move it on.
    EXPECT_NE(epilogue->i_spriteindex, 8);
    for (int twice = 0; twice < 2; twice++) {
        Take(m_game.CallScript("bg_change", {Real(3)}));
        EXPECT_EQ(epilogue->i_spriteindex, 8);
    }
}

TEST_F(SpeakerTest, SpeakersCarryTheirProfiles)
{
    ASSERT_NE(Create(OBJ_PLAYER, 900, 900), nullptr); // a speaker's Step looks for the player
    CInstance* parent = Create(59);
    CInstance* narrator = Create(57);
    CInstance* notice = Create(49);
    ASSERT_TRUE(parent && narrator && notice);
    // The expected values are texts as Deep gives them, which is why the name carries its own
    // quotes.
    const std::pair<const char*, const char*> parentValues[] = {
        {"playerobject", "61"}, {"interact_key", "69"}, {"detection_radius", "32"}, {"myVoice", "21"},
        {"myPortrait", "-1"}, {"myFont", "3"}, {"myName", "\"None\""}, {"myPortraitTalk", "-1"},
        {"myPortraitTalk_x", "-1"}, {"myPortraitTalk_y", "-1"}, {"myPortraitIdle", "-1"}, {"myPortraitIdle_x", "-1"},
        {"myPortraitIdle_y", "-1"}, {"myTextbox", "-4"}, {"myText", "-1"}, {"myEmote", "-1"}, {"myScripts", "0"}};
    for (const auto& [name, value] : parentValues)
        EXPECT_EQ(Deep(name, parent), value) << name;
    // The two share their profile except for the portrait: 32 for the narrator and -1, meaning
    // none, for the notice.
    for (CInstance* n : {narrator, notice}) {
        const bool withPortrait = n == narrator;
        EXPECT_EQ(Deep("myPortrait", n), withPortrait ? "32" : "-1");
        EXPECT_EQ(Deep("myVoice", n), "21");
        EXPECT_EQ(Deep("myName", n), "\"\"");
        EXPECT_EQ(Deep("myFont", n), "3");
        EXPECT_EQ(Deep("myPortraitTalk", n), "-1");
        EXPECT_EQ(Deep("myPortraitTalk_x", n), "26");
        EXPECT_EQ(Deep("myPortraitTalk_y", n), "44");
        EXPECT_EQ(Deep("myPortraitIdle", n), "-1");
        EXPECT_EQ(CallReal("variable_instance_exists", {Real(n->i_id), Text("myTextbox")}), 0) << "no reset";
        EXPECT_EQ(CallReal("variable_instance_exists", {Real(n->i_id), Text("myPortraitIdle_x")}), 0);
    }
    // Pages named by object index: the narrator shows the portrait and no plate, the notice neither.
    GameHarness::WrapBuiltin("draw_sprite_ext");
    CInstance* caller = MakeSpeaker(0, 0, "None", -1);
    // Each page names its speaker by object index, 57 for page 0 and 49 for page 1. The box has to
    // take the portrait, voice and font from there and not from the caller.
    Open(caller, {Texts({"narrated", "noticed"}), Reals({57, 49})});
    for (int page = 0; page < 2; page++) {
        // Clearing the log first limits it to the draws of the step that follows, so page 1 is not
        // judged by what page 0 drew.
        GameHarness::Calls().clear();
        m_game.Step();
        bool portrait = false, plate = false;
        for (const GameHarnessCall& call : GameHarness::Calls()) {
            // The first argument of the draw call is the sprite, logged as text: 32 is the
            // narrator's portrait and 36 the name plate.
            portrait = portrait || call.arguments[0] == "32";
            plate = plate || call.arguments[0] == "36";
        }
        EXPECT_EQ(portrait, page == 0) << page;
        EXPECT_FALSE(plate) << page;
        EXPECT_EQ(BoxElement("voice", page), "21");
        EXPECT_EQ(BoxElement("font", page), "3");
        Press({{KEY_SPACE}, {KEY_SPACE}});
    }
}

TEST_F(SpeakerTest, TextEventsOpenTheirConversationAndGoWithTheirBox)
{
    std::string made = Take(m_game.CallScript("create_textevent", {Texts({"notice one", "notice two"}), Real(-1)}));
    // A text event that was made comes back as "struct". A call turned down because another text
    // event exists gives "undefined", as checked further down.
    EXPECT_EQ(made, "struct");
    CInstance* event = GameHarness::FirstInstanceOf(OBJ_TEXTEVENT);
    ASSERT_NE(event, nullptr);
    ASSERT_NE(Box(), nullptr);
    EXPECT_EQ(Var(event, "myTextbox"), Box()->i_id);
    EXPECT_EQ(Deep("name"), "[\"None\", \"None\"]");
    EXPECT_EQ(Deep("portrait"), "[-1, -1]");
    EXPECT_EQ(Deep("voice"), "[2, 2]");
    EXPECT_EQ(Deep("font"), "[3, 3]");
    EXPECT_EQ(Deep("effects"), "[[1, 0], [1, 0]]");
    EXPECT_EQ(Deep("emotes"), "[-1, -1]");
    EXPECT_EQ(Take(m_game.CallScript("create_textevent", {Texts({"again"}), Real(-1)})), "undefined");
    // Its box closes; until its next Step it still refuses a second one.
    Call("instance_destroy", {}, Box());
    EXPECT_EQ(Take(m_game.CallScript("create_textevent", {Texts({"again"}), Real(-1)})), "undefined");
    m_game.Step();
    EXPECT_EQ(GameHarness::InstanceCountOf(OBJ_TEXTEVENT), 0);
    // More than ten arguments take only text and speaker.
    std::vector<RValue> eleven{Texts({"x"}), Real(-1)};
    // Two arguments and nine more make eleven. Had any of the nine been used for the speed,
    // text_speed would read [1, 9] and not the default [1, 0.5].
    for (int i = 0; i < 9; i++)
        eleven.push_back(Reals({1, 9}));
    EXPECT_EQ(Take(m_game.CallScript("create_textevent", std::move(eleven))), "struct");
    EXPECT_EQ(Deep("text_speed"), "[[1, 0.5]]");
    Call("instance_destroy", {}, Box());
    m_game.Step();
    // With a box open (and no text event) the new one removes itself, and its id is still handed back.
    CInstance* s = MakeSpeaker(0, 0, "None", -1);
    Open(s, {Texts({"busy"}), Real(-1)});
    RValue refused = m_game.CallScript("create_textevent", {Texts({"x"}), Real(-1)});
    // This refusal differs from the one above: no text event stood in the way, so one was made and
    // its id returned, although the instance has already gone.
    EXPECT_NE(RValue_Kind(&refused), VALUE_UNDEFINED);
    EXPECT_FALSE(CallReal("instance_exists", {refused}) > 0.5) << "the id of a text event that is gone";
    EXPECT_EQ(GameHarness::InstanceCountOf(OBJ_TEXTEVENT), 0);
    Call("instance_destroy", {}, Box());
    m_game.Step();
    // One made directly goes at its first Step.
    ASSERT_NE(Create(OBJ_TEXTEVENT), nullptr);
    m_game.Step();
    EXPECT_EQ(GameHarness::InstanceCountOf(OBJ_TEXTEVENT), 0);
}

// Fewer than two arguments: the text event is made and reset, then the read of a missing argument
// raises the array error.
TEST_F(SpeakerTest, ATextEventWithTooFewArgumentsRaisesTheArrayReadError)
{
    // With no arguments, the read meets something that is not an array. With one, the array has
    // size 1 and index 1 is requested, hence the numbers in the second message.
    struct Case {
        int32_t count;
        const char* message;
    } const cases[] = {
        {0, "trying to index variable that is not an array"},
        {1, "index out of bounds request 1 maximum size is 1"},
    };
    for (const Case& c : cases) {
        std::vector<RValue> arguments;
        if (c.count == 1)
            arguments.push_back(Texts({"alone"}));
        EXPECT_EQ(Raised([&] { Take(m_game.CallScript("create_textevent", arguments)); }), c.message) << c.count;
        CInstance* event = GameHarness::FirstInstanceOf(OBJ_TEXTEVENT);
        ASSERT_NE(event, nullptr) << c.count << ": made before the read";
        EXPECT_EQ(Var(event, "myTextbox"), -4) << "reset before the read";
        EXPECT_EQ(Box(), nullptr);
        // Clears away the event left by the failed call. If it stayed, the next round's call would
        // be refused with undefined and would not reach the read that raises.
        m_game.Step();
        EXPECT_EQ(GameHarness::InstanceCountOf(OBJ_TEXTEVENT), 0);
    }
}

// Binary mode keeps each CR, which the line-ending check depends on. A file that cannot be opened
// gives an empty string.
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Returns the first entry with that name, file or directory, at any depth below HOME, or an empty
// path if there is none. HOME must be set, and the name should occur once, because the order of
// the search is not fixed.
std::filesystem::path FindInHome(const char* name)
{
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::getenv("HOME")))
        if (entry.path().filename() == name)
            return entry.path();
    return {};
}

TEST_F(SpeakerTest, TheDocumentsAreWrittenWholeIntoTheSaveArea)
{
    // The second round must replace the files. Appended notes would break the line count checked
    // below.
    for (int twice = 0; twice < 2; twice++) {
        Take(m_game.CallScript("create_document_notes", {}));
        Take(m_game.CallScript("create_document_manual", {}));
    }
    // The runtime's text write stores every line feed as CR LF; the lines are those the game wrote.
    std::string written = ReadFile(FindInHome("vure_notes.txt")), notes;
    // Removes the CRs so that the rest can work on plain lines. Looking one past a CR is allowed
    // even at the very end, where the string yields a null character and the check fails as it
    // should.
    for (size_t i = 0; i < written.size(); i++) {
        if (written[i] == '\r') {
            EXPECT_EQ(written[i + 1], '\n') << "a CR only before a line feed";
            continue;
        }
        notes += written[i];
    }
    std::string manual = ReadFile(FindInHome("dizorezi_manual.txt"));
    for (char c : notes)
        EXPECT_TRUE(c == '\n' || (c >= 32 && c < 127)) << int(c);
    ASSERT_FALSE(notes.empty());
    // The notes open with a line feed, so lines[0] is empty and the greeting is lines[1]. They do
    // not end with one, so 24 lines mean 23 line feeds.
    EXPECT_EQ(notes[0], '\n');
    EXPECT_NE(notes.back(), '\n');
    std::vector<std::string> lines;
    std::stringstream in(notes);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 24u);
    EXPECT_EQ(lines[1], "Hey there, Player!");
    EXPECT_EQ(lines[22], "All the best,");
    // The last line is indented by exactly six spaces: the first six characters are blank and the
    // seventh is not.
    EXPECT_EQ(lines[23].substr(0, 6), "      ");
    EXPECT_NE(lines[23][6], ' ');
    EXPECT_NE(lines[14].find("UNI-LINE"), std::string::npos);
    // Unlike the notes, the manual may not contain a line feed either; it is one long line.
    for (char c : manual)
        EXPECT_TRUE(c >= 32 && c < 127) << int(c);
    const std::string end = "* You've reached the end of the manual.";
    // Guards the subtraction in the next check, which would wrap around if the manual were shorter
    // than its closing sentence.
    ASSERT_GE(manual.size(), end.size());
    EXPECT_EQ(manual.substr(manual.size() - end.size()), end);
    for (const char* part : {"DIZOREZI NAVIGATOR", "Grounding", "Adamant", "Therapeutics", "Optimism"})
        EXPECT_NE(manual.find(part), std::string::npos) << part;
    EXPECT_EQ(manual.find("  "), std::string::npos) << "one space between sentences";
}

// A test double of an open that fails.
void RefusingOpen(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_Release(&result);
    result.kind = VALUE_REAL;
    result.real = -1;
}

TEST_F(SpeakerTest, AnUnwritableDocumentIsReportedAndSkipped)
{
    // Written first just to find out where the save area is. If the file were not found, its
    // parent path would be empty and the next check would stop the case.
    Take(m_game.CallScript("create_document_manual", {}));
    std::filesystem::path area = FindInHome("dizorezi_manual.txt").parent_path();
    ASSERT_FALSE(area.empty());
    // A directory where the file should be: no user, root included, can write it.
    std::filesystem::create_directory(area / "vure_notes.txt");
    // The capture encloses the failing call alone, so the message found in it must come from that
    // call.
    m_game.BeginCapture();
    std::string raised = Raised([&] { Take(m_game.CallScript("create_document_notes", {})); });
    std::string output = m_game.EndCapture();
    EXPECT_EQ(raised, "<none>");
    EXPECT_NE(output.find("ERROR!!! :: Failed to"), std::string::npos) << output;
    // An open that gives -1 (its own console line reports it): nothing is written or closed.
    GameHarness::WrapBuiltin("file_text_write_string");
    GameHarness::WrapBuiltin("file_text_close");
    // The directory blocks the notes only, so the manual's open has to be made to fail by
    // replacement. The write and close builtins are wrapped to show that neither is reached
    // afterwards.
    Code_Function_Replace("file_text_open_write", RefusingOpen);
    GameHarness::Calls().clear();
    raised = Raised([&] { Take(m_game.CallScript("create_document_manual", {})); });
    EXPECT_EQ(raised, "<none>");
    EXPECT_TRUE(GameHarness::Calls().empty());
}

TEST_F(SpeakerTest, TheDebugObjectSetsAbilityPointsOnEveryGameObject)
{
    CInstance* game = GameHarness::FirstInstanceOf(OBJ_GAME);
    if (!game)
        game = Create(OBJ_GAME);
    ASSERT_NE(game, nullptr);
    // A value other than 1000, so the change can be credited to the debug object.
    Set(game, "ap", Real(5));
    for (int twice = 0; twice < 2; twice++) {
        ASSERT_NE(Create(4), nullptr);
        EXPECT_EQ(m_game.InstanceReal(game, "ap"), 1000);
    }
    Press({{KEY_LEFT}});
    EXPECT_EQ(m_game.InstanceReal(game, "ap"), 1000);
    // With no game object left, making the debug object must still work and print nothing, so an
    // error line on the console would fail the case.
    while (CInstance* g = GameHarness::FirstInstanceOf(OBJ_GAME))
        Call("instance_destroy", {}, g);
    m_game.BeginCapture();
    EXPECT_NE(Create(4), nullptr);
    EXPECT_EQ(m_game.EndCapture(), "");
}

TEST_F(DemoTest, TheSpeakerTalksWhenThePlayerStandsInItsSquare)
{
    ASSERT_NE(Blue(), nullptr);
    ASSERT_NE(Green(), nullptr);
    double bx = Blue()->i_x, by = Blue()->i_y;
    // Two pixels beyond the speaker's reach of 32.
    PlacePlayer(bx - 34, by);
    Press({{KEY_E}});
    EXPECT_EQ(Box(), nullptr) << "34 pixels away";
    // Exactly 32 pixels away, once along each axis: the edge still counts as inside.
    for (auto [dx, dy] : {std::pair<double, double>{-32, 0}, {0, 32}}) {
        PlacePlayer(bx + dx, by + dy);
        Press({{KEY_E}});
        ASSERT_NE(Box(), nullptr) << dx << "," << dy;
        EXPECT_EQ(Var(Blue(), "myTextbox"), Box()->i_id);
        // Walking out closes it in that step, mid-page.
        PlacePlayer(bx + 100, by);
        m_game.Step();
        EXPECT_EQ(Box(), nullptr);
        EXPECT_EQ(Var(Blue(), "myTextbox"), -4);
    }
    // A press while another box exists does nothing, and is not remembered.
    PlacePlayer(bx, by);
    CInstance* other = MakeSpeaker(0, 0, "None", -1);
    Open(other, {Texts({"someone else"}), Real(-1)});
    CInstance* foreign = Box();
    Press({{KEY_E}});
    EXPECT_EQ(Box(), foreign);
    Call("instance_destroy", {}, foreign);
    // If the press had been stored, one of these two steps would open the speaker's own box now
    // that the other is gone.
    m_game.Step(2);
    EXPECT_EQ(Box(), nullptr);
    // The step that finds its own box gone only forgets it; the next press opens again.
    Press({{KEY_E}});
    ASSERT_NE(Box(), nullptr);
    Call("instance_destroy", {}, Box());
    // This press is used up: the speaker spends the step setting myTextbox back to -4, so it takes
    // the next press to open a box.
    Press({{KEY_E}});
    EXPECT_EQ(Box(), nullptr);
    EXPECT_EQ(Var(Blue(), "myTextbox"), -4);
    Press({{KEY_E}});
    EXPECT_NE(Box(), nullptr);
}

TEST_F(DemoTest, TheDemonstrationRunsThroughItsPagesAndRemembersTheAnswer)
{
    PlacePlayer(Blue()->i_x - 10, Blue()->i_y);
    Press({{KEY_E}});
    ASSERT_NE(Box(), nullptr);
    EXPECT_EQ(BoxReal("str_len"), 81);
    EXPECT_NE(Deep("breakpoints"), "-1") << "page 0 wraps";
    Turn();
    CInstance* timed = GameHarness::FirstInstanceOf(OBJ_EMOTE);
    ASSERT_NE(timed, nullptr) << "leaving page 0 makes an emote";
    EXPECT_EQ(timed->i_x, 170);
    EXPECT_EQ(timed->i_y, 120);
    EXPECT_EQ(Take(Call("layer_get_name", {Real(timed->i_layer)})), "\"Instances\"");
    EXPECT_EQ(m_game.InstanceReal(timed, "mode"), 0);
    EXPECT_EQ(BoxReal("str_len"), 73);
    Turn();
    EXPECT_EQ(BoxReal("page"), 2);
    EXPECT_EQ(BoxElement("speaker", 2), std::to_string(OBJ_PLAYER));
    // Takes the second option of page 2, whose effect is one more speaker instance in the room.
    Choose(1);
    EXPECT_EQ(GameHarness::InstanceCountOf(OBJ_EXAMPLE), 2) << "another Blue";
    EXPECT_EQ(BoxReal("page"), 3);
    EXPECT_EQ(BoxReal("str_len"), 60);
    Turn();
    // substr counts from 0 while the box's lists count from 1, and a range ends on the first
    // character after it. The word at offset 12 with 5 letters therefore starts at entry 13, and
    // the normal setting returns at 18.
    EXPECT_EQ(TextOfPage().substr(12, 5), "green");
    EXPECT_EQ(Deep("effects_p"), "[13, 1, 18, 0]");
    EXPECT_EQ(Deep("text_col_p"), "[13, 65280, 18, 16777215]");
    Turn();
    EXPECT_EQ(TextOfPage().substr(13, 4), "blue");
    EXPECT_EQ(Deep("text_col_p"), "[14, 16776960, 18, 16777215]");
    Turn();
    EXPECT_EQ(Deep("text_col_p"), "[11, 255, 18, 16777215]");
    EXPECT_EQ(BoxElement("text_speed", 6), "[1, 0.5, 10, 0.10000000000000001]");
    Turn();
    EXPECT_EQ(BoxReal("page"), 7);
    // The second option on page 7 leads to page 9 and skips page 8, which belongs to the first
    // option.
    Choose(1);
    EXPECT_EQ(BoxReal("page"), 9);
    EXPECT_EQ(BoxReal("str_len"), 25);
    Turn();
    EXPECT_EQ(Box(), nullptr);
    EXPECT_EQ(Take(m_game.InstanceVariable(Blue(), "choice_variable")), "\"green\"");
    // Once the answer is stored, the speaker has a single page that names it. The second round
    // shows that the talk can be repeated and the answer stays.
    for (int talk = 0; talk < 2; talk++) {
        m_game.Step();
        Press({{KEY_E}});
        ASSERT_NE(Box(), nullptr);
        EXPECT_EQ(PageCountOf(), 1);
        EXPECT_EQ(TextOfPage().substr(25, 5), "green");
        EXPECT_EQ(Deep("text_col_p"), "[26, 65280, 31, 16777215]");
        Turn();
        EXPECT_EQ(Box(), nullptr);
    }
}

TEST_F(DemoTest, TheFirstAnswerEndsOnItsOwnPage)
{
    PlacePlayer(Blue()->i_x, Blue()->i_y + 10);
    Press({{KEY_E}});
    for (int page = 0; page < 2; page++)
        Turn();
    Choose(0);
    for (int page = 3; page < 7; page++)
        Turn();
    ASSERT_EQ(BoxReal("page"), 7);
    Choose(0);
    EXPECT_EQ(BoxReal("page"), 8);
    // The last frame of Turn presses nothing. It gives the speaker a step to forget the closed
    // box, so the press of E below opens a new one at once.
    Turn();
    EXPECT_EQ(Box(), nullptr) << "page 9 is never shown";
    EXPECT_EQ(Take(m_game.InstanceVariable(Blue(), "choice_variable")), "\"blue\"");
    Press({{KEY_E}});
    ASSERT_NE(Box(), nullptr);
    EXPECT_EQ(TextOfPage().substr(18, 4), "blue");
    EXPECT_EQ(Deep("text_col_p"), "[19, 16776960, 23, 16777215]");
}

TEST_F(DemoTest, ThePlayerWalksInEightDirectionsAndStandsStillDuringADialogue)
{
    PlacePlayer(100, 100);
    // Three steps of 2 pixels take x from 100 to 106.
    Hold({KEY_RIGHT}, 3);
    EXPECT_EQ(Green()->i_x, 106);
    EXPECT_EQ(Green()->i_y, 100);
    // Left and right cancel each other out, so x stays at 106 while two steps up take y from 100
    // to 96.
    Hold({KEY_LEFT, KEY_RIGHT, KEY_UP}, 2);
    EXPECT_EQ(Green()->i_x, 106);
    EXPECT_EQ(Green()->i_y, 96);
    Hold({KEY_RIGHT, KEY_DOWN}, 1);
    // A diagonal step is also 2 pixels long, which makes about 1.414 on each axis. The two parts
    // are equal at 45 degrees, so one value serves for x and y. The tolerance allows for positions
    // being stored as floats.
    double diagonal = CallReal("lengthdir_x", {Real(2), Real(45)});
    EXPECT_NEAR(Green()->i_x, 106 + diagonal, 1e-4);
    EXPECT_NEAR(Green()->i_y, 96 + diagonal, 1e-4);
    EXPECT_NEAR(diagonal, std::sqrt(2.0), 1e-4);
    // Space with no box: the player's own monologue.
    PlacePlayer(100, 100);
    Press({{KEY_SPACE}});
    ASSERT_NE(Box(), nullptr);
    EXPECT_EQ(Deep("name"), "[\"Green\"]");
    EXPECT_EQ(Deep("portrait"), "[32]");
    EXPECT_EQ(Deep("voice"), "[2]");
    // The page names the player by instance id here, whereas page 2 of the demonstration names it
    // by object index.
    EXPECT_EQ(BoxElement("speaker", 0), std::to_string(Green()->i_id));
    Hold({KEY_RIGHT}, 3);
    EXPECT_EQ(Green()->i_x, 100) << "no step while a box exists";
    Call("instance_destroy", {}, Box());
    Hold({KEY_RIGHT}, 1);
    EXPECT_EQ(Green()->i_x, 102) << "the first step after it";
}

} // namespace
#endif
