// The two walks: their console lines, dispatch, zero-length and unknown chunks, and every kind of
// damaged file failing with one line that names the chunk and the offset.
#include "support/game_load_fixture.h"

#include <functional>

#include "audio/audio_group.h"
#include "audio/audio_setup.h"
#include "format/game_reader.h"
#include "gpu/camera.h"
#include "script/code_tables.h"

namespace {

// Copies the bytes, so the offset need not be aligned. The caller must keep at + 4 within the
// buffer.
void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

// Offset of the first chunk with that id (of its header), or 0.
size_t FindChunk(const std::vector<uint8_t>& b, const char* id)
{
    // Starts at 8, past the file's magic and body length. Each chunk is a 4-byte id, a 4-byte
    // length and the data, so a chunk at 8 with 128 bytes of data puts the next one at 8 + 8 + 128
    // = 144.
    for (size_t at = 8; at + 8 <= b.size();) {
        if (std::memcmp(b.data() + at, id, 4) == 0)
            return at;
        uint32_t length;
        std::memcpy(&length, b.data() + at + 4, 4);
        at += 8 + length;
    }
    // No chunk can start at 0, where the file's magic lies, so 0 is free to mean not found.
    return 0;
}

} // namespace

TEST_F(GameLoadTest, BothPassesPrintTheirLinesAndDispatchEveryChunk)
{
    GDWriter w = Begin();
    GD_BeginChunk(w, "DAFL");
    GD_EndChunk(w); // zero-length: announced, then ignored
    GD_WriteCode(w, {{"qsl_Script_a", {0x07000000u}}}, true);
    GD_WriteVariables(w, {{"score", -1, 0, {}}}, true, {1, 1, 0});
    GD_BeginChunk(w, "NINE");
    // The chunk needs some data: a zero-length one would be ignored before its own message could
    // be printed.
    GD_U32(w, 0);
    GD_EndChunk(w);
    GD_WriteCodeIds(w, "GLOB", {3, 5});
    GD_WriteCodeIds(w, "GMEN", {7});
    Finish(w);

    ASSERT_TRUE(Load());
    // The header pass's lines come before the "Process Chunk" lines of the main pass. Most chunk
    // lines are matched without their length, which depends on the contents; DAFL includes its 0.
    const char* inOrder[] = {"Get Header Information\n", "InitQSLFunctions\n", "Code_Load()\n", "VARI_Load()\n",
                             "ID_STRG\n", "initialise everything!\n", "Process Chunk: GEN8   ",
                             "Process Chunk: DAFL   0\n", "Process Chunk: CODE   ",
                             "Nine-slice resource type not handled yet\n", "Process Chunk: STRG   "};
    // Each search starts at the previous match, so the lines must appear in this order, though
    // other output may lie between them.
    size_t at = 0;
    for (const char* line : inOrder) {
        size_t found = m_output.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << " after " << at << " in\n" << m_output;
        at = found;
    }
    EXPECT_EQ(Count(m_output, "Damaged"), 0u);
    ASSERT_EQ(g_GlobalInitCodes.count, 2);
    EXPECT_EQ(g_GlobalInitCodes.ids[1], 5);
    ASSERT_EQ(g_GameEndCodes.count, 1);
    EXPECT_EQ(g_GameEndCodes.ids[0], 7);
    EXPECT_NE(g_GlobalObject, nullptr);
}

TEST_F(GameLoadTest, AnUnknownChunkFailsTheLoadOnlyAfterTheWholeWalk)
{
    GDWriter w = Begin();
    GD_BeginChunk(w, "ABCD");
    GD_U32(w, 1);
    GD_EndChunk(w);
    GD_WriteCodeIds(w, "GLOB", {42});
    Finish(w);

    EXPECT_FALSE(Load());
    // The number is the id's four bytes read as a little-endian integer: 'A' to 'D' are 0x41 to
    // 0x44, giving 0x44434241 = 1145258561.
    EXPECT_NE(m_output.find("unknown Chunk ABCD:1145258561\n"), std::string::npos) << m_output;
    ASSERT_EQ(g_GlobalInitCodes.count, 1); // read after the unknown chunk
    EXPECT_EQ(g_GlobalInitCodes.ids[0], 42);
}

