// The pop-up numbers as the player sees them: white glyphs in the window where the frame drew them,
// and nothing left once they are gone.
#ifdef VANTREL_BUILT_GAME_ASSETS
#include "game_numbers.h"
#include "combat_fixture.h"

namespace {


// The cases play on one started game, restarted between them through the game's own restart.
class PopupPixels : public Combat {
protected:
    PopupPixels() : Combat(true) { m_useWindow = true; }
    void SetUp() override
    {
        Combat::SetUp();
        // The plain picture: the screen effect's colour separation would thin the glyphs' white.
        Set(GameHarness::FirstInstanceOf(64), "crt_shader_enabled", 0);
    }

    // The area around the pop-ups' anchors, read whole after each frame.
    static constexpr int X0 = 200, Y0 = 60, W = 500, H = 440;
    struct Box {
        int count = 0, left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    };
    // The picture reaches the window through the screen controller's blended draw, where a glyph at
    // alpha 0.95 shows a little below full white.
    static bool White(uint32_t p) { return (p & 0xE0E0E0u) == 0xE0E0E0u; }
    std::vector<uint32_t> Frame() { return GameHarness::WindowPixels(X0, Y0, W, H); }
    // The pixels white now that were not white in `before`, with their bounding box in window coordinates.
    Box NewWhite(const std::vector<uint32_t>& before)
    {
        std::vector<uint32_t> now = Frame();
        Box box;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) {
                size_t at = size_t(y) * W + size_t(x);
                if (White(now[at]) && !White(before[at])) {
                    box.count++;
                    box.left = std::min(box.left, X0 + x);
                    box.right = std::max(box.right, X0 + x);
                    box.top = std::min(box.top, Y0 + y);
                    box.bottom = std::max(box.bottom, Y0 + y);
                }
            }
        return box;
    }
    // Room 3 without the opening fight's sprites, so only the pop-ups change the picture.
    void ClearTheField()
    {
        for (int32_t object : {OBJ_ENEMY_START, OBJ_SHIP_START})
            for (CInstance* instance : GameHarness::InstancesOf(object))
                Run_InstanceDestroy(instance);
        m_game.Step();
    }
    double Popup(CInstance* manager, const char* field)
    {
        RValue popup = CallValue("ds_list_find_value", {m_game.InstanceVariable(manager, "popupList"), Real(0)});
        double x = GetAt(reinterpret_cast<CInstance*>(popup.obj), field, ARRAY_INDEX_NONE);
        RValue_Release(&popup);
        return x;
    }
};

// A hit's number shows as white glyphs centred on its point (548 + Offset_h, 150 − Offset).
TEST_F(PopupPixels, ADamageNumberIsWhiteAtItsPointUntilItIsGone)
{
    ClearTheField();
    CInstance* manager = GameHarness::FirstInstanceOf(OBJ_DAMAGE_LIST);
    ASSERT_NE(manager, nullptr);
    std::vector<uint32_t> before = Frame();
    m_game.SetGlobal("lastdmg", Real(-70));
    PerformEvent_Instance(manager, manager, EVENT_OTHER, USER_EVENT_0);
    const double offsetH = Popup(manager, "Offset_h");
    m_game.Step();
    const double pointX = 548 + offsetH, pointY = 150 - Popup(manager, "Offset");
    Box shown = NewWhite(before);
    EXPECT_GT(shown.count, 40) << "the glyphs of \"-70\"";
    EXPECT_NEAR((shown.left + shown.right) / 2.0, pointX, 3) << shown.left << ".." << shown.right;
    EXPECT_NEAR((shown.top + shown.bottom) / 2.0, pointY, 3) << shown.top << ".." << shown.bottom;
    EXPECT_LT(shown.right - shown.left, 40);
    m_game.Step(40);
    EXPECT_EQ(NewWhite(before).count, 0) << "the number is gone";
}

// An experience number is centred on its point by the ship (ship + (35, −10) less its rise), "+LV." is
// drawn 12 pixels above its pop-up; both leave nothing behind.
TEST_F(PopupPixels, ExperienceAndLevelNumbersAreWhiteByTheirAnchorsUntilGone)
{
    ClearTheField();
    // The list takes its point from the ship when made; the ship itself is not needed on screen.
    CInstance* ship = Create(OBJ_SHIP, 318, 420);
    CInstance* list = Create(OBJ_XP_LIST, 0, 0);
    Run_InstanceDestroy(ship);
    ASSERT_EQ(Get(list, "x"), 353);
    ASSERT_EQ(Get(list, "y"), 410);
    m_game.Step();
    std::vector<uint32_t> before = Frame();

    m_game.SetGlobal("lastxp", Real(25));
    PerformEvent_Instance(list, list, EVENT_OTHER, USER_EVENT_0);
    const double offsetH = Popup(list, "Offset_h");
    m_game.Step();
    const double pointX = 353 + offsetH, pointY = 410 - Popup(list, "Offset");
    Box xp = NewWhite(before);
    EXPECT_GT(xp.count, 60) << "the glyphs of \"+25 XP\"";
    EXPECT_NEAR((xp.left + xp.right) / 2.0, pointX, 3) << xp.left << ".." << xp.right;
    EXPECT_NEAR((xp.top + xp.bottom) / 2.0, pointY, 3) << xp.top << ".." << xp.bottom;
    m_game.Step(60);
    EXPECT_EQ(NewWhite(before).count, 0) << "the experience number is gone";

    CInstance* level = Create(OBJ_LVL_POP, 600, 300);
    m_game.Step();
    const double levelX = Get(level, "x"), levelY = Get(level, "y") - 12;
    // "+LV." keeps whatever alignment the last drawing left: only its nearness to the point is fixed.
    Box lv = NewWhite(before);
    EXPECT_GT(lv.count, 20) << "the glyphs of \"+LV.\"";
    EXPECT_GE(lv.left, levelX - 45);
    EXPECT_LE(lv.right, levelX + 45);
    EXPECT_GE(lv.top, levelY - 15);
    EXPECT_LE(lv.bottom, levelY + 25);
    m_game.Step(25);
    EXPECT_EQ(NewWhite(before).count, 0) << "\"+LV.\" is gone";
}

} // namespace
#endif
