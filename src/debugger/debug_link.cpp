// The debugger link's server, its per-frame poll, the announce datagram and the link state.
#include "debugger/debug_link.h"

#include <cstdio>
#include <cstring>

#include "core/console.h"
#include "core/memory_manager.h"
#include "core/run_state.h"
#include "core/rvalue.h"
#include "net/socket_table.h"
#include "net/zy_server.h"
#include "net/zy_socket.h"
#include "os/timing.h"
#include "debugger/debug_state.h"
#include "script/profiler.h"
#include "vm/vm_breakpoints.h"
#include "debugger/debugger_setup.h"

// Runs the debugger's listening server and holds g_DebugLink, the link state that the packet
// handlers and the frame loop share. Constructing a DbgServer registers it as g_DebugServer, Start
// binds a port, and Debug_Poll then does one pass: breakpoints out of the code, requests answered,
// breakpoints back in, then the announce and the frame-rate sample. A quit request is only noted
// when it arrives; Debug_Poll deletes the server once the peer is no longer connected. Code that
// polls must therefore test g_DebugServer again afterwards, as Debug_WaitForDebugger does.
DebugLinkState g_DebugLink = {
    false, false, false, false, false, true, DEBUG_DEFAULT_PORT, 0, {}, 0, -1, false, 0,
    nullptr, -1, -1, nullptr, 0, false, nullptr, 0, 0.0f, 0, nullptr, 0,
};

void* DbgServer::operator new(size_t size)
{
    return MemoryManager::Alloc(size, __FILE__, __LINE__, true);
}

void DbgServer::operator delete(void* block)
{
    MemoryManager::Free(block);
}

DbgServer::DbgServer(bool force) : server(new zyServer(false)), enabled(false), forced(force)
{
    enabled = g_NetworkConfig.started || force;
    // Only the first server registers itself; the destructor makes the matching test, so deleting
    // an unregistered server leaves the link state alone.
    if (!g_DebugServer)
        g_DebugServer = this;
    DebugLink_UpdateStepChecks();
}

DbgServer::~DbgServer()
{
    {
        // The sockets close under the socket lock, and the inner scope releases it before the link
        // state is touched.
        SocketMutexGuard hold;
        delete server;
        server = nullptr;
    }
    if (g_DebugServer == this) {
        g_DebugServer = nullptr;
        // Its peer went with its sockets.
        g_DebuggerLinkFlags.connected = false;
        g_DebugLink.paused = false;
        DebugLink_UpdateStepChecks();
    }
}

// Each failed try moves g_DebugLink.port on by one and the change stays: from 6502 the tries are
// 6502 to 6506, and after a complete failure the port is left at 6506.
bool DbgServer::Start()
{
    if (!enabled)
        return false;
    for (int32_t attempt = 0; attempt < DEBUG_PORT_TRIES; attempt++) {
        if (attempt > 0)
            g_DebugLink.port++;
        g_pLogConsole->Output("Creating Debugger server port:%d\n", g_DebugLink.port);
        SocketMutexGuard hold;
        if (server->Init(0, g_DebugLink.port, 1, true) == 0) {
            // The port is read back from the socket, so the link state and the log name the one
            // really bound.
            g_DebugLink.port = server->ownSocket->port;
            g_pLogConsole->Output("[DbgServer]%d\n", g_DebugLink.port);
            return true;
        }
    }
    return false;
}

void DbgServer::Process()
{
    if (server)
        server->Process();
}

DbgServer* Debug_Server()
{
    return g_DebugServer;
}

void Debug_SetConnected(bool connected)
{
    g_DebuggerLinkFlags.connected = connected;
    if (connected) {
        g_pLogConsole->Output("Debugger connected\n");
        return;
    }
    // The peer's status requests set the timing bar and the profiler, so losing the peer puts both
    // back: bar on, profiler off.
    g_pLogConsole->Output("Debugger disconnected\n");
    g_DebugLink.timingBar = true;
    Profiler_SetEnabled(false);
}

bool Debug_Paused()
{
    return g_DebugLink.paused;
}

void Debug_SetPaused(bool paused)
{
    g_DebugLink.paused = paused;
    Profiler_SetPaused(paused);
    // Pausing and resuming both forget the line and source of the last step, so no step carries on
    // from an old position.
    g_DebugLink.stepLine = -1;
    g_DebugLink.stepSource = nullptr;
}

bool Debug_RestartPending()
{
    return g_DebugLink.restartPending;
}

void Debug_SetPort(int32_t port)
{
    g_DebugLink.port = port;
}

void Debug_SetAnnounce(const char* address, int32_t port)
{
    // A null address is stored as an empty string, which keeps DebuggerCreateIPSocket from opening
    // a socket; one too long for the array is cut.
    snprintf(g_DebugLink.announceAddress, sizeof g_DebugLink.announceAddress, "%s", address ? address : "");
    g_DebugLink.announcePort = port;
}

void Debug_SetConsoleCapture(bool on)
{
    g_DebugLink.consoleCapture = on;
    g_ConsoleCapture = on ? Debug_CaptureConsoleText : nullptr;
}

void Debug_SetWaitForDebugger(bool on)
{
    g_DebuggerLinkFlags.waitForDebugger = on;
}

void Debug_WaitForDebugger()
{
    DebugLinkState& d = g_DebugLink;
    if (!g_DebuggerLinkFlags.waitForDebugger)
        return;
    g_pLogConsole->Output("Waiting for debugger to connect...\n");
    // A server that is gone (a peer asked to quit and left) brings no breakpoints: the wait ends with it.
    while (g_DebugServer && (g_DebuggerLinkFlags.waitForDebugger || !d.breakpointsReceived))
        Debug_Poll();
}

