// The play room's sidebar picture and its tooltip hot spots.
#ifdef VANTREL_BUILT_GAME_ASSETS
#include <map>

#include "hud_fixture.h"

namespace {

using HudWidgets = HudRoom;

// The tests change the rank or the ability levels, let the game take a step, and read what the
// sidebar and the hot spots made of it. The sidebar answers with its sprite, and each hot spot
// with its can_show flag. Both are worked out anew in the step, so a value set here has no effect
// until the game has stepped, and a rank that falls takes its picture and hot spots away again.
const char* const kAbilities[] = {"autofire",         "turret_l",       "turret_r",   "support_strike",
                                  "grenade_launcher", "conjured_sword", "laser_beam", "blackhole_launcher"};

TEST_F(HudWidgets, TheSidebarPictureFollowsTheRankAndTheFirstAbility)
{
    CInstance* sidebar = GameHarness::FirstInstanceOf(OBJ_SIDEBAR);
    ASSERT_NE(sidebar, nullptr);
    struct Case {
        double rank;
        const char* ability; // the one owned, or none
        double sprite;
    };
    // An owned ability changes the picture only below rank 1; from 1 the rank alone decides, with
    // another picture from 5. A rank of 0.999995 already counts as 1, while 0.5 does not. The last
    // row repeats the first to show that the picture goes back.
    const Case cases[] = {
        {0, nullptr, 111},        {0, "blackhole_launcher", 60}, {0, "autofire", 60},  {0.5, nullptr, 111},
        {0.999995, nullptr, 120}, {1, nullptr, 120},             {4, "laser_beam", 120}, {4.5, nullptr, 120},
        {5, nullptr, 116},        {10, "turret_r", 116},         {0, nullptr, 111},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rank) + " " + (c.ability ? c.ability : "none"));
        Set(m_gameState, "vure_rank", c.rank);
        // The other abilities get 0.5 rather than 0, which shows that a level above zero but short
        // of 1 is not yet owned.
        for (const char* ability : kAbilities)
            Set(m_gameState, ability, c.ability && std::string(ability) == c.ability ? 1 : 0.5);
        m_game.Step();
        EXPECT_EQ(Get(sidebar, "sprite_index"), c.sprite);
    }
}

// The eleven hot spots of the room by tag, each with the text it shows.
const std::map<std::string, std::string> kHotSpots = {
    {"xp", "Exp. Pts (XP):\nGain XP with assimilations. \nLevel up to gain AP/SP."},
    {"lvl", "Player Lvl (PLvl):\nYour current level. \nYour current strength."},
    {"ap", "Ability Pts (AP):\nUsed for purchasing \nabilities."},
    {"sp", "Shop Pts (SP):\nUsed for purchasing \nshop upgrades."},
    {"g", "Grounding (G):\nYour training/aptitude. \nBoosts damage."},
    {"a", "Adamance (A):\nYour courage/spirit. \nBoosts XP gain."},
    {"t", "Therapeutics (T):\nYour healing skills. \nIncreases AP gain."},
    {"o", "Optimism (O):\nYour positive outlook. \nReduces cooldowns."},
    {"srank", "SOCIAL RANK (S.Rank)\nYour bond with Vure. \nRNK up to gain new powers."},
    {"fboost", "FRIENDSHIP BOOST:\nWhen ready, time (Attack)  \nin order to boost M.SHOT."},
    {"rbonus", "REFUND BONUS:\nUpon (T) Rank up, get a  \nset amount of (AP) back."},
};

// Shares one helper that sets a rank, steps the game and lists the visible hot spots by tag.
class Tooltips : public HudRoom {
protected:
    // The tags whose can_show is 1 after a step at this rank.
    std::vector<std::string> ShownAt(double rank)
    {
        Set(m_gameState, "vure_rank", rank);
        m_game.Step();
        std::vector<std::string> shown;
        for (CInstance* spot : Every(OBJ_HITBOX))
            if (Get(spot, "can_show") == 1)
                shown.push_back(TagOf(spot));
        // Sorting makes the result independent of the order in which instances are visited, so the
        // expected lists must be alphabetical.
        std::sort(shown.begin(), shown.end());
        return shown;
    }
};

TEST_F(Tooltips, TheRoomGivesEachHotSpotItsTagAndText)
{
    std::map<std::string, std::string> found;
    for (CInstance* spot : Every(OBJ_HITBOX)) {
        std::string text = Describe(spot, "txt_description");
        // The described text comes in quotes, and one character is cut from each end to compare it
        // with the plain text in the table.
        found[TagOf(spot)] = text.substr(1, text.size() - 2);
    }
    EXPECT_EQ(found, kHotSpots);
}

TEST_F(Tooltips, EachTagShowsFromItsRankAndGoesWhenTheRankFalls)
{
    using Tags = std::vector<std::string>;
    // The ranks run in this order on one game: four tags at 0, ten from 1, and fboost as the
    // eleventh at 5. The final return to 0 shows that flags are cleared too, not only set.
    EXPECT_EQ(ShownAt(0), (Tags{"ap", "lvl", "sp", "xp"}));
    EXPECT_EQ(ShownAt(1), (Tags{"a", "ap", "g", "lvl", "o", "rbonus", "sp", "srank", "t", "xp"}));
    EXPECT_EQ(ShownAt(4), (Tags{"a", "ap", "g", "lvl", "o", "rbonus", "sp", "srank", "t", "xp"}));
    EXPECT_EQ(ShownAt(5), (Tags{"a", "ap", "fboost", "g", "lvl", "o", "rbonus", "sp", "srank", "t", "xp"}));
    EXPECT_EQ(ShownAt(0.999995), (Tags{"a", "ap", "g", "lvl", "o", "rbonus", "sp", "srank", "t", "xp"}))
        << "within the comparison's tolerance of 1";
    EXPECT_EQ(ShownAt(0), (Tags{"ap", "lvl", "sp", "xp"}));
}

TEST_F(Tooltips, AHotSpotWithoutCodeShowsAnEmptyBox)
{
    // This instance is created by the test and not placed by the room, so nothing gives it a tag
    // or a text.
    CInstance* spot = Create(OBJ_HITBOX, 0, 0);
    EXPECT_EQ(Describe(spot, "tag"), "\"\"");
    EXPECT_EQ(Describe(spot, "txt_description"), "\"\"");
    EXPECT_EQ(Get(spot, "can_show"), 1);
    m_game.Step();
    EXPECT_EQ(Get(spot, "can_show"), 1) << "no rule for an empty tag";
}

} // namespace
#endif
