// The debug builtins: debug text, the debug overlay switch and debug commands.
#include "debugger/debug_builtins.h"

#include <cstring>

#include "anim/timeline_table.h"
#include "audio/audio_emitter.h"
#include "core/builtin_record.h"
#include "core/console.h"
#include "core/debugger_link.h"
#include "core/gc.h"
#include "core/memory_manager.h"
#include "core/run_state.h"
#include "core/rvalue.h"
#include "core/text.h"
#include "data/buffer.h"
#include "data/ds_native.h"
#include "draw/font.h"
#include "format/game_file.h"
#include "format/game_header.h"
#include "gpu/graphics.h"
#include "instance/path_table.h"
#include "particles/particle_system.h"
#include "room_record/room.h"
#include "room/room_table.h"
#include "script/builtin_table.h"
#include "script/script.h"
#include "script/runtime_error.h"
#include "script/vm_state.h"
#include "sprite/sprite_table.h"
#include "debugger/debugger_setup.h"

// Gives scripts a way to write debug text, switch the debug overlay and run console commands by
// name. Message text goes to the log console and event text to the trace. Both are also queued for
// the debugger when Debug_MessagesAllowed agrees. A debug event is compared with the prefixes in
// s_DebugCommands, whose actions mostly flip global switches or print counts.
// Debug_RegisterFunctions enters the builtins in the function table under their script names.
bool g_BreakOnError;

constexpr size_t DEBUG_MESSAGE_PIECE = 1023;
// A mask, not a bit number. The overlay builtin changes this bit and keeps the other flags.
constexpr uint32_t DEBUG_OVERLAY_BIT = 2;

// Debugger messages are queued only for newer game files whose header leaves them on.
static bool Debug_MessagesAllowed()
{
    return GameData_NewFormat && g_GameHeader.quiet == 0;
}

void DebugText_Write(tagIConsole* console, const char* text)
{
    size_t length = strlen(text);
    const char* rest = text;
    // A text of 1,024 bytes still goes out whole, while 1,025 bytes become a piece of 1,023 and a
    // rest of 2. With 3,000 bytes the pieces are 1,023, 1,023 and 954, the last one carrying the
    // line end.
    if (length > DEBUG_MESSAGE_PIECE + 1) {
        char piece[DEBUG_MESSAGE_PIECE + 1];
        while (length > DEBUG_MESSAGE_PIECE) {
            memcpy(piece, rest, DEBUG_MESSAGE_PIECE);
            piece[DEBUG_MESSAGE_PIECE] = '\0';
            // The text is passed as an argument and not as the format, so percent signs in it are
            // printed as they are.
            console->Output("%s", piece);
            rest += DEBUG_MESSAGE_PIECE;
            length -= DEBUG_MESSAGE_PIECE;
        }
    }
    console->Output("%s\n", rest);
}

void F_ShowDebugMessage(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc < 1)
        return;
    // Stays null for a string argument, whose text is borrowed from the argument. Other kinds are
    // converted into a new text that this function owns and frees at the end, after both uses.
    char* converted = nullptr;
    const char* text;
    if (RValue_Kind(&args[0]) == VALUE_STRING)
        text = args[0].str && args[0].str->text ? args[0].str->text : "";
    else
        text = converted = RValue_ToNewText(&args[0], 256);
    DebugText_Write(g_pLogConsole, text);
    if (Debug_MessagesAllowed())
        Debug_AddMessage(1, "%s", text);
    MemoryManager::Free(converted);
}

void F_ShowDebugOverlay(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (ZyGetBool(args, 0))
        g_DebugOverlayFlags |= DEBUG_OVERLAY_BIT;
    else
        g_DebugOverlayFlags &= ~DEBUG_OVERLAY_BIT;
}

static int32_t Debug_CountMotionGrids()
{
    int32_t live = 0;
    // Counts the slots that hold a grid, because the table's length also includes empty ones.
    for (int32_t i = 0; i < MPGrid_Count(); ++i)
        live += MPGrid_Data(i) ? 1 : 0;
    return live;
}

