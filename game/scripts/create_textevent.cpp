// The script file create_textevent: its script and its initialiser.
#include "game/dialogue.h"

namespace {
// The page variables in argument order.
const VariableNameEntry* const s_pageVariables[10] = {
    &g_var_myText,     &g_var_mySpeaker, &g_var_myEffects, &g_var_myTextSpeed, &g_var_myTypes,
    &g_var_myNextLine, &g_var_myScripts, &g_var_myTextCol, &g_var_myEmotion,   &g_var_myEmote,
};
} // namespace

// Opens a conversation from any script through a text event that speaks the pages it is not given a
// speaker for. Answers the text event (also one that removed itself in its Create because a box was
// open), or undefined when one already exists.
GAME_FUNCTION(qsl_Script_create_textevent)
{
    GAME_FRAME();
    RValue_Release(&result);
    result.kind = VALUE_UNDEFINED;
    GameValue textevent(static_cast<double>(OBJECT_obj_textevent));
    if (Dialogue_Exists(self, other, &textevent.v))
        return;
    GameValue zero(0.0), layer("Instances"), made;
    Game_Call(self, other, made, g_fn_instance_create_layer, {&zero.v, &zero.v, &layer.v, &textevent.v});
    Game_With(self, other, &made.v, [&](CInstance* s, CInstance* o) {
        GameValue dropped;
        qsl_Script_reset_dialogue_defaults(s, o, dropped.v, 0, nullptr);
        // From the last argument given down to the third; more than ten give none of them.
        if (argc >= 3 && argc <= 10)
            for (int32_t i = argc - 1; i >= 2; i--)
                Game_SetSelf(s, *s_pageVariables[i], args[i]);
        // The arguments are read as one list: with none there is no list to read the speaker from.
        if (argc == 0)
            RaiseError("trying to index variable that is not an array");
        else if (argc < 2)
            RaiseError("index out of bounds request %d maximum size is %d", 1, argc);
        Game_SetSelf(s, g_var_mySpeaker, Game_Arg(argc, args, 1));
        Game_SetSelf(s, g_var_myText, Game_Arg(argc, args, 0));
        F_EventPerform(s, o, 7, 10);
        return true;
    });
    Game_Return(result, &made.v);
}

// Binds the script to the global variable of its name.
GAME_FUNCTION(qsl_GlobalScript_create_textevent)
{
    GAME_FRAME();
    Game_BindScript(g_var_create_textevent, qsl_Script_create_textevent);
}
