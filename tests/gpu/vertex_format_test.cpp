// Vertex formats built through their builtins: layout, GL table, ids, the builder's refusals, the
// table's lookups and the registration rows.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gpu/gl_api.h"
#include "gpu/gpu_setup.h"
#include "gpu/vertex_format.h"
#include "script/builtin_table.h"
#include "support/builtin_calls.h"
#include "support/script_values.h"

namespace {

// Calls the vertex format builtins through Builtin_CallFunction and checks the table entries they
// produce. A format grows in one shared builder: begin opens it, the add calls append elements,
// and end closes it and returns the id that VertexFormat_Find looks up. Builder, table and id
// counter outlive a single test, so the fixture clears the first two and the layout test compares
// its id with one taken just before. The registration test works on the builtin table alone, and
// the last test reverses the bytes of a buffer according to a finished format.
uint32_t End()
{
    return uint32_t(Builtin_CallFunction(F_VertexFormatEnd).real);
}

// A test that stops between begin and end leaves the builder open, and the next begin would then
// be refused, so the builder is reset on both sides of a test. Freeing the formats afterwards lets
// a later test count table entries from zero.
class VertexFormatTest : public ::testing::Test {
protected:
    void SetUp() override { VertexFormat_ResetBuilder(); }
    void TearDown() override
    {
        VertexFormat_ResetBuilder();
        VertexFormat_FreeAll();
    }
};

} // namespace

// Position is two floats (8 bytes), colour four bytes and texcoord two floats, so the offsets run
// 0, 8, 12 and the stride is 8 + 4 + 8 = 20.
TEST_F(VertexFormatTest, PositionColourTexcoordLayoutAndGLTable)
{
    uint32_t before = 0;
    Builtin_CallFunction(F_VertexFormatBegin);
    before = End(); // ids count every format ended in the process
    Builtin_CallFunction(F_VertexFormatBegin);
    Builtin_CallFunction(F_VertexFormatAddPosition);
    Builtin_CallFunction(F_VertexFormatAddColour);
    Builtin_CallFunction(F_VertexFormatAddTexcoord);
    uint32_t id = End();
    EXPECT_EQ(id, before + 1);
    // The flag bit stays set while the low part counts up, so consecutive formats differ by 1.
    EXPECT_TRUE(before & VERTEX_FORMAT_USER);
    const VertexFormat* f = VertexFormat_Find(id);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->stride, 20);
    ASSERT_EQ(f->elementCount, 3);
    EXPECT_EQ(f->elements[0].offset, 0);
    EXPECT_EQ(f->elements[1].offset, 8);
    EXPECT_EQ(f->elements[2].offset, 12);
    // One bit for each element by position, 1 + 2 + 4 = 7. The usage mask has one bit for each
    // usage present instead: 0x16 is 2 + 16 + 4, so bits 1, 2 and 4.
    EXPECT_EQ(f->elementMask, 7u);
    EXPECT_EQ(f->usageMask, 0x16u);
    // Colour bytes are normalised, so GL hands 0..255 to the shader as 0..1. The index counts
    // earlier elements of the same usage, and stays 0 here because no usage repeats.
    struct Row {
        uint32_t type;
        int32_t components;
        uint8_t normalised;
        int32_t index;
    } expected[3] = {{GL_FLOAT, 2, 0, 0}, {GL_UNSIGNED_BYTE, 4, 1, 0}, {GL_FLOAT, 2, 0, 0}};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(f->glTable[i].glType, expected[i].type) << i;
        EXPECT_EQ(f->glTable[i].components, expected[i].components) << i;
        EXPECT_EQ(f->glTable[i].normalised, expected[i].normalised) << i;
        EXPECT_EQ(f->glTable[i].usageIndex, expected[i].index) << i;
    }
    // An empty format is ended with stride 0.
    Builtin_CallFunction(F_VertexFormatBegin);
    EXPECT_EQ(VertexFormat_Find(End())->stride, 0);
}

TEST_F(VertexFormatTest, FirstFormatsOfARunGetTheUserIds)
{
    // Rebuilding the table restarts the id counter, which makes absolute ids testable: 16777216 is
    // 1 << 24, and the next format gets one more.
    VertexFormat_FreeAll();
    VertexFormat_InitTable(); // as at process start
    Builtin_CallFunction(F_VertexFormatBegin);
    EXPECT_EQ(End(), 16777216u);
    Builtin_CallFunction(F_VertexFormatBegin);
    EXPECT_EQ(End(), 16777217u);
}

