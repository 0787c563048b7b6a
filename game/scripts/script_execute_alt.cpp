// The script file script_execute_alt: its script and its initialiser.
#include "game/dialogue.h"

// Runs a script with the elements of an argument array spread over its arguments: 0 to 16 elements;
// a longer array, or no array, runs nothing. The script's own result is dropped.
GAME_FUNCTION(qsl_Script_script_execute_alt)
{
    GAME_FRAME();
    const RValue* script = Game_Arg(argc, args, 0);
    const RValue* list = Game_Arg(argc, args, 1);
    GameValue length;
    Game_Call(self, other, length, g_fn_array_length_1d, {list});
    for (int32_t k = 0; k <= 16; k++) {
        if (!Dialogue_Equal(&length.v, k))
            continue;
        GameValue elements[16];
        RValue* pass[17];
        pass[0] = const_cast<RValue*>(script);
        for (int32_t e = 0; e < k; e++) {
            Dialogue_Element(list, e, elements[e]);
            pass[e + 1] = &elements[e].v;
        }
        GameValue dropped;
        CallBuiltinByIndex(self, other, *dropped.Out(), k + 1, g_fn_script_execute.index, pass);
        break;
    }
    RValue_Release(&result);
    result.kind = VALUE_UNDEFINED;
}

// Binds the script to the global variable of its name.
GAME_FUNCTION(qsl_GlobalScript_script_execute_alt)
{
    GAME_FRAME();
    Game_BindScript(g_var_script_execute_alt, qsl_Script_script_execute_alt);
}
