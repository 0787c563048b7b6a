// The debugger link as the rest of the runtime sees it: whether a peer is connected, the queue of typed
// messages for it, and the "Debugger Thread" that serves it while a blocking dialog holds the main thread.
#pragma once
#include <cstdint>

class zyServer;

// Messages queued beyond this count are dropped and the overflow flag is set.
constexpr int32_t DEBUG_MESSAGE_LIMIT = 4096;
// A message text keeps at most this many bytes.
constexpr int32_t DEBUG_MESSAGE_TEXT = 511;

bool Debug_IsConnected();
void Debug_SetConnected(bool connected);
// least real: the server the link opens; until the link opens one itself, whoever made it sets it here.
void Debug_SetServer(zyServer* server);
// Queues one printf-style message of that kind.
void Debug_AddMessage(int32_t kind, const char* format, ...) __attribute__((format(printf, 2, 3)));
int32_t Debug_MessageCount();
int32_t Debug_MessageKind(int32_t index);
// Null outside the queue.
const char* Debug_MessageText(int32_t index);
bool Debug_MessagesOverflowed();
// Empties the queue and clears the overflow flag, as the status reply does once it has sent them.
void Debug_ClearMessages();
// The "Debugger Thread" over the link's server, around a blocking dialog; nothing without a server.
void Debug_StartThread();
