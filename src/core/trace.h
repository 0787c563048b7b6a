// The trace recorder: named events written as "NAME" and "EVNT" records while a writer is attached.
#pragma once
#include <cstdint>

#include "core/hash_map.h"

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
