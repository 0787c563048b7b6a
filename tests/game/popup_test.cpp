// The single pop-ups: what each shows, where, how it fades and in which end step it is gone.
#ifdef VANTREL_BUILT_GAME_ASSETS
#include "game_numbers.h"
#include "combat_fixture.h"

namespace {

constexpr int32_t OBJ_XP_POP = 6, OBJ_DMG_POP = 31;

class SinglePopup : public Combat {
protected:
    struct Life {
        std::vector<std::string> texts;  // every draw_text_color's text, in order
        std::vector<std::string> alphas; // and its alpha
        int endSteps = 0;                // the end step in which it was gone
        double rise = 0;                 // pixels risen by then
    };
    // Creates the pop-up at (300, 400) and steps until it is gone, logging its drawing.
    Life Run(int32_t object)
    {
        GameHarness::WrapBuiltin("draw_text_color");
        GameHarness::Calls().clear();
        CInstance* popup = Create(object, 300, 400);
        Life life;
        double y = 400;
        while (GameHarness::InstanceCountOf(object) == 1 && life.endSteps < 100) {
            y = Get(popup, "y");
            m_game.Step();
            life.endSteps++;
        }
        life.rise = 400 - (y - 1);
        for (const GameHarnessCall& call : GameHarness::Calls()) {
            if (call.arguments.size() != 8)
                continue;
            life.texts.push_back(call.arguments[2]);
            life.alphas.push_back(call.arguments[7]);
        }
        return life;
    }
};

TEST_F(SinglePopup, ALevelPopupRisesTwentyPixelsOverTwentyEndSteps)
{
    Life life = Run(OBJ_LVL_POP);
    EXPECT_EQ(life.endSteps, 20);
    EXPECT_EQ(life.rise, 20);
    ASSERT_EQ(life.texts.size(), 19u) << "drawn after each fade step but the last";
    EXPECT_EQ(life.texts.front(), "\"+LV.\"");
    EXPECT_EQ(std::atof(life.alphas.front().c_str()), 0.95);
}

TEST_F(SinglePopup, ADamagePopupShowsLastdmgAndAddsItToTheTotal)
{
    m_game.SetGlobal("dps", Real(1));
    m_game.SetGlobal("lastdmg", Real(-70.5));
    Life life = Run(OBJ_DMG_POP);
    EXPECT_EQ(life.endSteps, 10) << "the tolerance turns the last residue into 0";
    ASSERT_EQ(life.texts.size(), 9u);
    EXPECT_EQ(life.texts.front(), "\"-70.50\"");
    EXPECT_EQ(m_game.GlobalReal("dps"), 71.5);

    m_game.SetGlobal("lastdmg", Real(0));
    Life before = Run(OBJ_DMG_POP);
    ASSERT_FALSE(before.texts.empty());
    EXPECT_EQ(before.texts.front(), "\"0\"");
    EXPECT_EQ(m_game.GlobalReal("dps"), 71.5) << "no hit, no change";
}

TEST_F(SinglePopup, AnExperiencePopupShowsTheGain)
{
    m_game.SetGlobal("lastxp", Real(40));
    Life life = Run(OBJ_XP_POP);
    EXPECT_EQ(life.endSteps, 20);
    ASSERT_FALSE(life.texts.empty());
    EXPECT_EQ(life.texts.front(), "\"+40 XP\"");
}

} // namespace
#endif
