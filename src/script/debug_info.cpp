// Reading and looking up the debug-info file.
#include "script/code_tables.h"

#include <cstring>

#include "core/console.h"
#include "core/memory_manager.h"
#include "format/game_reader.h"

// Locates tables inside a debug-info file held in memory and answers lookups by code index.
// Loading walks the chunks once and keeps just counts and file offsets, so lookups read straight
// from the held bytes, and the pointers they return die with DebugInfo_Free or the next load. An
// empty table has offset -1 and count 0, which the lookups test before they read.
DebugInfoTables g_DebugInfo = {nullptr, 0, -1, 0, -1, 0, -1, 0, -1, 0};

// Leaves the file's bytes held; DebugInfo_Free is what releases them.
static void DebugInfo_ClearTables()
{
    g_DebugInfo.dbgiEntries = -1;
    g_DebugInfo.dbgiCount = 0;
    g_DebugInfo.dbgiOffsets = -1;
    g_DebugInfo.offsetCount = 0;
    g_DebugInfo.instEntries = -1;
    g_DebugInfo.instCount = 0;
    g_DebugInfo.scpt = -1;
    g_DebugInfo.scptLength = 0;
}

void DebugInfo_Free()
{
    MemoryManager::Free(g_DebugInfo.data);
    g_DebugInfo.data = nullptr;
    g_DebugInfo.size = 0;
    DebugInfo_ClearTables();
}

static void DebugInfo_Visit(GameReader* r, void* context)
{
    (void)context;
    char name[5] = {0};
    // The id's lowest byte is its first character; the fifth byte of the array stays 0 and ends
    // the text.
    for (int i = 0; i < 4; i++)
        name[i] = static_cast<char>(r->chunkId >> (8 * i));
    g_pStartupConsole->Output("Process Chunk: %s   %d\n", name, static_cast<int32_t>(r->length));
    if (r->length == 0)
        return;
    DebugInfoTables& d = g_DebugInfo;
    if (r->chunkId == ChunkId("DBGI")) {
        uint32_t n, m;
        // m lies behind the n entries, so n must be known to fit before m is read. With n = 3, m
        // is at chunk byte 16 and its list starts at byte 20.
        if (!GameReader_ChunkU32(r, 0, &n) || !GameReader_CountFits(r, n, 4, 4)
            || !GameReader_ChunkU32(r, 4 + 4 * int64_t(n), &m) || !GameReader_CountFits(r, m, 8 + 4 * int64_t(n), 4))
            return;
        d.dbgiEntries = r->chunk + 4;
        d.dbgiCount = n;
        d.dbgiOffsets = r->chunk + 8 + 4 * int64_t(n);
        d.offsetCount = m;
    } else if (r->chunkId == ChunkId("INST")) {
        uint32_t n;
        if (!GameReader_ChunkU32(r, 0, &n) || !GameReader_CountFits(r, n, 4, 4))
            return;
        d.instEntries = r->chunk + 4;
        d.instCount = n;
    } else if (r->chunkId == ChunkId("SCPT")) {
        d.scpt = r->chunk;
        d.scptLength = r->length;
    }
}

void DebugInfo_Load(uint8_t* data, int64_t size)
{
    // The old file goes first, so data must not be the block already held.
    DebugInfo_Free();
    g_DebugInfo.data = data;
    g_DebugInfo.size = data ? size : 0;
    uint32_t body;
    if (!data || size < 8)
        return;
    std::memcpy(&body, data + 4, 4);
    // A file of 108 bytes must state a body of 100; on a mismatch the bytes stay held with empty
    // tables.
    if (static_cast<int64_t>(body) + 8 != size)
        return;
    GameReader r;
    GameReader_Init(&r, data, size);
    r.what = "debug-info file";
    if (!GameReader_WalkChunks(&r, DebugInfo_Visit, nullptr))
        DebugInfo_ClearTables();
}

// Looks up in two steps: the code index picks a position, and the position picks a file offset.
const uint8_t* DebugInfo_GetEntry(int32_t codeIndex)
{
    const DebugInfoTables& d = g_DebugInfo;
    if (!d.data || codeIndex < 0 || static_cast<uint32_t>(codeIndex) >= d.dbgiCount)
        return nullptr;
    uint32_t position, offset;
    std::memcpy(&position, d.data + d.dbgiEntries + 4 * int64_t(codeIndex), 4);
    if (position >= d.offsetCount)
        return nullptr;
    std::memcpy(&offset, d.data + d.dbgiOffsets + 4 * int64_t(position), 4);
    if (offset == 0 || static_cast<int64_t>(offset) >= d.size)
        return nullptr;
    return d.data + offset;
}

const uint8_t* DebugInfo_GetLines(int32_t codeIndex, int64_t* available)
{
    const uint8_t* entry = DebugInfo_GetEntry(codeIndex);
    if (!entry || (entry - g_DebugInfo.data) % 4 != 0)
        return nullptr;
    *available = g_DebugInfo.size - (entry - g_DebugInfo.data);
    return entry;
}

const char* DebugInfo_GetSourceText(int32_t codeIndex)
{
    const DebugInfoTables& d = g_DebugInfo;
    if (!d.data || d.scpt < 0 || d.scptLength < 4 || codeIndex < 0)
        return nullptr;
    uint32_t count, offset, length;
    std::memcpy(&count, d.data + d.scpt, 4);
    // Index 2 needs 16 chunk bytes: the count and three offsets.
    if (static_cast<uint32_t>(codeIndex) >= count || 4 + 4 * (int64_t(codeIndex) + 1) > d.scptLength)
        return nullptr;
    std::memcpy(&offset, d.data + d.scpt + 4 + 4 * int64_t(codeIndex), 4);
    if (offset == 0 || int64_t(offset) + 4 > d.size)
        return nullptr;
    // Offset 100 with length 5 puts the text at 104 and its NUL at 109, so the file needs at least
    // 110 bytes.
    std::memcpy(&length, d.data + offset, 4);
    // The text and its NUL must lie inside the file, the NUL where the length says.
    if (int64_t(offset) + 4 + int64_t(length) >= d.size || d.data[offset + 4 + int64_t(length)] != 0)
        return nullptr;
    return reinterpret_cast<const char*>(d.data + offset + 4);
}
