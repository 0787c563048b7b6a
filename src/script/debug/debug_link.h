// The debugger link as the rest of the runtime sees it: whether a peer is connected, the queue of typed
// messages for it, and the "Debugger Thread" that serves it while a blocking dialog holds the main thread.
#pragma once
#include <cstdint>

#include "script/debug/debug_messages.h"

class zyServer;

bool Debug_IsConnected();
void Debug_SetConnected(bool connected);
// least real: the server the link opens; until the link opens one itself, whoever made it sets it here.
void Debug_SetServer(zyServer* server);
int32_t Debug_MessageCount();
int32_t Debug_MessageKind(int32_t index);
// Null outside the queue.
const char* Debug_MessageText(int32_t index);
bool Debug_MessagesOverflowed();
// The "Debugger Thread" over the link's server, around a blocking dialog; nothing without a server.
void Debug_StartThread();
