// The queue of typed messages for the remote debugger, sent and emptied by its status reply.
#pragma once
#include <cstdint>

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
