// The menu's sound-effect volume as it is heard: the selection sound through the sound library's wave
// writer at the volume the menu set.
#ifdef VANTREL_BUILT_GAME_ASSETS
#include "game_numbers.h"
#include "built_game_fixture.h"

#include "audio/audio_group.h"

namespace {


TEST(MenuSound, HalfTheVolumeIsHalfThePeak)
{
    EXPECT_TRUE(RunAlone("MenuSoundAlone.*"));
}

void MenuSoundAlone()
{
    struct Listener : BuiltGameTest {
        void TestBody() override {}
        // One step with a key down, then the mixer plays on for `milliseconds`.
        void Press(int32_t key, int milliseconds)
        {
            GamePlaybackFrame frame;
            frame.keysDown = frame.keysPressed = {key};
            m_game.PlayBack({frame});
            PlayFor(10);
            PlayFor(milliseconds);
        }
        void SetMenu(const char* name, double x)
        {
            for (CInstance* instance : GameHarness::InstancesOf(OBJ_MENU))
                SetVar(instance, name, Real(x));
        }
    } test;
    std::string wave = std::filesystem::temp_directory_path() / ("vantrel-menu-" + std::to_string(getpid()) + ".wav");
    ASSERT_TRUE(test.StartIntoWave(wave));
    BuiltGameTest::Builtin("room_goto", {Real(7)});
    test.PlayFor(10);
    ASSERT_EQ(test.Room(), 7);
    // Only the effects are heard: the music's group is silent.
    BuiltGameTest::Builtin("audio_group_set_gain", {Real(2), Real(0), Real(0)});
    for (CInstance* shop : GameHarness::InstancesOf(OBJ_SHOP))
        test.SetVar(shop, "pause", Real(0));
    test.SetGlobal("audio_volume", 0.9);

    test.Press(KEY_D, 400);
    test.SetMenu("mpos", 2);
    test.Press(KEY_RIGHT, 400);
    EXPECT_NEAR(test.Global("audio_volume"), 1, 1e-9);
    size_t before = BuiltGameTest::WaveSize(wave);
    test.Press(KEY_DOWN, 300);
    int full = BuiltGameTest::WavePeak(wave, before);

    test.SetMenu("mpos", 2);
    for (int i = 0; i < 5; i++)
        test.Press(KEY_LEFT, 250);
    EXPECT_NEAR(test.Global("audio_volume"), 0.5, 1e-9);
    test.PlayFor(300);
    before = BuiltGameTest::WaveSize(wave);
    test.Press(KEY_UP, 300);
    int half = BuiltGameTest::WavePeak(wave, before);
    test.m_game.Stop();
    std::filesystem::remove(wave);
    ASSERT_FALSE(BuiltGameTest::BankIsSilent("audiogroup1.dat")) << "the game build refuses silent pieces";
    ASSERT_GT(full, 1000) << "the selection sound is heard at full volume";
    EXPECT_NEAR(double(half) / double(full), 0.5, 0.005) << half << " against " << full;
}
const bool s_menuSoundAlone = RegisterAloneCase("MenuSoundAlone", "TheSelectionSoundFollowsTheEffectsVolume", MenuSoundAlone, __FILE__, __LINE__);

} // namespace
#endif
