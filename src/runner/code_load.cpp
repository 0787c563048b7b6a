// The CODE chunk: the older bytecode's opcodes turned into the interpreter's numbering, in place.
#include "runner/code_chunks.h"

#include "format/game_file.h"
#include "format/game_reader.h"
#include "script/code_tables.h"

// Gives each non-zero entry of the chunk a row in the code table that points straight into the
// loaded file. CODE_Load walks the entries; in the older layout CODE_ConvertRecord first rewrites
// the instruction words, then in both layouts CODE_Record checks the bounds and fills the row. A
// fault ends the load at once and leaves the rows already set.
static const int s_opcodeTable[32] = {0,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                                      20, 21, 21, 21, 21, 21, 21, 22, 23, 24, 25, 26, 27, 28, 29, 31};

static constexpr int OPCODE_COMPARE = 21;

int CODE_ConvertOpcode(int oldOpcode)
{
    return s_opcodeTable[oldOpcode & 0x1F];
}

// Every instruction and its operand must lie inside the record's bytecode.
static bool CODE_ConvertRecord(GameReader* r, int64_t record)
{
    uint32_t length;
    if (!GameReader_U32(r, record + 4, &length) || !GameReader_Check(r, record + 8, length))
        return false;
    int64_t at = record + 8;
    int64_t end = at + length;
    while (at < end) {
        uint32_t word;
        if (end - at < 4 || !GameReader_U32(r, at, &word))
            return GameReader_Fault(r, at);
        int oldOpcode = static_cast<int>(word >> 24) & 0x1F;
        int opcode = CODE_ConvertOpcode(oldOpcode);
        // The opcode sits in bits 24-28. The three bits above it must survive, since bit 30 is
        // tested below for an operand.
        word = (word & 0xE0FFFFFFu) | static_cast<uint32_t>(opcode) << 24;
        // Old opcodes 17 to 22 all map to 21, so which comparison it was moves to bits 8-15 as 1
        // to 6: old 19 becomes opcode 21 with 3 there.
        if (opcode == OPCODE_COMPARE)
            word = (word & 0xFFFF00FFu) | static_cast<uint32_t>(oldOpcode - 16) << 8;
        GameReader_PatchU32(r, at, word);
        int64_t size = 4;
        if (word & 0x40000000u)
            size += Code_GetTypeSize(static_cast<int32_t>(word >> 16) & 0xF);
        if (size > end - at)
            return GameReader_Fault(r, at);
        at += size;
    }
    return true;
}

// The record's place in the code table: its bytecode must lie in the file and its entry inside it.
static bool CODE_Record(GameReader* r, int64_t record, VMCodeRecord* out)
{
    uint32_t nameOffset, size;
    if (!GameReader_U32(r, record, &nameOffset) || !GameReader_U32(r, record + 4, &size)
        || !GameReader_Text(r, nameOffset, &out->name))
        return false;
    int64_t code = record + 8;
    uint32_t entry = 0;
    uint16_t locals = 0, argWord = 0;
    if (GameData_NewLayout) {
        uint32_t sizes;
        int32_t offset;
        if (!GameReader_U32(r, record + 8, &sizes) || !GameReader_I32(r, record + 12, &offset)
            || !GameReader_U32(r, record + 16, &entry))
            return false;
        locals = uint16_t(sizes & 0xFFFF);
        argWord = uint16_t(sizes >> 16);
        // The stored offset counts from its own field: record 1000 with offset -200 puts the
        // bytecode at 812.
        code = record + 12 + offset;
    }
    // The size must fit the row's signed field. An entry equal to the size passes; one beyond it
    // is a fault.
    if (size > INT32_MAX || !GameReader_Check(r, code, size) || entry > size)
        return GameReader_Fault(r, record);
    *out = VMCodeRecord{out->name, r->file + code, int32_t(size), locals, argWord, int32_t(entry)};
    return true;
}

bool CODE_Load(GameReader* r)
{
    uint32_t count;
    if (!GameReader_ChunkU32(r, 0, &count) || !GameReader_CountFits(r, count, 4, 4))
        return false;
    CodeRecords_Init(int32_t(count));
    for (uint32_t i = 0; i < count; i++) {
        uint32_t record;
        GameReader_ChunkU32(r, 4 + 4 * int64_t(i), &record);
        // A zero offset leaves the slot as CodeRecords_Init made it; the index still advances, so
        // later records keep their numbers.
        if (record == 0)
            continue;
        // The newer bytecode is used as stored; the older is converted in place.
        if (!GameData_NewLayout && !CODE_ConvertRecord(r, record))
            return false;
        VMCodeRecord unit{};
        if (!CODE_Record(r, record, &unit))
            return false;
        CodeRecords_Set(int32_t(i), unit);
    }
    return !r->failed;
}
