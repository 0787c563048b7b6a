// IBuffer: alignment and wrap-around, the data-type encodings, status codes, seeking, resizing, fills,
// copies and the byte-only fast kind.
#include "data/buffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/rvalue.h"
#include "support/script_values.h"

namespace {

// Checks a byte buffer from the outside, through returned statuses and its public size, position
// and storage fields. Small helpers move one value in or out at the current position and copy raw
// storage into a vector, which the tests compare with literal byte lists. Each test builds its own
// buffers, so nothing carries over between tests. Inside a test the order counts: writes and reads
// advance the position and writes raise the used size, so reading back needs a seek first, and
// later expectations build on the state that earlier steps left.
std::vector<uint8_t> Bytes(const IBuffer& b, int32_t from = 0, int32_t count = -1)
{
    // A negative count runs to m_size, not m_usedSize, so bytes that were never written are
    // compared too. An explicit range has to lie inside the storage, as it is not clamped.
    int32_t n = count < 0 ? b.m_size - from : count;
    return std::vector<uint8_t>(b.m_data + from, b.m_data + from + n);
}

// Hands every number over as a real, which leaves the conversion to the item type to Write. A
// double holds all 32-bit patterns exactly, so 0x04030201 arrives unchanged.
int32_t WriteReal(IBuffer& b, int32_t type, double x)
{
    RValue v = V_Real(x);
    return b.Write(type, &v);
}

// The value read back; its kind is checked by the caller through the returned value.
RValue ReadBack(IBuffer& b, int32_t type, int32_t* status = nullptr)
{
    // For a string or text item the returned value holds the text, and the caller releases it with
    // RValue_Release.
    RValue out;
    int32_t s = b.Read(type, &out);
    if (status)
        *status = s;
    return out;
}

uint16_t HalfBytes(double x)
{
    IBuffer b(2, BUFFER_FIXED, 1);
    EXPECT_EQ(WriteReal(b, BUFFER_F16, x), BUFFER_OK);
    // Joined low byte first, the order in which the buffer stores items: 1.5 is stored as 00 3E
    // and comes back as 0x3E00.
    return uint16_t(b.m_data[0] | (b.m_data[1] << 8));
}

TEST(BufferObject, AlignmentRoundsUpToAPowerOfTwoUpTo1024)
{
    // Values round up to the next power of two (300 to 512), zero and negatives become 1, and
    // anything larger is held at 1024.
    const int32_t cases[][2] = {{3, 4}, {300, 512}, {1024, 1024}, {0, 1}, {-5, 1}, {1, 1}, {2000, 1024}};
    for (const auto& c : cases) {
        EXPECT_EQ(Buffer_RoundAlignment(c[0]), c[1]) << c[0];
        // The constructor gets the unrounded value, so it has to apply the same rounding by
        // itself.
        IBuffer b(8, BUFFER_FIXED, c[0]);
        EXPECT_EQ(b.m_alignment, c[1]) << c[0];
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b.m_data) % uintptr_t(c[1]), 0u) << "data sits on the alignment";
        // One whole alignment on top of the size is enough slack to find an aligned start wherever
        // the block begins.
        EXPECT_EQ(b.m_blockSize, 8 + c[1]);
    }
}

