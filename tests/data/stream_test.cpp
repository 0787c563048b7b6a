// The byte stream: field bytes, bounds of every read and write, hex text, copies, compressed blocks, substitution.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <zlib.h>

#include "core/memory_manager.h"
#include "data/stream.h"
#include "data/stream_substitution.h"
#include "gamedata/gamedata_substitute.h"

namespace {

// A stream freed at the end of the test.
struct Owned {
    CStream s;
    explicit Owned(int64_t capacity = 0) { Stream_Init(&s, capacity); }
    ~Owned() { Stream_Free(&s); }
    CStream* operator->() { return &s; }
    CStream* get() { return &s; }
};

std::vector<uint8_t> Bytes(const CStream* s, int64_t from, int64_t to)
{
    return std::vector<uint8_t>(s->data + from, s->data + to);
}

std::string Hex(const CStream* s)
{
    char* text;
    Stream_ToHex(s, &text);
    std::string result = text ? text : "<none>";
    if (text)
        MemoryManager::Free(text);
    return result;
}

Owned* FromHex(const char* text)
{
    Owned* o = new Owned();
    Stream_FromHex(o->get(), text);
    return o;
}

} // namespace

TEST(Stream, FieldsAreLittleEndianAndAppendAtThePosition)
{
    Owned o;
    Stream_WriteInteger(o.get(), -2);
    Stream_WriteBoolean(o.get(), true);
    Stream_WriteString(o.get(), "ab");
    Stream_WriteString(o.get(), nullptr);
    EXPECT_EQ(o->position, 18);
    EXPECT_EQ(Bytes(o.get(), 0, 18), (std::vector<uint8_t>{0xFE, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 2, 0, 0, 0, 'a', 'b', 0, 0, 0, 0}));
    EXPECT_EQ(Hex(o.get()), "FEFFFFFF01000000020000006162" "00000000");

    Owned eight(8);
    Stream_WriteInteger(eight.get(), 7);
    EXPECT_EQ(Stream_GetSize(eight.get()), 8);
    EXPECT_EQ(Stream_GetPosition(eight.get()), 4);
    EXPECT_EQ(Hex(eight.get()), "07000000");
    Owned empty;
    EXPECT_EQ(Hex(empty.get()), "<none>");
}

