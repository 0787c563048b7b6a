// The debugger link: the server object, the link state, the announce and the captured console text.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/debugger_link.h"

class zyServer;

constexpr int32_t DEBUG_DEFAULT_PORT = 6502;
constexpr int32_t DEBUG_PORT_TRIES = 5;
constexpr int64_t DEBUG_ANNOUNCE_INTERVAL = 500000;

// The one debugger server. Constructing it makes it the process-wide server (when none exists yet);
// destroying it closes its sockets and clears that pointer.
class DbgServer {
public:
    explicit DbgServer(bool force);
    ~DbgServer();
    DbgServer(const DbgServer&) = delete;
    DbgServer& operator=(const DbgServer&) = delete;
    static void* operator new(size_t size);
    static void operator delete(void* block);

    // Listens on the link's port, or on one of the next four; false when all five are taken.
    bool Start();
    // One non-blocking pass: accepts, reads and answers whole requests.
    void Process();

    zyServer* server;
    bool enabled;
    bool forced;
};

// The process-wide server, or null while the link is closed.
DbgServer* Debug_Server();

// One server pass for callers that wait (script preparation, dialogs); nothing without a server.
void Debug_ProcessPending();

// Switches nothing in the product sets; tests and tools do.
void Debug_SetAnnounce(const char* address, int32_t port);
void Debug_SetConsoleCapture(bool on);
void Debug_SetWaitForDebugger(bool on);

// The UDP announce of the listening link: made only with an announce address set.
void DebuggerCreateIPSocket();
void Debug_SendAnnounce();

// Appends a formatted console line while capture is on; a line that would overfill the buffer is dropped.
void Debug_CaptureConsoleText(const char* text);