TEST(BufferObject, TypedWritesAlignThePosition)
{
    IBuffer b(16, BUFFER_FIXED, 4);
    b.Seek(BUFFER_SEEK_START, 1);
    // Position 1 is rounded up to 4 before the value goes in. The skipped bytes 1 to 3 keep their
    // zeros but count towards the used size, which ends at 8.
    ASSERT_EQ(WriteReal(b, BUFFER_U32, 1), BUFFER_OK);
    EXPECT_EQ(Bytes(b, 0, 8), (std::vector<uint8_t>{0, 0, 0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(b.m_position, 8);
    EXPECT_EQ(b.m_usedSize, 8);
}

TEST(BufferObject, WrapBufferGoesRoundAndShiftsItsAlignmentGrid)
{
    IBuffer b(10, BUFFER_WRAP, 4);
    b.Seek(BUFFER_SEEK_START, 8);
    // 8 is a multiple of 4, so no padding: 01 02 land at 8 and 9, 03 04 at 0 and 1, and the
    // position becomes 12 - 10 = 2.
    ASSERT_EQ(WriteReal(b, BUFFER_U32, 0x04030201), BUFFER_OK);
    EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{3, 4, 0, 0, 0, 0, 0, 0, 1, 2}));
    // The grid keeps counting across the end. Offset 2 of the second lap stands for 12, a multiple
    // of 4, and the phase 10 % 4 = 2 records that shift. Without it the next u32 would be padded
    // up to offset 4.
    EXPECT_EQ(b.m_wrapPhase, 2);
    EXPECT_EQ(b.m_position, 2);
    EXPECT_EQ(b.m_usedSize, 10) << "bytes 8 and 9 are saved too";
    ASSERT_EQ(WriteReal(b, BUFFER_U32, 0x08070605), BUFFER_OK);
    EXPECT_EQ(Bytes(b, 2, 4), (std::vector<uint8_t>{5, 6, 7, 8})) << "2 + 2 is on the grid already";
    EXPECT_EQ(b.m_position, 6);

    // Reading goes round the same way.
    b.Seek(BUFFER_SEEK_START, 8);
    // The value is found at 8 only if the absolute seek dropped the phase: 8 + 2 is not a multiple
    // of 4, so a leftover phase would move the read on.
    RValue v = ReadBack(b, BUFFER_U32);
    EXPECT_EQ(RValue_Kind(&v), VALUE_INT64);
    EXPECT_EQ(v.v64, 0x04030201);
    EXPECT_EQ(b.m_position, 2);
}

TEST(BufferObject, EveryTypeEncodesLittleEndianAndReadsBackInItsKind)
{
    // Written and read values differ where the type cannot hold the input: 300 as u8 keeps its low
    // byte, 300 - 256 = 44, and any nonzero bool is stored as 1. A u32 comes back as a 64-bit
    // integer because its upper half does not fit in an int32, while a u64 of all ones reads as
    // the signed -1.
    const struct {
        int32_t type;
        double written;
        std::vector<uint8_t> bytes;
        uint32_t kind;
        double read;
    } rows[] = {
        {BUFFER_U8, 300, {0x2C}, VALUE_INT32, 44},
        {BUFFER_S8, -1, {0xFF}, VALUE_INT32, -1},
        {BUFFER_U16, 65535, {0xFF, 0xFF}, VALUE_INT32, 65535},
        {BUFFER_S16, -2, {0xFE, 0xFF}, VALUE_INT32, -2},
        {BUFFER_U32, 4294967295.0, {0xFF, 0xFF, 0xFF, 0xFF}, VALUE_INT64, 4294967295.0},
        {BUFFER_S32, -2, {0xFE, 0xFF, 0xFF, 0xFF}, VALUE_INT32, -2},
        {BUFFER_F16, 1.5, {0x00, 0x3E}, VALUE_REAL, 1.5},
        {BUFFER_F32, 1.5, {0x00, 0x00, 0xC0, 0x3F}, VALUE_REAL, 1.5},
        {BUFFER_F64, 2, {0, 0, 0, 0, 0, 0, 0, 0x40}, VALUE_REAL, 2},
        {BUFFER_BOOL, 5, {1}, VALUE_INT32, 1},
        {BUFFER_U64, -1, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, VALUE_INT64, -1},
    };
    // Plain kinds with room to spare and with the item ending at the last byte, and an aligned buffer
    // that takes the general road: every one encodes and decodes alike.
    const struct {
        int32_t kind;
        int32_t alignment;
        // Makes the buffer exactly as long as the item, so an end check that is off by one would
        // fail the write or make the growing kind grow.
        bool tight;
    } buffers[] = {{BUFFER_FIXED, 1, false}, {BUFFER_FIXED, 1, true},   {BUFFER_GROW, 1, true},
                   {BUFFER_VBUFFER, 1, true}, {BUFFER_FIXED, 8, false}, {BUFFER_WRAP, 1, true}};
    for (const auto& row : rows) {
        int32_t n = int32_t(row.bytes.size());
        for (const auto& kind : buffers) {
            IBuffer b(kind.tight ? n : 16, kind.kind, kind.alignment);
            ASSERT_EQ(WriteReal(b, row.type, row.written), BUFFER_OK) << row.type << " kind " << kind.kind;
            EXPECT_EQ(Bytes(b, 0, n), row.bytes) << row.type << " kind " << kind.kind;
            // Alignment is applied before an item, never after it, so the position is exactly n
            // even with alignment 8. A tight wrap buffer also stops at n here instead of going
            // back to 0.
            EXPECT_EQ(b.m_position, n) << row.type << " kind " << kind.kind;
            EXPECT_EQ(b.m_usedSize, n) << row.type << " kind " << kind.kind;
            EXPECT_EQ(b.m_size, kind.tight ? n : 16) << row.type << " kind " << kind.kind;
            EXPECT_EQ(Buffer_SizeOf(row.type), n) << row.type;
            b.Seek(BUFFER_SEEK_START, 0);
            RValue v = ReadBack(b, row.type);
            EXPECT_EQ(RValue_Kind(&v), row.kind) << row.type << " kind " << kind.kind;
            EXPECT_EQ(RValue_ToReal(&v), row.read) << row.type << " kind " << kind.kind;
            EXPECT_EQ(b.m_position, n) << row.type << " kind " << kind.kind;
        }
    }

    // Any byte of a bool passes through, and a u32 of all ones is not negative.
    IBuffer b(8, BUFFER_FIXED, 1);
    // Set directly in storage, since writing a bool would turn the 7 into 1.
    b.m_data[0] = 7;
    b.m_data[1] = 0xFF;
    RValue v = ReadBack(b, BUFFER_BOOL);
    EXPECT_EQ(v.v32, 7);
    v = ReadBack(b, BUFFER_S8);
    EXPECT_EQ(v.v32, -1);
    // Strings and texts have no fixed width and report 0, the same answer an unknown type gets, so
    // a size of 0 does not tell them apart.
    EXPECT_EQ(Buffer_SizeOf(BUFFER_STRING), 0);
    EXPECT_EQ(Buffer_SizeOf(BUFFER_TEXT), 0);
    EXPECT_EQ(Buffer_SizeOf(99), 0);
}

TEST(BufferObject, HalfPrecisionRoundsAwayFromZeroAndSaturates)
{
    // Only ties move away from zero: 1.00048828125 is 1 + 2^-11, halfway between 0x3C00 and
    // 0x3C01, and takes the upper one, where ties-to-even would give 0x3C00. 1e-10 is below half
    // the smallest step and becomes 0. 65520 is halfway between 65504, the largest finite half,
    // and 65536, so it becomes infinity. 2^-15 is subnormal: 512 steps of 2^-24, hence 0x0200.
    const struct {
        double x;
        uint16_t half;
    } rows[] = {
        {65504, 0x7BFF},
        {65520, 0x7C00},
        {100000, 0x7C00},
        {1e-10, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0x7E00},
        {1.00048828125, 0x3C01},
        {-2, 0xC000},
        {std::ldexp(1.0, -24), 0x0001},
        {std::ldexp(1.0, -15), 0x0200},
        {std::numeric_limits<double>::infinity(), 0x7C00},
    };
    for (const auto& row : rows)
        EXPECT_EQ(HalfBytes(row.x), row.half) << row.x;

    const struct {
        uint16_t half;
        double x;
    } back[] = {{0x0001, std::ldexp(1.0, -24)}, {0x7BFF, 65504}, {0x3C01, 1.0009765625}, {0x8400, -std::ldexp(1.0, -14)}};
    for (const auto& row : back)
        EXPECT_EQ(Buffer_RealFromHalf(row.half), row.x) << row.half;
    EXPECT_TRUE(std::isinf(Buffer_RealFromHalf(0x7C00)));
    // Tested with isnan because a NaN compares unequal even to itself.
    EXPECT_TRUE(std::isnan(Buffer_RealFromHalf(0x7E00)));
}

TEST(BufferObject, StringsAndTexts)
{
    IBuffer b(8, BUFFER_FIXED, 1);
    RValue ab = V_String("ab");
    // A text is stored without a terminator and a string with one, so the two writes take 2 + 3 =
    // 5 bytes. The sixth byte is still the initial 0.
    ASSERT_EQ(b.Write(BUFFER_TEXT, &ab), BUFFER_OK);
    ASSERT_EQ(b.Write(BUFFER_STRING, &ab), BUFFER_OK);
    EXPECT_EQ(Bytes(b, 0, 6), (std::vector<uint8_t>{'a', 'b', 'a', 'b', 0, 0}));
    EXPECT_EQ(b.m_position, 5);
    // Read back as text, a text runs on to the next 0 byte.
    b.Seek(BUFFER_SEEK_START, 0);
    RValue v = ReadBack(b, BUFFER_TEXT);
    EXPECT_EQ(V_Text(v), "abab");
    EXPECT_EQ(b.m_position, 5);
    RValue_Release(&v);

    // No 0 before the end: the rest, and the position one past the size.
    std::memcpy(b.m_data, "xyzwvuts", 8);
    b.Seek(BUFFER_SEEK_START, 5);
    v = ReadBack(b, BUFFER_STRING);
    EXPECT_EQ(V_Text(v), "uts");
    // The position moves past a terminator that is not there: 5 + 3 characters + 1 = 9 in a buffer
    // of 8.
    EXPECT_EQ(b.m_position, 9);
    RValue_Release(&v);

    // A missing text is written as the byte 4.
    IBuffer c(4, BUFFER_FIXED, 1);
    ASSERT_EQ(c.WriteString(nullptr), BUFFER_OK);
    EXPECT_EQ(Bytes(c, 0, 2), (std::vector<uint8_t>{4, 0}));
    c.Seek(BUFFER_SEEK_START, 0);
    // ReadString returns an allocated copy that belongs to the caller, to be given back through
    // MemoryManager::Free.
    char* text = c.ReadString();
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "\x04");
    MemoryManager::Free(text);
    RValue_Release(&ab);
}