TEST(Stream, GrowthDoublesAndZeroesTheNewBytes)
{
    Owned o(4);
    Stream_WriteInt64(o.get(), -1);
    EXPECT_EQ(o->size, 8);
    Stream_WriteInteger(o.get(), -1);
    EXPECT_EQ(o->size, 16);
    EXPECT_EQ(Bytes(o.get(), 12, 16), (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(Stream_WriteBytes(o.get(), "x", 0), 0);
    EXPECT_EQ(Stream_WriteBytes(o.get(), nullptr, 3), 0);
    EXPECT_EQ(o->position, 12);
}

TEST(Stream, FieldReadsNeedTheirWholeWidthAndOtherwiseReadZeroInPlace)
{
    Owned o;
    Stream_WriteDouble(o.get(), 2.5);
    Stream_WriteInt64(o.get(), -5);
    Stream_WriteBoolean(o.get(), false);
    Stream_WriteInteger(o.get(), 0x100); // a boolean reads true from any of its four bytes
    o->size = o->position + 3;           // three stray bytes past the last field
    Stream_SetPosition(o.get(), 0);
    EXPECT_EQ(Stream_ReadDouble(o.get()), 2.5);
    EXPECT_EQ(Stream_ReadInt64(o.get()), -5);
    EXPECT_FALSE(Stream_ReadBoolean(o.get()));
    EXPECT_TRUE(Stream_ReadBoolean(o.get()));
    int64_t at = o->position;
    EXPECT_EQ(Stream_ReadInteger(o.get()), 0);
    EXPECT_EQ(Stream_ReadInt64(o.get()), 0);
    EXPECT_EQ(Stream_ReadDouble(o.get()), 0.0);
    EXPECT_FALSE(Stream_ReadBoolean(o.get()));
    EXPECT_EQ(o->position, at) << "a short field keeps the position";
    o->position = o->size;
    EXPECT_EQ(Stream_ReadInteger(o.get()), 0);
    EXPECT_EQ(o->position, o->size);
}

TEST(Stream, StringLengthsAreClampedBeforeAllocating)
{
    struct Case {
        const char* hex;
        const char* text; // null: no text
        int64_t position;
    } cases[] = {
        {"020000006162", "ab", 6},
        {"00000000", nullptr, 4},                 // stored length 0: no text
        {"", "", 0},                              // at the very end: an empty text
        {"0300", "", 0},                          // a length cut short reads like the end
        {"FFFFFF7F6162", "ab", 6},                // 0x7FFFFFFF takes only the bytes left
        {"FEFFFFFF6162", "", 4},                  // a negative length is an empty text
        {"0300000061626364", "abc", 7},          // bytes past the length stay unread
    };
    for (const Case& c : cases) {
        Owned* o = FromHex(c.hex);
        char* text = Stream_ReadNewString(o->get());
        if (!c.text) {
            EXPECT_EQ(text, nullptr) << c.hex;
        } else {
            ASSERT_NE(text, nullptr) << c.hex;
            EXPECT_STREQ(text, c.text) << c.hex;
        }
        EXPECT_EQ(o->s.position, c.position) << c.hex;
        if (text)
            MemoryManager::Free(text);
        delete o;
    }
}

TEST(Stream, SeekAndSetPositionAreNotClamped)
{
    Owned o(10);
    struct Case {
        int64_t start, offset;
        int base;
        int64_t expected;
    } cases[] = {
        {0, -4, 2, 6}, {0, 3, 0, 3}, {3, 4, 1, 7}, {5, 2, 7, 5},
        {0, -1, 0, -1}, {2, -9, 1, -7}, {0, 11, 0, 11}, {0, 4, 2, 14},
        {9, INT64_MAX, 1, INT64_MAX}, {-9, INT64_MIN, 1, INT64_MIN}, // an overflow saturates
    };
    for (const Case& c : cases) {
        o->position = c.start;
        EXPECT_EQ(Stream_Seek(o.get(), c.offset, c.base), c.expected) << c.offset << " base " << c.base;
        EXPECT_EQ(o->position, c.expected);
    }
    Stream_SetPosition(o.get(), -3);
    EXPECT_EQ(o->position, -3);
    Stream_SetPosition(o.get(), 30);
    EXPECT_EQ(o->position, 30);
}

TEST(Stream, ReadsAndWritesAreBoundedAtAnyPosition)
{
    // A write past the end grows the block, zero-filling the gap.
    Owned gap;
    Stream_Seek(gap.get(), 5, 0);
    Stream_WriteInteger(gap.get(), 1);
    ASSERT_EQ(gap->size, 9);
    EXPECT_EQ(gap->position, 9);
    EXPECT_EQ(Bytes(gap.get(), 0, 9), (std::vector<uint8_t>{0, 0, 0, 0, 0, 1, 0, 0, 0}));

    // A write at a negative position writes nothing.
    Owned before(4);
    Stream_Seek(before.get(), -1, 0);
    Stream_WriteInteger(before.get(), 1);
    EXPECT_EQ(Stream_WriteBytes(before.get(), "abcd", 4), 0);
    EXPECT_EQ(before->size, 4);
    EXPECT_EQ(before->position, -1);
    EXPECT_EQ(Bytes(before.get(), 0, 4), (std::vector<uint8_t>{0, 0, 0, 0}));

    // A skipped block may end past the last byte.
    Owned skip;
    Stream_WriteInteger(skip.get(), 20);
    Stream_Seek(skip.get(), 0, 0);
    EXPECT_EQ(Stream_SkipBlock(skip.get()), 24);
    EXPECT_EQ(skip->position, 24);

    // Reads outside the block find nothing and leave the position.
    Owned o;
    Stream_WriteString(o.get(), "abcdef");
    for (int64_t at : {int64_t(-5), int64_t(-1), o->size, o->size + 3, int64_t(INT64_MAX), int64_t(INT64_MIN)}) {
        o->position = at;
        EXPECT_EQ(Stream_ReadInteger(o.get()), 0) << at;
        EXPECT_EQ(Stream_ReadInt64(o.get()), 0) << at;
        EXPECT_EQ(Stream_ReadDouble(o.get()), 0.0) << at;
        EXPECT_FALSE(Stream_ReadBoolean(o.get())) << at;
        char buffer[4] = {1, 1, 1, 1};
        EXPECT_EQ(Stream_ReadBytes(o.get(), buffer, 4), 0) << at;
        char* text = Stream_ReadNewString(o.get());
        ASSERT_NE(text, nullptr) << at;
        EXPECT_STREQ(text, "") << at;
        MemoryManager::Free(text);
        CStream* sub = Stream_ReadSubStream(o.get());
        EXPECT_EQ(sub->size, 0) << at;
        Stream_Delete(sub);
        EXPECT_EQ(Stream_ReadCompressed(o.get()), nullptr) << at;
        CStream view{};
        EXPECT_EQ(Stream_CopyFrom(&view, o.get(), 4, true), 0) << at;
        Stream_Free(&view);
        Owned copy;
        EXPECT_EQ(Stream_CopyFrom(copy.get(), o.get(), 4, false), 0) << at;
        EXPECT_EQ(o->position, at);
    }
    // Writing at a huge position fails cleanly instead of growing without bound.
    o->position = INT64_MAX;
    EXPECT_EQ(Stream_WriteBytes(o.get(), "x", 1), 0);
    EXPECT_EQ(o->size, 10);

    // The hex text covers [0, position) and ends with the block: a far seek asks for no more text than
    // the data holds (twice a huge position would end the process).
    Owned hex;
    Stream_WriteInteger(hex.get(), 0x0201);
    struct HexCase {
        int64_t position;
        const char* text;
    } hexCases[] = {{3, "010200"}, {4, "01020000"}, {6, "01020000"}, {int64_t(1) << 40, "01020000"},
        {INT64_MAX, "01020000"}, {0, "<none>"}, {-7, "<none>"}};
    for (const HexCase& c : hexCases) {
        hex->position = c.position;
        EXPECT_EQ(Hex(hex.get()), c.text) << c.position;
    }
    Owned bare;
    bare->position = int64_t(1) << 40;
    EXPECT_EQ(Hex(bare.get()), "");
}

TEST(Stream, FromHexTakesTheLeadingRunOfDigitPairs)
{
    struct Case {
        const char* text;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"0aFF1", {0x0A, 0xFF}},
        {"zz", {}},
        {"0g12", {}},
        {"12 34", {0x12}},
        {"abCD", {0xAB, 0xCD}},
    };
    for (const Case& c : cases) {
        Owned o(3);
        Stream_WriteInteger(o.get(), 9);
        Stream_FromHex(o.get(), c.text);
        EXPECT_EQ(o->size, static_cast<int64_t>(c.bytes.size())) << c.text;
        EXPECT_EQ(o->position, 0);
        if (!c.bytes.empty()) {
            EXPECT_EQ(Bytes(o.get(), 0, o->size), c.bytes) << c.text;
        }
    }
    Owned kept;
    Stream_WriteInteger(kept.get(), 7);
    Stream_FromHex(kept.get(), "");
    Stream_FromHex(kept.get(), nullptr);
    EXPECT_EQ(kept->position, 4) << "an empty text changes nothing";
    EXPECT_EQ(kept->data[0], 7);
}

TEST(Stream, CopyFromCopiesBorrowsAndTakesTheWholeSourceForCountZero)
{
    Owned* src = FromHex("0102030405060708");
    CStream* s = src->get();

    s->position = 6;
    Owned whole;
    EXPECT_EQ(Stream_CopyFrom(whole.get(), s, 0, false), 8);
    EXPECT_EQ(Bytes(whole.get(), 0, 8), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(s->position, 8);

    s->position = 5;
    Owned part;
    EXPECT_EQ(Stream_CopyFrom(part.get(), s, 100, false), 3) << "at most the bytes left";
    EXPECT_EQ(s->position, 8);
    EXPECT_EQ(Stream_CopyFrom(part.get(), s, 1, false), 0);
    EXPECT_EQ(Stream_CopyFrom(part.get(), s, -4, false), 0);

    s->position = 6;
    CStream view{};
    EXPECT_EQ(Stream_CopyFrom(&view, s, 0x7FFFFFFF, true), 2) << "a view is clamped to the bytes left";
    EXPECT_TRUE(view.borrowed);
    EXPECT_EQ(view.data, s->data + 6);
    EXPECT_EQ(view.size, 2);
    EXPECT_EQ(s->position, 8);
    // Writing to a view moves it onto its own bytes; the source is untouched.
    view.position = 0;
    Stream_WriteInteger(&view, -1);
    EXPECT_FALSE(view.borrowed);
    EXPECT_EQ(s->data[6], 7);
    Stream_Free(&view);

    Owned sub;
    s->position = 0;
    EXPECT_EQ(Stream_CopyBytes(sub.get(), s, 2), 2);
    EXPECT_EQ(s->position, 2);
    delete src;
}

TEST(Stream, SubStreamsAndEmptyBlocks)
{
    Owned o;
    Stream_WriteInteger(o.get(), 3);
    Stream_WriteBytes(o.get(), "xyz", 3);
    Stream_WriteInteger(o.get(), 0);
    Stream_WriteInteger(o.get(), 0);
    Stream_WriteInteger(o.get(), 50); // claims more than is left
    Stream_WriteInteger(o.get(), 1);
    o->size = o->position;
    o->position = 0;
    CStream* sub = Stream_ReadSubStream(o.get());
    EXPECT_EQ(sub->position, 0);
    EXPECT_EQ(sub->size, 3);
    EXPECT_EQ(std::memcmp(sub->data, "xyz", 3), 0);
    Stream_Delete(sub);
    CStream* empty = Stream_ReadSubStream(o.get());
    EXPECT_EQ(empty->size, 0) << "a stored length of 0 is an empty block";
    EXPECT_EQ(o->position, 11);
    Stream_Delete(empty);
    EXPECT_EQ(Stream_ReadCompressed(o.get()), nullptr) << "so is an empty compressed block";
    CStream* clamped = Stream_ReadSubStream(o.get());
    EXPECT_EQ(clamped->size, 4);
    EXPECT_EQ(o->position, o->size);
    Stream_Delete(clamped);
}

TEST(Stream, CompressedBlocksRoundTripAcrossSeveralChunks)
{
    // 40 KB of varied bytes: several 16 KB input and output chunks.
    Owned source(40000);
    uint32_t x = 12345;
    for (int i = 0; i < 40000 / 4; ++i) {
        x = x * 1103515245u + 12345u;
        Stream_WriteInteger(source.get(), static_cast<int32_t>(x >> (i % 3 == 0 ? 0 : 24)));
    }
    source->position = 123;
    Owned block;
    Stream_WriteInteger(block.get(), 77);
    Stream_WriteCompressed(block.get(), source.get());
    EXPECT_EQ(source->position, 123) << "the source position is restored";
    int32_t stored;
    std::memcpy(&stored, block->data + 4, 4);
    EXPECT_EQ(block->position, 8 + stored);

    block->position = 4;
    testing::internal::CaptureStdout();
    CStream* back = Stream_ReadCompressed(block.get());
    std::string log = testing::internal::GetCapturedStdout();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(log, "ZDecompressStream " + std::to_string(stored) + "\nDone ZDecompressStream\n");
    EXPECT_EQ(back->position, 0);
    ASSERT_GE(back->size, 40000);
    EXPECT_EQ(std::memcmp(back->data, source->data, 40000), 0);
    EXPECT_EQ(block->position, 8 + stored);
    Stream_Delete(back);

    // Cut short: the same block with its zlib data halved.
    block->position = 4;
    int32_t half = stored / 2;
    std::memcpy(block->data + 4, &half, 4);
    testing::internal::CaptureStdout();
    EXPECT_EQ(Stream_ReadCompressed(block.get()), nullptr);
    testing::internal::GetCapturedStdout();
    // Garbage that is no zlib stream at all.
    Owned junk;
    Stream_FromHex(junk.get(), "0400000001020304");
    testing::internal::CaptureStdout();
    EXPECT_EQ(Stream_ReadCompressed(junk.get()), nullptr);
    testing::internal::GetCapturedStdout();
}

// A zlib stream of `pieces` megabytes of zeros. After a full flush the compressor starts afresh, so
// one megabyte of zeros packs to the same bytes every time: the stream is the header, that piece
// repeated, the final block and the checksum, with no need to compress the whole length.
static std::vector<uint8_t> PackedZeros(int64_t pieces)
{
    constexpr size_t PIECE = 1 << 20;
    std::vector<uint8_t> zeros(PIECE), out(PIECE);
    z_stream z{};
    EXPECT_EQ(deflateInit(&z, 9), Z_OK);
    auto pack = [&](int flush) {
        z.next_in = zeros.data();
        z.avail_in = flush == Z_FINISH ? 0 : static_cast<uInt>(PIECE);
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(PIECE);
        EXPECT_EQ(deflate(&z, flush), flush == Z_FINISH ? Z_STREAM_END : Z_OK);
        return std::vector<uint8_t>(out.data(), out.data() + (PIECE - z.avail_out));
    };
    std::vector<uint8_t> packed = pack(Z_FULL_FLUSH);
    std::vector<uint8_t> piece = pack(Z_FULL_FLUSH);
    EXPECT_EQ(pack(Z_FULL_FLUSH), piece);
    std::vector<uint8_t> finish = pack(Z_FINISH);
    deflateEnd(&z);
    for (int64_t i = 1; i < pieces; i++)
        packed.insert(packed.end(), piece.begin(), piece.end());
    packed.insert(packed.end(), finish.begin(), finish.end() - 4);
    uLong pieceSum = adler32(adler32(0, nullptr, 0), zeros.data(), static_cast<uInt>(PIECE));
    uLong sum = pieceSum;
    for (int64_t i = 1; i < pieces; i++)
        sum = adler32_combine(sum, pieceSum, static_cast<z_off_t>(PIECE));
    for (int shift = 24; shift >= 0; shift -= 8)
        packed.push_back(static_cast<uint8_t>(sum >> shift));
    return packed;
}

TEST(Stream, InflationStopsBeyondItsLimit)
{
    // The way the stream is put together holds: zlib inflates a short one whole, checksum included.
    std::vector<uint8_t> sample = PackedZeros(3);
    std::vector<uint8_t> plain(4 << 20);
    uLongf plainSize = static_cast<uLongf>(plain.size());
    ASSERT_EQ(uncompress(plain.data(), &plainSize, sample.data(), static_cast<uLong>(sample.size())), Z_OK);
    ASSERT_EQ(plainSize, uLongf(3) << 20);

    std::vector<uint8_t> packed = PackedZeros(STREAM_INFLATE_LIMIT / (1 << 20) + 1);
    ASSERT_LT(packed.size(), 1u << 20);
    CStream source;
    Stream_InitOver(&source, packed.data(), static_cast<int64_t>(packed.size()));
    // Room for all of it up front: the limit, not a failed growth, must be what stops the inflation,
    // and no growth copies a quarter gigabyte on the way.
    Owned inflated(STREAM_INFLATE_LIMIT + (1 << 20));
    EXPECT_EQ(ZDecompressStream(&source, inflated.get()), -1);
    EXPECT_LE(inflated->position, STREAM_INFLATE_LIMIT);
    Stream_Free(&source); // a view: the vector still owns the bytes
}

TEST(Stream, UnsubstituteUndoesTheWritersSubstitution)
{
    std::vector<uint8_t> plain(300);
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<uint8_t>(i * 7 + 3);
    for (uint32_t seed : {0u, 1u, 250u, 251u, SUBSTITUTION_SCRIPT_SEED, 0xFFFFFFFFu}) {
        std::vector<uint8_t> scrambled = plain;
        GD_Substitute(scrambled, seed, 0, 0);
        EXPECT_NE(scrambled, plain) << seed;
        Owned o;
        Stream_WriteBytes(o.get(), scrambled.data(), static_cast<int64_t>(scrambled.size()));
        Stream_Unsubstitute(o.get(), seed, 0, 0);
        EXPECT_EQ(Bytes(o.get(), 0, 300), plain) << seed;
    }
    // A part: bytes before start and from start + count on are left alone.
    std::vector<uint8_t> scrambled = plain;
    GD_Substitute(scrambled, 99, 10, 20);
    Owned o;
    Stream_WriteBytes(o.get(), scrambled.data(), 300);
    Stream_Unsubstitute(o.get(), 99, 10, 20);
    EXPECT_EQ(Bytes(o.get(), 0, 300), plain);
    Stream_Unsubstitute(o.get(), 99, 300, 0);
    Stream_Unsubstitute(o.get(), 99, 5000, 0);
    EXPECT_EQ(Bytes(o.get(), 0, 300), plain) << "a start at or past the size changes nothing";
    // The indexed form also takes the position away.
    Owned indexed;
    uint8_t permutation[256], inverse[256];
    Substitution_Build(5, permutation, inverse);
    for (int i = 0; i < 4; ++i) {
        uint8_t b = permutation[static_cast<uint8_t>(40 + i)];
        Stream_WriteBytes(indexed.get(), &b, 1);
    }
    Stream_UnsubstituteIndexed(indexed.get(), 5, 0, 4);
    EXPECT_EQ(Bytes(indexed.get(), 0, 4), (std::vector<uint8_t>{40, 40, 40, 40}));
}

TEST(Stream, SubstitutionIsAPermutation)
{
    uint8_t permutation[256], inverse[256];
    Substitution_Build(SUBSTITUTION_SCRIPT_SEED, permutation, inverse);
    bool seen[256] = {};
    int moved = 0;
    for (int i = 0; i < 256; ++i) {
        EXPECT_FALSE(seen[permutation[i]]);
        seen[permutation[i]] = true;
        EXPECT_EQ(inverse[permutation[i]], i);
        moved += permutation[i] != i;
    }
    EXPECT_GT(moved, 200);
}

// Bytes taken from the stream's own block must survive the growth that moves the block.
TEST(Stream, WritingItsOwnBytesSurvivesGrowth)
{
    Owned o(4096);
    for (int i = 0; i < 1024; ++i)
        Stream_WriteInteger(o.get(), i);
    EXPECT_EQ(Stream_WriteBytes(o.get(), o->data, 4096), 4096);
    EXPECT_EQ(o->position, 8192);
    EXPECT_EQ(Bytes(o.get(), 0, 4096), Bytes(o.get(), 4096, 8192));

    Owned self(8);
    Stream_WriteInt64(self.get(), 0x0807060504030201);
    EXPECT_EQ(Stream_CopyFrom(self.get(), self.get(), 0, false), 8) << "a stream appended to itself";
    EXPECT_EQ(Hex(self.get()), "01020304050607080102030405060708");
}

namespace {

// The container Stream_ReadScrambled reads, scrambled as its writer would: the swaps forward, then each
// byte chained to the already mixed one before it through the permutation.
void WriteScrambled(CStream* s, const std::vector<uint8_t>& plain, const uint8_t permutation[256], int32_t before,
    int32_t after, int32_t length)
{
    std::vector<uint8_t> b = plain;
    int64_t n = int64_t(b.size());
    for (int64_t i = 0; i < n; i++)
        std::swap(b[size_t(i)], b[size_t(permutation[i & 255] % n)]);
    for (int64_t i = 0; i < n; i++)
        b[size_t(i)] = permutation[uint8_t(b[size_t(i)] + (i > 0 ? b[size_t(i - 1)] : 0))];
    Stream_WriteInteger(s, before);
    Stream_WriteInteger(s, after);
    for (int32_t i = 0; i < before; i++)
        Stream_WriteInteger(s, 1000 + i);
    Stream_WriteBytes(s, permutation, 256);
    for (int32_t i = 0; i < after; i++)
        Stream_WriteInteger(s, 2000 + i);
    Stream_WriteInteger(s, length);
    Stream_WriteBytes(s, b.data(), n);
}

} // namespace

// Scrambled containers with their own permutation read back to the plain bytes, whatever the skipped
// counts and length; a cut permutation gives nothing, a length past the data takes what is there.
TEST(Stream, ScrambledContainersReadBack)
{
    uint8_t permutation[256], inverse[256];
    Substitution_Build(0xC0FFEE, permutation, inverse);
    std::vector<uint8_t> text(300);
    for (size_t i = 0; i < text.size(); i++)
        text[i] = uint8_t(i * 7 + 3);
    const struct {
        const char* what;
        int32_t before, after;
        size_t bytes;
    } cases[] = {{"no skipped integers", 0, 0, 300}, {"skipped integers", 3, 5, 300}, {"one byte", 1, 0, 1},
        {"empty", 2, 2, 0}};
    for (const auto& c : cases) {
        std::vector<uint8_t> plain(text.begin(), text.begin() + std::ptrdiff_t(c.bytes));
        Owned s;
        WriteScrambled(s.get(), plain, permutation, c.before, c.after, int32_t(c.bytes));
        s->size = s->position;
        s->position = 0;
        CStream* out = Stream_ReadScrambled(s.get());
        ASSERT_NE(out, nullptr) << c.what;
        EXPECT_EQ(out->position, 0) << c.what;
        EXPECT_EQ(out->size, int64_t(c.bytes)) << c.what;
        if (c.bytes) {
            EXPECT_EQ(Bytes(out, 0, out->size), plain) << c.what;
        }
        Stream_Delete(out);
    }
    // A length past the data takes the bytes that are there; a permutation cut short gives nothing.
    Owned longer;
    WriteScrambled(longer.get(), text, permutation, 0, 0, 100000);
    longer->size = longer->position;
    longer->position = 0;
    CStream* out = Stream_ReadScrambled(longer.get());
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(Bytes(out, 0, out->size), text);
    Stream_Delete(out);
    Owned cut;
    Stream_WriteInteger(cut.get(), 0);
    Stream_WriteInteger(cut.get(), 0);
    Stream_WriteBytes(cut.get(), permutation, 100);
    cut->size = cut->position;
    cut->position = 0;
    EXPECT_EQ(Stream_ReadScrambled(cut.get()), nullptr);
    // Huge skip counts run to the end instead of past it.
    Owned huge;
    Stream_WriteInteger(huge.get(), 0x7FFFFFFF);
    Stream_WriteInteger(huge.get(), 0);
    Stream_WriteBytes(huge.get(), permutation, 256);
    huge->size = huge->position;
    huge->position = 0;
    EXPECT_EQ(Stream_ReadScrambled(huge.get()), nullptr);
}
