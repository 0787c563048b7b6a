// CRC-32 values, empty inputs, running registers and the compile-time table.
#include "core/digest.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>

// Taken by a static initialiser, before anything calls CRC32_InitTable.
static const bool g_readyBeforeInit = CRC32_IsReady();
// Statics in one file are initialised in order of declaration, so the ready state above is sampled
// before this first hash.
static const uint32_t g_earlyHash = CRC32_String("abc");

TEST(Crc32, HashBeforeInitTableIsAlreadyRight)
{
    // The table is not reported ready at that point, yet the early hash is correct: hashing does
    // not depend on CRC32_InitTable having run.
    EXPECT_FALSE(g_readyBeforeInit);
    EXPECT_EQ(g_earlyHash, 0xCADBBE3Du);
    CRC32_InitTable();
    EXPECT_TRUE(CRC32_IsReady());
    EXPECT_TRUE(CRC32_SelfCheck());
}

// The register is returned without the usual final inversion. The standard CRC-32 of "123456789"
// is 0xCBF43926, and its complement is 0x340BC6D9.
TEST(Crc32, TextsAreTheComplementOfTheUsualCrc)
{
    EXPECT_EQ(CRC32_String("abc"), 0xCADBBE3Du);
    EXPECT_EQ(CRC32_String("123456789"), 0x340BC6D9u);
    EXPECT_EQ(CRC32_Buffer("123456789", 9), 0x340BC6D9u);
}

// With no bytes to process the register comes back as it went in: 0xFFFFFFFF for the plain forms,
// the caller's value for the From forms. Negative lengths and a null string count as empty.
TEST(Crc32, EmptyAndNullInputsGiveTheStartRegister)
{
    EXPECT_EQ(CRC32_Buffer("x", 0), 0xFFFFFFFFu);
    EXPECT_EQ(CRC32_Buffer("x", -5), 0xFFFFFFFFu);
    EXPECT_EQ(CRC32_String(nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(CRC32_String(""), 0xFFFFFFFFu);
    EXPECT_EQ(CRC32_BufferFrom("x", 0, 0x1234u), 0x1234u);
    EXPECT_EQ(CRC32_BufferFrom("x", -1, 0x1234u), 0x1234u);
    EXPECT_EQ(CRC32_StringFrom("", 0x1234u), 0x1234u);
}

// A reference that works bit by bit with the reflected polynomial and no table, so it shares no
// lookup data with the code under test.
static uint32_t BytewiseFrom(const uint8_t* p, int length, uint32_t crc)
{
    for (int i = 0; i < length; i++) {
        crc ^= p[i];
        for (int k = 0; k < 8; k++)
            crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return crc;
}

TEST(Crc32, BufferFormsEqualTheBytewiseUpdateAtOddAddresses)
{
    // The 16-byte alignment makes offsets 1 and 3 truly odd addresses instead of leaving that to
    // chance.
    alignas(16) uint8_t storage[80];
    for (int i = 0; i < 80; i++)
        storage[i] = static_cast<uint8_t>(i * 37 + 11);
    for (int offset : {1, 3}) {
        const uint8_t* data = storage + offset;
        for (int length = 0; length <= 64; length++) {
            EXPECT_EQ(CRC32_Buffer(data, length), BytewiseFrom(data, length, 0xFFFFFFFFu)) << length;
            EXPECT_EQ(CRC32_BufferFrom(data, length, 0x89ABCDEFu), BytewiseFrom(data, length, 0x89ABCDEFu)) << length;
        }
    }
}

TEST(Crc32, AgreesWithZlibForLongBuffers)
{
    std::string data;
    for (int i = 0; i < 70000; i++)
        data.push_back(static_cast<char>(i * 37 + 11));
    for (int length : {255, 4096, 65536, 70000}) {
        // zlib inverts the register at the end, so its result is inverted back before comparing.
        uLong reference = crc32(0L, reinterpret_cast<const Bytef*>(data.data()), length);
        EXPECT_EQ(CRC32_Buffer(data.data(), length), ~static_cast<uint32_t>(reference)) << "length " << length;
    }
}

TEST(Crc32, RunningRegistersContinueAcrossPieces)
{
    const char* text = "the quick brown fox";
    int n = static_cast<int>(std::strlen(text));
    uint32_t whole = CRC32_Buffer(text, n);
    // Both ends are included: at split 0 the first piece is empty, and at split n the second one
    // is.
    for (int split = 0; split <= n; split++)
        EXPECT_EQ(CRC32_BufferFrom(text + split, n - split, CRC32_Buffer(text, split)), whole) << split;
    EXPECT_EQ(CRC32_StringFrom(text + 4, CRC32_Buffer(text, 4)), whole);
    EXPECT_EQ(CRC32_String(text), whole);
}

TEST(Crc32, IntegersHashTheirLittleEndianBytes)
{
    EXPECT_EQ(CRC32_Int32(1), 0x66074786u);
    const uint8_t one[4] = {1, 0, 0, 0};
    EXPECT_EQ(CRC32_Int32(1), CRC32_Buffer(one, 4));
    const uint8_t bytes32[4] = {0x78, 0x56, 0x34, 0x12};
    EXPECT_EQ(CRC32_Int32(0x12345678), CRC32_Buffer(bytes32, 4));
    const uint8_t bytes64[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(CRC32_Int64(-1), CRC32_Buffer(bytes64, 8));
    const uint8_t high[8] = {0, 0, 0, 0, 1, 0, 0, 0};
    // Bit 32 falls in the fifth byte, so this fails if the upper half is dropped or hashed before
    // the lower one.
    EXPECT_EQ(CRC32_Int64(1LL << 32), CRC32_Buffer(high, 8));
}
