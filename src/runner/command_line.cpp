// The command line: joining the arguments, the tokenizer and the option table.
#include "runner/command_line.h"

#include <cstdlib>
#include <cstring>

#include "core/console.h"
#include "core/gc.h"
#include "core/memory_manager.h"
#include "physics_world/physics_world_setup.h"
#include "runner/frame_tick.h"
#include "runner/run_state.h"
#include "script/code_unit.h"
#include "script/vm_state.h"

// A growable text in memory-manager blocks.
struct TextBuilder {
    char* text;
    size_t length;
    // Counts the terminator, which length does not.
    size_t capacity;
};

static void CommandLine_Append(TextBuilder* b, const char* s, size_t n)
{
    // The extra 1 is for the terminator, so even an append of zero bytes to an empty builder
    // allocates. Capacity starts at 64 and doubles: 100 bytes into an empty builder need 101 and
    // get 128.
    if (b->length + n + 1 > b->capacity) {
        size_t capacity = b->capacity < 64 ? 64 : b->capacity;
        while (capacity < b->length + n + 1)
            capacity *= 2;
        b->text = static_cast<char*>(MemoryManager::ReAlloc(b->text, capacity, __FILE__, __LINE__));
        b->capacity = capacity;
    }
    // The block may just have moved, so s must not point into the builder's own text.
    std::memcpy(b->text + b->length, s, n);
    b->length += n;
    b->text[b->length] = '\0';
}

static void CommandLine_AppendString(TextBuilder* b, const char* s)
{
    CommandLine_Append(b, s, std::strlen(s));
}

char* CommandLine_Join(int argc, const char* const* argv)
{
    TextBuilder b = {nullptr, 0, 0};
    for (int i = 1; i < argc; i++) {
        const char* arg = argv[i];
        bool quoted = std::strpbrk(arg, " \t") != nullptr;
        if (quoted)
            CommandLine_AppendString(&b, "\"");
        // The tokenizer drops every '"' and toggles quoting on it, so a '"' of the argument is
        // written twice: the quoting state is the same after it, and no '"' can run past the blank.
        for (const char* quote; (quote = std::strchr(arg, '"')) != nullptr; arg = quote + 1) {
            CommandLine_Append(&b, arg, size_t(quote - arg));
            CommandLine_AppendString(&b, "\"\"");
        }
        // What is left after the last '"', or the whole argument if it had none. The argument x"y
        // z comes out as "x""y z" and is read back as the one token xy z.
        CommandLine_AppendString(&b, arg);
        CommandLine_AppendString(&b, quoted ? "\" " : " ");
    }
    // ParseCommandLine looks for this pair in the last two tokens, so nothing may be appended
    // after it.
    CommandLine_AppendString(&b, "-game game.unx");
    return b.text;
}

char* CommandLine_ForGame(const char* name)
{
    TextBuilder b = {nullptr, 0, 0};
    CommandLine_AppendString(&b, "-game \"");
    CommandLine_AppendString(&b, name);
    CommandLine_AppendString(&b, "\"");
    return b.text;
}

// The next token from *cursor into a new block, or null at the end. Bytes up to 32 outside quotes
// end it; each '"' toggles quoting and is dropped. Bytes are unsigned, so UTF-8 stays inside tokens.
static char* CommandLine_NextToken(const char** cursor)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(*cursor);
    while (*p != 0 && *p <= 32)
        p++;
    if (*p == 0) {
        *cursor = reinterpret_cast<const char*>(p);
        return nullptr;
    }
    TextBuilder b = {nullptr, 0, 0};
    // Allocates before any byte is read, so a bare "" gives an empty token instead of the null
    // that means the end.
    CommandLine_Append(&b, "", 0);
    bool quoted = false;
    // A quote may open in mid-token: a"b c"d gives ab cd. An unclosed quote runs to the end of the
    // text. The cursor is left on the blank that ended the token, and the next call skips it.
    for (; *p != 0 && (quoted || *p > 32); p++) {
        if (*p == '"')
            quoted = !quoted;
        else
            CommandLine_Append(&b, reinterpret_cast<const char*>(p), 1);
    }
    *cursor = reinterpret_cast<const char*>(p);
    return b.text;
}

// Frees the tokens but keeps the array and its capacity for the next parse; CommandLine_FreeAll
// releases the array itself.
static void Parameters_Clear()
{
    for (int32_t i = 0; i < g_Parameters.count; i++)
        MemoryManager::Free(g_Parameters.items[i]);
    g_Parameters.count = 0;
}

