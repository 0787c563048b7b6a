// The debugger link's requests: the command table, the reply frame of the read commands, the control
// commands and the "Debugger Thread".
#pragma once
#include <cstdint>

#include "core/debugger_link.h"

class IBuffer;
class zySocket;

enum DebugCommand : uint32_t {
    DEBUG_CMD_STATUS = 1,
    DEBUG_CMD_GAME_DATA = 2,
    DEBUG_CMD_PAUSE = 3,
    DEBUG_CMD_RUN = 4,
    DEBUG_CMD_STEP = 6,
    DEBUG_CMD_INSTANCES = 7,
    DEBUG_CMD_STRUCTS = 8,
    DEBUG_CMD_BREAKPOINTS = 9,
    DEBUG_CMD_WATCHES = 10,
    DEBUG_CMD_PAUSED_UPDATE = 11,
    DEBUG_CMD_ARRAYS = 12,
    DEBUG_CMD_DATA_STRUCTURES = 13,
    DEBUG_CMD_RESTART = 14,
    DEBUG_CMD_NO_OP = 15,
    DEBUG_CMD_BUFFERS = 16,
    DEBUG_CMD_SET_DS_ELEMENT = 17,
    DEBUG_CMD_SURFACE_PIXELS = 18,
    DEBUG_CMD_BATCH = 19,
    DEBUG_CMD_QUIT = 20,
    DEBUG_CMD_DEBUG_INFO = 21,
};

constexpr int32_t DEBUG_REQUEST_HEADER = 16;

// One send of a finished reply.
void Debug_SendReply(zySocket* socket, const uint8_t* bytes, int32_t size);
// The status payload of command 1.
void Debug_WriteStatus(struct DebugReader* request, IBuffer* reply);
// The captured console text as a string field, then emptied; "" when nothing was ever captured.
void Debug_WriteConsoleText(IBuffer* reply);
// used and free heap bytes, clamped to the wire widths.
void Debug_GetMemoryFigures(int32_t* used, int64_t* free);
void Debug_Restart();
void Debug_Quit();
// Command 15 answers at once with its own 16 bytes, outside any read frame.
void Debug_SendNoOpReply(zySocket* socket);
