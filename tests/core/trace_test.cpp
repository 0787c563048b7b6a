// Trace recorder: silent without a writer, name ids in order, records written straight or buffered.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "core/debugger_link.h"
#include "support/temp_dir.h"

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Builds the expected bytes of one record: a four-character tag, the text length as four bytes
// with the lowest first, then the text without a terminator. For "frame" that is NAME, 5 0 0 0,
// frame.
std::string Record(const char* tag, const std::string& text)
{
    std::string out(tag, 4);
    uint32_t n = uint32_t(text.size());
    for (int i = 0; i < 4; i++)
        out += char((n >> (8 * i)) & 0xFF);
    return out + text;
}

class TraceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Names live in a global table, so it is rebuilt for each test to make numbering start at
        // 0 again.
        Trace_FreeNames();
        Trace_InitNames();
    }
    void TearDown() override { g_TraceWriter = nullptr; }
    TempDir m_dir;
};

} // namespace

TEST_F(TraceTest, NoWriterWritesNothing)
{
    std::string path = m_dir.File("trace.bin");
    Trace_Event("step %d", 1);
    EXPECT_EQ(Trace_NameId("alpha"), 0);
    EXPECT_FALSE(std::ifstream(path).good());
}

TEST_F(TraceTest, NamesAreNumberedInOrderOfFirstUse)
{
    EXPECT_EQ(g_TraceNames.map->m_capacity, TRACE_NAME_TABLE_CAPACITY);
    EXPECT_EQ(Trace_FindName("alpha"), -1);
    EXPECT_EQ(Trace_NameId("alpha"), 0);
    EXPECT_EQ(Trace_NameId("beta"), 1);
    EXPECT_EQ(Trace_NameId("alpha"), 0);
    EXPECT_EQ(Trace_NameId("gamma"), 2);
    EXPECT_EQ(Trace_FindName("beta"), 1);
    EXPECT_EQ(Trace_FindName("delta"), -1);
}

TEST_F(TraceTest, WritersAppendNameAndEventRecords)
{
    // Capacity 0 has no buffering. With 64 the first two records, 13 and 22 bytes, fit together
    // but the long one does not; with 16 only the name record fits.
    for (int capacity : {0, 64, 16}) {
        std::string path = m_dir.File("trace" + std::to_string(capacity) + ".bin");
        char buffer[64];
        TraceWriter writer{buffer, 0, nullptr, capacity};
        std::string pathText = path;
        writer.path = pathText.c_str();
        g_TraceWriter = &writer;
        // Emptying the table makes "frame" new in each round, so its first use writes a NAME
        // record again and the second use writes none.
        Trace_FreeNames();
        Trace_InitNames();

        std::string longText(700, 'x');
        Trace_NameId("frame");
        Trace_Event("step %d of %s", 7, "room");
        Trace_Event("%s", longText.c_str());
        Trace_NameId("frame");
        // Records may still be waiting in the buffer, and they must reach the file before it is
        // read.
        if (capacity > 0)
            TraceWriter_Flush(&writer);
        g_TraceWriter = nullptr;

        std::string expected =
            Record("NAME", "frame") + Record("EVNT", "step 7 of room") + Record("EVNT", std::string(511, 'x'));
        EXPECT_EQ(ReadFile(path), expected) << "capacity " << capacity;
    }
}
