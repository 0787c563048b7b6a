// The game-file image reader: bounds of file and chunk, the one damaged-file line, the sticky failure,
// texts, patches and the chunk walk over the container.
#include "format/game_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Copies in the host's byte order, so the image is little-endian, as the reader expects, only on a
// little-endian host. The four bytes at the offset must already exist, because nothing here grows
// or checks the vector.
void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

// A FORM container holding the chunks in order, with the right body length.
std::vector<uint8_t> Container(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& chunks)
{
    // The four zeros hold the place of the body length, which is known only after the last chunk
    // is appended.
    std::vector<uint8_t> b = {'F', 'O', 'R', 'M', 0, 0, 0, 0};
    for (const auto& [id, data] : chunks) {
        // The id goes in as it is, so it must be exactly four characters or every later offset
        // shifts.
        b.insert(b.end(), id.begin(), id.end());
        // An index rather than a pointer, since the resize may move the buffer.
        size_t at = b.size();
        b.resize(at + 4);
        PutU32(b, at, static_cast<uint32_t>(data.size()));
        b.insert(b.end(), data.begin(), data.end());
    }
    // The length leaves out the container's own 8-byte header: chunks of 4, 0 and 8 data bytes
    // give 8 + 12 + 8 + 16 = 44 bytes, so 36 is stored.
    PutU32(b, 4, static_cast<uint32_t>(b.size() - 8));
    return b;
}

// The complete expected output, newline included. Tests compare it for equality, so a second line
// or stray text fails them too.
std::string Line(const char* chunk, int64_t offset)
{
    return "Damaged game file: chunk " + std::string(chunk) + ", file offset " + std::to_string(offset) + "\n";
}

class GameReaderTest : public ::testing::Test {
protected:
    // 32 bytes 0, 1, 2, ... with the reader's chunk at [8, 24) named "TEST".
    void SetUp() override
    {
        // Each byte equals its own offset, so an expected value can be read off the offset: four
        // bytes at 28 are 1C 1D 1E 1F, or 0x1F1E1D1C little-endian.
        for (int i = 0; i < 32; i++)
            m_bytes.push_back(static_cast<uint8_t>(i));
        // The reader works on m_bytes in place, so the vector must not grow after this.
        GameReader_Init(&m_reader, m_bytes.data(), static_cast<int64_t>(m_bytes.size()));
        GameReader_SetChunk(&m_reader, ChunkId("TEST"), 8, 16);
        // Googletest allows one stdout capture at a time, so each capture has to be ended exactly
        // once, by Output, by TearDown or by the test itself.
        testing::internal::CaptureStdout();
    }
    void TearDown() override
    {
        if (!m_taken)
            testing::internal::GetCapturedStdout();
    }
    // Ends the capture, so a test calls it at most once, after its last access; m_taken then keeps
    // TearDown from ending it again.
    std::string Output()
    {
        m_taken = true;
        return testing::internal::GetCapturedStdout();
    }

    std::vector<uint8_t> m_bytes;
    GameReader m_reader;
    bool m_taken = false;
};

} // namespace

TEST_F(GameReaderTest, ReadsInsideTheFileAreLittleEndianAndPatchesWriteInPlace)
{
    uint8_t u8;
    int16_t i16;
    uint32_t u32;
    int32_t i32;
    uint64_t u64;
    float f32;
    ASSERT_TRUE(GameReader_U8(&m_reader, 31, &u8));
    EXPECT_EQ(u8, 31);
    ASSERT_TRUE(GameReader_I16(&m_reader, 30, &i16));
    EXPECT_EQ(i16, 0x1F1E);
    ASSERT_TRUE(GameReader_U32(&m_reader, 28, &u32));
    EXPECT_EQ(u32, 0x1F1E1D1Cu);
    ASSERT_TRUE(GameReader_U64(&m_reader, 0, &u64));
    EXPECT_EQ(u64, 0x0706050403020100u);
    ASSERT_TRUE(GameReader_PatchU32(&m_reader, 4, 0xBF800000u)); // -1.0f
    ASSERT_TRUE(GameReader_F32(&m_reader, 4, &f32));
    EXPECT_EQ(f32, -1.0f);
    ASSERT_TRUE(GameReader_I32(&m_reader, 4, &i32));
    EXPECT_EQ(i32, static_cast<int32_t>(0xBF800000u));
    // -2 is 0xFFFE as 16 bits, and the low byte lands first.
    ASSERT_TRUE(GameReader_PatchI16(&m_reader, 30, -2));
    EXPECT_EQ(m_bytes[30], 0xFE);
    EXPECT_EQ(m_bytes[31], 0xFF);

    // Chunk-relative reads start at the chunk's data.
    ASSERT_TRUE(GameReader_ChunkU32(&m_reader, 12, &u32));
    // File offset 8 + 12 = 20 = 0x14; these are the last four bytes of the 16-byte chunk.
    EXPECT_EQ(u32, 0x17161514u);
    ASSERT_TRUE(GameReader_ChunkI32(&m_reader, 0, &i32));
    EXPECT_EQ(i32, 0x0B0A0908);
    // The arguments are count, chunk offset and item size: 4 + 3 * 4 = 16 just fills the chunk.
    // The next call shows that zero items fit even at the chunk's very end.
    EXPECT_TRUE(GameReader_CountFits(&m_reader, 3, 4, 4));
    EXPECT_TRUE(GameReader_CountFits(&m_reader, 0, 16, 4));
    EXPECT_FALSE(m_reader.failed);
    EXPECT_EQ(Output(), "");
}

