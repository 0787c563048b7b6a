// A purchase on an ability button is heard: the confirm and purchase sounds play through the sound
// library's wave output.
#include "game_numbers.h"
#include "built_game_fixture.h"
#include "audio/audio_group.h"

#include "audio/audio_setup.h"

#ifdef VANTREL_BUILT_GAME_ASSETS
namespace {


void ButtonSoundAlone()
{
    struct Listener : BuiltGameTest {
        void TestBody() override {}
    } test;
    std::string wave = std::filesystem::temp_directory_path() / ("vantrel-button-" + std::to_string(getpid()) + ".wav");
    ASSERT_TRUE(test.StartIntoWave(wave));
    BuiltGameTest::Builtin("room_goto", {Real(7)});
    test.m_game.Step();
    ASSERT_EQ(test.Room(), 7);
    // The HUD shown, as the menu's Create leaves it.
    test.SetVar(GameHarness::FirstInstanceOf(OBJ_MENU), "times_to_rewind", Real(10));
    test.SetVar("ap", 100);
    test.SetVar("autofire", 0);
    size_t before = test.QuietStretch(wave, "nothing plays before the purchase");
    BuiltGameTest::LogStartedSounds();

    GamePlaybackFrame release;
    release.keysReleased = {49};
    test.m_game.PlayBack({release});
    Audio_Tick();
    test.m_game.Step();
    EXPECT_EQ(test.Var("autofire"), 1);
    EXPECT_EQ(BuiltGameTest::StartedSounds(), (std::vector<double>{8, 14}));
    test.ExpectHeard(wave, before);
}
const bool s_buttonSoundAlone = RegisterAloneCase("ButtonSoundAlone", "APurchasePlaysItsTwoSoundsIntoTheWaveOutput", ButtonSoundAlone, __FILE__, __LINE__);

TEST(ButtonSound, APurchaseIsHeard)
{
    EXPECT_TRUE(RunAlone("ButtonSoundAlone.*"));
}

} // namespace
#endif
