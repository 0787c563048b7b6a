// IBuffer: the fixed-width items u32, s32 and f32 and raw bytes, as the reports lay them out.
#include "data/buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/rvalue.h"
#include "support/script_values.h"

namespace {

TEST(BufferItems, FixedWidthItemsAreLittleEndianWithoutGaps)
{
    IBuffer buffer;
    const struct {
        int32_t type;
        double value;
        uint8_t bytes[4];
    } cases[] = {
        {BUFFER_U32, 4294967295.0, {0xFF, 0xFF, 0xFF, 0xFF}},
        {BUFFER_U32, 600021.0, {0xD5, 0x27, 0x09, 0x00}},
        {BUFFER_S32, -2.0, {0xFE, 0xFF, 0xFF, 0xFF}},
        {BUFFER_F32, 1.5, {0x00, 0x00, 0xC0, 0x3F}},
        {BUFFER_F32, -0.1, {0xCD, 0xCC, 0xCC, 0xBD}},
    };
    std::vector<uint8_t> expected;
    for (const auto& c : cases) {
        RValue v = V_Real(c.value);
        buffer.Write(c.type, &v);
        expected.insert(expected.end(), c.bytes, c.bytes + 4);
    }
    const uint32_t raw[] = {1, 0xA0B0C0D0u};
    buffer.WriteBytes(raw, 4, 2);
    expected.insert(expected.end(), {1, 0, 0, 0, 0xD0, 0xC0, 0xB0, 0xA0});
    ASSERT_EQ(buffer.m_usedSize, int32_t(expected.size()));
    EXPECT_EQ(std::vector<uint8_t>(buffer.m_data, buffer.m_data + buffer.m_usedSize), expected);

    buffer.m_position = 0;
    for (const auto& c : cases) {
        RValue out;
        ASSERT_EQ(buffer.Read(c.type, &out), BUFFER_OK);
        EXPECT_EQ(RValue_ToReal(&out), c.type == BUFFER_F32 ? double(float(c.value)) : c.value);
    }
}


// Sizes are 32-bit: negative counts, element products that overflow and writes past INT32_MAX bytes
// write nothing (and never wrap into a small allocation).
TEST(BufferItems, WritesThatCannotBeSizedWriteNothing)
{
    IBuffer buffer;
    const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    buffer.WriteBytes(bytes, 1, 4);
    buffer.WriteBytes(bytes, 1, -1);
    buffer.WriteBytes(bytes, 4, -2);
    buffer.WriteBytes(bytes, 0x10000, 0x10000); // 2^32 bytes
    buffer.WriteBytes(bytes, INT32_MAX, 2);
    EXPECT_EQ(buffer.m_usedSize, 4);
    EXPECT_EQ(buffer.m_position, 4);
    buffer.m_position = INT32_MAX - 2;          // as if the buffer were nearly 2 GiB long
    int32_t capacity = buffer.m_size;
    buffer.WriteBytes(bytes, 1, 8);
    EXPECT_EQ(buffer.m_size, capacity);
    EXPECT_EQ(buffer.m_position, INT32_MAX - 2);
    buffer.m_position = 4;
    buffer.WriteBytes(bytes + 4, 1, 4);
    EXPECT_EQ(buffer.m_usedSize, 8);
    EXPECT_EQ(std::memcmp(buffer.m_data, bytes, 8), 0);
}

} // namespace
