// least real: the debugger link's connection flag, message queue and dialog-time thread; the full link
// opens its own server, logs the peer in and sends the queue with its status reply.
#include "script/debug/debug_link.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/memory_manager.h"
#include "script/debug/debug_packets.h"

namespace {

struct DebugMessage {
    int32_t kind;
    char* text;
};

bool s_connected;
zyServer* s_server;
DebugMessage* s_messages;
int32_t s_messageCount;
int32_t s_messageCapacity;
bool s_overflow;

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

void Debug_AddMessage(int32_t kind, const char* format, ...)
{
    if (s_messageCount >= DEBUG_MESSAGE_LIMIT) {
        s_overflow = true;
        return;
    }
    if (s_messageCount + 1 >= s_messageCapacity) {
        int32_t capacity = s_messageCapacity == 0 ? 64 : s_messageCapacity * 2;
        auto* grown = static_cast<DebugMessage*>(
            MemoryManager::Alloc(sizeof(DebugMessage) * size_t(capacity), __FILE__, __LINE__, true));
        if (s_messageCount > 0)
            std::memcpy(grown, s_messages, sizeof(DebugMessage) * size_t(s_messageCount));
        MemoryManager::Free(s_messages);
        s_messages = grown;
        s_messageCapacity = capacity;
    }
    char text[DEBUG_MESSAGE_TEXT + 1];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    size_t length = std::strlen(text);
    char* copy = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, false));
    std::memcpy(copy, text, length + 1);
    s_messages[s_messageCount++] = DebugMessage{kind, copy};
}

int32_t Debug_MessageCount()
{
    return s_messageCount;
}

int32_t Debug_MessageKind(int32_t index)
{
    return index >= 0 && index < s_messageCount ? s_messages[index].kind : -1;
}

const char* Debug_MessageText(int32_t index)
{
    return index >= 0 && index < s_messageCount ? s_messages[index].text : nullptr;
}

bool Debug_MessagesOverflowed()
{
    return s_overflow;
}

void Debug_ClearMessages()
{
    for (int32_t i = 0; i < s_messageCount; i++)
        MemoryManager::Free(s_messages[i].text);
    MemoryManager::Free(s_messages);
    s_messages = nullptr;
    s_messageCount = 0;
    s_messageCapacity = 0;
    s_overflow = false;
}

void Debug_StartThread()
{
    if (s_server != nullptr)
        Debug_StartThread(s_server);
}
