// CODE, VARI and FUNC: older opcode conversion, reference chains in both layouts, tables and names.
#include "support/game_load_fixture.h"

#include "instance/instance_setup.h"
#include "script/code_tables.h"

#include <unistd.h>

namespace {

GDHeader Older()
{
    GDHeader h;
    h.version = 13;
    return h;
}

void Noop(RValue&, CInstance*, CInstance*, int, RValue*) {}

} // namespace

TEST_F(GameLoadTest, OlderCodeMapsOpcodesKeepsTopBitsAndSkipsOperands)
{
    GDWriter w = Begin(Older());
    // 19 with bit 29; 23; 31 with bits 29 and 31; 0 with an 8-byte operand (type 0) whose words must stay.
    std::vector<size_t> code = GD_WriteCode(
        w, {{"qsl_a", {0x33000000u, 0x17000000u, 0xBF000000u, 0x40000000u, 0x13000000u, 0x17000000u, 0x01000000u}}},
        false);
    Finish(w);
    ASSERT_TRUE(Load()) << m_output;
    size_t at = code[0];
    EXPECT_EQ(U32At(at), 0x35000300u);        // 21, kind 3 in bits 8-15, bit 29 kept
    EXPECT_EQ(U32At(at + 4), 0x16000000u);    // 22
    EXPECT_EQ(U32At(at + 8), 0xBF000000u);    // 31 stays, bits 29-31 kept
    EXPECT_EQ(U32At(at + 12), 0x40000000u);   // 0 stays 0
    EXPECT_EQ(U32At(at + 16), 0x13000000u);   // operand, untouched
    EXPECT_EQ(U32At(at + 20), 0x17000000u);   // operand, untouched
    EXPECT_EQ(U32At(at + 24), 0x05000000u);   // 1 becomes 5
}

TEST_F(GameLoadTest, OlderCodeFailsWhenAnOperandRunsPastItsRecord)
{
    GDWriter w = Begin(Older());
    std::vector<size_t> code = GD_WriteCode(w, {{"qsl_a", {0x05000000u, 0x40000000u}}, {"qsl_b", {0x05000000u}}}, false);
    Finish(w);
    EXPECT_FALSE(Load());
    EXPECT_NE(m_output.find("Damaged game file: chunk CODE, file offset " + std::to_string(code[0] + 4)),
              std::string::npos) << m_output;
    EXPECT_EQ(U32At(code[1]), 0x05000000u); // the next record is not reached
}

TEST_F(GameLoadTest, NewerCodeIsUsedAsStored)
{
    GDWriter w = Begin();
    std::vector<size_t> code = GD_WriteCode(w, {{"qsl_a", {0x13000000u}}}, true);
    Finish(w);
    ASSERT_TRUE(Load()) << m_output;
    EXPECT_EQ(U32At(code[0]), 0x13000000u);
}

// Push-variable instructions (bit 30, type 5: a 4-byte operand) whose operands are the references.
static const uint32_t PUSH_VARIABLE = 0x45050000u;

TEST_F(GameLoadTest, OlderVariableChainsPatchExactlyTheirReferences)
{
    GDWriter w = Begin(Older());
    // Operand words carry top bits that must survive; the fourth reference is not in the chain.
    std::vector<size_t> code = GD_WriteCode(
        w, {{"qsl_a", {PUSH_VARIABLE, 0xF8000000u, PUSH_VARIABLE, 0xA8000000u, PUSH_VARIABLE, 0x00000000u,
                       PUSH_VARIABLE, 0x70000000u}}},
        false);
    size_t c = code[0];
    // Three records: a chunk of 31 bytes or less would load no variables at all.
    GD_WriteVariables(w, {{"speed_bonus", -1, 0, {c, c + 16, c + 8}}, {"unused_name", -1, 0, {}}, {"z", -1, 0, {}}},
                      false);
    Finish(w);
    // The stored words: bits 29-31 as written, the chain's 29-bit deltas below them.
    uint32_t stored[3] = {U32At(c + 4), U32At(c + 20), U32At(c + 12)};
    EXPECT_EQ(stored[0] & 0x1FFFFFFFu, 16u);
    EXPECT_EQ(stored[1] & 0x1FFFFFFFu, 0x1FFFFFF8u); // -8
    ASSERT_TRUE(Load()) << m_output;
    uint32_t id = static_cast<uint32_t>(Code_Variable_Add("speed_bonus"));
    EXPECT_EQ(U32At(c + 4), (stored[0] & 0xF8000000u) | id);
    EXPECT_EQ(U32At(c + 20), (stored[1] & 0xF8000000u) | id);
    EXPECT_EQ(U32At(c + 12), (stored[2] & 0xF8000000u) | id);
    EXPECT_EQ(U32At(c + 4) >> 29, 0x7u);
    EXPECT_EQ(U32At(c + 12) >> 29, 0x5u);
    EXPECT_EQ(U32At(c + 28), 0x70000000u); // not referenced: untouched
    EXPECT_EQ(U32At(c), 0x49050000u);      // the instruction itself: opcode 5 became 9
    EXPECT_GE(Code_Variable_Add("unused_name"), 0); // no references: resolved, nothing patched
}

