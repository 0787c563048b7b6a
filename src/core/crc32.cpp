// CRC-32 table and register updates.
#include "core/digest.h"

#include <zlib.h>

#include <array>

static constexpr uint32_t CRC32_TableEntry(uint32_t byte)
{
    uint32_t c = byte;
    for (int k = 0; k < 8; k++)
        c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    return c;
}

static constexpr std::array<uint32_t, 256> CRC32_MakeTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; i++)
        table[i] = CRC32_TableEntry(i);
    return table;
}

// Built by the compiler, so a hash taken before start-up's InitTable is already right.
static constexpr std::array<uint32_t, 256> g_crcTable = CRC32_MakeTable();
static bool g_crcReady;

void CRC32_InitTable()
{
    g_crcReady = true;
}

bool CRC32_IsReady()
{
    return g_crcReady;
}

bool CRC32_SelfCheck()
{
    for (uint32_t i = 0; i < 256; i++)
        if (g_crcTable[i] != CRC32_TableEntry(i))
            return false;
    return true;
}

// zlib keeps the register inverted on both sides; undoing both inversions gives the bare register.
uint32_t CRC32_BufferFrom(const void* data, int length, uint32_t start)
{
    if (length <= 0)
        return start;
    uLong inverted = crc32(static_cast<uLong>(~start), static_cast<const Bytef*>(data), static_cast<uInt>(length));
    return ~static_cast<uint32_t>(inverted);
}

uint32_t CRC32_Buffer(const void* data, int length)
{
    return CRC32_BufferFrom(data, length, 0xFFFFFFFFu);
}

uint32_t CRC32_StringFrom(const char* text, uint32_t start)
{
    uint32_t crc = start;
    for (const uint8_t* p = reinterpret_cast<const uint8_t*>(text); *p; p++)
        crc = (crc >> 8) ^ g_crcTable[(crc ^ *p) & 0xFF];
    return crc;
}

uint32_t CRC32_String(const char* text)
{
    if (text == nullptr)
        return 0xFFFFFFFFu;
    return CRC32_StringFrom(text, 0xFFFFFFFFu);
}

uint32_t CRC32_Int32(int32_t value)
{
    uint8_t bytes[4];
    uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; i++)
        bytes[i] = static_cast<uint8_t>(v >> (8 * i));
    return CRC32_Buffer(bytes, 4);
}

uint32_t CRC32_Int64(int64_t value)
{
    uint8_t bytes[8];
    uint64_t v = static_cast<uint64_t>(value);
    for (int i = 0; i < 8; i++)
        bytes[i] = static_cast<uint8_t>(v >> (8 * i));
    return CRC32_Buffer(bytes, 8);
}