TEST_F(GameLoadTest, ReversedMagicIsAcceptedAndOlderHeaderIdsGiveFormat700)
{
    for (const char* id : {"GEN7", "GENL", "GEN8"}) {
        GDHeader h;
        h.id = id;
        GDWriter w = Begin(h);
        Finish(w);
        // Patches the finished file in place. The reversed magic has the same four bytes of
        // length, so no offset or length changes.
        std::memcpy(m_file.data(), "MROF", 4);
        EXPECT_TRUE(Load()) << id << m_output;
        EXPECT_EQ(g_GameHeader.formatNumber, std::strcmp(id, "GEN8") == 0 ? 800 : 700) << id;
        EXPECT_TRUE(g_GameHeader.loaded);
        // The header state is global and the loop loads three files, so each round has to start
        // without the data of the one before.
        ChunkWalk_FreeGameData();
    }
}

TEST_F(GameLoadTest, AudioGroupsAreReadOnlyWithTheAudioSystemOn)
{
    // Both rounds write three groups; only the option flag differs, so the count of 0 comes from
    // the switch and not from an empty chunk.
    for (bool audio : {false, true}) {
        GDWriter w = Begin();
        GDOptions o;
        o.flags = audio ? 0x4 : 0;
        GD_WriteOptions(w, o);
        GD_WriteCodeIds(w, "AGRP", {0, 0, 0});
        Finish(w);
        ASSERT_TRUE(Load()) << m_output;
        EXPECT_EQ(g_AudioGroups.count, audio ? 3 : 0) << audio;
        ChunkWalk_FreeGameData();
    }
}

TEST_F(GameLoadTest, TheLinkRecordIsBoundAfterTheWalk)
{
    // Both ids start out different from what the load should store or are checked separately
    // below. The load writes into these entries, so they and the record must stay alive until it
    // returns.
    VariableNameEntry own = {"hp", 100000};
    VariableNameEntry builtin = {"x", -1};
    // Both pointer lists end with a null entry.
    VariableNameEntry* names[] = {&own, &builtin, nullptr};
    FunctionRefEntry ref = {"show_message", 0};
    FunctionRefEntry* refs[] = {&ref, nullptr};
    CompiledCodeLinkRecord record = {};
    record.instanceCount = 1;
    record.variableNames = names;
    record.functionRefs = refs;
    LinkRecord_Install(&record);
    Variable_BuiltIn_Add("x", nullptr, nullptr);
    // After the rows early initialisation entered.
    int32_t row = Code_Function_Count() + 1;
    Code_Function_Add("pad", nullptr, 0, false);
    Code_Function_Add("show_message", nullptr, 1, false);

    GDWriter w = Begin();
    Finish(w);
    ASSERT_TRUE(Load()) << m_output;
    // Asking for the name again must give the same id that the load stored in the entry.
    EXPECT_EQ(own.id, Code_Variable_Add("hp"));
    EXPECT_EQ(builtin.id, Variable_BuiltIn_Find("x"));
    // The entry starts at -1, so if the search for "x" also gave -1, the equality above would hold
    // without any binding.
    EXPECT_GE(builtin.id, 0);
    EXPECT_EQ(ref.index, row);
}

// Each case damages a valid file; the load must fail with exactly one line naming chunk and offset.
struct DamageCase {
    const char* what;
    // Edits a copy of the valid file, or replaces it altogether.
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* chunk;
    // Gives the offset the error line must name. It receives the undamaged file, so a size used in
    // it is the original size.
    std::function<size_t(const std::vector<uint8_t>&)> offset;
};

