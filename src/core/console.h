// Printf-style consoles: the log on standard output, the start-up console, and collected error text.
#pragma once
#include <cstdint>

#define CONSOLE_PRINTF __attribute__((format(printf, 2, 3)))

class tagIConsole {
public:
    constexpr tagIConsole() = default;
    virtual ~tagIConsole() = default;
    virtual bool IsOpen() = 0;
    // The caller supplies every newline.
    virtual int Output(const char* format, ...) CONSOLE_PRINTF = 0;
};

// Set while the debugger link captures the log: each formatted line (at most 4095 bytes) goes to it too.
using ConsoleCaptureHook = void (*)(const char* line);
extern ConsoleCaptureHook g_ConsoleCapture;

class TConsole : public tagIConsole {
public:
    constexpr TConsole() = default;
    bool IsOpen() override { return true; }
    int Output(const char* format, ...) override CONSOLE_PRINTF;
};

// Silent until "-debugoutput" switches it, in place, to print as the log console does.
class DummyConsole : public tagIConsole {
public:
    constexpr DummyConsole() = default;
    bool IsOpen() override { return true; }
    int Output(const char* format, ...) override CONSOLE_PRINTF;
    void SwitchToPrinting() { m_printing = true; }

private:
    bool m_printing = false;
};

// Collects an error report in memory; the owner reads `text` when the report is complete.
class TErrStreamConsole : public tagIConsole {
public:
    TErrStreamConsole();
    ~TErrStreamConsole() override;
    TErrStreamConsole(const TErrStreamConsole&) = delete;
    TErrStreamConsole& operator=(const TErrStreamConsole&) = delete;
    bool IsOpen() override { return true; }
    int Output(const char* format, ...) override CONSOLE_PRINTF;

    uint32_t capacity;
    char* text;
};

// The log console, under both of its handles, and the start-up console.
extern tagIConsole* const g_pLogConsole;
extern tagIConsole* const g_pReleaseConsole;
extern DummyConsole* const g_pStartupConsole;

// The "-debugoutput" switch of the command line.
void Console_EnableStartupOutput();

// The modal message box titled with the window caption; the log line "ShowMessage: <text>" when no
// box can wait for the player (no window or no dialog font yet, nothing running) or it was left
// unanswered. The platform's dialog puts the box up (platform/show_message.cpp).
void ShowMessage(const char* text);
