// Little-endian fields of the debugger link.
#include "debugger/debug_wire.h"

#include <cstring>

#include "data/buffer.h"

// Moves integers, floats and texts between memory and the debugger link's byte order. Fixed-width
// writers reduce to DebugWire_Little, which shifts the value out low byte first, so the host's
// byte order does not matter there; floats pass as their raw bits. Fixed-width reads go through
// DebugRead_Take, which, like DebugRead_ByteString, checks what is left and sets overrun for good
// once a field does not fit. A caller can therefore read several fields and test DebugRead_Ok
// once.
void DebugWire_Bytes(IBuffer* out, const void* bytes, int32_t count)
{
    if (count > 0)
        out->WriteBytes(bytes, 1, count);
}

// width may be at most 8, the size of the local array. For example 0x1234 with width 2 goes out as
// 34 12.
static void DebugWire_Little(IBuffer* out, uint64_t v, int32_t width)
{
    uint8_t bytes[8];
    for (int32_t i = 0; i < width; i++)
        bytes[i] = uint8_t(v >> (8 * i));
    out->WriteBytes(bytes, 1, width);
}

void DebugWire_U8(IBuffer* out, uint8_t v) { DebugWire_Little(out, v, 1); }
void DebugWire_U16(IBuffer* out, uint16_t v) { DebugWire_Little(out, v, 2); }
void DebugWire_U32(IBuffer* out, uint32_t v) { DebugWire_Little(out, v, 4); }
void DebugWire_I32(IBuffer* out, int32_t v) { DebugWire_Little(out, uint32_t(v), 4); }
void DebugWire_U64(IBuffer* out, uint64_t v) { DebugWire_Little(out, v, 8); }

void DebugWire_F32(IBuffer* out, float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    DebugWire_U32(out, bits);
}

void DebugWire_F64(IBuffer* out, double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    DebugWire_U64(out, bits);
}

void DebugWire_String(IBuffer* out, const char* text)
{
    if (!text)
        text = "<null>";
    size_t length = std::strlen(text);
    // The cap keeps length + 1, the count with its terminator, within a signed 32-bit size.
    if (length > size_t(INT32_MAX) - 2)
        length = size_t(INT32_MAX) - 2;
    DebugWire_U32(out, uint32_t(length + 1));
    DebugWire_Bytes(out, text, int32_t(length));
    DebugWire_U8(out, 0);
}

void DebugWire_PatchU32(IBuffer* out, int32_t at, uint32_t v)
{
    // Writing moves the position, so the end is saved and put back; otherwise the next append
    // would overwrite what follows the patched field.
    int32_t end = out->m_position;
    out->m_position = at;
    DebugWire_U32(out, v);
    out->m_position = end;
}

DebugReader DebugReader_Make(const uint8_t* bytes, int32_t size, int32_t start)
{
    DebugReader r = {bytes, size < 0 ? 0 : size, start, false};
    // Starting out overrun makes the first read fail, so the later size - position is not computed
    // with a position past the end.
    if (start > r.size)
        r.overrun = true;
    return r;
}

static bool DebugRead_Take(DebugReader* r, void* into, int32_t count)
{
    // The sum is taken in 64 bits so that a position near INT32_MAX cannot wrap and pass the
    // check.
    if (r->overrun || int64_t(r->position) + count > r->size) {
        r->overrun = true;
        std::memset(into, 0, size_t(count));
        return false;
    }
    uint64_t v = 0;
    for (int32_t i = 0; i < count; i++)
        v |= uint64_t(r->bytes[r->position + i]) << (8 * i);
    std::memcpy(into, &v, size_t(count));
    r->position += count;
    return true;
}

uint32_t DebugRead_U32(DebugReader* r)
{
    uint32_t v;
    DebugRead_Take(r, &v, 4);
    return v;
}

int32_t DebugRead_I32(DebugReader* r)
{
    return int32_t(DebugRead_U32(r));
}

uint64_t DebugRead_U64(DebugReader* r)
{
    uint64_t v;
    DebugRead_Take(r, &v, 8);
    return v;
}

double DebugRead_F64(DebugReader* r)
{
    uint64_t bits = DebugRead_U64(r);
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

const uint8_t* DebugRead_ByteString(DebugReader* r, int32_t* n)
{
    uint32_t length = DebugRead_U32(r);
    *n = 0;
    // Without an overrun the position is at most size, so the difference is not negative. A huge
    // length such as 0xFFFFFFFF is refused here, before the casts to int32_t below could turn it
    // negative.
    if (r->overrun || length > uint32_t(r->size - r->position)) {
        r->overrun = true;
        return nullptr;
    }
    const uint8_t* at = r->bytes + r->position;
    r->position += int32_t(length);
    *n = int32_t(length);
    return at;
}
