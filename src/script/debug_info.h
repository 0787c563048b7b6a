// The debug-info file ".zydebug": DBGI entries and offsets, INST entries and the SCPT chunk.
#pragma once
#include <cstdint>

struct DebugInfoTables {
    uint8_t* data;         // the whole file (owned)
    int64_t size;
    int64_t dbgiEntries;   // file offset of the DBGI entry list, -1 when none
    uint32_t dbgiCount;
    int64_t dbgiOffsets;   // file offset of the offsets list
    uint32_t offsetCount;
    int64_t instEntries;   // file offset of the INST entries, -1 when none
    uint32_t instCount;
    int64_t scpt;          // file offset of the SCPT chunk's data, -1 when none
    int64_t scptLength;
};

extern DebugInfoTables g_DebugInfo;

// Takes the file (owned from now on). Walks it only when its size is its body length + 8; a damaged
// file leaves every table empty.
void DebugInfo_Load(uint8_t* data, int64_t size);
// The record of a code index, or null: outside the DBGI count, a position outside the offsets list,
// an offset of 0 and an offset outside the file all give none.
const uint8_t* DebugInfo_GetEntry(int32_t codeIndex);
void DebugInfo_Free();
// A code unit's debug-line block ({u32 word count, words}) and the bytes from it to the file's end; null when
// the unit has none or the block is not word-aligned in the file.
const uint8_t* DebugInfo_GetLines(int32_t codeIndex, int64_t* available);
// A code unit's source text from the SCPT table ({u32 count, u32 file offsets, 0 for none} of {u32 length,
// text, NUL}); null when it has none or the entry does not lie whole inside the file.
const char* DebugInfo_GetSourceText(int32_t codeIndex);