class DamagedFileTest : public GameLoadTest {
protected:
    // GEN8, VARI (one chained reference), SCPT, TPAG, TXTR, STRG.
    std::vector<uint8_t> Valid()
    {
        GDWriter w = Begin();
        // The first word is the instruction that VARI refers to and the zero after it is the
        // operand that links to the next reference. A zero link stays on the same reference, which
        // lets the case with an oversized count run into the hop limit.
        std::vector<size_t> code = GD_WriteCode(w, {{"qsl_Script_a", {0x45000000u, 0, 0x07000000u}}}, true);
        GD_WriteVariables(w, {{"score", -1, 0, {code[0]}}}, true, {0, 1, 0});
        GD_WriteScripts(w, {{true, "scr_a", 0}});
        GD_WriteTexturePageItems(w, {0});
        GD_WriteTextures(w, {{0, 0, GD_PngLikeImage(16, 16, 8)}}, true);
        // GD_Finish does not stand in for the fixture's Finish here: the string chunk is written
        // explicitly, then the bytes are returned for a case to damage.
        GD_WriteStrings(w);
        return GD_Finish(w);
    }
    // GEN8, STRG, then SCPT and GLOB: cuts after the strings hit no text.
    std::vector<uint8_t> StringsFirst()
    {
        GDWriter w = Begin();
        GD_WriteStrings(w);
        GD_WriteScripts(w, {{true, "Game", 0}});
        GD_WriteCodeIds(w, "GLOB", {1, 2});
        return GD_Finish(w);
    }
};

