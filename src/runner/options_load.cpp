// Reading the options chunk in its older (one word per setting) and newer (packed flags) layouts.
#include "runner/options_load.h"

#include <cstdlib>
#include <cstring>

#include "core/memory_manager.h"
#include "core/text.h"
#include "gpu/batch.h"
#include "platform/window.h"
#include "runner/frame_tick.h"
#include "runner/game_header.h"
#include "runner/game_options.h"
#include "format/game_reader.h"
#include "runner/run_state.h"

// Fills the global options from the chunk, which comes in two layouts, and then the constants list
// behind them. The sign of the first word picks the layout, and each layout's reader copies from
// fixed offsets. The small read helpers drop the reader's result, so OPTN_Load checks the chunk's
// size before using them and the reader's failed flag at the end. The windowed-mode switch and the
// game header's version must be set beforehand, because the layout readers consult both.
static bool OPTN_Flag(GameReader* r, int64_t offset)
{
    uint32_t v = 0;
    GameReader_ChunkU32(r, offset, &v);
    return v != 0;
}

static int32_t OPTN_Int(GameReader* r, int64_t offset)
{
    int32_t v = 0;
    GameReader_ChunkI32(r, offset, &v);
    return v;
}

static void OPTN_ReadOlder(GameReader* r, GameOptions& o)
{
    // Running in a window overrules the game's own full-screen setting.
    o.fullScreen = OPTN_Flag(r, 0) && !g_InAWindow;
    o.option04 = OPTN_Flag(r, 4);
    o.audioOn = OPTN_Flag(r, 8);
    o.option0C = OPTN_Flag(r, 12);
    o.showCursor = OPTN_Flag(r, 16);
    o.option14 = OPTN_Int(r, 20);
    o.option18 = OPTN_Flag(r, 24);
    o.option1C = OPTN_Flag(r, 28);
    o.windowColour = static_cast<uint32_t>(OPTN_Int(r, 32));
    o.changeDisplayMode = OPTN_Flag(r, 36);
    o.option28 = OPTN_Int(r, 40);
    o.option2C = OPTN_Int(r, 44);
    o.option30 = OPTN_Int(r, 48);
    o.option34 = OPTN_Flag(r, 52);
    o.option38 = OPTN_Int(r, 56);
    // Six words from 60 to 80; the next setting follows at 84.
    for (int i = 0; i < 6; i++)
        o.option3C[i] = OPTN_Flag(r, 60 + 4 * i);
    o.option54 = OPTN_Int(r, 84);
    o.option58 = OPTN_Flag(r, 88);
    o.option5C = OPTN_Flag(r, 92);
    // The words at 96, 100 and 104 are passed over, as is the one at 120 further down.
    o.option6C = OPTN_Flag(r, 108);
    o.option70 = OPTN_Int(r, 112);
    o.option74 = OPTN_Flag(r, 116);
    o.option7C = OPTN_Flag(r, 124);
    g_OptionAbortOnError = OPTN_Flag(r, 128);
    o.unsetVariableValue = OPTN_Flag(r, 132);
    // For a lower header version the word is not read and the field keeps what it held.
    if (g_GameHeader.version >= 5)
        o.option88 = OPTN_Flag(r, 136);
}

static void OPTN_ReadNewer(GameReader* r, GameOptions& o, uint64_t flags)
{
    auto bit = [flags](int n) { return ((flags >> n) & 1) != 0; };
    o.fullScreen = bit(0) && !g_InAWindow;
    o.audioOn = bit(2);
    o.showCursor = bit(4);
    o.changeDisplayMode = bit(7);
    g_OptionAbortOnError = bit(21);
    o.unsetVariableValue = bit(22);
    o.noFileSandbox = bit(28);
    // The settings nothing reads, in the order of the older layout.
    bool* unused[] = {&o.option04, &o.option0C, &o.option18, &o.option1C, &o.option34, &o.option3C[0],
                      &o.option3C[1], &o.option3C[2], &o.option3C[3], &o.option3C[4], &o.option3C[5],
                      &o.option58, &o.option5C, &o.option6C, &o.option74, &o.option7C};
    // Paired by position with the list above: option04 takes bit 1 and option58, twelfth in the
    // list, takes bit 15. The loop runs by the length of this array, so both lists must grow
    // together.
    const int bits[] = {1, 3, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 20};
    for (size_t i = 0; i < sizeof bits / sizeof bits[0]; i++)
        *unused[i] = bit(bits[i]);
    if (g_GameHeader.version >= 5)
        o.option88 = bit(23);
    // The whole-number settings start right behind the 8 bytes of flags at offset 8.
    o.option14 = OPTN_Int(r, 16);
    o.windowColour = static_cast<uint32_t>(OPTN_Int(r, 20));
    o.option28 = OPTN_Int(r, 24);
    o.option2C = OPTN_Int(r, 28);
    o.option30 = OPTN_Int(r, 32);
    o.option38 = OPTN_Int(r, 36);
    o.option54 = OPTN_Int(r, 40);
}

