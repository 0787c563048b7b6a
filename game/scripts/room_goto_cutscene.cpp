// The script file room_goto_cutscene: silences every sound and goes to the room it is given; and its
// initialiser.
#include "game/game_code.h"

GAME_FUNCTION(qsl_Script_room_goto_cutscene)
{
    GAME_FRAME();
    Game_CallDrop(self, other, g_fn_audio_stop_all);
    Game_CallDrop(self, other, g_fn_room_goto, {Game_Arg(argc, args, 0)});
}

// Binds each script of the file to the global variable of its name.
GAME_FUNCTION(qsl_GlobalScript_room_goto_cutscene)
{
    GAME_FRAME();
    Game_BindScript(g_var_room_goto_cutscene, qsl_Script_room_goto_cutscene);
}