TEST(BufferObject, WritesWithoutRoomAndReadsPastTheEnd)
{
    IBuffer fixed(4, BUFFER_FIXED, 1);
    std::memcpy(fixed.m_data, "\x01\x02\x03\x04", 4);
    fixed.Seek(BUFFER_SEEK_START, 2);
    // The value needs bytes 2 to 5 of a 4-byte buffer. A typed write is all or nothing, so the two
    // bytes that would fit are left alone and the position stays.
    EXPECT_EQ(WriteReal(fixed, BUFFER_U32, 0xFFFFFFFF), BUFFER_NO_ROOM);
    EXPECT_EQ(Bytes(fixed), (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(fixed.m_position, 2);

    IBuffer grow(4, BUFFER_GROW, 1);
    grow.Seek(BUFFER_SEEK_START, 2);
    EXPECT_EQ(WriteReal(grow, BUFFER_U32, 0x01020304), BUFFER_OK);
    // Six bytes are needed, but the typed write doubles the size from 4 to 8.
    EXPECT_EQ(grow.m_size, 8);
    EXPECT_EQ(Bytes(grow, 2, 4), (std::vector<uint8_t>{4, 3, 2, 1}));

    int32_t status;
    fixed.Seek(BUFFER_SEEK_END, 0);
    RValue v = ReadBack(fixed, BUFFER_U8, &status);
    // Reading past the end and asking for an unknown type give the same status. The value
    // separates them: BUFFER_READ_FAILED for the first, 0 for the second.
    EXPECT_EQ(status, BUFFER_BAD_TYPE);
    EXPECT_EQ(v.real, BUFFER_READ_FAILED);
    fixed.Seek(BUFFER_SEEK_START, 2);
    v = ReadBack(fixed, BUFFER_U32, &status);
    EXPECT_EQ(status, BUFFER_BAD_TYPE) << "the value would pass the end";
    EXPECT_EQ(v.real, BUFFER_READ_FAILED);
    v = ReadBack(fixed, 99, &status);
    EXPECT_EQ(status, BUFFER_BAD_TYPE);
    EXPECT_EQ(v.real, 0) << "an unknown type is no read past the end";
    EXPECT_EQ(WriteReal(fixed, 99, 1), BUFFER_BAD_TYPE);
}

TEST(BufferObject, PeekAndPokeStopAtTheLastWholeValue)
{
    IBuffer b(8, BUFFER_GROW, 1);
    RValue one = V_Real(0x0102);
    b.Poke(6, BUFFER_U16, &one);
    EXPECT_EQ(Bytes(b, 6, 2), (std::vector<uint8_t>{2, 1}));
    EXPECT_EQ(b.m_usedSize, 8);
    RValue two = V_Real(0x0304);
    b.Poke(7, BUFFER_U16, &two);
    EXPECT_EQ(Bytes(b, 6, 2), (std::vector<uint8_t>{2, 1})) << "one byte short: nothing, and no growth";
    EXPECT_EQ(b.m_size, 8);
    b.Poke(-1, BUFFER_U8, &two);

    // The -7 is a marker: if it is still there after a peek, the peek left the caller's value
    // alone. It has to be set again after each peek that succeeds.
    RValue out = V_Real(-7);
    b.Peek(6, BUFFER_U16, &out);
    EXPECT_EQ(out.v32, 0x0102);
    out = V_Real(-7);
    b.Peek(7, BUFFER_U16, &out);
    EXPECT_EQ(out.real, -7) << "the caller's value stays";
    b.Peek(-1, BUFFER_U8, &out);
    EXPECT_EQ(out.real, -7);
    EXPECT_EQ(b.m_position, 0);

    // A wrap buffer reduces the offset and goes round.
    IBuffer w(4, BUFFER_WRAP, 1);
    RValue word = V_Real(0x04030201);
    // 7 % 4 = 3, so byte 1 goes to offset 3 and bytes 2, 3 and 4 to offsets 0 to 2. The peek at 11
    // reduces to the same start.
    w.Poke(7, BUFFER_U32, &word);
    EXPECT_EQ(Bytes(w), (std::vector<uint8_t>{2, 3, 4, 1}));
    w.Peek(11, BUFFER_U32, &out);
    EXPECT_EQ(out.v64, 0x04030201);
}

TEST(BufferObject, SeekBasesAndLimits)
{
    IBuffer b(10, BUFFER_FIXED, 1);
    // From the end, the offset counts backwards: 10 - 3 = 7. An offset of 30 would give -20 and is
    // held at 0.
    EXPECT_EQ(b.Seek(BUFFER_SEEK_END, 3), 7);
    EXPECT_EQ(b.Seek(BUFFER_SEEK_END, 30), 0);
    b.Seek(BUFFER_SEEK_START, 1);
    EXPECT_EQ(b.Seek(BUFFER_SEEK_RELATIVE, -3), 0);
    EXPECT_EQ(b.Seek(BUFFER_SEEK_START, -4), 0);
    EXPECT_EQ(b.Seek(BUFFER_SEEK_START, 25), 25) << "no upper bound";
    // An unknown base leaves the position where it was.
    EXPECT_EQ(b.Seek(7, 3), 25);

    IBuffer w(10, BUFFER_WRAP, 4);
    w.Seek(BUFFER_SEEK_START, 8);
    EXPECT_EQ(w.Seek(BUFFER_SEEK_RELATIVE, 4), 2);
    EXPECT_EQ(w.m_wrapPhase, 2);
    // Going back over the start undoes the lap: 2 - 4 = -2 becomes 8, and the phase returns to 0.
    EXPECT_EQ(w.Seek(BUFFER_SEEK_RELATIVE, -4), 8);
    EXPECT_EQ(w.m_wrapPhase, 0);
    // 8 + INT32_MAX does not fit in 32 bits, so the sum has to be formed in 64 bits before it is
    // reduced; the result is 5.
    EXPECT_EQ(w.Seek(BUFFER_SEEK_RELATIVE, INT32_MAX), (8 + int64_t{INT32_MAX}) % 10);
}

TEST(BufferObject, ResizeKeepsTheLeadingBytes)
{
    IBuffer b(8, BUFFER_FIXED, 1);
    for (int i = 0; i < 8; i++)
        WriteReal(b, BUFFER_U8, i + 1);
    EXPECT_EQ(b.m_position, 8);
    ASSERT_TRUE(b.Resize(3));
    EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(b.m_usedSize, 3);
    // The old position 8 would lie past the new end, and it comes back as 0, not as the new size
    // 3.
    EXPECT_EQ(b.m_position, 0);
    ASSERT_TRUE(b.Resize(5));
    // Growing again exposes zeros, not the 4 and 5 that were cut off before.
    EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{1, 2, 3, 0, 0}));
    EXPECT_FALSE(b.Resize(-1));
    EXPECT_FALSE(b.Resize(BUFFER_MAX_SIZE + 1));
    // A refused resize leaves the buffer as it was.
    EXPECT_EQ(b.m_size, 5);
}

