// The header chunk: what the header pass takes before the window exists, and what the main pass takes.
#include "runner/game_header.h"

#include <climits>
#include <cmath>

#include "core/console.h"
#include "core/memory_manager.h"
#include "core/text.h"
#include "data/data_setup.h"
#include "format/game_file.h"
#include "format/game_reader.h"
#include "object/object_setup.h"
#include "os/timing.h"
#include "room/room_setup.h"
#include "room_record/room.h"
#include "runner/run_state.h"
#include "runner/startup.h"
#include "debugger/debugger_setup.h"

// The bytes the header's version needs: each version adds the fields it reads.
static int64_t GEN8_FieldBytes(uint8_t version)
{
    // Each size ends at the last field that version reads: version 14 has a 4-byte port at 124 and
    // needs 128, version 8 has flags at 68 and needs 72. A new field needs a new step here.
    if (version >= 14)
        return 128;
    if (version >= 13)
        return 124;
    if (version >= 12)
        return 120;
    if (version >= 11)
        return 112;
    if (version >= 10)
        return 104;
    if (version >= 8)
        return 72;
    return 44;
}

// Word position of the room-order count.
static int64_t GEN8_RoomOrderWord(uint8_t version)
{
    // The count follows the fields checked above, at byte 44 up to version 7 and byte 128 from
    // version 14. Versions 8 and 9 are the exception: their count is at byte 100, though only 72
    // bytes were checked.
    if (version <= 7)
        return 11;
    if (version <= 9)
        return 25;
    if (version == 10)
        return 26;
    if (version == 11)
        return 28;
    if (version == 12)
        return 30;
    if (version == 13)
        return 31;
    return 32;
}

// Version and length check shared by both passes.
static bool GEN8_Start(GameReader* r, uint8_t* version)
{
    // Two bytes are checked first because the version byte must be read before the full length is
    // known.
    return GameReader_CheckChunk(r, r->chunk, 2) && GameReader_U8(r, r->chunk + 1, version)
           && GameReader_CheckChunk(r, r->chunk, GEN8_FieldBytes(*version));
}

static void GEN8_ReadWindow(GameReader* r)
{
    // All three values are read before one is stored, so a failed read leaves the header's window
    // settings as they were.
    int32_t width, height;
    uint32_t flags;
    if (!GameReader_ChunkI32(r, 60, &width) || !GameReader_ChunkI32(r, 64, &height)
        || !GameReader_ChunkU32(r, 68, &flags))
        return;
    // The windowed switch overrides the file's fullscreen flag. Both passes come through here, so
    // the second cannot bring the flag back.
    if (g_InAWindow)
        flags &= ~HEADER_FLAG_FULLSCREEN;
    g_GameHeader.windowWidth = width;
    g_GameHeader.windowHeight = height;
    g_GameHeader.infoFlags = flags;
}

// The result is a new text that the caller owns, or null when the read fails or there is neither a
// text nor a fallback.
static char* GEN8_CopyText(GameReader* r, int64_t offset, const char* none)
{
    const char* text;
    if (!GameReader_ChunkText(r, offset, &text))
        return nullptr;
    return text ? ZyStrDup(text) : none ? ZyStrDup(none) : nullptr;
}

