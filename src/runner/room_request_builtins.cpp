// The room and game requests from scripts: room_goto and its neighbours, room_restart, game_end and
// game_restart.
#include "runner/room_request_builtins.h"

#include "core/builtin_record.h"
#include "core/rvalue.h"
#include "data/builtin_result.h"
#include "room/room_table.h"
#include "runner/room_switch.h"
#include "script/builtin_table.h"

// Turns script calls into calls on the room switcher and the room table. The goto, restart and end
// handlers leave their request in g_PendingRoomChange, so the current room is still in place when
// they return. room_previous and room_next only look up an index. The game_end and game_restart
// builtins wrap plain functions, which gives direct callers the same behaviour.
GAME_BUILTIN(F_RoomGoto)
{
    (void)self, (void)other, (void)argc, (void)result;
    Run_RoomGoto(ZyGetInt32(args, 0), 0);
}

GAME_BUILTIN(F_RoomGotoPrevious)
{
    (void)self, (void)other, (void)argc, (void)args, (void)result;
    Run_RoomGotoPrevious();
}

GAME_BUILTIN(F_RoomGotoNext)
{
    (void)self, (void)other, (void)argc, (void)args, (void)result;
    Run_RoomGotoNext();
}

GAME_BUILTIN(F_RoomPrevious)
{
    (void)self, (void)other, (void)argc;
    int32_t room = ZyGetInt32(args, 0);
    // An unknown room and the first room both give -1, so Room_Previous is asked only about an
    // existing room that is not the first.
    BuiltinResult_Real(result, !Room_Exists(room) || room == Room_First() ? -1 : Room_Previous(room));
}

GAME_BUILTIN(F_RoomNext)
{
    (void)self, (void)other, (void)argc;
    int32_t room = ZyGetInt32(args, 0);
    BuiltinResult_Real(result, !Room_Exists(room) || room == Room_Last() ? -1 : Room_Next(room));
}

GAME_BUILTIN(F_RoomRestart)
{
    (void)self, (void)other, (void)argc, (void)args, (void)result;
    Run_RoomRestart();
}

void F_GameEnd(int argc, RValue* args)
{
    // The optional exit code is read and has no other effect.
    if (argc >= 1)
        (void)ZyGetInt32(args, 0);
    // Run_GameEnd holds this flag while it runs the game-end code, so a game_end called from that
    // code does not start the units again.
    if (!g_GameEndRunning)
        Run_GameEnd();
}

void F_GameRestart()
{
    Run_GameRestart();
}

GAME_BUILTIN(F_GameEndBuiltin)
{
    (void)self, (void)other, (void)result;
    F_GameEnd(argc, args);
}

GAME_BUILTIN(F_GameRestartBuiltin)
{
    (void)self, (void)other, (void)argc, (void)args, (void)result;
    F_GameRestart();
}

void RoomRequest_RegisterFunctions()
{
    Code_Function_Add("room_goto", F_RoomGoto, 1, false);
    Code_Function_Add("room_goto_previous", F_RoomGotoPrevious, 0, false);
    Code_Function_Add("room_goto_next", F_RoomGotoNext, 0, false);
    Code_Function_Add("room_previous", F_RoomPrevious, 1, false);
    Code_Function_Add("room_next", F_RoomNext, 1, false);
    Code_Function_Add("room_restart", F_RoomRestart, 0, false);
    // Declared as -1 because the exit code may be left out; F_GameEnd tests argc before reading
    // it.
    Code_Function_Add("game_end", F_GameEndBuiltin, -1, false);
    Code_Function_Add("game_restart", F_GameRestartBuiltin, 0, false);
}
