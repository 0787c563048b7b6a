/*
 * Pins the byte layout that the GD_ functions build up in a GDWriter: a FORM header, then chunks
 * that each start with a four-letter id and a length. The layout tests begin a writer, open and
 * close one chunk at a time, and read the finished vector back at known offsets. Text takes a
 * longer path: a reference leaves a slot in its chunk, and GD_WriteStrings later emits the pooled
 * records and fills the slots. Strings must therefore be written before finishing whenever a
 * reference is still pending.
 */
#include "gamedata/gamedata_writer.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

namespace {

// The top byte is widened to unsigned before its shift, because a value of 0x80 or more would not
// fit a signed int there. Nothing checks the range, so four bytes must follow the offset.
uint32_t U32At(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// Reads up to the first zero byte, so it depends on the terminator the writer puts after each
// text.
std::string TextAt(const std::vector<uint8_t>& b, size_t at)
{
    return std::string(reinterpret_cast<const char*>(b.data() + at));
}

}  // namespace

TEST(GameDataWriter, EmptyFileIsJustTheFormHeader)
{
    GDWriter w;
    GD_Begin(w);
    std::vector<uint8_t> b = GD_Finish(w);
    ASSERT_EQ(b.size(), 8u);
    EXPECT_EQ(std::memcmp(b.data(), "FORM", 4), 0);
    EXPECT_EQ(U32At(b, 4), 0u);
}

TEST(GameDataWriter, ChunksCarryIdAndLittleEndianLength)
{
    GDWriter w;
    GD_Begin(w);
    GD_BeginChunk(w, "GEN8");
    GD_U8(w, 0xAB);
    GD_U16(w, 0x1234);
    GD_I32(w, -2);
    GD_EndChunk(w);
    GD_BeginChunk(w, "OPTN");  // an empty chunk keeps its zero length
    GD_EndChunk(w);
    std::vector<uint8_t> b = GD_Finish(w);

    // GEN8 holds 1 + 2 + 4 = 7 bytes, and FORM counts both headers too: 8 + 7 + 8 + 0 = 23. OPTN
    // starts right after the odd-sized body, with no padding.
    const std::vector<uint8_t> expected = {
        'F', 'O', 'R', 'M', 23, 0, 0, 0,
        'G', 'E', 'N', '8', 7, 0, 0, 0, 0xAB, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF,
        'O', 'P', 'T', 'N', 0, 0, 0, 0};
    EXPECT_EQ(b, expected);
}

TEST(GameDataWriter, StringReferencesPointAtTheTextInsideStrg)
{
    GDWriter w;
    GD_Begin(w);
    GD_BeginChunk(w, "OBJT");
    size_t refA = GD_Offset(w);
    GD_StringRef(w, "obj_ship");
    size_t refB = GD_Offset(w);
    GD_StringRef(w, "x");
    size_t refA2 = GD_Offset(w);
    GD_StringRef(w, "obj_ship");  // pooled once
    size_t refNone = GD_Offset(w);
    GD_StringRef(w, nullptr);
    GD_EndChunk(w);
    // Offset of the chunk's id, so the string count lies at +8 and the record pointers at +12 and
    // +16.
    size_t strg = GD_Offset(w);
    GD_WriteStrings(w);
    size_t afterRef = GD_Offset(w);
    GD_BeginChunk(w, "SCPT");
    GD_StringRef(w, "x");  // already pooled: written directly
    GD_EndChunk(w);
    std::vector<uint8_t> b = GD_Finish(w);

    EXPECT_EQ(U32At(b, 4), b.size() - 8);
    ASSERT_EQ(std::memcmp(b.data() + strg, "STRG", 4), 0);
    EXPECT_EQ(U32At(b, strg + 8), 2u);  // two distinct strings
    uint32_t record0 = U32At(b, strg + 12);
    uint32_t record1 = U32At(b, strg + 16);
    EXPECT_EQ(record0 % 4, 0u);
    EXPECT_EQ(record1 % 4, 0u);
    EXPECT_EQ(U32At(b, record0), 8u);
    EXPECT_EQ(TextAt(b, record0 + 4), "obj_ship");
    EXPECT_EQ(b[record0 + 4 + 8], 0);
    EXPECT_EQ(U32At(b, record1), 1u);
    EXPECT_EQ(TextAt(b, record1 + 4), "x");

    // A reference skips the record's four length bytes and lands on the text itself; a null string
    // stays 0.
    EXPECT_EQ(U32At(b, refA), record0 + 4);
    EXPECT_EQ(U32At(b, refA2), record0 + 4);
    EXPECT_EQ(U32At(b, refB), record1 + 4);
    EXPECT_EQ(U32At(b, refNone), 0u);
    EXPECT_EQ(U32At(b, afterRef + 8), record1 + 4);
    // The STRG chunk's length covers its padded records exactly.
    EXPECT_EQ(strg + 8 + U32At(b, strg + 4), afterRef);
}

TEST(GameDataWriter, ListsAndPatchedOffsets)
{
    GDWriter w;
    GD_Begin(w);
    GD_BeginChunk(w, "TPAG");
    std::vector<size_t> slots = GD_BeginList(w, 2);
    GD_Align(w, 8);
    GD_PatchHere(w, slots[1]);
    size_t record = GD_Offset(w);
    GD_I16(w, -1);
    GD_EndChunk(w);
    std::vector<uint8_t> b = GD_Finish(w);

    // The count sits at 16, after two 8-byte headers, and the slots at 20 and 24. They end at 28,
    // so aligning to 8 puts the record at 32.
    EXPECT_EQ(U32At(b, 16), 2u);
    EXPECT_EQ(U32At(b, 20), 0u);  // an empty slot
    EXPECT_EQ(U32At(b, 24), record);
    EXPECT_EQ(record % 8, 0u);
    EXPECT_EQ(b[record], 0xFF);
}

TEST(GameDataWriter, MisuseIsRefused)
{
    GDWriter w;
    GD_Begin(w);
    // The same writer carries on after each refusal, so a throwing call must leave its state
    // usable for the next step.
    EXPECT_THROW(GD_EndChunk(w), std::logic_error);
    GD_BeginChunk(w, "GEN8");
    EXPECT_THROW(GD_BeginChunk(w, "OPTN"), std::logic_error);
    EXPECT_THROW(GD_Finish(w), std::logic_error);
    GD_StringRef(w, "a");
    GD_EndChunk(w);
    EXPECT_THROW(GD_Finish(w), std::logic_error);  // a reference with no STRG chunk
    GD_WriteStrings(w);
    EXPECT_THROW(GD_StringRef(w, "new"), std::logic_error);
    EXPECT_THROW(GD_WriteStrings(w), std::logic_error);
    // Only two bytes remain from this offset, while the patch needs four.
    EXPECT_THROW(GD_PatchU32(w, GD_Offset(w) - 2, 1), std::out_of_range);
}

TEST(GameDataWriter, SavedFileHoldsTheSameBytes)
{
    GDWriter w;
    GD_Begin(w);
    GD_BeginChunk(w, "GEN8");
    GD_F64(w, 1.5);
    GD_EndChunk(w);
    std::vector<uint8_t> b = GD_Finish(w);
    TempDir dir;
    ASSERT_TRUE(GD_SaveFile(b, dir.File("game.unx")));
    EXPECT_EQ(ReadWholeFile(dir.File("game.unx")), std::string(b.begin(), b.end()));
    // A missing directory is reported as false; it is not created.
    EXPECT_FALSE(GD_SaveFile(b, dir.File("missing/game.unx")));
}
