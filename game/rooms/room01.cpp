// The creation codes of room01's hot spots, in tooltip order: each gives its uiHitbox the tag the
// tooltip keys its visibility on and the three-line text it shows.
#include "game/game_code.h"

namespace {
// Gives the hot spots of the room their tag and tooltip text by writing two variables on the
// uiHitbox instance that runs the creation code. SetHotSpot replaces the empty strings from the
// object's Create event, which GameMaker runs before an instance's creation code. From then on
// uiHitbox's Step reads the tag to set can_show, and its Draw event prints the text with the line
// breaks written here.
void SetHotSpot(CInstance* self, const char* tag, const char* text)
{
    GameValue tagValue(tag), textValue(text);
    Game_SetSelf(self, g_var_tag, &tagValue.v);
    Game_SetSelf(self, g_var_txt_description, &textValue.v);
}
} // namespace

GAME_FUNCTION(qsl_RoomCC_room01_0_Create)
{
    GAME_FRAME();
    SetHotSpot(self, "xp", "Exp. Pts (XP):\nGain XP with assimilations. \nLevel up to gain AP/SP.");
}

GAME_FUNCTION(qsl_RoomCC_room01_1_Create)
{
    GAME_FRAME();
    SetHotSpot(self, "lvl", "Player Lvl (PLvl):\nYour current level. \nYour current strength.");
}

GAME_FUNCTION(qsl_RoomCC_room01_2_Create)
{
    GAME_FRAME();
    SetHotSpot(self, "ap", "Ability Pts (AP):\nUsed for purchasing \nabilities.");
}

GAME_FUNCTION(qsl_RoomCC_room01_3_Create)
{
    GAME_FRAME();
    SetHotSpot(self, "sp", "Shop Pts (SP):\nUsed for purchasing \nshop upgrades.");
}

// The tag must match the spelling in uiHitbox's Step letter for letter; with another one the area
// would keep can_show at 1 from the start.
GAME_FUNCTION(qsl_RoomCC_room01_4_Create)
{
    GAME_FRAME();
    SetHotSpot(self, "g", "Grounding (G):\nYour training/aptitude. \nBoosts damage.");
}

GAME_FUNCTION(qsl_RoomCC_room01_5_Create)
{
    GAME_FRAME();
    SetHotSpot(self, "a", "Adamance (A):\nYour courage/spirit. \nBoosts XP gain.");
}

GAME_FUNCTION(qsl_RoomCC_room01_6_Create)
{
    GAME_FRAME();
    SetHotSpot(self, "t", "Therapeutics (T):\nYour healing skills. \nIncreases AP gain.");
}

GAME_FUNCTION(qsl_RoomCC_room01_7_Create)
{
    GAME_FRAME();
    SetHotSpot(self, "o", "Optimism (O):\nYour positive outlook. \nReduces cooldowns.");
}

GAME_FUNCTION(qsl_RoomCC_room01_8_Create)
{
    GAME_FRAME();
    SetHotSpot(self, "srank", "SOCIAL RANK (S.Rank)\nYour bond with Vure. \nRNK up to gain new powers.");
}

// At vure_rank 4 Step still writes can_show 0 for this tag, at 5 it writes 1.
GAME_FUNCTION(qsl_RoomCC_room01_9_Create)
{
    GAME_FRAME();
    SetHotSpot(self, "fboost", "FRIENDSHIP BOOST:\nWhen ready, time (Attack)  \nin order to boost M.SHOT.");
}

GAME_FUNCTION(qsl_RoomCC_room01_10_Create)
{
    GAME_FRAME();
    SetHotSpot(self, "rbonus", "REFUND BONUS:\nUpon (T) Rank up, get a  \nset amount of (AP) back.");
}
