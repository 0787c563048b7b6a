// The trace recorder's name table, its records and the writer that appends them to the trace file.
#include "core/debugger_link.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/memory_manager.h"

// Gives names integer ids and appends tagged records to a file through an optional buffer.
// Trace_NameId and Trace_Event both pass their text to Trace_WriteRecord, which hands header and
// text to TraceWriter_Output. Without an attached writer no record is produced, but names still
// get ids. Buffered bytes stay in memory until a later record needs the room or TraceWriter_Flush
// is called.
TraceNames g_TraceNames;
TraceWriter* g_TraceWriter;

void Trace_InitNames()
{
    // An existing table is kept, which lets Trace_NameId call this every time.
    if (g_TraceNames.map)
        return;
    void* block = MemoryManager::Alloc(sizeof(CHashMap_StrInt), __FILE__, __LINE__, false);
    g_TraceNames.map = new (block) CHashMap_StrInt(TRACE_NAME_TABLE_CAPACITY);
    g_TraceNames.nextId = 0;
}

void Trace_FreeNames()
{
    CHashMap_StrInt* map = g_TraceNames.map;
    if (!map)
        return;
    // A hash of 0 marks an empty slot; the other keys are the copies Trace_NameId allocated.
    for (int32_t i = 0; i < map->m_capacity; i++)
        if (map->m_entries[i].hash != 0)
            MemoryManager::Free(const_cast<char*>(map->m_entries[i].key));
    map->~CHashMap_StrInt();
    MemoryManager::Free(map);
    g_TraceNames = TraceNames{};
}

static void Trace_AppendToFile(const char* path, const void* bytes, int32_t length)
{
    if (!path || length <= 0)
        return;
    FILE* file = std::fopen(path, "ab");
    if (!file)
        return;
    std::fwrite(bytes, 1, size_t(length), file);
    std::fclose(file);
}

void TraceWriter_Flush(TraceWriter* writer)
{
    Trace_AppendToFile(writer->path, writer->buffer, writer->used);
    writer->used = 0;
}

void TraceWriter_Output(TraceWriter* writer, const void* bytes, int32_t length)
{
    if (writer->capacity <= 0 || !writer->buffer) {
        Trace_AppendToFile(writer->path, bytes, length);
        return;
    }
    // Flushes when the bytes would exactly fill the buffer too: with capacity 16 and 8 used, 8
    // more flush first. Flushing before the direct write below also keeps the records in order.
    if (writer->used + length >= writer->capacity)
        TraceWriter_Flush(writer);
    // A record that cannot fit even an empty buffer goes straight to the file.
    if (length >= writer->capacity) {
        Trace_AppendToFile(writer->path, bytes, length);
        return;
    }
    std::memcpy(writer->buffer + writer->used, bytes, size_t(length));
    writer->used += length;
}

static void Trace_WriteRecord(const char tag[4], const char* text, uint32_t length)
{
    TraceWriter* writer = g_TraceWriter;
    if (!writer)
        return;
    uint8_t header[8];
    std::memcpy(header, tag, 4);
    // Low byte first whatever the machine's byte order: length 300 is written as 2C 01 00 00.
    for (int i = 0; i < 4; i++)
        header[4 + i] = uint8_t(length >> (8 * i));
    TraceWriter_Output(writer, header, 8);
    TraceWriter_Output(writer, text, int32_t(length));
}

void Trace_Event(const char* format, ...)
{
    if (!g_TraceWriter)
        return;
    char text[TRACE_TEXT_SIZE];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n < 0)
        return;
    // vsnprintf returns the length before cutting, which can exceed the buffer, so the stored text
    // is measured instead.
    Trace_WriteRecord("EVNT", text, uint32_t(std::strlen(text)));
}

int32_t Trace_FindName(const char* name)
{
    if (!g_TraceNames.map || !name)
        return -1;
    CHashMap_StrInt::Element* e = g_TraceNames.map->Find(name);
    return e ? e->value : -1;
}

int32_t Trace_NameId(const char* name)
{
    if (!name)
        return -1;
    Trace_InitNames();
    int32_t id = Trace_FindName(name);
    if (id >= 0)
        return id;
    size_t length = std::strlen(name);
    char* copy = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, false));
    std::memcpy(copy, name, length + 1);
    id = g_TraceNames.nextId++;
    // The table keeps the pointer it is given as key, so it gets the copy and the caller's name
    // may go away.
    g_TraceNames.map->Insert(copy, id);
    Trace_WriteRecord("NAME", name, uint32_t(length));
    return id;
}
