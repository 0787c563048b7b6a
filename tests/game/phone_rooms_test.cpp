// The rooms that hold a phone give it every partner its step and its conversations read.
#include "game_numbers.h"
#include "built_game_fixture.h"
#ifdef VANTREL_BUILT_GAME_ASSETS

#include "audio/audio_group.h"
#include "audio/audio_setup.h"
#include "script/runtime_error.h"

namespace {


// Every room with a phone gives it the shop and the menu its step reads, the speakers its pages name
// and the layer its boxes go on; W every 50 steps for 10,000 steps raises no runtime error. Each room is
// a case of its own, played on the suite's one started game (CaseGame).
class PhoneRooms : public BuiltGameTest, public testing::WithParamInterface<int32_t> {
protected:
    PhoneRooms() : BuiltGameTest(true) {}
};

TEST_P(PhoneRooms, EveryRoomWithAPhoneHoldsItsPartners)
{
    const int32_t room = GetParam();
    Builtin("room_goto", {Real(room)});
    m_game.Step();
    ASSERT_EQ(Room(), room);
    if (room == 7 && !GameHarness::FirstInstanceOf(OBJ_PHONE))
        Builtin("instance_create_layer", {Real(513), Real(605), Text("Instances"), Real(OBJ_PHONE)});
    ASSERT_NE(GameHarness::FirstInstanceOf(OBJ_PHONE), nullptr);
    for (int32_t partner : {OBJ_SHOP, OBJ_MENU, OBJ_NARRATOR, OBJ_NOTICE})
        EXPECT_NE(GameHarness::FirstInstanceOf(partner), nullptr) << partner;
    EXPECT_NE(Builtin("layer_get_id", {Text("Text")}), "-1");
    std::vector<GamePlaybackFrame> frames(10000);
    for (size_t i = 0; i < frames.size(); i += 50)
        frames[i].keysDown = frames[i].keysPressed = {87};
    m_game.PlayBack(frames);
    int steps = 0;
    for (; steps < 10000 && Room() == room; steps++)
        m_game.Step();
    EXPECT_EQ(steps, 10000);
    EXPECT_FALSE(g_ErrorOccurred);
}

INSTANTIATE_TEST_SUITE_P(Rooms, PhoneRooms, testing::Values(2, 4, 7));

// A new phone at rank 0 rings in its first step, and the ring is heard through the sound library's
// wave output.
void PhoneRingAlone()
{
    struct Listener : BuiltGameTest {
        void TestBody() override {}
    } test;
    std::string wave = std::filesystem::temp_directory_path() / ("vantrel-phone-" + std::to_string(getpid()) + ".wav");
    test.m_game.BeforeLoad([wave] { BuiltGameTest::WaveOutputTo(wave); });
    ASSERT_TRUE(test.Start());
    ASSERT_TRUE(test.AudioGroupsLoad({1}));
    BuiltGameTest::Builtin("room_goto", {Real(7)});
    test.m_game.Step();
    ASSERT_EQ(test.Room(), 7);
    test.SetVar("vure_rank", 0);
    test.SetGlobal("can_call", 0);
    size_t before = test.QuietStretch(wave, "nothing plays before the phone is there");
    BuiltGameTest::LogStartedSounds();

    BuiltGameTest::Builtin("instance_create_layer", {Real(513), Real(605), Text("Instances"), Real(OBJ_PHONE)});
    Audio_Tick();
    test.m_game.Step();
    EXPECT_EQ(BuiltGameTest::StartedSounds(), std::vector<double>{15});
    test.ExpectHeard(wave, before);
}
const bool s_phoneRingAlone = RegisterAloneCase("PhoneRingAlone", "TheFirstRingIsHeard", PhoneRingAlone, __FILE__, __LINE__);

TEST(PhoneRing, TheFirstRingIsHeard)
{
    EXPECT_TRUE(RunAlone("PhoneRingAlone.*"));
}

} // namespace
#endif