void DebuggerCreateIPSocket()
{
    if (g_DebugLink.announceAddress[0] == '\0')
        return;
    g_pLogConsole->Output("DebuggerCreateIPSocket\n");
    RValue kind = {};
    kind.real = 1.0;
    kind.kind = VALUE_REAL;
    RValue result = {};
    result.kind = VALUE_REAL;
    F_NetworkCreateSocket(result, nullptr, nullptr, 1, &kind);
    // Anything but a real result counts as failure and gives -1, the value the destroy and send
    // functions treat as no socket.
    g_DebugLink.announceSocket = RValue_Kind(&result) == VALUE_REAL ? int32_t(result.real) : -1;
    g_DebugLink.announceValid = g_DebugLink.announceSocket >= 0;
}

void DebuggerDestroyIPSocket()
{
    if (g_DebugLink.announceSocket >= 0) {
        g_pLogConsole->Output("DebuggerDestroyIPSocket %d\n", g_DebugLink.announceSocket);
        SocketMutexGuard hold;
        FreeSocket(g_DebugLink.announceSocket);
        g_DebugLink.announceSocket = -1;
    }
    g_DebugLink.announceValid = false;
}

void Debug_SendAnnounce()
{
    int64_t now = Timing_Time();
    if (now - g_DebugLink.lastAnnounce <= DEBUG_ANNOUNCE_INTERVAL)
        return;
    SocketMutexGuard hold;
    // Stamped before the slot is checked, so an unusable socket is logged once per interval and
    // not on every poll.
    g_DebugLink.lastAnnounce = now;
    g_pLogConsole->Output("PingIP %s Port:%d\n", g_DebugLink.announceAddress, g_DebugLink.announcePort);
    int32_t slot = g_DebugLink.announceSocket;
    if (slot < 0 || slot >= SOCKET_TABLE_SIZE || !g_SocketSlots[slot].inUse || !g_SocketSlots[slot].socket)
        return;
    static const char ping[] = "QMS:Ping";
    // Eight bytes are the text without its terminator.
    int32_t sent = g_SocketSlots[slot].socket->SendTo(g_DebugLink.announceAddress, g_DebugLink.announcePort, ping,
                                                      8, true);
    g_pLogConsole->Output("---sent= %d\n", sent);
}

// The new format keeps single samples and drops further ones when the array is full, until a
// status reply resets the count. The old format keeps only a sum and a count for an average.
static void Debug_SampleFrameRate()
{
    DebugLinkState& d = g_DebugLink;
    if (GameData_NewFormat) {
        if (!d.fpsSamples)
            d.fpsSamples = static_cast<float*>(
                MemoryManager::Alloc(sizeof(float) * DEBUG_FPS_SAMPLES, __FILE__, __LINE__, true));
        if (d.fpsCount < DEBUG_FPS_SAMPLES)
            d.fpsSamples[d.fpsCount++] = float(g_FpsReal);
        return;
    }
    d.fpsSum += float(g_FpsReal);
    d.fpsSumCount++;
}

void Debug_Poll()
{
    DebugLinkState& d = g_DebugLink;
    if (!g_DebugServer)
        return;
    d.lastPollTime = Timing_Time();
    VM_Breakpoints_Disarm();
    g_DebugServer->Process();
    VM_Breakpoints_Arm();
    // The flag falls at the first poll that finds the link unpaused.
    if (g_DebuggerLinkFlags.waitForDebugger && !d.paused)
        g_DebuggerLinkFlags.waitForDebugger = false;
    if (d.announceValid)
        Debug_SendAnnounce();
    if (!d.paused)
        Debug_SampleFrameRate();
    // The server is tested again because its own pass ran since the test at the top.
    if (!g_DebuggerLinkFlags.connected && d.quitRequested && g_DebugServer) {
        g_pLogConsole->Output("Killing debug server\n");
        d.quitRequested = false;
        delete g_DebugServer;
        g_DebugServer = nullptr;
    }
}

void Debug_ResetGame()
{
    DebugLinkState& d = g_DebugLink;
    // Stepping and a requested pause belong to the game that ended; so do its frame-rate samples.
    d.stepMode = -1;
    d.stepLine = -1;
    d.stepSource = nullptr;
    d.stepDepth = 0;
    d.pauseRequest = false;
    d.fpsCount = 0;
    d.fpsSum = 0;
    d.fpsSumCount = 0;
    DebugLink_UpdateStepChecks();
}

void Debug_RearmAfterRestart()
{
    DebugLinkState& d = g_DebugLink;
    if (!g_DebugServer || !d.restartPending)
        return;
    d.restartPending = false;
    // The suppression has to be lowered before arming; Debug_Restart raised it.
    g_VMBreakpointRearmSuppressed = false;
    VM_Breakpoints_Arm();
}

void Debug_ProcessPending()
{
    if (g_DebugServer && g_DebugServer->enabled)
        g_DebugServer->Process();
}

void Debug_CaptureConsoleText(const char* text)
{
    DebugLinkState& d = g_DebugLink;
    if (!d.consoleCapture || !text)
        return;
    if (!d.capture) {
        d.capture = static_cast<char*>(MemoryManager::Alloc(DEBUG_CAPTURE_SIZE, __FILE__, __LINE__, true));
        d.captureUsed = 0;
    }
    size_t length = strlen(text);
    // A line is taken whole or not at all. The bound leaves room for the terminator copied along
    // with the text, which the next line then overwrites.
    if (size_t(d.captureUsed) + length >= size_t(DEBUG_CAPTURE_SIZE - 1))
        return;
    memcpy(d.capture + d.captureUsed, text, length + 1);
    d.captureUsed += int32_t(length);
}