// Each read or patch leaves the file or the chunk by one byte or more: it fails with one line naming
// the chunk and the offset where the access started.
TEST_F(GameReaderTest, EveryAccessOutsideFailsWithOneLine)
{
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas capture nothing and get the reader as their
        // argument.
        bool (*access)(GameReader* r);
        // Counted from the start of the file even for chunk accesses: a chunk read at 13 is
        // reported at 8 + 13 = 21.
        int64_t offset;
    };
    // The chunk cases hit bytes that exist in the file, so only the chunk's bounds can refuse
    // them. In the overflow case the product would wrap to 0xC0000000 in 32 bits, which is
    // negative when taken as signed.
    const Case cases[] = {
        {"u32 one byte past the end", [](GameReader* r) { uint32_t v; return GameReader_U32(r, 29, &v); }, 29},
        {"u8 at the end", [](GameReader* r) { uint8_t v; return GameReader_U8(r, 32, &v); }, 32},
        {"i16 at a negative offset", [](GameReader* r) { int16_t v; return GameReader_I16(r, -1, &v); }, -1},
        {"u64 far past the end", [](GameReader* r) { uint64_t v; return GameReader_U64(r, 0x7FFFFFFFFFFFFFF0, &v); },
         0x7FFFFFFFFFFFFFF0},
        {"f32 past the end", [](GameReader* r) { float v; return GameReader_F32(r, 30, &v); }, 30},
        {"patch past the end", [](GameReader* r) { return GameReader_PatchU32(r, 30, 1); }, 30},
        {"i16 patch past the end", [](GameReader* r) { return GameReader_PatchI16(r, 31, 1); }, 31},
        {"chunk read past the chunk, inside the file",
         [](GameReader* r) { uint32_t v; return GameReader_ChunkU32(r, 13, &v); }, 8 + 13},
        {"chunk read before the chunk", [](GameReader* r) { int32_t v; return GameReader_ChunkI32(r, -4, &v); }, 4},
        {"count past the chunk", [](GameReader* r) { return GameReader_CountFits(r, 4, 4, 4); }, 12},
        {"count whose bytes overflow 32 bits",
         [](GameReader* r) { return GameReader_CountFits(r, 0xFFFFFFFFu, 0, 0x40000000); }, 8},
        {"check of a negative length", [](GameReader* r) { return GameReader_Check(r, 0, -1); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new reader for each case, because a failed one would refuse the next access without
        // printing.
        GameReader r;
        GameReader_Init(&r, m_bytes.data(), static_cast<int64_t>(m_bytes.size()));
        GameReader_SetChunk(&r, ChunkId("TEST"), 8, 16);
        // Drops the capture left open by SetUp or the previous round, so the next one holds this
        // access's output alone. The capture reopened at the end of the round is there for the
        // next round or TearDown to end.
        testing::internal::GetCapturedStdout();
        testing::internal::CaptureStdout();
        EXPECT_FALSE(c.access(&r));
        EXPECT_TRUE(r.failed);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), Line("TEST", c.offset));
        testing::internal::CaptureStdout();
    }
    // No access wrote outside the image.
    for (int i = 0; i < 32; i++)
        EXPECT_EQ(m_bytes[static_cast<size_t>(i)], i);
}

