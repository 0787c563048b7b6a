// The closing conversations in the built game's own rooms, driven by Space: the epilogue with its
// music, picture and the move on from its last page, and the post-results notices with the last
// rank-up, the saves and the end of the game.
#include "game_numbers.h"
#include "built_game_fixture.h"
#ifdef VANTREL_BUILT_GAME_ASSETS
#include "audio/audio_group.h"
#include "runner/run_state.h"

namespace {

constexpr int32_t OBJ_EPILOGUE2 = 7;

class Closing : public BuiltGameTest {
protected:
    Closing() : BuiltGameTest(true) {}
    CInstance* Box() { return GameHarness::FirstInstanceOf(OBJ_TEXTBOX); }
    double Page() { return m_game.InstanceReal(Box(), "page"); }
    // One step with Space pressed, then one without.
    void Space()
    {
        GamePlaybackFrame frame;
        frame.keysDown = frame.keysPressed = {32};
        m_game.PlayBack({frame});
        PlayFor(10);
        PlayFor(10);
    }
    // The page typed out and left.
    void Leave()
    {
        Space();
        Space();
    }
    // Enters the room and asks for the conversation from the object that asks for it there.
    void Enter(int32_t room, int32_t asker, const char* id)
    {
        ASSERT_TRUE(AudioGroupsLoad({1, 2}));
        Builtin("room_goto", {Real(room)});
        PlayFor(10);
        ASSERT_EQ(Room(), room);
        CInstance* from = GameHarness::FirstInstanceOf(asker);
        ASSERT_NE(from, nullptr);
        Call("call_script", {Text(id)}, from);
        ASSERT_NE(Box(), nullptr);
        ASSERT_EQ(Page(), 0);
    }
    std::string Logged()
    {
        CInstance* console = GameHarness::FirstInstanceOf(OBJ_CONSOLE);
        if (!console)
            return "";
        RValue lines = m_game.InstanceVariable(console, "logA");
        std::string line = RValue_Kind(&lines) == VALUE_ARRAY && lines.arr->m_length > 0
                                   && RValue_Kind(&lines.arr->m_items[0]) == VALUE_STRING
                               ? lines.arr->m_items[0].str->text
                               : "";
        RValue_Release(&lines);
        return line;
    }
    std::string Progress()
    {
        return std::to_string(Var("vure_rank")) + " " + std::to_string(Var("dialogue_part"));
    }
};

TEST_F(Closing, TheEpilogueStartsItsMusicChangesThePictureAndStopsTheMusicAsItsPagesAreLeft)
{
    SetVar("vure_rank", 9);
    SetVar("dialogue_part", 3);
    Enter(ROOM_EPILOGUE, OBJ_EPILOGUE, "epilogue");
    std::string before = Progress();
    EXPECT_EQ(Builtin("audio_is_playing", {Real(20)}), "0") << "page 0 shows before the music";
    Leave();
    ASSERT_EQ(Page(), 1);
    EXPECT_EQ(Builtin("audio_is_playing", {Real(20)}), "1");
    while (Box() && Page() < 17)
        Leave();
    ASSERT_EQ(Page(), 17);
    CInstance* epilogue = GameHarness::FirstInstanceOf(OBJ_EPILOGUE);
    EXPECT_NE(m_game.InstanceReal(epilogue, "sprite_index"), 8);
    Leave();
    EXPECT_EQ(m_game.InstanceReal(epilogue, "sprite_index"), 8);
    EXPECT_EQ(Builtin("audio_is_playing", {Real(20)}), "1");
    Leave();
    ASSERT_EQ(Page(), 19);
    EXPECT_EQ(Builtin("audio_is_playing", {Real(20)}), "0");
    EXPECT_EQ(Progress(), before) << "no progress moves";

    // The last page typed out, then left in one frame: every sound stops at once and the results room
    // follows at the end of that frame.
    Space();
    ASSERT_NE(Box(), nullptr);
    ASSERT_EQ(Page(), 19);
    ASSERT_EQ(Room(), ROOM_EPILOGUE);
    Builtin("audio_play_sound", {Real(SOUND_ENDING), Real(3), Real(1)});
    ASSERT_EQ(Builtin("audio_is_playing", {Real(SOUND_ENDING)}), "1");
    GamePlaybackFrame frame;
    frame.keysDown = frame.keysPressed = {32};
    m_game.PlayBack({frame});
    m_game.Step();
    EXPECT_EQ(Builtin("audio_is_playing", {Real(SOUND_ENDING)}), "0");
    EXPECT_EQ(Room(), ROOM_RESULTS);
    EXPECT_EQ(Box(), nullptr) << "the last page closes the conversation";
    EXPECT_EQ(GameHarness::InstanceCountOf(OBJ_END), 1);
}

TEST_F(Closing, PostResultsRaiseTheLastRankSaveTwiceAndEndTheGame)
{
    SetVar("vure_rank", 9);
    SetVar("dialogue_part", 2);
    Enter(ROOM_POST_RESULTS, OBJ_EPILOGUE2, "post-results");
    Remove("qor_save.sav");
    Leave();
    Leave();
    ASSERT_EQ(Page(), 2);
    EXPECT_EQ(Var("vure_rank"), 9) << "nothing before page 2 is left";
    EXPECT_FALSE(Exists("qor_save.sav"));
    Leave();
    ASSERT_EQ(Page(), 3);
    EXPECT_EQ(Var("vure_rank"), 10);
    EXPECT_EQ(Var("finish"), 1);
    EXPECT_EQ(Var("dialogue_part"), 2);
    EXPECT_EQ(Logged(), "RNK UP! You are now RANK 10.");
    EXPECT_NE(Read("qor_save.sav").find("Vure Rank=\"10.000000\""), std::string::npos);
    RValue text = m_game.InstanceVariable(Box(), "text");
    EXPECT_NE(std::string(text.arr->m_items[3].str->text).find("RNK 10"), std::string::npos);
    RValue_Release(&text);

    Remove("qor_save.sav");
    Leave();
    ASSERT_EQ(Page(), 4);
    EXPECT_TRUE(Exists("qor_save.sav")) << "leaving page 3 saves again";
    while (Box() && Page() < 13)
        Leave();
    ASSERT_EQ(Page(), 13);
    EXPECT_NE(g_PendingRoomChange, -100);
    Space();
    GamePlaybackFrame frame;
    frame.keysDown = frame.keysPressed = {32};
    m_game.PlayBack({frame});
    m_game.Step();
    EXPECT_EQ(g_PendingRoomChange, -100) << "the end of the game is asked for";
    EXPECT_EQ(Room(), ROOM_POST_RESULTS);
    g_PendingRoomChange = -1;
}

} // namespace
#endif
