// The header chunk's loader: the header pass and GEN8_Load.
#pragma once

#include "format/game_header.h"

struct GameReader;

// The header pass's part, on the reader's current chunk; ends with InitQSLFunctions. False on a fault.
bool GEN8_ReadHeader(GameReader* reader);
// The main pass's part: counters, room order, script-object set-up and game speed. False on a fault.
bool GEN8_Load(GameReader* reader);