TEST_F(GameLoadTest, NewerVariablesPrintCountsAndPatchWith28BitDeltas)
{
    GDWriter w = Begin();
    std::vector<size_t> code = GD_WriteCode(w, {{"qsl_a", {PUSH_VARIABLE, 0xF0000000u, PUSH_VARIABLE, 0x10000000u}}}, true);
    size_t c = code[0];
    GD_WriteVariables(w, {{"hp", -1, 3, {c + 8, c}}}, true, {4, 0, 1});
    Finish(w);
    uint32_t stored[2] = {U32At(c + 12), U32At(c + 4)};
    EXPECT_EQ(stored[0] & 0x0FFFFFFFu, 0x0FFFFFF8u); // -8 in 28 bits
    ASSERT_TRUE(Load()) << m_output;
    EXPECT_NE(m_output.find("got 4 global variables\ngot 2 instance variables\ngot 1 local variables\n"),
              std::string::npos) << m_output;
    EXPECT_GE(g_CodeVariables.instances.capacity, 2);
    uint32_t id = static_cast<uint32_t>(Code_Variable_Find("hp"));
    EXPECT_EQ(id, 100003u);
    EXPECT_EQ(U32At(c + 12), (stored[0] & 0xF8000000u) | id);
    EXPECT_EQ(U32At(c + 4), (stored[1] & 0xF8000000u) | id);
    EXPECT_EQ(U32At(c + 4) >> 28, 0xFu);
}

TEST_F(GameLoadTest, ArgumentsGetItsIdInScriptObjectMode)
{
    GDHeader h;
    h.infoFlags = 0x8000;
    GDWriter w = Begin(h);
    GD_WriteVariables(w, {{"arguments", -6, -6, {}}, {"other_thing", -1, 0, {}}}, true, {0, 2, 0});
    Finish(w);
    ASSERT_TRUE(Load()) << m_output;
    EXPECT_EQ(Code_Variable_Find("arguments"), 10000000 + 100000);
}

TEST_F(GameLoadTest, AShortVariableChunkLoadsNoVariablesAndTheLoadGoesOn)
{
    GDWriter w = Begin();
    GD_BeginChunk(w, "VARI");
    for (int i = 0; i < 7; i++)
        GD_U32(w, 5);
    GD_EndChunk(w);
    Finish(w);
    EXPECT_TRUE(Load()) << m_output;
    EXPECT_EQ(m_output.find("got "), std::string::npos);
}

TEST_F(GameLoadTest, FunctionChainsTakeTheFunctionIndexInBothLayouts)
{
    for (bool newer : {false, true}) {
        // After the rows early initialisation entered.
        uint32_t row = uint32_t(Code_Function_Count()) + 1;
        Code_Function_Add("pad", Noop, 0, false);
        Code_Function_Add("show_debug_message", Noop, 1, false);
        GDWriter w = Begin(newer ? GDHeader{} : Older());
        std::vector<size_t> code = GD_WriteCode(w, {{"qsl_a", {0x4A050000u, 0, 0x4A050000u, 0, 0x4A050000u, 0x00000123u}}}, newer);
        GD_WriteScripts(w, {{true, "scr_move", 0}});
        size_t c = code[0];
        // The older layout patches r + 4, the newer r itself.
        size_t r0 = newer ? c + 4 : c, r1 = newer ? c + 12 : c + 8;
        GD_WriteFunctions(w, {{"show_debug_message", {r0, r1}}, {"scr_move", {}}}, newer,
                          {{"qsl_a", {"i", "j"}}});
        Finish(w);
        ASSERT_TRUE(Load()) << newer << m_output;
        EXPECT_EQ(U32At(c + 4), row) << newer;
        EXPECT_EQ(U32At(c + 12), row) << newer;
        EXPECT_EQ(U32At(c + 20), 0x00000123u) << newer;
        if (newer) {
            ASSERT_EQ(g_CodeLocals.count, 1);
            const CodeLocalsEntry& locals = g_CodeLocals.entries[0];
            EXPECT_STREQ(locals.unitName, "qsl_a");
            ASSERT_EQ(locals.count, 2);
            EXPECT_STREQ(locals.localNames[1], "j");
        }
        ChunkWalk_FreeGameData();
        Code_Function_Free();
    }
}

using GameLoadDeathTest = GameLoadTest;

// Runs the load as the start-up does: an uncaught script error ends the process.
static void LoadGuarded(std::vector<uint8_t>& file)
{
    dup2(2, 1); // the report goes to standard error, where the death test reads it
    try {
        Runner_ReadHeader(file.data(), static_cast<int64_t>(file.size()));
        LoadGameData(file.data(), static_cast<int64_t>(file.size()));
    } catch (const ZyQSLException& e) {
        HandleUncaughtException(e);
    }
}

TEST_F(GameLoadDeathTest, UnresolvableNamesEndTheProcess)
{
    g_TestRunMode = true;
    GDWriter w = Begin();
    GD_WriteVariables(w, {{"too_far", 0, 0x7FFFFFF0, {}}}, true, {0, 1, 0});
    Finish(w);
    EXPECT_EXIT(LoadGuarded(m_file), testing::ExitedWithCode(1), "Unable to find variable too_far");

    GDWriter f = Begin();
    GD_WriteFunctions(f, {{"no_such_function", {}}}, true);
    Finish(f);
    EXPECT_EXIT(LoadGuarded(m_file), testing::ExitedWithCode(1), "Unable to find function no_such_function");
    g_TestRunMode = false;
}
