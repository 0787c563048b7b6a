// The peer's reads of game data by handle or address, and its one write: instances (7), structs (8),
// arrays (12), data-structure windows (13), buffers (16), set element (17) and surface pixels (18).
#pragma once
#include <cstdint>

class IBuffer;
struct DebugReader;

// Entries of a list, map, stack, queue or priority window.
constexpr int32_t DEBUG_DS_WINDOW = 50;
// A grid read whole (negative start) has at most this many cells.
constexpr int32_t DEBUG_GRID_WHOLE_CELLS = 400;
constexpr int32_t DEBUG_BUFFER_PAGE = 1024;

enum DebugDsType : uint32_t {
    DEBUG_DS_LIST = 0,
    DEBUG_DS_MAP = 1,
    DEBUG_DS_STACK = 2,
    DEBUG_DS_QUEUE = 3,
    DEBUG_DS_PRIORITY = 4,
    DEBUG_DS_GRID = 5,
};

void Debug_WriteInstances(DebugReader* request, IBuffer* reply);
void Debug_WriteStructs(DebugReader* request, IBuffer* reply);
void Debug_WriteArrays(DebugReader* request, IBuffer* reply);
void Debug_SendDsContents(DebugReader* request, IBuffer* reply);
void Debug_SetDsElement(DebugReader* request, IBuffer* reply);
// wrapper: the buffer-table index of the request itself, which is not read back.
void Debug_WriteBuffers(DebugReader* request, IBuffer* reply, int32_t wrapper);
void Debug_WriteSurfacePixels(DebugReader* request, IBuffer* reply);
