// The header record and its state before any header is read.
#include "format/game_header.h"

#include "core/memory_manager.h"
#include "format/game_file.h"

// Keeps the one header record and the values that stand until a header is read; the reset repeats
// the same list, so a changed default belongs in both places.
GameHeader g_GameHeader = {nullptr, 0, 0, 0, nullptr, nullptr, nullptr, 0, 1, 0, ~0ull, 0,
                           HEADER_DEFAULT_DEBUGGER_PORT, 800, 480, 2, 800, 0.0f, false};

void GameHeader_Reset()
{
    // Both names are owned, so they are freed before the assignment below overwrites their
    // pointers; displayName points into the image and is not freed.
    MemoryManager::Free(g_GameHeader.configName);
    MemoryManager::Free(g_GameHeader.gameName);
    GameData_GameName = nullptr;
    g_GameHeader = GameHeader{nullptr, 0, 0, 0, nullptr, nullptr, nullptr, 0, 1, 0, ~0ull, 0,
                              HEADER_DEFAULT_DEBUGGER_PORT, 800, 480, 2, 800, 0.0f, false};
}