TEST_F(DamagedFileTest, EveryDamageFailsWithOneLineNamingChunkAndOffset)
{
    // Builds an offset function for a place relative to a chunk's header: plus 8 is its first data
    // byte, and plus 12 is the byte after a leading 4-byte count.
    auto at = [](const char* id, size_t plus) {
        // Captures by copy, because the returned function runs after this call has ended.
        return [=](const std::vector<uint8_t>& b) { return FindChunk(b, id) + plus; };
    };
    // The body length counts everything after the first 8 bytes. Cases that shorten the file must
    // correct it, or the load would stop at the FORM length check and never reach the damage under
    // test.
    auto fixBody = [](std::vector<uint8_t>& b) { PutU32(b, 4, static_cast<uint32_t>(b.size() - 8)); };
    auto u32 = [](const std::vector<uint8_t>& b, size_t o) {
        uint32_t v;
        std::memcpy(&v, b.data() + o, 4);
        return v;
    };
    std::vector<DamageCase> cases = {
        {"wrong magic", [](auto& b) { std::memcpy(b.data(), "FROM", 4); }, "FORM", [](auto&) { return size_t(0); }},
        {"body length one short", [](auto& b) { PutU32(b, 4, static_cast<uint32_t>(b.size() - 9)); }, "FORM",
         [](auto&) { return size_t(4); }},
        {"cut inside a chunk header",
         [&](auto& b) { b = StringsFirst(); b.resize(FindChunk(b, "SCPT") + 6); fixBody(b); }, "SCPT",
         [this](auto&) { return FindChunk(StringsFirst(), "SCPT"); }},
        {"cut inside a chunk's data",
         [&](auto& b) { b = StringsFirst(); b.resize(FindChunk(b, "SCPT") + 10); fixBody(b); }, "SCPT",
         [this](auto&) { return FindChunk(StringsFirst(), "SCPT") + 8; }},
        {"cut at the boundary before the header (no header chunk)",
         [&](auto& b) { b.resize(8); fixBody(b); }, "GEN8", [](auto&) { return size_t(8); }},
        {"chunk length past the end",
         [&](auto& b) { PutU32(b, FindChunk(b, "STRG") + 4, 0x7FFFFFF0u); }, "STRG", at("STRG", 8)},
        {"STRG entry past the end",
         [&](auto& b) { PutU32(b, FindChunk(b, "STRG") + 12, static_cast<uint32_t>(b.size() - 2)); }, "STRG",
         [](auto& b) { return b.size() - 2; }},
        {"STRG text without its NUL",
         [&](auto& b) {
             // The first string's offset lies after the chunk header and the count, at 8 + 4. A
             // record is a 4-byte length, the text and a NUL, so for a record at 200 with 5
             // characters the NUL is at 200 + 4 + 5 = 209.
             size_t record = u32(b, FindChunk(b, "STRG") + 12);
             b[record + 4 + u32(b, record)] = 'x';
         },
         "STRG", [&](auto& b) { size_t record = u32(b, FindChunk(b, "STRG") + 12); return record + 4 + u32(b, record); }},
        {"STRG text length past the end",
         [&](auto& b) { PutU32(b, u32(b, FindChunk(b, "STRG") + 12), 0x10000000u); }, "STRG",
         [&](auto& b) { return size_t(u32(b, FindChunk(b, "STRG") + 12) + 4); }},
        {"SCPT count larger than its chunk", [&](auto& b) { PutU32(b, FindChunk(b, "SCPT") + 8, 1000); }, "SCPT",
         at("SCPT", 12)},
        {"VARI instance count larger than its chunk", [&](auto& b) { PutU32(b, FindChunk(b, "VARI") + 12, 100000); },
         "VARI", at("VARI", 8)},
        {"SCPT record outside the file", [&](auto& b) { PutU32(b, FindChunk(b, "SCPT") + 12, 0xFFFFFF00u); }, "SCPT",
         [](auto&) { return size_t(0xFFFFFF00u); }},
        {"TPAG item outside the file",
         [&](auto& b) { PutU32(b, FindChunk(b, "TPAG") + 12, static_cast<uint32_t>(b.size() - 4)); }, "TPAG",
         [](auto& b) { return b.size() - 4; }},
        {"TXTR image outside the file",
         [&](auto& b) { PutU32(b, u32(b, FindChunk(b, "TXTR") + 12) + 8, static_cast<uint32_t>(b.size() + 1)); },
         "TXTR", [](auto& b) { return b.size() + 1; }},
        {"reference chain leaving the file",
         [&](auto& b) { PutU32(b, FindChunk(b, "VARI") + 8 + 12 + 16, static_cast<uint32_t>(b.size() - 2)); },
         "VARI", [](auto& b) { return b.size() + 2; }},
        {"reference chain longer than size / 4 hops",
         [&](auto& b) { PutU32(b, FindChunk(b, "VARI") + 8 + 12 + 12, static_cast<uint32_t>(b.size())); }, "VARI",
         [&](auto& b) { return size_t(u32(b, FindChunk(b, "VARI") + 8 + 12 + 16)); }},
        {"header shorter than its version's fields",
         [&](auto& b) {
             GDHeader h;
             // The strings still follow, so the file itself is long enough and only the header
             // chunk falls short of the fields its version needs.
             h.truncateTo = 100; // version 15 reads 128 bytes
             GDWriter w = Begin(h);
             GD_WriteStrings(w);
             b = GD_Finish(w);
         },
         "GEN8", at("GEN8", 8)},
    };
    // A cut at each chunk boundary leaves the body length too long.
    std::vector<uint8_t> whole = Valid();
    // Steps from chunk to chunk as FindChunk does. The boundary at the very end is left out, since
    // cutting there would leave the file whole. Each case copies its own value of the position.
    for (size_t at = 8; at < whole.size();) {
        uint32_t length;
        std::memcpy(&length, whole.data() + at + 4, 4);
        at += 8 + length;
        if (at < whole.size())
            cases.push_back({"cut at a chunk boundary", [at](auto& b) { b.resize(at); }, "FORM",
                             [](auto&) { return size_t(4); }});
    }
    // The table above holds 17 cases, so this also requires the loop to have added at least three
    // cuts.
    ASSERT_GE(cases.size(), 20u);
    for (const DamageCase& c : cases) {
        std::vector<uint8_t> file = Valid();
        const std::vector<uint8_t> original = file;
        c.damage(file);
        size_t offset = c.offset(original); // the damage moves no chunk
        EXPECT_FALSE(Load(file)) << c.what;
        std::string line = "Damaged game file: chunk " + std::string(c.chunk) + ", file offset " + std::to_string(offset) + "\n";
        // Exactly one line: once a chunk is reported, nothing later in the load may report again.
        // The count is per load, so the output must not carry over from the previous case.
        EXPECT_EQ(Count(m_output, "Damaged game file"), 1u) << c.what << "\n" << m_output;
        // The line is matched with its newline, so an expected offset of 4 does not match a
        // reported 48.
        EXPECT_NE(m_output.find(line), std::string::npos) << c.what << ": want " << line << m_output;
        // A failed load may already have filled tables from the chunks before the damage, so it is
        // cleaned up like a successful one.
        ChunkWalk_FreeGameData();
    }
}

