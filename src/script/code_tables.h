// The game file's code tables: the code records (where each unit's bytecode lies in the image, with its
// frame sizes), the strings, the code locals, the bytecode's operand sizes, the debug info and the
// code-id lists of global initialisation and game end.
#pragma once
#include <cstdint>

struct GameReader;
struct RefString;

// The code records.

struct VMCodeRecord {
    const char* name;      // in the image
    const uint8_t* code;   // in the image; null for a record the file leaves empty
    int32_t size;
    uint16_t localCount;
    uint16_t argWord;      // argument count in bits 0-12, flags in bits 13-15
    int32_t entry;
};

// One per record of the CODE chunk, in the chunk's order (a code index is a position here).
struct VMCodeRecordTable {
    VMCodeRecord* records;
    int32_t count;
};
extern VMCodeRecordTable g_VMCodeRecords;

// Empties the table and sizes it for `count` records, all empty.
void CodeRecords_Init(int32_t count);
void CodeRecords_Set(int32_t index, const VMCodeRecord& record);
// Null for a position outside the table or an empty record.
const VMCodeRecord* CodeRecords_Get(int32_t index);
void CodeRecords_Free();

// The text tables push.s and push of type 7 read: the game file's strings and the debugger's.

// The game file's STRG table as the header pass found it (checked there): the image, the file
// offset of the chunk's data (a count, then that many file offsets of {length, characters, NUL}).
struct VMStringTable {
    const uint8_t* image;
    int64_t table;
    uint32_t count;
};
extern VMStringTable g_VMStrings;

// The texts that come with code the debugger sends; empty when it sent none.
struct VMDebugStrings {
    char** texts;
    int32_t count;
};
extern VMDebugStrings g_VMDebugStrings;

void CodeStrings_SetTable(const uint8_t* image, int64_t table, uint32_t count);
// A new record of string n of the game file, or null when there is none.
RefString* CodeStrings_NewGameString(int32_t n);
// The first string of the game file equal to the text, or -1.
int32_t CodeStrings_FindGameString(const char* text);
// A new record of the debugger's text n; an empty text when there is none.
RefString* CodeStrings_NewDebugString(int32_t n);

// The table of code locals: per code unit of the game file, the names of its local variables.
struct CodeLocalsEntry {
    char* unitName;    // owned
    int32_t count;
    char** localNames; // owned, count entries
};

struct CodeLocalsTable {
    CodeLocalsEntry* entries;
    int32_t count;
};

extern CodeLocalsTable g_CodeLocals;

// Sizes the table for `count` units; earlier entries are freed.
void CodeLocals_Init(int32_t count);
// Fills entry `index` with copies of the names; null names are kept as empty texts.
void CodeLocals_Set(int32_t index, const char* unitName, int32_t count, const char* const* localNames);
void CodeLocals_Free();

// Bytecode data types and their operand sizes.
// Operand bytes of data type 0 (double), 1 (float), 2 (int), 3 (int64), 4 (bool), 5 (variable),
// 6 (string); 0 for any other type.
int32_t Code_GetTypeSize(int32_t type);

// The debug-info file ".zydebug": DBGI entries and offsets, INST entries and the SCPT chunk.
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

// The game file's code-id lists: global initialisation (GLOB) and game end (GMEN).

struct GlobalInitList {
    int32_t* ids;
    int32_t count;
    int64_t fileOffset = -1;  // of the first id in the game file; -1 for a list that came from no file
};

// Run once before the first room.
extern GlobalInitList g_GlobalInitCodes;
// Run by the game-end operation.
extern GlobalInitList g_GameEndCodes;

// Replaces the list with a copy of `count` ids.
void GlobalInit_SetCodes(const int32_t* ids, int32_t count);
void GlobalInit_Free();
void GameEnd_SetCodes(const int32_t* ids, int32_t count);
void GameEnd_Free();
// The "GLOB" and "GMEN" chunks: u32 count, then that many code ids. False on a fault.
bool GLOB_Load(GameReader* reader);
bool GMEN_Load(GameReader* reader);
