// The script file change_variable: its script and its initialiser.
#include "game/dialogue.h"

// A line script: sets the named variable of the target (an instance, or the last instance of an object
// that a with statement visits) to the value, creating it when absent.
GAME_FUNCTION(qsl_Script_change_variable)
{
    GAME_FRAME();
    GameValue visited;
    Game_With(self, other, Game_Arg(argc, args, 0), [&](CInstance* s, CInstance*) {
        Game_GetSelf(s, g_var_id, visited);
        return true;
    });
    Game_CallDrop(self, other, g_fn_variable_instance_set,
                  {&visited.v, Game_Arg(argc, args, 1), Game_Arg(argc, args, 2)});
}

// Binds the script to the global variable of its name.
GAME_FUNCTION(qsl_GlobalScript_change_variable)
{
    GAME_FRAME();
    Game_BindScript(g_var_change_variable, qsl_Script_change_variable);
}