TEST(BufferObject, FillsOnTheAlignmentGridAndEnds)
{
    const struct {
        const char* what;
        // A count of -1 fills to the end of the buffer, and a stride of -1 steps by the value's
        // size rounded up to the alignment: a u16 on alignment 4 steps by 4. In the first row the
        // values sit at 0 and 4, and the single byte left at 8 is too short for a third, so it is
        // zeroed.
        int32_t size, type, alignment, offset, count, stride;
        bool zeroGaps;
        std::vector<uint8_t> bytes;
    } rows[] = {
        {"alignment 4, tail on a boundary", 9, BUFFER_U16, 4, 0, 9, -1, true, {0xCD, 0xAB, 0, 0, 0xCD, 0xAB, 0, 0, 0}},
        {"alignment 1, one byte of tail", 5, BUFFER_U16, 1, 0, 5, -1, true, {0xCD, 0xAB, 0xCD, 0xAB, 0}},
        {"stride equal to the size", 5, BUFFER_U16, 1, 0, 5, 2, true, {0xCD, 0xAB, 0xCD, 0xAB, 0}},
        {"stride past the size", 7, BUFFER_U16, 1, 0, 7, 3, true, {0xCD, 0xAB, 0, 0xCD, 0xAB, 0, 0}},
        {"stride below the size", 4, BUFFER_U16, 1, 0, 4, 1, true, {0xCD, 0xCD, 0xCD, 0xCD}},
        {"unaligned start", 8, BUFFER_U16, 4, 1, -1, -1, true, {0xEE, 0, 0, 0, 0xCD, 0xAB, 0, 0}},
        {"gaps kept", 8, BUFFER_U16, 4, 0, -1, -1, false, {0xCD, 0xAB, 0xEE, 0xEE, 0xCD, 0xAB, 0xEE, 0xEE}},
        {"shorter than one value", 4, BUFFER_U32, 4, 0, 3, -1, true, {0, 0, 0, 0xEE}},
    };
    for (const auto& row : rows) {
        IBuffer b(row.size, BUFFER_FIXED, row.alignment);
        // The 0xEE background tells bytes that the fill zeroed from bytes it never touched, such
        // as byte 0 of the unaligned start.
        std::memset(b.m_data, 0xEE, size_t(row.size));
        RValue v = V_Real(0xABCD);
        b.Fill(row.offset, row.count, row.type, &v, row.stride, row.zeroGaps);
        EXPECT_EQ(Bytes(b), row.bytes) << row.what;
        EXPECT_EQ(b.m_position, 0) << row.what;
    }

    // Round the end of a wrap buffer, more than once.
    IBuffer w(5, BUFFER_WRAP, 1);
    RValue v = V_Real(0x0201);
    // Eight bytes from offset 3 cover 3, 4, 0, 1, 2, 3, 4, 0, so offsets 3, 4 and 0 are written
    // twice and keep the later byte.
    w.Fill(3, 8, BUFFER_U16, &v, -1, true);
    EXPECT_EQ(Bytes(w), (std::vector<uint8_t>{2, 2, 1, 2, 1})) << "four values from 3: the last pass wins";
    EXPECT_EQ(w.m_usedSize, 5);
    IBuffer empty(0, BUFFER_WRAP, 1);
    // With size 0 there is nothing to reduce an offset by, so the fill has to end before any
    // modulo.
    empty.Fill(0, 10, BUFFER_U8, &v, -1, true);
    EXPECT_EQ(empty.m_size, 0);
}

