// The game file's code records: where each unit's bytecode lies in the image, with its frame sizes.
#pragma once
#include <cstdint>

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
