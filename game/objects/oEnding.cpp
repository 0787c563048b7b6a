// The object oEnding: starts the ending's sound and serves Steam screenshot requests while it lasts.
#include "game/objects/steam_screenshot.h"

namespace {
constexpr double SOUND_ENDING = 11;
}

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oEnding_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

GAME_FUNCTION(qsl_Object_oEnding_Create_0)
{
    GAME_FRAME();
    Game_CallReal(self, other, g_fn_audio_play_sound, {SOUND_ENDING, 3, 0});
}

GAME_FUNCTION(qsl_Object_oEnding_Step_0)
{
    GAME_FRAME();
    SteamScreenshot_Serve(self, other);
}