TEST(BufferObject, CopiesClampOrGoRound)
{
    IBuffer src(6, BUFFER_WRAP, 1);
    std::memcpy(src.m_data, "abcdef", 6);
    IBuffer fixed(4, BUFFER_FIXED, 1);
    EXPECT_EQ(src.Copy(4, 4, &fixed, 0), 4) << "a wrap source continues at its start";
    EXPECT_EQ(std::string(reinterpret_cast<char*>(fixed.m_data), 4), "efab");
    EXPECT_EQ(fixed.m_usedSize, 4);

    IBuffer wrapDest(4, BUFFER_WRAP, 1);
    // Six bytes from offset 2 cover the 4-byte ring one and a half times: e and f replace a and b,
    // and the returned offset is (2 + 6) % 4 = 0.
    EXPECT_EQ(src.Copy(0, 6, &wrapDest, 2), 0) << "the offset after the last byte, reduced";
    EXPECT_EQ(std::string(reinterpret_cast<char*>(wrapDest.m_data), 4), "cdef");

    IBuffer plain(3, BUFFER_FIXED, 1);
    std::memcpy(plain.m_data, "xyz", 3);
    IBuffer small(2, BUFFER_FIXED, 1);
    // A size of -1 takes the rest of the source, "yz", but only one byte is free from offset 1.
    // The result is again the offset after the last byte written.
    EXPECT_EQ(plain.Copy(1, -1, &small, 1), 2) << "cut to the room left";
    EXPECT_EQ(std::string(reinterpret_cast<char*>(small.m_data), 2), std::string("\0y", 2));
    EXPECT_EQ(plain.Copy(0, 2, &small, 2), -1) << "an offset at the end of a fixed destination";

    IBuffer grow(0, BUFFER_GROW, 1);
    EXPECT_EQ(plain.Copy(0, -1, &grow, 4), 7);
    EXPECT_EQ(grow.m_size, 7) << "grown to exactly what it needs";
    EXPECT_EQ(std::string(reinterpret_cast<char*>(grow.m_data) + 4, 3), "xyz");

    uint8_t out[5] = {};
    // The 3-byte source is read from index 2 and starts over at its beginning: c, then a, b, c.
    EXPECT_EQ(Memory_CopyWrapped(out, 5, "abc", 3, 2, 4, 0, false, true), 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 4), "cabc");
    EXPECT_EQ(IBuffer_CopyMemory(&grow, nullptr, 3, 0, 1, 0, true, false, false), -1);
}

