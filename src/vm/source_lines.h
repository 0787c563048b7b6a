// Source lines of bytecode: the debug-line entries of a unit and the line tables of its source text.
#pragma once
#include <cstdint>

// One debug-line entry: a code offset and the character offset of its source in the unit's text.
struct VMDebugEntry {
    uint32_t codeOffset;
    uint32_t characterOffset;
};

// A unit's debug lines as the debug file keeps them: a 32-bit word count, then the words (two per entry).
struct VMDebugLines {
    const VMDebugEntry* entries;
    int32_t count;
};

// The lines of a record of `available` bytes; none (count 0) when the record does not fit.
VMDebugLines SourceLines_OfRecord(const uint8_t* record, int64_t available);

// Null without entries or before the first; else the last entry not above the offset.
const VMDebugEntry* VM_FindDebugEntry(const VMDebugLines* lines, int32_t codeOffset);
// The text of the entry's line in one process-wide buffer (the next call overwrites it);
// "<unknown source line>" for a null entry or text.
const char* VM_SourceLineText(const VMDebugEntry* entry, const char* source);
// The entry's line number (a "#line name n" line renumbers it and those after), or -1 for null;
// name, when given, receives a copy of the "#line" name (a memory-manager block) or null.
int32_t VM_SourceLineNumber(const VMDebugEntry* entry, const char* source, char** name);

// The size of the process-wide line buffer.
constexpr int32_t VM_SOURCE_LINE_SIZE = 1024;
