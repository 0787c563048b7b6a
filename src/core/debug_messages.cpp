// The remote debugger's message queue.
#include "core/debugger_link.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/memory_manager.h"

DebugMessageQueue g_DebugMessages;

void Debug_AddMessage(int32_t kind, const char* format, ...)
{
    DebugMessageQueue& q = g_DebugMessages;
    if (q.count >= DEBUG_MESSAGE_LIMIT) {
        q.overflow = true;
        return;
    }
    if (!q.records || q.count + 1 >= q.capacity) {
        int32_t capacity = q.records ? q.capacity * 2 : 64;
        q.records = static_cast<DebugMessage*>(
            MemoryManager::ReAlloc(q.records, sizeof(DebugMessage) * static_cast<size_t>(capacity), __FILE__, __LINE__));
        q.capacity = capacity;
    }
    char text[DEBUG_MESSAGE_TEXT_SIZE];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    text[DEBUG_MESSAGE_TEXT_SIZE - 1] = '\0';
    size_t length = strlen(text) + 1;
    char* copy = static_cast<char*>(MemoryManager::Alloc(length, __FILE__, __LINE__, false));
    memcpy(copy, text, length);
    q.records[q.count++] = DebugMessage{kind, copy};
}

void DebugMessages_Clear()
{
    DebugMessageQueue& q = g_DebugMessages;
    for (int32_t i = 0; i < q.count; ++i)
        MemoryManager::Free(q.records[i].text);
    MemoryManager::Free(q.records);
    q = DebugMessageQueue{};
}
