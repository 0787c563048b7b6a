// What the floors below the debugger reach of it: the link, the queue of messages for it, and the
// trace recorder.
#pragma once
#include <cstdint>

#include "core/hash_map.h"

// The debugger link as the floors below it reach it: whether a debugger is attached or awaited, the
// pause it holds, the thread that serves it while a dialog blocks the main thread, and what the sockets
// hand it (a peer that came or left, a whole request). What they read is kept here and written by the
// link; what they ask of it is the link's (debugger/).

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

// The queue of typed messages for the remote debugger, sent and emptied by its status reply.

constexpr int32_t DEBUG_MESSAGE_LIMIT = 4096;
constexpr int32_t DEBUG_MESSAGE_TEXT_SIZE = 512;

struct DebugMessage {
    int32_t kind;
    char* text; // owned
};

struct DebugMessageQueue {
    DebugMessage* records;
    int32_t count;
    int32_t capacity;
    bool overflow; // set when a message was dropped because the queue was full
};

extern DebugMessageQueue g_DebugMessages;

// Formats into at most 511 characters and appends {kind, text}; a full queue drops it and sets overflow.
void Debug_AddMessage(int32_t kind, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Frees every queued message and clears the overflow flag.
void DebugMessages_Clear();

// The trace recorder: named events written as "NAME" and "EVNT" records while a writer is attached.

constexpr int32_t TRACE_NAME_TABLE_CAPACITY = 8;
constexpr int32_t TRACE_TEXT_SIZE = 512;

// A capacity of 0 or less writes every record straight to the file.
struct TraceWriter {
    char* buffer;
    int32_t used;
    const char* path;
    int32_t capacity;
};

struct TraceNames {
    CHashMap_StrInt* map; // keys are owned copies
    int32_t nextId;
};

extern TraceNames g_TraceNames;
// None in this system; tests attach one.
extern TraceWriter* g_TraceWriter;

void Trace_InitNames();
void Trace_FreeNames();

// Nothing happens unless a writer is attached; the text is cut to 511 characters.
void Trace_Event(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The name's id, entered (with a name record) when new; ids count from 0 in order of entry.
int32_t Trace_NameId(const char* name);
// -1 for a name not entered.
int32_t Trace_FindName(const char* name);

void TraceWriter_Output(TraceWriter* writer, const void* bytes, int32_t length);
// Appends what the buffer holds to the file and empties it.
void TraceWriter_Flush(TraceWriter* writer);
