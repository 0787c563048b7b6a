#include "core/crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>

TEST(Crc32, TextsAreTheComplementOfTheUsualCrc)
{
    EXPECT_EQ(CRC32_String("abc"), 0xCADBBE3Du);
    EXPECT_EQ(CRC32_String("123456789"), ~0xCBF43926u);
}

TEST(Crc32, EmptyAndNullInputsGiveTheStartRegister)
{
    EXPECT_EQ(CRC32_Buffer("x", 0), 0xFFFFFFFFu);
    EXPECT_EQ(CRC32_Buffer("x", -5), 0xFFFFFFFFu);
    EXPECT_EQ(CRC32_String(nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(CRC32_String(""), 0xFFFFFFFFu);
    EXPECT_EQ(CRC32_BufferFrom("x", 0, 0x1234u), 0x1234u);
}

TEST(Crc32, AgreesWithZlibForOddAndEvenLengths)
{
    // The buffer form works two bytes a round; every length parity must match the byte-wise CRC.
    std::string data;
    for (int i = 0; i < 300; i++)
        data.push_back(static_cast<char>(i * 37 + 11));
    for (int length : {1, 2, 3, 7, 8, 255, 256, 299, 300}) {
        uLong reference = crc32(0L, reinterpret_cast<const Bytef*>(data.data()), length);
        EXPECT_EQ(CRC32_Buffer(data.data(), length), ~static_cast<uint32_t>(reference)) << "length " << length;
    }
}

TEST(Crc32, RunningRegistersContinueAcrossPieces)
{
    const char* text = "the quick brown fox";
    int n = static_cast<int>(std::strlen(text));
    uint32_t whole = CRC32_Buffer(text, n);
    EXPECT_EQ(CRC32_BufferFrom(text + 5, n - 5, CRC32_Buffer(text, 5)), whole);
    EXPECT_EQ(CRC32_StringFrom(text + 4, CRC32_Buffer(text, 4)), whole);
    EXPECT_EQ(CRC32_String(text), whole);
}

TEST(Crc32, IntegersHashTheirLittleEndianBytes)
{
    const uint8_t bytes32[4] = {0x78, 0x56, 0x34, 0x12};
    EXPECT_EQ(CRC32_Int32(0x12345678), CRC32_Buffer(bytes32, 4));
    const uint8_t bytes64[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(CRC32_Int64(-1), CRC32_Buffer(bytes64, 8));
    EXPECT_NE(CRC32_Int64(1), CRC32_Int64(1LL << 32));
}

TEST(Crc32, SelfCheckPassesAfterInit)
{
    CRC32_InitTable();
    EXPECT_TRUE(CRC32_SelfCheck());
}