TEST_F(DamagedFileTest, ASecondHeaderFailsTheLoadWithoutRegisteringTheBuiltinsAgain)
{
    GDWriter w = Begin();
    // Taken before the header is written, so it is the offset of the second chunk's own header,
    // which the error line must name.
    size_t second = GD_Offset(w);
    GD_WriteHeader(w, GDHeader{});
    Finish(w);
    EXPECT_FALSE(Load());
    EXPECT_EQ(Count(m_output, "InitQSLFunctions\n"), 1u) << m_output;
    EXPECT_NE(m_output.find("Damaged game file: chunk GEN8, file offset " + std::to_string(second) + "\n"),
              std::string::npos) << m_output;
    // The main pass does not walk a file the header pass found damaged.
    EXPECT_EQ(m_output.find("Process Chunk"), std::string::npos);
}

TEST_F(DamagedFileTest, NoDataFails)
{
    // Calls the loader directly with a null pointer and size 0, without building a file.
    EXPECT_FALSE(LoadGameData(nullptr, 0));
}

TEST_F(GameLoadTest, TheHeaderPassRegistersTheRuntimeEntriesWithThePlatformServices)
{
    GDWriter w = Begin();
    Finish(w);
    ASSERT_TRUE(Load());
    // Rows are compared relative to "$PRINT", because other functions are registered ahead of it.
    // First and last of 32 consecutive entries lie 31 rows apart.
    int32_t print = -1, last = -1;
    ASSERT_TRUE(Code_Function_Find("$PRINT", &print));
    ASSERT_TRUE(Code_Function_Find("@@ForInIteratorDelete@@", &last));
    // The 32 entries arrive together, in their order.
    EXPECT_EQ(last - print, 31);
    int32_t newArray = -1;
    EXPECT_TRUE(Code_Function_Find("@@NewArray@@", &newArray));
    EXPECT_EQ(newArray - print, 24);
}

// In camera mode a load starts the camera list again with the default camera, which drawing with views
// off and surface targets point at their area; older games keep no cameras.
TEST_F(GameLoadTest, ACameraModeLoadMakesTheDefaultCameraFirst)
{
    // The previous game's GUI size and port scale do not survive a load either.
    RoomDrawState_SetGUISize(320, 200);
    // Set once, before the loop, so it is the first load that has to bring the defaults back.
    g_PortScaleX = 3.0f;
    for (int32_t load = 0; load < 2; load++) {
        // A camera left from before: its id is taken, so the default would otherwise get another.
        CCamera* stray = CameraManager_CreateCamera();
        ASSERT_NE(stray, nullptr);
        // Kept as a number, because the load may destroy the camera that the pointer refers to.
        int32_t strayId = stray->id;
        GDWriter w = Begin();
        Finish(w);
        ASSERT_TRUE(Load()) << m_output;
        ASSERT_TRUE(GameData_NewFormat);
        EXPECT_EQ(g_GUISettings.width, -1);
        EXPECT_EQ(g_PortScaleX, 1.0f);
        EXPECT_EQ(g_DefaultCameraId, 0) << "load " << load;
        EXPECT_NE(CameraManager_GetCamera(0), nullptr);
        // If the stray camera itself had id 0, the new default now answers to that id, so its
        // removal can be checked only for other ids.
        if (strayId != 0) {
            EXPECT_EQ(CameraManager_GetCamera(strayId), nullptr) << "the list was cleared";
        }
        ChunkWalk_FreeGameData();
    }
    // Puts the camera state back by hand, so the -1 checked below shows that the older game's load
    // made no default camera.
    CameraManager_Clear();
    g_DefaultCameraId = -1;

    GDHeader older;
    // Major version 1 is what selects the older mode here; the rest of the header keeps its
    // defaults.
    older.majorVersion = 1;
    GDWriter w = Begin(older);
    Finish(w);
    ASSERT_TRUE(Load()) << m_output;
    EXPECT_FALSE(GameData_NewFormat);
    EXPECT_EQ(g_DefaultCameraId, -1);
}