TEST_F(GameReaderTest, TheFirstFaultIsStickyAndPrintsOnce)
{
    // A recognisable value, so that any write by a failing read would show.
    uint32_t v = 0xAAAAAAAAu;
    EXPECT_FALSE(GameReader_U32(&m_reader, 30, &v));
    // Later reads inside the file, in another chunk, fail without a second line and leave outputs alone.
    GameReader_SetChunk(&m_reader, ChunkId("NEXT"), 0, 32);
    EXPECT_FALSE(GameReader_U32(&m_reader, 0, &v));
    EXPECT_EQ(v, 0xAAAAAAAAu);
    EXPECT_FALSE(GameReader_ChunkU32(&m_reader, 0, &v));
    EXPECT_FALSE(GameReader_PatchU32(&m_reader, 0, 7));
    EXPECT_EQ(m_bytes[0], 0);
    const char* text = "x";
    // Unlike the numeric reads, a failing text read does change its output: it sets the pointer to
    // null.
    EXPECT_FALSE(GameReader_Text(&m_reader, 0, &text));
    EXPECT_EQ(text, nullptr);
    EXPECT_FALSE(GameReader_Fault(&m_reader, 3));
    EXPECT_TRUE(m_reader.failed);
    // The line still names TEST, although the chunk was changed to NEXT after the fault.
    EXPECT_EQ(Output(), Line("TEST", 30));
}

TEST_F(GameReaderTest, TheLineNamesTheFileKindAndShowsUnprintableIdBytesAsQuestionMarks)
{
    m_reader.what = "debug file";
    // The id's lowest byte prints first: 01 42 42 0A becomes ?BB?. A raw 0A would have split the
    // line in two.
    GameReader_SetChunk(&m_reader, 0x0A424201u, 8, 16); // "\x01BB\n"
    EXPECT_FALSE(GameReader_Fault(&m_reader, 17));
    EXPECT_EQ(Output(), "Damaged debug file: chunk ?BB?, file offset 17\n");
}

TEST_F(GameReaderTest, TextsEndWithANulInsideTheFile)
{
    // A four-byte text offset, "hi" with its NUL at 4 to 6, then "no" at 7 and 8 with no NUL
    // before the end at 9.
    std::vector<uint8_t> b = {0, 0, 0, 0, 'h', 'i', 0, 'n', 'o'};
    PutU32(b, 0, 4);
    GameReader r;
    GameReader_Init(&r, b.data(), static_cast<int64_t>(b.size()));
    GameReader_SetChunk(&r, ChunkId("STRG"), 0, 4);
    const char* text = nullptr;
    // Follows the offset stored in the chunk: the word at 0 holds 4, a position in the file and
    // not in the chunk, which ends there.
    ASSERT_TRUE(GameReader_ChunkText(&r, 0, &text));
    EXPECT_STREQ(text, "hi");
    // Offset 6 is the NUL itself, which gives an empty text and not a null pointer.
    ASSERT_TRUE(GameReader_Text(&r, 6, &text));
    EXPECT_STREQ(text, "");
    text = "set";
    ASSERT_TRUE(GameReader_Text(&r, 0, &text)); // offset 0 is "none"
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(Output(), "");

    // "no" runs to the end without its NUL; a text offset past the end fails at that offset.
    for (int64_t at : {int64_t(7), int64_t(9), int64_t(1000)}) {
        SCOPED_TRACE(at);
        // Initialising again clears the failure of the previous round; otherwise the second offset
        // would print nothing.
        GameReader_Init(&r, b.data(), static_cast<int64_t>(b.size()));
        GameReader_SetChunk(&r, ChunkId("STRG"), 0, 4);
        testing::internal::CaptureStdout();
        text = "set";
        EXPECT_FALSE(GameReader_Text(&r, at, &text));
        EXPECT_EQ(text, nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), Line("STRG", at));
    }
}

TEST_F(GameReaderTest, AnEmptyImageFailsEveryRead)
{
    GameReader r;
    // A null image counts as size 0 whatever length is passed, so the read below faults instead of
    // touching memory. With no chunk set, the line names FORM.
    GameReader_Init(&r, nullptr, 100);
    EXPECT_EQ(r.size, 0);
    uint8_t v;
    EXPECT_FALSE(GameReader_U8(&r, 0, &v));
    EXPECT_EQ(Output(), Line("FORM", 0));
}

