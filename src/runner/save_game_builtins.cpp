// game_save, game_load, game_save_buffer and game_load_buffer: the saved-game builtins of the game family,
// and their rows.
#include "core/builtin_record.h"
#include "core/rvalue.h"
#include "runner/save_game.h"
#include "runner/save_game_builtins.h"
#include "script/builtin_table.h"

// Thin adapters between script calls and the saved-game functions: each reads argument 0 as a
// string or an int32 and passes it on. None sets its result or hands back the bool of a save or
// queue call, so a script cannot tell failure from it. The two loads only queue; the next step
// applies them.
GAME_BUILTIN(F_GameSave)
{
    (void)self, (void)other, (void)argc, (void)result;
    Run_SaveGameToFile(ZyGetString(args, 0));
}

GAME_BUILTIN(F_GameLoad)
{
    (void)self, (void)other, (void)argc, (void)result;
    Run_LoadGameFromFile(ZyGetString(args, 0));
}

GAME_BUILTIN(F_GameSaveBuffer)
{
    (void)self, (void)other, (void)argc, (void)result;
    Run_SaveGame(ZyGetInt32(args, 0));
}

GAME_BUILTIN(F_GameLoadBuffer)
{
    (void)self, (void)other, (void)argc, (void)result;
    Run_QueueLoadBuffer(ZyGetInt32(args, 0));
}

void SaveGame_RegisterFunctions()
{
    Code_Function_Add("game_load", F_GameLoad, 1, false);
    Code_Function_Add("game_save", F_GameSave, 1, false);
    Code_Function_Add("game_save_buffer", F_GameSaveBuffer, 1, false);
    Code_Function_Add("game_load_buffer", F_GameLoadBuffer, 1, false);
}