// The refusals are taken in the order the builder meets them: nothing begun, already begun, then
// full. Raised hands back the error text of the call it runs.
TEST_F(VertexFormatTest, BuilderRefusals)
{
    EXPECT_EQ(Raised([] { Builtin_CallFunction(F_VertexFormatAddNormal); }), "vertex_format_add_normal(): haven't started a new format.");
    EXPECT_EQ(Raised([] { Builtin_CallFunction(F_VertexFormatAddCustom, {V_Real(2), V_Real(1)}); }),
        "vertex_format_add_custom(): haven't started a new format.");
    EXPECT_EQ(Raised([] { Builtin_CallFunction(F_VertexFormatEnd); }),
        "vertex_format_end(): Can't end format, you haven't started one yet.");
    Builtin_CallFunction(F_VertexFormatBegin);
    EXPECT_EQ(Raised([] { Builtin_CallFunction(F_VertexFormatBegin); }),
        "vertex_format_begin(): Can't start a new format, still creating another one.");
    // A format is still open here, yet the argument count is what gets reported, so the count is
    // checked before the builder's state.
    EXPECT_EQ(Raised([] { Builtin_CallFunction(F_VertexFormatBegin, {V_Real(1)}); }), "vertex_format_begin(): Illegal argument count");
    // The refused begin calls left the open format usable, and these 32 elements fill it. That is
    // also as many as a 32-bit element mask can mark.
    for (int i = 0; i < 32; i++)
        Builtin_CallFunction(F_VertexFormatAddNormal);
    EXPECT_EQ(Raised([] { Builtin_CallFunction(F_VertexFormatAddNormal); }), "vertex_format_add_normal(): Too many elements");
    EXPECT_EQ(Raised([] { Builtin_CallFunction(F_VertexFormatAddPosition3D); }), "vertex_format_add_position_3d(): Too many elements");
    // Type 1 and usage 1 are both legal, so only the full builder can refuse this call.
    EXPECT_EQ(Raised([] { Builtin_CallFunction(F_VertexFormatAddCustom, {V_Real(1), V_Real(1)}); }),
        "vertex_format_add_custom(): Too many elements");
    const VertexFormat* f = VertexFormat_Find(End());
    ASSERT_NE(f, nullptr);
    // The three refused adds changed nothing: 32 elements, each mask bit set, and 32 normals of
    // three floats (12 bytes) giving a stride of 384.
    EXPECT_EQ(f->elementCount, 32);
    EXPECT_EQ(f->elementMask, 0xFFFFFFFFu);
    EXPECT_EQ(f->stride, 32 * 12);
}

TEST_F(VertexFormatTest, CustomTypesAndUsages)
{
    Builtin_CallFunction(F_VertexFormatBegin);
    // Each pair breaks one argument and keeps the other legal, so the message shows which check
    // refused it. Types 0 and 7 lie just outside the accepted 1..6.
    struct Case {
        double type, usage;
        const char* message;
    } refused[] = {{0, 1, "vertex_format_add_custom(): illegal types"}, {7, 1, "vertex_format_add_custom(): illegal types"},
        {1, 0, "vertex_format_add_custom(): illegal usage"}, {1, 15, "vertex_format_add_custom(): illegal usage"}};
    for (const Case& c : refused)
        EXPECT_EQ(Raised([&] { Builtin_CallFunction(F_VertexFormatAddCustom, {V_Real(c.type), V_Real(c.usage)}); }), c.message);
    // The refused calls added no element, so this one becomes element 0. Types 2, 6 and 4 take 8,
    // 4 and 16 bytes.
    Builtin_CallFunction(F_VertexFormatAddCustom, {V_Real(2), V_Real(5)});
    Builtin_CallFunction(F_VertexFormatAddCustom, {V_Real(6), V_Real(9)});
    Builtin_CallFunction(F_VertexFormatAddCustom, {V_Real(4), V_Real(6)});
    const VertexFormat* f = VertexFormat_Find(End());
    ASSERT_EQ(f->elementCount, 3);
    // Usages 5 and 6 are both stored as 4, the texture coordinate, while 9 is kept as given.
    EXPECT_EQ(f->elements[0].usage, 4);
    EXPECT_EQ(f->elements[1].usage, 9);
    EXPECT_EQ(f->elements[2].usage, 4);
    EXPECT_EQ(f->glTable[1].glType, uint32_t(GL_UNSIGNED_BYTE));
    // Type 6 is four raw bytes: the GL type matches colour, but the values reach the shader
    // unscaled.
    EXPECT_EQ(f->glTable[1].normalised, 0);
    EXPECT_EQ(f->glTable[2].usageIndex, 1); // the second texture coordinate
    EXPECT_EQ(f->stride, 8 + 4 + 16);
}

TEST_F(VertexFormatTest, DeletedFormatsAreNotFoundAlsoFromTheCache)
{
    uint32_t ids[3];
    // Three formats, so that deleting the middle one can be checked against a neighbour on either
    // side.
    for (uint32_t& id : ids) {
        Builtin_CallFunction(F_VertexFormatBegin);
        Builtin_CallFunction(F_VertexFormatAddPosition);
        id = End();
    }
    ASSERT_NE(VertexFormat_Find(ids[1]), nullptr); // now cached
    Builtin_CallFunction(F_VertexFormatDelete, {V_Real(double(ids[1]))});
    // The lookup above left this format in the cache, so a delete that cleared only the table
    // would still return it here.
    EXPECT_EQ(VertexFormat_Find(ids[1]), nullptr);
    EXPECT_FALSE(VertexFormat_Exists(ids[1]));
    EXPECT_NE(VertexFormat_Find(ids[0]), nullptr);
    EXPECT_NE(VertexFormat_Find(ids[2]), nullptr);
    Builtin_CallFunction(F_VertexFormatDelete, {V_Real(12345.0)}); // unknown: nothing
    EXPECT_EQ(VertexFormat_Count(), 2);
    // Ids 128 apart share a bucket and are told apart by id.
    EXPECT_EQ(VertexFormat_Find(ids[0] + 128), nullptr);
}