TEST(BufferObject, RawBytesAndArrays)
{
    IBuffer w(4, BUFFER_WRAP, 1);
    w.Seek(BUFFER_SEEK_START, 3);
    // Offsets 3, 0, 1, 2, 3, 0 receive a to f, so f replaces b and e replaces a. The position ends
    // at (3 + 6) % 4 = 1.
    EXPECT_EQ(w.WriteBytes("abcdef", 1, 6), 6);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(w.m_data), 4), "fcde") << "the last pass wins";
    EXPECT_EQ(w.m_position, 1);
    char back[6];
    w.Seek(BUFFER_SEEK_START, 2);
    EXPECT_EQ(w.ReadBytes(back, 1, 6), 6);
    EXPECT_EQ(std::string(back, 6), "defcde") << "reads repeat round the end";

    IBuffer fixed(4, BUFFER_FIXED, 1);
    fixed.Seek(BUFFER_SEEK_START, 2);
    // Raw writes are cut to the room left and return the count written, unlike typed and array
    // writes, which refuse the whole item.
    EXPECT_EQ(fixed.WriteBytes("abc", 1, 3), 2);
    EXPECT_EQ(fixed.WriteBytes("abc", 1, 3), 0);
    // The buffer is full as well, yet the type is what gets reported, so it is checked before the
    // room.
    EXPECT_EQ(fixed.WriteArray(BUFFER_U16, "ab", 2), BUFFER_BYTES_ONLY);
    EXPECT_EQ(fixed.WriteArray(BUFFER_U8, "ab", 2), BUFFER_NO_ROOM);
    IBuffer empty(8, BUFFER_FIXED, 1);
    empty.Seek(BUFFER_SEEK_START, 5);
    EXPECT_EQ(empty.WriteArray(BUFFER_U8, "", 0), BUFFER_OK);
    EXPECT_EQ(empty.m_usedSize, 5) << "an empty array still moves the used size up to the position";

    IBuffer grow(3, BUFFER_GROW, 1);
    EXPECT_EQ(grow.WriteArray(BUFFER_U8, "ab", 2), BUFFER_OK);
    EXPECT_EQ(grow.WriteArray(BUFFER_U8, "cd", 2), BUFFER_OK);
    EXPECT_EQ(grow.m_size, 6) << "at least double";
    EXPECT_EQ(grow.WriteBytes("efghijk", 1, 7), 7);
    // 4 + 7 = 11 bytes are needed. Raw writes do not double, which would have given 12, while the
    // array write above went from 3 to 6.
    EXPECT_EQ(grow.m_size, 11) << "exactly what it needs";
    EXPECT_EQ(std::string(reinterpret_cast<char*>(grow.m_data), 11), "abcdefghijk");
}

