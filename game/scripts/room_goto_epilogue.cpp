// The script file room_goto_epilogue: silences every sound and goes to the epilogue room; and its
// initialiser.
#include "game/game_code.h"

namespace {
constexpr double ROOM_EPILOGUE = 2;
}

GAME_FUNCTION(qsl_Script_room_goto_epilogue)
{
    GAME_FRAME();
    Game_CallDrop(self, other, g_fn_audio_stop_all);
    GameValue room(ROOM_EPILOGUE);
    Game_CallDrop(self, other, g_fn_room_goto, {&room.v});
}

// Binds each script of the file to the global variable of its name.
GAME_FUNCTION(qsl_GlobalScript_room_goto_epilogue)
{
    GAME_FRAME();
    Game_BindScript(g_var_room_goto_epilogue, qsl_Script_room_goto_epilogue);
}