static bool OPTN_ReadConstants(GameReader* r, GameOptions& o, int64_t countAt)
{
    uint32_t count;
    if (!GameReader_ChunkU32(r, countAt, &count) || !GameReader_CountFits(r, count, countAt + 4, 8))
        return false;
    int64_t list = countAt + 4;
    // Starts at the full count and drops by one for each runner setting found: 5 entries with both
    // "@@" names leave 3. An entry without a name still counts, and the second pass stores it with
    // an empty name.
    uint32_t userCount = count;
    for (uint32_t i = 0; i < count; i++) {
        const char *name, *value;
        if (!GameReader_ChunkText(r, list + 8 * i, &name) || !GameReader_ChunkText(r, list + 8 * i + 4, &value))
            return false;
        if (!name)
            continue;
        if (std::strcmp(name, "@@SleepMargin") == 0) {
            g_SleepMargin = static_cast<int32_t>(std::strtol(value ? value : "", nullptr, 10));
            userCount--;
        } else if (std::strcmp(name, "@@DrawColour") == 0) {
            // Base 0 takes the number's form from its prefix: "0x10" is 16, "010" is 8 and "10" is
            // 10. The sleep margin above is always decimal.
            uint32_t colour = static_cast<uint32_t>(std::strtoul(value ? value : "", nullptr, 0));
            Draw_SetColour(colour);
            g_DefaultDrawColour = colour;
            userCount--;
        }
    }
    // The earlier constants go only after the whole list was read once, so a bad offset leaves
    // them in place. A sleep margin or draw colour met before the fault has already been applied.
    Option_FreeConstants();
    // At least one slot, so that a list without user constants does not ask for an empty block.
    size_t bytes = sizeof(char*) * (userCount ? userCount : 1);
    o.constantNames = static_cast<char**>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, true));
    o.constantValues = static_cast<char**>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, true));
    int32_t n = 0;
    for (uint32_t i = 0; i < count && n < int32_t(userCount); i++) {
        const char *name, *value;
        // The results can be ignored here: the first pass read these same offsets and returned on
        // a fault.
        GameReader_ChunkText(r, list + 8 * i, &name);
        GameReader_ChunkText(r, list + 8 * i + 4, &value);
        // Must skip exactly the names that lowered userCount in the first pass; otherwise the loop
        // would stop early and lose constants at the end of the list.
        if (name && (std::strcmp(name, "@@SleepMargin") == 0 || std::strcmp(name, "@@DrawColour") == 0))
            continue;
        o.constantNames[n] = ZyStrDup(name ? name : "");
        o.constantValues[n] = ZyStrDup(value ? value : "");
        n++;
        // The version numbers are taken over as well as stored, so they remain ordinary constants.
        if (name && std::strcmp(name, "VersionMajor") == 0)
            g_GameVersionMajor = static_cast<int32_t>(std::strtol(value ? value : "", nullptr, 10));
        else if (name && std::strcmp(name, "VersionMinor") == 0)
            g_GameVersionMinor = static_cast<int32_t>(std::strtol(value ? value : "", nullptr, 10));
    }
    o.constantCount = n;
    return true;
}

bool OPTN_Load(GameReader* r)
{
    GameOptions& o = g_GameOptions;
    int32_t first;
    if (!GameReader_ChunkI32(r, 0, &first))
        return false;
    int64_t countAt;
    if (first >= 0) {
        // 144 bytes cover the settings and the constant count at 140.
        if (!GameReader_CheckChunk(r, r->chunk, 144))
            return false;
        OPTN_ReadOlder(r, o);
        countAt = 140;
    } else {
        uint32_t version;
        uint64_t flags;
        if (!GameReader_ChunkU32(r, 4, &version))
            return false;
        // Leaves before anything is stored, so the options, window colour and constants stay as
        // they were.
        if (version != 2)
            return false;
        // 64 bytes reach to the end of the constant count at 60.
        if (!GameReader_CheckChunk(r, r->chunk, 64) || !GameReader_U64(r, r->chunk + 8, &flags))
            return false;
        OPTN_ReadNewer(r, o, flags);
        countAt = 60;
    }
    Window_SetColour(o.windowColour);
    return OPTN_ReadConstants(r, o, countAt) && !r->failed;
}