namespace {

struct Visit {
    std::vector<std::string> ids;
    std::vector<int64_t> starts, lengths;
    const char* faultIn = nullptr; // the visitor faults inside this chunk
};

void Record(GameReader* r, void* context)
{
    auto* visit = static_cast<Visit*>(context);
    // The chunk position is that of its data; the id stands 8 bytes before it, ahead of the
    // four-byte length.
    visit->ids.emplace_back(reinterpret_cast<const char*>(r->file + r->chunk - 8), 4);
    visit->starts.push_back(r->chunk);
    visit->lengths.push_back(r->length);
    if (visit->faultIn && visit->ids.back() == visit->faultIn) {
        uint32_t v;
        // Reading at the chunk's length is always out of bounds, so the fault is reported at the
        // chunk's end. The visit is already recorded by then and still counts.
        GameReader_ChunkU32(r, r->length, &v);
    }
}

} // namespace

TEST_F(GameReaderTest, TheWalkHandsOverEveryChunkInOrder)
{
    std::vector<uint8_t> b = Container({{"GEN8", {1, 2, 3, 4}}, {"NONE", {}}, {"STRG", {0, 0, 0, 0, 9, 9, 9, 9}}});
    GameReader r;
    GameReader_Init(&r, b.data(), static_cast<int64_t>(b.size()));
    Visit visit;
    ASSERT_TRUE(GameReader_WalkChunks(&r, Record, &visit));
    EXPECT_EQ(visit.ids, (std::vector<std::string>{"GEN8", "NONE", "STRG"}));
    // Data starts after two 8-byte headers at 16, then 16 + 4 + 8 = 28, and 28 + 0 + 8 = 36 past
    // the empty chunk, which is visited as well.
    EXPECT_EQ(visit.starts, (std::vector<int64_t>{16, 28, 36}));
    EXPECT_EQ(visit.lengths, (std::vector<int64_t>{4, 0, 8}));

    // The container's magic may come in either byte order.
    std::memcpy(b.data(), "MROF", 4);
    GameReader_Init(&r, b.data(), static_cast<int64_t>(b.size()));
    // Record only appends, so the results of the first walk must be cleared.
    visit = Visit{};
    EXPECT_TRUE(GameReader_WalkChunks(&r, Record, &visit));
    EXPECT_EQ(visit.ids.size(), 3u);
    EXPECT_EQ(Output(), "");
}

TEST_F(GameReaderTest, TheWalkStopsAtTheFirstFault)
{
    // Offsets for the cases below: GEN8's data is at 16, CODE's header at 20 with its length at 24
    // and data at 28, STRG's header at 32, and the file ends at 40.
    const std::vector<uint8_t> good = Container({{"GEN8", {1, 2, 3, 4}}, {"CODE", {5, 6, 7, 8}}, {"STRG", {}}});
    struct Case {
        const char* what;
        void (*damage)(std::vector<uint8_t>& b);
        const char* faultIn;
        size_t visited;
        std::string line;
    };
    // The cut file gets its body length corrected, so the walk passes the container check and
    // fails only at STRG's header, where 4 of 8 bytes remain. A chunk with a bad length is never
    // handed to the visitor, hence one visit in that case.
    const Case cases[] = {
        {"wrong magic", [](auto& b) { std::memcpy(b.data(), "FROM", 4); }, nullptr, 0, Line("FORM", 0)},
        {"body length one short", [](auto& b) { PutU32(b, 4, static_cast<uint32_t>(b.size() - 9)); }, nullptr, 0,
         Line("FORM", 4)},
        {"file shorter than the container header", [](auto& b) { b.resize(6); }, nullptr, 0, Line("FORM", 0)},
        {"chunk length past the end", [](auto& b) { PutU32(b, 24, 1000); }, nullptr, 1, Line("CODE", 28)},
        {"cut inside a chunk header",
         [](auto& b) { b.resize(36); PutU32(b, 4, static_cast<uint32_t>(b.size() - 8)); }, nullptr, 2,
         Line("STRG", 32)},
        {"the visitor faults", [](auto&) {}, "CODE", 2, Line("CODE", 32)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> b = good;
        // The damage can shorten the image, so it has to come before the reader is given the size.
        c.damage(b);
        GameReader r;
        GameReader_Init(&r, b.data(), static_cast<int64_t>(b.size()));
        Visit visit;
        visit.faultIn = c.faultIn;
        testing::internal::GetCapturedStdout();
        testing::internal::CaptureStdout();
        EXPECT_FALSE(GameReader_WalkChunks(&r, Record, &visit));
        EXPECT_EQ(visit.ids.size(), c.visited);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
        testing::internal::CaptureStdout();
    }
}