// Takes ownership of the token, which Parameters_Clear later frees.
static void Parameters_Add(char* token)
{
    if (g_Parameters.count == g_Parameters.capacity) {
        int32_t capacity = g_Parameters.capacity == 0 ? 16 : g_Parameters.capacity * 2;
        g_Parameters.items = static_cast<char**>(
            MemoryManager::ReAlloc(g_Parameters.items, sizeof(char*) * capacity, __FILE__, __LINE__));
        g_Parameters.capacity = capacity;
    }
    g_Parameters.items[g_Parameters.count++] = token;
}

// Options hold their own copies because the tokens they come from are freed at the start of the
// next parse.
static char* CommandLine_Copy(const char* s)
{
    size_t n = std::strlen(s) + 1;
    char* copy = static_cast<char*>(MemoryManager::Alloc(n, __FILE__, __LINE__, false));
    std::memcpy(copy, s, n);
    return copy;
}

// A repeated option frees its earlier copy.
static void Option_Store(char** field, const char* value)
{
    MemoryManager::Free(*field);
    *field = CommandLine_Copy(value);
}

// Each value is the index of its row in g_OptionTable, so both lists must keep the same order:
// OPT_MINIDUMPDIR is 11 and row 11 is "-minidumpdir". OPT_COUNT must stay last, as it sizes the
// table.
enum OptionId {
    OPT_DEBUG, OPT_TRACE, OPT_VMTRACE, OPT_EXT, OPT_NOERRORS, OPT_OLDEXEC, OPT_NOAUDIO, OPT_INAWINDOW,
    OPT_MINIDUMP, OPT_FULLMINIDUMP, OPT_OUTPUTDEBUGSTRING, OPT_MINIDUMPDIR, OPT_GAME, OPT_EXIT, OPT_DIR,
    OPT_ZYDEBUGPATH, OPT_RECORD, OPT_STEAM, OPT_SOFTWARE, OPT_INTEL, OPT_AUDIODEBUG, OPT_NETWORKDEBUG,
    OPT_VANILLAGFX, OPT_PLAYBACK, OPT_OUTPUT, OPT_DEBUGOUTPUT, OPT_HEADLESS, OPT_PROFILEDUMP,
    OPT_SLEEPMARGIN, OPT_MULTIVB, OPT_NOVB, OPT_COMPRESSTEXTURES, OPT_MANUALVSYNC, OPT_NODIRECTINPUT,
    OPT_RUNTEST, OPT_COUNT
};

struct OptionRow {
    const char* name;
    // At most 2, the number of argument slots ParseCommandLine has.
    int32_t argCount;
};

// A value added to OptionId without a row here leaves a null name at the end, which Option_Find
// would hand to strcmp.
static const OptionRow g_OptionTable[OPT_COUNT] = {
    {"-debug", 0}, {"-trace", 0}, {"-vmtrace", 0}, {"-ext", 0}, {"-noerrors", 0}, {"-oldexec", 0},
    {"-noaudio", 0}, {"-inawindow", 0}, {"-minidump", 0}, {"-fullminidump", 0}, {"-outputdebugstring", 0},
    {"-minidumpdir", 1}, {"-game", 1}, {"-exit", 1}, {"-dir", 1}, {"-zydebugpath", 1}, {"-record", 1},
    {"-steam", 0}, {"-software", 0}, {"-intel", 0}, {"-audiodebug", 0}, {"-networkdebug", 0},
    {"-vanillaGFX", 0}, {"-playback", 1}, {"-output", 1}, {"-debugoutput", 1}, {"-headless", 0},
    {"-profiledump", 2}, {"-sleepmargin", 1}, {"-multivb", 0}, {"-novb", 0}, {"-compresstextures", 0},
    {"-manualvsync", 0}, {"-nodirectinput", 0}, {"-runTest", 0},
};

// The whole token must match, case included. The index returned doubles as the OptionId.
static int32_t Option_Find(const char* token)
{
    for (int32_t i = 0; i < OPT_COUNT; i++)
        if (std::strcmp(g_OptionTable[i].name, token) == 0)
            return i;
    return -1;
}

