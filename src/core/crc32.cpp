// CRC-32 table and register updates.
#include "core/crc32.h"

static uint32_t g_crcTable[256];
static bool g_crcReady;

static uint32_t CRC32_TableEntry(uint32_t byte)
{
    uint32_t c = byte;
    for (int k = 0; k < 8; k++)
        c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    return c;
}

void CRC32_InitTable()
{
    for (uint32_t i = 0; i < 256; i++)
        g_crcTable[i] = CRC32_TableEntry(i);
    g_crcReady = true;
}

bool CRC32_SelfCheck()
{
    if (!g_crcReady)
        return false;
    for (uint32_t i = 0; i < 256; i++)
        if (g_crcTable[i] != CRC32_TableEntry(i))
            return false;
    return true;
}

// Hashing may run before start-up has built the table (static initialisers, tests).
static inline void CRC32_EnsureTable()
{
    if (!g_crcReady)
        CRC32_InitTable();
}

uint32_t CRC32_BufferFrom(const void* data, int length, uint32_t start)
{
    if (length <= 0)
        return start;
    CRC32_EnsureTable();
    const uint8_t* p = static_cast<const uint8_t*>(data);
    uint32_t crc = start;
    int pairs = length >> 1;
    for (int i = 0; i < pairs; i++, p += 2) {
        crc = (crc >> 8) ^ g_crcTable[(crc ^ p[0]) & 0xFF];
        crc = (crc >> 8) ^ g_crcTable[(crc ^ p[1]) & 0xFF];
    }
    if (length & 1)
        crc = (crc >> 8) ^ g_crcTable[(crc ^ *p) & 0xFF];
    return crc;
}

uint32_t CRC32_Buffer(const void* data, int length)
{
    return CRC32_BufferFrom(data, length, 0xFFFFFFFFu);
}

uint32_t CRC32_StringFrom(const char* text, uint32_t start)
{
    CRC32_EnsureTable();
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
