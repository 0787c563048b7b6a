// The debugger link as the floors below it reach it: whether a debugger is attached or awaited, the
// pause it holds, the thread that serves it while a dialog blocks the main thread, and what the sockets
// hand it (a peer that came or left, a whole request). What they read is kept here and written by the
// link; what they ask of it is the link's (debugger/).
#pragma once
#include <cstdint>

class DbgServer;
class IBuffer;
class zySocket;

// The one debugger server, null while the link is closed: the interpreter takes its checking loop
// while one exists.
extern DbgServer* g_DebugServer;

// Whether a peer is connected, and whether the game still waits for one to connect and place its
// breakpoints.
struct DebuggerLinkFlags {
    bool connected;
    bool waitForDebugger;
};
extern DebuggerLinkFlags g_DebuggerLinkFlags;

inline bool Debug_IsConnected()
{
    return g_DebuggerLinkFlags.connected;
}
inline bool Debug_WaitingForDebugger()
{
    return g_DebuggerLinkFlags.waitForDebugger;
}
// Logs "Debugger connected" or, going false, "Debugger disconnected" with the timing bar back on and
// the profiler off.
void Debug_SetConnected(bool connected);
// Paused also pauses the profiler; either way the step line and step text are forgotten.
void Debug_SetPaused(bool paused);

// The "Debugger Thread" serving the link while a blocking dialog holds the main thread; it runs only for
// an existing server. Stopping joins it.
void Debug_StartThread();
void Debug_StopThread();

// Ends the announce datagrams of the listening link (a peer has connected).
void DebuggerDestroyIPSocket();
// One whole request from the peer's socket (null: answers are built and not sent). reply is the
// socket's own buffer, at position 0.
void ProcessDebugPacket(zySocket* socket, IBuffer* reply, const uint8_t* bytes, int32_t size);