TEST(BufferObject, FastBufferTakesSingleBytes)
{
    Buffer_Fast b(4, 8);
    EXPECT_EQ(WriteReal(b, BUFFER_U16, 1), BUFFER_BYTES_ONLY);
    EXPECT_EQ(WriteReal(b, BUFFER_U8, 200), BUFFER_OK);
    EXPECT_EQ(WriteReal(b, BUFFER_U8, 7), BUFFER_OK);
    EXPECT_EQ(b.m_position, 2) << "no alignment";
    b.Seek(BUFFER_SEEK_START, 0);
    RValue v = ReadBack(b, BUFFER_U8);
    // This kind returns a byte as a real, where the other kinds give an int32.
    EXPECT_EQ(RValue_Kind(&v), VALUE_REAL);
    EXPECT_EQ(v.real, 200);
    int32_t status;
    ReadBack(b, BUFFER_S8, &status);
    EXPECT_EQ(status, BUFFER_BYTES_ONLY);
    b.Seek(BUFFER_SEEK_END, 0);
    EXPECT_EQ(WriteReal(b, BUFFER_U8, 1), BUFFER_NO_ROOM);
    ReadBack(b, BUFFER_U8, &status);
    // Reading at the end reports BUFFER_NO_ROOM here, not the BUFFER_BAD_TYPE of the other kinds.
    EXPECT_EQ(status, BUFFER_NO_ROOM);
    RValue out = V_Real(5);
    b.Peek(1, BUFFER_U16, &out);
    // A peek of an unsupported type overwrites the caller's value with 0, whereas a failed peek on
    // the general kind keeps it.
    EXPECT_EQ(out.real, 0);
    b.Peek(1, BUFFER_U8, &out);
    EXPECT_EQ(out.real, 7);
}

