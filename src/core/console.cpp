// Printf-style consoles: the log on standard output, the start-up console, and collected error text.
#include "core/console.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/memory_manager.h"

// Constant-initialised, so static initialisers of any file can already print.
constinit ConsoleCaptureHook g_ConsoleCapture = nullptr;

constinit static TConsole g_logConsole;
constinit static DummyConsole g_startupConsole;
constinit tagIConsole* const g_pLogConsole = &g_logConsole;
constinit tagIConsole* const g_pReleaseConsole = &g_logConsole;
constinit DummyConsole* const g_pStartupConsole = &g_startupConsole;

// One scratch buffer serves every error-stream console; they are fed by the main thread only.
enum { ERRSTREAM_SCRATCH_BYTES = 16384, ERRSTREAM_START_CAPACITY = 102400 };
static char g_errStreamScratch[ERRSTREAM_SCRATCH_BYTES];

int TConsole::Output(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    if (g_ConsoleCapture) {
        // The debugger's peer reads what the log printed, one formatted line at a time.
        char line[4096];
        va_list copy;
        va_copy(copy, args);
        std::vsnprintf(line, sizeof line, format, copy);
        va_end(copy);
        g_ConsoleCapture(line);
    }
    int n = std::vprintf(format, args);
    va_end(args);
    return n;
}

int DummyConsole::Output(const char* format, ...)
{
    if (!m_printing)
        return 0;
    va_list args;
    va_start(args, format);
    int n = std::vprintf(format, args);
    va_end(args);
    return n;
}

void Console_EnableStartupOutput()
{
    g_startupConsole.SwitchToPrinting();
}

TErrStreamConsole::TErrStreamConsole()
    : capacity(ERRSTREAM_START_CAPACITY)
{
    text = static_cast<char*>(MemoryManager::Alloc(capacity, __FILE__, __LINE__, false));
    text[0] = '\0';
}

TErrStreamConsole::~TErrStreamConsole()
{
    MemoryManager::Free(text);
}

int TErrStreamConsole::Output(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vsnprintf(g_errStreamScratch, sizeof g_errStreamScratch, format, args);
    va_end(args);
    size_t have = std::strlen(text);
    size_t add = std::strlen(g_errStreamScratch);
    if (have + add + 2 >= capacity) {
        uint32_t grown = capacity + static_cast<uint32_t>(add) + 1024;
        char* bigger = static_cast<char*>(MemoryManager::ReAlloc(text, grown, __FILE__, __LINE__));
        if (bigger == nullptr)
            return 0;   // the allocator has reported it; keep what was collected
        text = bigger;
        capacity = grown;
    }
    std::memcpy(text + have, g_errStreamScratch, add + 1);
    return static_cast<int>(add);
}