// An argument that was not given arrives as the empty text, never as null, so the copies and
// number conversions below need no check.
static void Option_Apply(int32_t id, const char* a, const char* b, bool gameSeen)
{
    LaunchOptions& o = g_LaunchOptions;
    switch (id) {
    case OPT_DEBUG:
        // Counts only ahead of the first -game; after it the option is ignored.
        if (!gameSeen) {
            g_DebugOverlayFlags = DEBUG_OVERLAY_FRAME_RATE;
            Physics_InitAssertHandler();
        }
        break;
    case OPT_TRACE: g_VMTrace = true; break;
    case OPT_EXT: o.extensionCalls = false; break;
    case OPT_NOERRORS: g_ErrorDialogsOff = true; break;
    case OPT_OLDEXEC: g_CodeRunEnabled = false; break;
    case OPT_NOAUDIO: o.noAudio = true; break;
    case OPT_INAWINDOW: g_InAWindow = true; break;
    case OPT_MINIDUMPDIR: Option_Store(&o.minidumpDir, a); break;
    case OPT_GAME: Option_Store(&g_GameFileName, a); break;
    case OPT_EXIT: Option_Store(&o.exitGame, a); break;
    case OPT_DIR: Option_Store(&o.dir, a); break;
    case OPT_ZYDEBUGPATH: Option_Store(&o.zydebugPath, a); break;
    // Shares inputFile with -playback, so whichever comes last names the file.
    case OPT_RECORD: o.record = true; Option_Store(&o.inputFile, a); break;
    case OPT_STEAM: g_SteamMode = true; break;
    case OPT_INTEL: o.gpuQuirk = true; break;
    // Adds to the flags already set: after -debug they are 2 | 16 = 18.
    case OPT_AUDIODEBUG: g_DebugOverlayFlags |= DEBUG_OVERLAY_AUDIO; break;
    case OPT_NETWORKDEBUG: o.networkDebug = true; break;
    case OPT_PLAYBACK: o.playback = true; Option_Store(&o.inputFile, a); break;
    case OPT_OUTPUT: Option_Store(&o.output, a); break;
    case OPT_DEBUGOUTPUT:
        Console_EnableStartupOutput();
        Option_Store(&o.debugOutput, a);
        break;
    case OPT_HEADLESS:
        g_HeadlessMode = true;
        g_GCSettings.autoCollect = false;
        break;
    case OPT_PROFILEDUMP:
        Option_Store(&o.profileDumpFile, a);
        // A missing or non-numeric count becomes 0.
        o.profileDumpCount = static_cast<int32_t>(std::strtol(b, nullptr, 10));
        break;
    case OPT_SLEEPMARGIN: g_SleepMargin = static_cast<int32_t>(std::strtol(a, nullptr, 10)); break;
    default: break; // accepted without effect
    }
}

// Only these fields go back to their defaults. The others, such as the stored texts, g_VMTrace and
// g_HeadlessMode, carry over from an earlier parse until an option sets them again.
static void CommandLine_ResetFields()
{
    Parameters_Clear();
    g_LaunchOptions.extensionCalls = true;
    g_LaunchOptions.record = false;
    g_LaunchOptions.playback = false;
    g_LaunchOptions.noAudio = false;
    g_InAWindow = false;
    g_DebugOverlayFlags = 0;
    g_CodeRunEnabled = true;
}

void ParseCommandLine(const char* commandLine)
{
    CommandLine_ResetFields();
    if (commandLine == nullptr || commandLine[0] == '\0')
        return;
    const char* cursor = commandLine;
    // All tokens are gathered before any option is applied, because the limit below depends on the
    // last two.
    for (char* token; (token = CommandLine_NextToken(&cursor)) != nullptr;)
        Parameters_Add(token);

    // The trailing "-game <name>" that every command line ends with is never an option's argument:
    // an option given just before it takes the empty text.
    int32_t end = g_Parameters.count;
    // With -record -game game.unx there are three tokens and end becomes 1: -record finds nothing
    // below its limit and takes "", then -game, at index 1, may read up to 3 and takes game.unx.
    if (end >= 2 && std::strcmp(g_Parameters.items[end - 2], "-game") == 0)
        end -= 2;
    bool gameSeen = false;
    for (int32_t i = 0; i < g_Parameters.count; i++) {
        int32_t id = Option_Find(g_Parameters.items[i]);
        // Unknown tokens have no effect but stay in g_Parameters.
        if (id < 0)
            continue;
        int32_t limit = i < end ? end : g_Parameters.count;
        const char* args[2] = {"", ""};
        // Each argument taken moves i on, so it is not looked up as an option itself, even when it
        // starts with '-': in -output -trace, the second token is the output text.
        for (int32_t k = 0; k < g_OptionTable[id].argCount; k++)
            if (i + 1 < limit)
                args[k] = g_Parameters.items[++i];
        Option_Apply(id, args[0], args[1], gameSeen);
        if (id == OPT_GAME)
            gameSeen = true;
    }
}

void CommandLine_FreeAll()
{
    Parameters_Clear();
    MemoryManager::Free(g_Parameters.items);
    g_Parameters.items = nullptr;
    g_Parameters.capacity = 0;
    LaunchOptions& o = g_LaunchOptions;
    // Must list every field that Option_Store fills. Each is set to null after the free, because a
    // later Option_Store frees the old value first.
    char** texts[] = {&g_GameFileName, &o.exitGame, &o.minidumpDir, &o.dir, &o.zydebugPath, &o.inputFile, &o.output,
        &o.debugOutput, &o.profileDumpFile};
    for (char** field : texts) {
        MemoryManager::Free(*field);
        *field = nullptr;
    }
}
