// The ds text: value records in a byte stream, rendered as upper-case hex; shared by the six containers.
#pragma once
#include <cstdint>

struct CStream;
struct RValue;

// How value records are laid out: the legacy flag's form, then the generations of the markers.
enum DsTextMode : int32_t {
    DS_TEXT_LEGACY = 0,
    DS_TEXT_GENERATION_1 = 1,
    DS_TEXT_GENERATION_2 = 2,
    DS_TEXT_CURRENT = 3,
};

// Array records nest no deeper than this, reading or writing.
constexpr int32_t DS_TEXT_MAX_DEPTH = 256;

// The kind (low 24 bits, marks never written) and its payload.
void DsText_WriteValue(CStream* stream, const RValue* value);
// value is released first and ends undefined when refused. False refuses the whole text: a negative
// array count, one more than the bytes left can hold at 4 bytes a record, or nesting past the limit.
bool DsText_ReadValue(RValue* value, CStream* stream, int32_t mode);

// True when count records of at least 4 bytes each can still be in the stream.
bool DsText_CountFits(const CStream* stream, int64_t count);

// The writers' stream as a new memory-manager text for the caller; the stream is freed.
char* DsText_Finish(CStream* stream);
// Decodes the text into the stream and reads the marker; the mode for a marker of base + 1 to
// base + 3, or -1 for any other marker.
int32_t DsText_Open(CStream* stream, const char* text, int32_t base, bool legacy);
