// The debugger link's wire fields: little-endian writers into a reply buffer and a reader that never
// passes the end of the request it reads.
#pragma once
#include <cstdint>

class IBuffer;

constexpr uint32_t DEBUG_REPLY_MAGIC = 0xBE11C0DEu;

void DebugWire_U8(IBuffer* out, uint8_t v);
void DebugWire_U16(IBuffer* out, uint16_t v);
void DebugWire_U32(IBuffer* out, uint32_t v);
void DebugWire_I32(IBuffer* out, int32_t v);
void DebugWire_U64(IBuffer* out, uint64_t v);
void DebugWire_F32(IBuffer* out, float v);
void DebugWire_F64(IBuffer* out, double v);
void DebugWire_Bytes(IBuffer* out, const void* bytes, int32_t count);
// u32 length with the terminator, the text and its zero; "<null>" for none.
void DebugWire_String(IBuffer* out, const char* text);
// A u32 overwritten at an earlier position; the position is kept.
void DebugWire_PatchU32(IBuffer* out, int32_t at, uint32_t v);

// A request's bytes read in order. A read past the end yields 0 and marks the reader short; every
// later read yields 0 as well, so a list whose count runs past the request stops at its end.
struct DebugReader {
    const uint8_t* bytes;
    int32_t size;
    int32_t position;
    bool overrun;
};

DebugReader DebugReader_Make(const uint8_t* bytes, int32_t size, int32_t start);
uint32_t DebugRead_U32(DebugReader* r);
int32_t DebugRead_I32(DebugReader* r);
uint64_t DebugRead_U64(DebugReader* r);
double DebugRead_F64(DebugReader* r);
// The n bytes of a byte-string field in place, or null (n 0) when they pass the end.
const uint8_t* DebugRead_ByteString(DebugReader* r, int32_t* n);
// True while nothing was read past the end.
inline bool DebugRead_Ok(const DebugReader* r) { return !r->overrun; }
// True when the reader is at its end (or past it): the rest of a list is not sent.
inline bool DebugRead_AtEnd(const DebugReader* r) { return r->overrun || r->position >= r->size; }
