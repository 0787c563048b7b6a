// The runner's part of the run state: its defaults at start-up and its release at the end of every pass.
#pragma once
#include <cstdint>

#include "core/run_state.h"

class CRoom;

// The defaults of every field the run state resets; called by the early initialisation.
void Run_InitState();
// Frees the captions and the kept names, sets game_id 0 and forgets the global object and its root
// container, then collects everything. The end of every pass of the outer loop.
void Run_ReleaseState();

// The current room record (g_RunRoom): the room that room start enters.
void Run_SetCurrentRoomRecord(CRoom* room);