static void Debug_ResourceCounts()
{
    tagIConsole* out = g_pLogConsole;
    out->Output("Resource Counts\n");
    out->Output("DS Lists: %d\n", DsList_CountLive());
    out->Output("DS Maps: %d\n", DsMap_CountLive());
    out->Output("DS Queues: %d\n", DsQueue_CountLive());
    out->Output("DS Grids: %d\n", DsGrid_CountLive());
    out->Output("DS Priority: %d\n", DsPriority_CountLive());
    out->Output("DS Stacks: %d\n", DsStack_CountLive());
    out->Output("MP Grids: %d\n", Debug_CountMotionGrids());
    // Without a running room there is no instance list to count, so the line is left out.
    if (g_RunRoom)
        out->Output("Instances: %d\n", g_RunRoom->m_active.count);
    out->Output("Sprites: %d\n", int32_t(Sprite_CountLoaded()));
    out->Output("Surfaces: %d\n", g_Surfaces.count);
    out->Output("Paths: %d\n", Path_CountLive());
    out->Output("Buffers: %d\n", Buffer_CountLive());
    out->Output("Fonts: %d\n", Font_CountLoaded());
    out->Output("Rooms: %d\n", Room_CountExisting());
    out->Output("Timelines: %d\n", TimeLine_CountExisting());
    out->Output("Audio Emitters: %d\n", Audio_EmitterCount());
    out->Output("Particle Systems: %d\n", ParticleSystem_Count());
    out->Output("Particle Types: %d\n", ParticleType_Count());
    out->Output("Particle Emitters: %d\n", g_ParticleEmitterCount);
}

struct DebugConsoleCommand {
    const char* prefix; // a text that begins with it matches
    void (*action)();
};

// Matching is by prefix and case-sensitive, so a new entry must not begin with an existing prefix
// unless both actions should run. "MultithreadGCOf" also accepts the spelling with a second f, and
// "DumpMe" accepts any longer word that starts with it. The lambdas capture nothing, which lets
// them convert to plain function pointers.
static const DebugConsoleCommand s_DebugCommands[] = {
    {"DumpMe", [] { MemoryManager::DumpMemory(); }},
    {"CheckGLError", [] {}},
    {"VMTraceOn", [] { g_VMTrace = true; }},
    {"VMTraceOff", [] { g_VMTrace = false; }},
    {"VMBadRefsIgnore", [] { g_VMBadRefsIgnore = true; }},
    {"VMBadRefsCrash", [] { g_VMBadRefsIgnore = false; }},
    {"MultithreadGCOn", [] { GC_RequestFreeMode(true); }},
    {"MultithreadGCOf", [] { GC_RequestFreeMode(false); }},
    // Debug output is the start-up console's printing; a fresh start-up console is a silent one.
    {"OutputDebugOn", [] { Console_EnableStartupOutput(); }},
    {"OutputDebugOff", [] { *g_pStartupConsole = DummyConsole(); }},
    {"BreakOnError", [] { g_BreakOnError = true; }},
    {"ResourceCounts", Debug_ResourceCounts},
};

void F_DebugEvent(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    // Calling without arguments gives null here and ends the builtin before args is read.
    const char* text = argc >= 1 ? ZyGetString(args, 0) : nullptr;
    if (!text)
        return;
    Trace_Event("%s", text);
    for (const DebugConsoleCommand& command : s_DebugCommands) {
        // The comparison covers the prefix length alone, so "VMTraceOn now" still switches tracing
        // on. The loop does not stop at a match, and the text goes on to the debugger whether or
        // not a command matched.
        if (strncmp(text, command.prefix, strlen(command.prefix)) == 0)
            command.action();
    }
    if (Debug_MessagesAllowed())
        Debug_AddMessage(1, "%s", text);
}

void Debug_RegisterFunctions()
{
    Code_Function_Add("show_debug_message", F_ShowDebugMessage, 1, true);
    Code_Function_Add("show_debug_overlay", F_ShowDebugOverlay, 1, true);
    Code_Function_Add("debug_event", F_DebugEvent, 1, true);
    // The count is the table's record only: the optional maximum depth still reaches the builtin.
    Code_Function_Add("debug_get_callstack", F_DebugGetCallstack, 0, true);
}