TEST(VertexFormatRegistration, RowsInOrderWithTheirCounts)
{
    // Registration appends to a shared table, so it is emptied first to make row 0 the first
    // vertex format row, and again at the end for later tests.
    Code_Function_Free();
    VertexFormat_RegisterFunctions();
    const std::pair<const char*, int> rows[] = {{"vertex_format_begin", 0}, {"vertex_format_delete", 1},
        {"vertex_format_end", 0}, {"vertex_format_add_position", 0}, {"vertex_format_add_position_3d", 0},
        {"vertex_format_add_colour", 0}, {"vertex_format_add_color", 0}, {"vertex_format_add_normal", 0},
        {"vertex_format_add_textcoord", 0}, {"vertex_format_add_texcoord", 0}, {"vertex_format_add_custom", 2}};
    // An assertion that stops the test, because the loop below reads rows by index up to this
    // count.
    ASSERT_EQ(g_BuiltinFunctions.count, 11);
    for (int i = 0; i < 11; i++) {
        EXPECT_STREQ(g_BuiltinFunctions.rows[i].name, rows[i].first);
        EXPECT_EQ(g_BuiltinFunctions.rows[i].argCount, rows[i].second) << rows[i].first;
    }
    // The two spellings of colour share one function, as do the two of texcoord in rows 8 and 9.
    EXPECT_EQ(g_BuiltinFunctions.rows[6].function, g_BuiltinFunctions.rows[5].function);
    EXPECT_EQ(g_BuiltinFunctions.rows[9].function, g_BuiltinFunctions.rows[8].function);
    Code_Function_Free();
}

// Word by word byte reversal on a 16-byte buffer of two 2-D position vertices (stride 8): limited to
// the size, or running on from the start when wrapping, a word split across the end included.
TEST_F(VertexFormatTest, SwapEndianReversesEveryElementWord)
{
    Builtin_CallFunction(F_VertexFormatBegin);
    Builtin_CallFunction(F_VertexFormatAddPosition);
    const VertexFormat* f = VertexFormat_Find(End());
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->stride, 8);
    // Count is in vertices, start and size in bytes, and size -1 means none given. Byte i starts
    // as the value i, so results can be read off. A word at 14 covers bytes 14, 15, 0, 1 and
    // becomes 1, 0, 15, 14 in those places. The count of 9 must be cut to 16 / 8 = 2 vertices: run
    // in full, it would swap the second vertex four times and leave it unchanged.
    struct Case {
        const char* what;
        int32_t count, start, size;
        bool wrap;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"first vertex", 1, 0, 16, false, {3, 2, 1, 0, 7, 6, 5, 4, 8, 9, 10, 11, 12, 13, 14, 15}},
        {"count cut to the size", 5, 8, 16, false, {0, 1, 2, 3, 4, 5, 6, 7, 11, 10, 9, 8, 15, 14, 13, 12}},
        {"wrapping to the start", 2, 8, 16, true, {3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12}},
        {"a word across the end", 1, 14, 16, true, {15, 14, 5, 4, 3, 2, 6, 7, 8, 9, 10, 11, 12, 13, 1, 0}},
        {"wrapping count cut to whole vertices", 9, 0, 16, true,
         {3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12}},
        {"wrapping without a size", 1, 0, -1, true, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {"no size, no limit", 1, 4, -1, false, {0, 1, 2, 3, 7, 6, 5, 4, 11, 10, 9, 8, 12, 13, 14, 15}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> data(16);
        for (int i = 0; i < 16; i++)
            data[size_t(i)] = uint8_t(i);
        VertexFormat_SwapEndian(f, data.data(), c.count, c.start, c.size, c.wrap);
        EXPECT_EQ(data, c.bytes) << c.what;
    }
    // A float written on a big-endian host reads back on this one once swapped.
    float value = 1.5f;
    uint8_t big[8] = {};
    const uint8_t* little = reinterpret_cast<const uint8_t*>(&value);
    // Fills both words with the reversed bytes of the same float, one at 0..3 and one at 4..7.
    for (int i = 0; i < 4; i++)
        big[3 - i] = big[7 - i] = little[i];
    VertexFormat_SwapEndian(f, big, 1, 0, 8, false);
    float back[2];
    std::memcpy(back, big, 8);
    EXPECT_EQ(back[0], 1.5f);
    EXPECT_EQ(back[1], 1.5f);
    VertexFormat_SwapEndian(f, nullptr, 1, 0, 8, false); // nothing to swap
}