bool GEN8_ReadHeader(GameReader* r)
{
    GameHeader& h = g_GameHeader;
    uint8_t version;
    if (!GEN8_Start(r, &version))
        return false;
    // The two names are owned copies. No return may come between these frees and the assignments
    // below, or the header would keep freed pointers.
    MemoryManager::Free(h.configName);
    MemoryManager::Free(h.gameName);
    // This points into the file's own bytes and holds only as long as they do.
    h.data = r->file + r->chunk;
    h.length = r->length;
    h.quiet = r->file[r->chunk];
    h.version = version;
    h.configName = GEN8_CopyText(r, 8, "Default");
    h.gameName = GEN8_CopyText(r, 40, nullptr);
    // Shares the header's pointer, so it must not be freed on its own.
    GameData_GameName = h.gameName;
    GameReader_ChunkI32(r, 20, &h.gameId);
    // Headers below version 8 have no flags field and are judged by the flags already stored. The
    // test can switch Steam mode on but not off.
    uint32_t flags = h.infoFlags;
    if (version >= 8)
        GameReader_ChunkU32(r, 68, &flags);
    if (flags & HEADER_FLAG_STEAM)
        g_SteamMode = true;
    if (version >= 10)
        GameReader_ChunkText(r, 100, &h.displayName);
    if (version >= 11)
        GameReader_U64(r, r->chunk + 104, &h.value104);
    h.value112 = ~0ull;
    if (version >= 12)
        GameReader_U64(r, r->chunk + 112, &h.value112);
    if (version >= 13)
        GameReader_ChunkU32(r, 120, &h.steamAppId);
    h.debuggerPort = HEADER_DEFAULT_DEBUGGER_PORT;
    if (version >= 14)
        GameReader_ChunkU32(r, 124, &h.debuggerPort);
    if (version >= 8) {
        // Must come before the next line, which tests the flags stored by this call.
        GEN8_ReadWindow(r);
        GameData_ScriptObjects = (h.infoFlags & HEADER_FLAG_SCRIPT_OBJECTS) != 0;
    }
    // Version 14 itself still has the older layout, although it already carries the port.
    GameData_NewLayout = version > 14;
    h.formatNumber = 800;
    // Up to version 7 offset 44 doubles as the room count, so only later headers carry a major version.
    h.majorVersion = 1;
    if (version >= 8)
        GameReader_ChunkI32(r, 44, &h.majorVersion);
    // Most field reads above ignore their result; the reader's failed flag catches them here,
    // before the format switch and the port are set.
    if (r->failed)
        return false;
    g_pStartupConsole->Output("InitQSLFunctions\n");
    GameData_NewFormat = h.majorVersion > 1;
    GameData_DebuggerOff = h.quiet;
    Debug_SetPort(int32_t(h.debuggerPort));
    InitQSLFunctions();
    return true;
}

bool GEN8_Load(GameReader* r)
{
    GameHeader& h = g_GameHeader;
    uint8_t version;
    if (!GEN8_Start(r, &version))
        return false;
    h.data = r->file + r->chunk;
    h.length = r->length;
    h.version = version;
    uint32_t lastInstance = 0, lastTile = 0;
    if (!GameReader_ChunkI32(r, 20, &h.gameId) || !GameReader_ChunkU32(r, 12, &lastInstance)
        || !GameReader_ChunkU32(r, 16, &lastTile))
        return false;
    Room_SetLastInstanceId(static_cast<int32_t>(lastInstance));
    Room_SetLastTileId(static_cast<int32_t>(lastTile));
    if (version >= 8)
        GEN8_ReadWindow(r);
    int64_t order = 4 * GEN8_RoomOrderWord(version);
    uint32_t roomCount;
    // The count is needed here only to find the speed behind the room list; Room_LoadOrder starts
    // at the same offset.
    if (!GameReader_ChunkU32(r, order, &roomCount) || !Room_LoadOrder(r, order))
        return false;
    h.loaded = true;
    if (GameData_ScriptObjects) {
        JS_SetupPrototypes();
        JS_SetupJSON();
    }
    if (version >= 14 && GameData_NewFormat) {
        float speed;
        // The speed lies 40 bytes past the room list: version 14 with 3 rooms gives 128 + 4 + 12 +
        // 40 = 184.
        if (!GameReader_CheckChunk(r, r->chunk + order + 4 + 4 * int64_t(roomCount) + 40, 4)
            || !GameReader_F32(r, r->chunk + order + 4 + 4 * int64_t(roomCount) + 40, &speed))
            return false;
        // The tick counts whole frames: a speed that is not a finite int-sized rate above 0 is not taken.
        if (std::isfinite(speed) && speed > 0.0f && speed < static_cast<float>(INT_MAX)) {
            // A refused speed leaves header and timer as they were, and the load still succeeds.
            h.gameSpeed = speed;
            FrameTimer_SetFPS(&g_GameTimer, speed);
        }
    }
    return !r->failed;
}
