// The script file create_document: its scripts and its initialiser.
#include "game/game_code.h"

// least real: the script create_document_notes, as its game behaviour gives it; returns undefined until then
GAME_FUNCTION(qsl_Script_create_document_notes)
{
    GAME_FRAME();
}

// least real: the script create_document_manual, as its game behaviour gives it; returns undefined until then
GAME_FUNCTION(qsl_Script_create_document_manual)
{
    GAME_FRAME();
}

// Binds each script of the file to the global variable of its name.
GAME_FUNCTION(qsl_GlobalScript_create_document)
{
    GAME_FRAME();
    Game_BindScript(g_var_create_document_notes, qsl_Script_create_document_notes);
    Game_BindScript(g_var_create_document_manual, qsl_Script_create_document_manual);
}
