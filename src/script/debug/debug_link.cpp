// least real: the debugger link's connection flag, the reads of its message queue and the dialog-time
// thread; the full link opens its own server, logs the peer in and sends the queue with its status reply.
#include "script/debug/debug_link.h"

#include "script/debug/debug_packets.h"

namespace {

bool s_connected;
zyServer* s_server;

} // namespace

bool Debug_IsConnected()
{
    return s_connected;
}

void Debug_SetConnected(bool connected)
{
    s_connected = connected;
}

void Debug_SetServer(zyServer* server)
{
    s_server = server;
}

int32_t Debug_MessageCount()
{
    return g_DebugMessages.count;
}

int32_t Debug_MessageKind(int32_t index)
{
    return index >= 0 && index < g_DebugMessages.count ? g_DebugMessages.records[index].kind : -1;
}

const char* Debug_MessageText(int32_t index)
{
    return index >= 0 && index < g_DebugMessages.count ? g_DebugMessages.records[index].text : nullptr;
}

bool Debug_MessagesOverflowed()
{
    return g_DebugMessages.overflow;
}

void Debug_StartThread()
{
    if (s_server != nullptr)
        Debug_StartThread(s_server);
}
