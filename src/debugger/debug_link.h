// The debugger link as the rest of the runtime sees it: the server object, the per-frame poll, the link
// state the tick and the dialogs read, the queue of typed messages and the captured console text.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/debug_messages.h"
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

bool Debug_Paused();
bool Debug_RestartPending();

// The per-frame service: lifts breakpoints around one server pass, announces, samples the frame rate
// and ends a server the peer asked to quit once no peer is connected. Nothing without a server.
void Debug_Poll();
// The per-game state (stepping, a requested pause, frame-rate samples) forgotten when the game restarts.
void Debug_ResetGame();
// After a restart the tick has carried out: breakpoints go back into the code.
void Debug_RearmAfterRestart();
// One server pass for callers that wait (script preparation, dialogs); nothing without a server.
void Debug_ProcessPending();

// Switches nothing in the product sets; tests and tools do.
void Debug_SetPort(int32_t port);
void Debug_SetAnnounce(const char* address, int32_t port);
void Debug_SetConsoleCapture(bool on);
void Debug_SetWaitForDebugger(bool on);
// Script preparation's wait while the switch is on: polls until a peer has sent its breakpoints and the
// switch has gone off, or until the server is gone.
void Debug_WaitForDebugger();

// The UDP announce of the listening link: made only with an announce address set.
void DebuggerCreateIPSocket();
void Debug_SendAnnounce();

// Appends a formatted console line while capture is on; a line that would overfill the buffer is dropped.
void Debug_CaptureConsoleText(const char* text);
