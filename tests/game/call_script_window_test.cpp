// Story conversations drawn in the game's real window: a notice page shows neither portrait nor name
// plate, a page of Vure's shows the portrait and the plate with the name. The room after the results
// has a black picture and a phone, so whatever the box draws stands out against it.
#include "game_numbers.h"
#include "game_fixture.h"
#ifdef VANTREL_BUILT_GAME_ASSETS

#include "instance/instance_ops.h"
#include "runner/room_switch.h"
#include "instance/variable_access.h"

namespace {

constexpr int32_t OBJ_STATE = 16, OBJ_PHONE_OBJECT = 19;
constexpr uint32_t OPAQUE_BLACK = 0xFF000000u;

struct Rect {
    int32_t x0, y0, x1, y1;
};

class ConversationWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_game.UseBuiltGame(VANTREL_BUILT_GAME_ASSETS);
        m_game.UseWindow();
        ASSERT_TRUE(m_game.Start()) << m_game.Output();
        SwitchRoom(ROOM_POST_RESULTS);
        // Without the room's own closing conversation, which would save and restart the game.
        for (CInstance* epilogue : GameHarness::InstancesOf(7))
            Run_InstanceDestroy(reinterpret_cast<ZyObjectBase*>(epilogue));
        m_game.Step(2);
        ASSERT_NE(GameHarness::FirstInstanceOf(OBJ_PHONE_OBJECT), nullptr);
        CInstance* state = GameHarness::FirstInstanceOf(OBJ_STATE);
        ASSERT_NE(state, nullptr);
        RValue rank = Real(1);
        Variable_SetOnObject(reinterpret_cast<ZyObjectBase*>(state), m_game.VariableId("vure_rank"), ARRAY_INDEX_NONE,
                             &rank);
    }
    void TearDown() override { m_game.Stop(); }

    // A conversation asked for, then drawn for a few frames.
    void Show(const char* id)
    {
        Take(m_game.CallScript("call_script", {Text(id)}));
        m_game.Step(3);
    }
    double Box(const char* name) { return m_game.InstanceReal(GameHarness::FirstInstanceOf(OBJ_BOX), name); }
    // Where a page of the phone draws its portrait and its name plate.
    Rect Portrait() { return Inset(Box("pos_x") - Box("portraitWidth") - 32, Box("pos_y") - 568, 180, 168); }
    Rect Plate() { return Inset(Box("name_box_x") - 56, Box("name_box_y") - 307, 141, 45); }
    static Rect Inset(double x, double y, int32_t w, int32_t h)
    {
        return Rect{int32_t(x) + 8, int32_t(y) + 8, int32_t(x) + w - 8, int32_t(y) + h - 8};
    }
    // The pixels of the rectangle that are not the room's black.
    static int Drawn(const Rect& r)
    {
        int n = 0;
        for (uint32_t p : Pixels(r))
            n += p != OPAQUE_BLACK;
        return n;
    }
    // Pixels in the name's orange (red strong, blue faint), which the navy plate never has.
    static int NameColoured(const Rect& r)
    {
        int n = 0;
        for (uint32_t p : Pixels(r))
            n += (p & 0xFF) > 0x80 && ((p >> 16) & 0xFF) < 0x40;
        return n;
    }
    // The rectangle in one read of the window.
    static std::vector<uint32_t> Pixels(const Rect& r)
    {
        return GameHarness::WindowPixels(r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
    }

    GameHarness m_game;
};

TEST_F(ConversationWindow, ANoticeShowsNoPortraitNorPlateAndVureShowsBoth)
{
    Show("rnk");
    ASSERT_EQ(GameHarness::InstanceCountOf(OBJ_BOX), 1);
    Rect portrait = Portrait(), plate = Plate();
    int portraitPixels = (portrait.x1 - portrait.x0) * (portrait.y1 - portrait.y0);
    EXPECT_GT(Drawn(portrait), portraitPixels * 9 / 10) << "Vure's portrait";
    EXPECT_GT(Drawn(plate), (plate.x1 - plate.x0) * (plate.y1 - plate.y0) * 9 / 10) << "the name plate";
    EXPECT_GT(NameColoured(plate), 0) << "the name on the plate";

    Show("g_rank");
    ASSERT_EQ(GameHarness::InstanceCountOf(OBJ_BOX), 1);
    EXPECT_EQ(Drawn(portrait), 0) << "no portrait where Vure's stood";
    EXPECT_EQ(Drawn(plate), 0) << "no plate";
    // The notice's box itself is drawn, wider to the left where no portrait stands.
    Rect text = Inset(Box("pos_x"), Box("pos_y") - 568 + 20, 400, 100);
    EXPECT_GT(Drawn(text), (text.x1 - text.x0) * (text.y1 - text.y0) / 2);

    Show("notes");
    EXPECT_EQ(Drawn(portrait), 0) << "the notes open with a notice";
}

} // namespace

#endif
