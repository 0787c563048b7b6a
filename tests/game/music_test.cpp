// The music scripts and the music object on the built game: the groups it loads, the gains it applies
// at each asynchronous save/load event and the songs it starts and stops, observed through the call
// log and the mixer's sources.
#include "built_game_fixture.h"
#ifdef VANTREL_BUILT_GAME_ASSETS
#include "audio/audio_group.h"
#include "mixer/al_api.h"
#include "script/link_record.h"
#include "support/script_values.h"

namespace {

constexpr double SONG_A = 1, SONG_B = 18, EFFECT = 11;

// Each case starts the game anew: the music's Create loads the audio groups, which a restart would
// find loaded by the case before.
class Music : public BuiltGameTest {
public:
    CInstance* MusicObject() { return GameHarness::FirstInstanceOf(OBJ_MUSIC); }
    double MusicVar(const char* name) { return m_game.InstanceReal(MusicObject(), name); }
    void WaitForGroups()
    {
        ASSERT_TRUE(AudioGroupsLoad({1, 2}));
    }
    std::vector<std::string> Calls()
    {
        std::vector<std::string> calls;
        for (const GameHarnessCall& call : GameHarness::Calls()) {
            std::string line = call.name + "(";
            for (size_t i = 0; i < call.arguments.size(); i++)
                line += (i ? "," : "") + call.arguments[i];
            calls.push_back(line + ")");
        }
        GameHarness::Calls().clear();
        return calls;
    }
    // The gain the mixer's source of the sound's playing instance has, -1 when none plays.
    static float SourceGain(double sound)
    {
        SSoundInstance* instance = Audio_FindInstanceOfSound(int32_t(sound));
        if (!instance || !instance->playing || instance->sourceIndex < 0)
            return -1;
        float gain = -1;
        alGetSourcef(g_Audio.sources[instance->sourceIndex], AL_GAIN, &gain);
        return gain;
    }
    // The mixer's thread applies a source's gain when it next mixes, which a busy machine delays: plays
    // on in 10 ms steps until the gain is where the check wants it, within a bound only a hang reaches.
    template <typename Wanted>
    float PlayUntilGain(double sound, Wanted wanted)
    {
        for (int step = 0; step < 1000 && !wanted(SourceGain(sound)); step++)
            PlayFor(10);
        return SourceGain(sound);
    }
    void RunHandler(const char* name)
    {
        for (int32_t i = 0; i < m_game.Record()->gameFunctionCount; i++)
            if (std::string(m_game.Record()->gameFunctions[i].name) == name) {
                RValue result = Undefined();
                m_game.Record()->gameFunctions[i].function(MusicObject(), MusicObject(), result, 0, nullptr);
                RValue_Release(&result);
            }
    }
};

TEST_F(Music, CreateLoadsTheMusicThenTheEffectsUnlessLoaded)
{
    const std::string& output = m_game.Output();
    size_t music = output.find("Audio group 2 -> Loading...");
    ASSERT_NE(music, std::string::npos);
    EXPECT_NE(output.find("Audio group 1 -> Loading...", music), std::string::npos);
    ASSERT_NE(MusicObject(), nullptr);
    EXPECT_EQ(MusicVar("sfx_loaded"), 0);
    EXPECT_EQ(MusicVar("music_loaded"), 0);
    EXPECT_EQ(MusicVar("song_playing"), 0);

    WaitForGroups();
    GameHarness::WrapBuiltin("audio_group_load");
    Calls();
    RunHandler("qsl_Object_oMusic_Create_0");
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(MusicVar("music_loaded"), 0) << "a second Create starts the flags afresh";
}

TEST_F(Music, EachSaveLoadEventMarksTheGroupsAndAppliesTheVolumesAtOnce)
{
    WaitForGroups();
    GameHarness::WrapBuiltin("audio_group_set_gain");
    Calls();
    SetGlobal("audio_volume", 0.25);
    SetGlobal("music_volume", 0.75);
    m_game.PostAsync(72, {{"type", Text("audiogroup_load")}, {"group_id", Real(2)}});
    m_game.Step(1);
    EXPECT_EQ(MusicVar("sfx_loaded"), 1);
    EXPECT_EQ(MusicVar("music_loaded"), 1);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"audio_group_set_gain(1,0.25,0)", "audio_group_set_gain(2,0.75,0)"}));

    // A playing song falls silent at the next event once the music volume is 0; an effect still sounds.
    SetGlobal("music_volume", 1);
    m_game.PostAsync(72, {});
    m_game.Step(1);
    Call("play_song", {Real(SONG_A), Real(1)});
    Builtin("audio_play_sound", {Real(EFFECT), Real(3), Real(0)});
    EXPECT_GT(PlayUntilGain(SONG_A, [](float gain) { return gain > 0.9f; }), 0.9f);
    SetGlobal("music_volume", 0);
    PlayFor(30);
    EXPECT_GT(SourceGain(SONG_A), 0.9f) << "the volume applies only at the next event";
    m_game.PostAsync(72, {});
    m_game.Step(1);
    EXPECT_EQ(PlayUntilGain(SONG_A, [](float gain) { return gain == 0.0f; }), 0.0f);
    EXPECT_GT(SourceGain(EFFECT), 0.2f);
}

TEST_F(Music, ASecondSongStopsEverySoundFirstAndStopSongKeepsTheMark)
{
    WaitForGroups();
    GameHarness::WrapBuiltin("audio_play_sound");
    GameHarness::WrapBuiltin("audio_stop_all");
    GameHarness::WrapBuiltin("audio_stop_sound");
    Calls();
    Call("play_song", {Real(SONG_A), Real(1)});
    EXPECT_EQ(Calls(), std::vector<std::string>{"audio_play_sound(1,3,1)"});
    EXPECT_EQ(MusicVar("song_playing"), 1);
    Builtin("audio_play_sound", {Real(EFFECT), Real(3), Real(0)});
    EXPECT_EQ(Builtin("audio_is_playing", {Real(EFFECT)}), "1");
    Calls();

    Call("play_song", {Real(SONG_B), Real(1)});
    EXPECT_EQ(Calls(), (std::vector<std::string>{"audio_stop_all()", "audio_play_sound(18,3,1)"}));
    EXPECT_EQ(Builtin("audio_is_playing", {Real(EFFECT)}), "0");
    EXPECT_EQ(Builtin("audio_is_playing", {Real(SONG_B)}), "1");

    Call("stop_song", {Real(SONG_B)});
    EXPECT_EQ(Calls(), std::vector<std::string>{"audio_stop_sound(18)"});
    EXPECT_EQ(MusicVar("song_playing"), 1);
    Call("play_song", {Real(SONG_A), Real(0)});
    EXPECT_EQ(Calls(), (std::vector<std::string>{"audio_stop_all()", "audio_play_sound(1,3,0)"}));

    // Without a music object the scripts do nothing.
    EXPECT_EQ(Raised([&] { Builtin("instance_destroy", {Real(OBJ_MUSIC)}); }), "<none>");
    m_game.Step(1);
    ASSERT_EQ(MusicObject(), nullptr);
    Calls();
    Call("play_song", {Real(SONG_B), Real(1)});
    Call("stop_song", {Real(SONG_A)});
    EXPECT_TRUE(Calls().empty());
}

} // namespace
#endif