// Positions near INT32_MAX and empty buffers: every operation ends, nothing is written out of bounds.
TEST(BufferObject, HugePositionsAndEmptyBuffersFailCleanly)
{
    IBuffer grow(8, BUFFER_GROW, 4);
    grow.Seek(BUFFER_SEEK_START, 2147483000);
    // The end, 2147483004, still fits in an int32, but doubling from 8 reaches only 2^30 before it
    // overflows. The write has to give up without changing the size.
    EXPECT_EQ(WriteReal(grow, BUFFER_U32, 1), BUFFER_NO_ROOM);
    EXPECT_EQ(grow.m_size, 8);
    grow.Seek(BUFFER_SEEK_START, INT32_MAX);
    // INT32_MAX rounded up to a multiple of 4 is 2^31, one more than an int32 can hold.
    EXPECT_EQ(WriteReal(grow, BUFFER_U8, 1), BUFFER_NO_ROOM) << "the aligned position passes INT32_MAX";
    EXPECT_EQ(grow.WriteArray(BUFFER_U8, "ab", 2), BUFFER_NO_ROOM);
    EXPECT_EQ(grow.m_size, 8);

    IBuffer zeroGrow(0, BUFFER_GROW, 1);
    EXPECT_EQ(WriteReal(zeroGrow, BUFFER_U16, 0x0201), BUFFER_OK);
    EXPECT_EQ(zeroGrow.m_size, 2) << "doubling starts from 1";

    IBuffer zeroWrap(0, BUFFER_WRAP, 4);
    int32_t status;
    RValue v = V_Real(3);
    // An empty ring can neither hold a value nor reduce a position, so each call below has to
    // return early: the write and read with a status, the poke and peek without any effect.
    EXPECT_EQ(zeroWrap.Write(BUFFER_U8, &v), BUFFER_NO_ROOM);
    ReadBack(zeroWrap, BUFFER_U8, &status);
    EXPECT_EQ(status, BUFFER_BAD_TYPE);
    zeroWrap.Poke(3, BUFFER_U32, &v);
    RValue out = V_Real(9);
    zeroWrap.Peek(3, BUFFER_U32, &out);
    EXPECT_EQ(out.real, 9);
    EXPECT_EQ(zeroWrap.Seek(BUFFER_SEEK_RELATIVE, -5), 0);
    EXPECT_EQ(zeroWrap.WriteBytes("ab", 1, 2), 0);

    // Size plus alignment would overflow an int32, so the request has to be refused before the
    // block size is computed.
    IBuffer tooBig(INT32_MAX, BUFFER_FIXED, 1024);
    EXPECT_EQ(tooBig.m_size, 0) << "a size past the cap makes an empty buffer";
}

} // namespace
