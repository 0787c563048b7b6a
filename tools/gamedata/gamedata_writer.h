// Writes "FORM" game-data files: chunks, absolute offsets, the STRG string pool.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// A file under construction. Every offset written is absolute from the start of the file.
// Offsets that are not known yet (string texts, records written later) are written as
// placeholders and patched: strings by GD_WriteStrings, anything else by GD_PatchU32.
struct GDWriter {
    std::vector<uint8_t> bytes;
    size_t chunkStart = 0;                // offset of the open chunk's id; 0 when none is open
    std::vector<std::string> strings;     // STRG pool, in first-use order
    std::unordered_map<std::string, uint32_t> stringIndex;
    std::vector<std::pair<size_t, uint32_t>> stringRefs;  // (where, string number)
    std::vector<uint32_t> stringTextOffsets;              // filled by GD_WriteStrings
    bool stringsWritten = false;
};

void GD_Begin(GDWriter& w);                       // "FORM" and a length placeholder
void GD_BeginChunk(GDWriter& w, const char id[4]);
void GD_EndChunk(GDWriter& w);                    // patches the open chunk's length
std::vector<uint8_t> GD_Finish(GDWriter& w);      // patches the FORM length; takes the bytes
bool GD_SaveFile(const std::vector<uint8_t>& bytes, const std::string& path);

size_t GD_Offset(const GDWriter& w);              // where the next byte goes
void GD_Align(GDWriter& w, uint32_t alignment);   // zero padding up to a multiple, from file start
void GD_U8(GDWriter& w, uint8_t v);
void GD_U16(GDWriter& w, uint16_t v);
void GD_I16(GDWriter& w, int16_t v);
void GD_U32(GDWriter& w, uint32_t v);
void GD_I32(GDWriter& w, int32_t v);
void GD_U64(GDWriter& w, uint64_t v);
void GD_F32(GDWriter& w, float v);
void GD_F64(GDWriter& w, double v);
void GD_Bytes(GDWriter& w, const void* data, size_t length);
void GD_Text(GDWriter& w, const std::string& text);   // raw text and a NUL, not pooled

size_t GD_ReserveU32(GDWriter& w);                    // a zero placeholder; returns its offset
void GD_PatchU32(GDWriter& w, size_t at, uint32_t v);
void GD_PatchHere(GDWriter& w, size_t at);            // placeholder at `at` = current offset

// A reference to a pooled string: the absolute offset of its text (not of its length field).
// A null pointer writes offset 0 ("none"). References made before GD_WriteStrings are patched by it;
// after it, only strings already in the pool may be referenced.
void GD_StringRef(GDWriter& w, const char* text);
uint32_t GD_StringNumber(GDWriter& w, const std::string& text);  // pool index, adding it
// Writes the "STRG" chunk (count, offsets to {u32 length, text, NUL}) and patches every reference.
void GD_WriteStrings(GDWriter& w);

// Resource list helper: count, then one placeholder offset per record; returns the placeholders.
std::vector<size_t> GD_BeginList(GDWriter& w, uint32_t count);

// One slot of the script table: an absent slot is written as offset 0; a null name as name offset 0.
struct GDScript {
    bool present;
    const char* name;
    uint32_t codeIndex;
};
// Writes the "SCPT" chunk: count, record offsets, records {name reference, code index}.
void GD_WriteScripts(GDWriter& w, const std::vector<GDScript>& scripts);
