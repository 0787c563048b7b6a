// The HUD's clock and date under a wall clock frozen by the caller: the expected texts come on the
// command line after GoogleTest's own options (clock, month-first date, day-first date).
#ifdef VANTREL_BUILT_GAME_ASSETS
#include "hud_fixture.h"

namespace {

std::vector<std::string> g_expected;

using HudClock = HudRoom;

TEST_F(HudClock, TheClockAndTheDateShowTheFrozenTime)
{
    ASSERT_EQ(g_expected.size(), 3u) << "usage: hud_clock_tests <clock> <month-first date> <day-first date>";
    for (auto [order, date] : {std::pair{0.0, g_expected[1]}, std::pair{1.0, g_expected[2]},
                               std::pair{2.0, g_expected[2]}}) {
        SCOPED_TRACE(order);
        m_game.SetGlobal("day_month", Real(order));
        std::vector<std::string> log = Draw();
        EXPECT_EQ(TextAt(log, 145, 105), Quoted(g_expected[0]));
        EXPECT_EQ(TextAt(log, 87, 130), Quoted(date));
    }
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; i++)
        g_expected.push_back(argv[i]);
    return RUN_ALL_TESTS();
}
#endif
