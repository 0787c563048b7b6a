// Code records without compiled code become bytecode units: scripts run them with their arguments.
#include "support/game_load_fixture.h"

#include <algorithm>
#include <cstring>

#include "gamedata/gamedata_bytecode.h"
#include "core/rvalue.h"
#include "object/global_variables.h"
#include "runner/script_prepare.h"
#include "script/code_unit.h"
#include "script/code_variable.h"
#include "script/script.h"
#include "vm/vm_buffer.h"
#include "script/code_tables.h"
#include "vm/source_lines.h"
#include "core/memory_manager.h"
#include "support/script_values.h"

namespace {

// The older layout numbers the opcodes' low five bits differently; its loader converts them back.
std::vector<uint32_t> ToOlderOpcodes(const std::vector<uint32_t>& words, const std::vector<bool>& isWord)
{
    static const int newToOld[32] = {0, -1, -1, -1, -1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11,
                                     12, 13, 14, 15, 16, 17, 23, 24, 25, 26, 27, 28, 29, 30, -1, 31};
    std::vector<uint32_t> out = words;
    for (size_t i = 0; i < words.size(); i++)
        if (isWord[i])
            out[i] = (words[i] & 0xE0FFFFFFu) | uint32_t(newToOld[(words[i] >> 24) & 0x1F]) << 24;
    return out;
}

// The arguments summed into the local "total" (a VARI reference), which is read back and handed
// to the builtin "identity" (a FUNC reference) whose result is returned.
GDBytecode SumOfArguments(std::vector<bool>* isWord)
{
    GDBytecode a;
    a.PushVar(-13, 0);
    a.PushVar(-13, 1);
    a.Add();
    a.PushVar(-13, 2);
    a.Add();
    a.Pop(GD_V, GD_V, -7, 0);  // words 8, 9
    a.PushVar(-7, 0);          // words 10, 11
    a.Call(0, 1);              // words 12, 13
    a.Ret(GD_V);
    *isWord = {true, false, true, false, true, true, false, true, true, false, true, false, true, false, true};
    return a;
}

void Identity(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc > 0)
        RValue_InitCopy(&result, &args[0]);
}

class BytecodeUnits : public GameLoadTest {
protected:
    size_t c = 0;
    uint32_t m_identityRow = 0;
    double SumInLayout(bool newer)
    {
        GDHeader header;
        if (!newer)
            header.version = 13;
        // Early initialisation's camera rows come first; "identity" is the second row after them.
        m_identityRow = uint32_t(Code_Function_Count()) + 1;
        Code_Function_Add("pad", Identity, 1, false);
        Code_Function_Add("identity", Identity, 1, false);
        GDWriter w = Begin(header);
        GD_WriteScripts(w, {{true, "sum", 0}});
        std::vector<bool> isWord;
        std::vector<uint32_t> words = SumOfArguments(&isWord).Finish();
        GDCode unit{"qsl_Script_sum", newer ? words : ToOlderOpcodes(words, isWord)};
        unit.args = 3;
        c = GD_WriteCode(w, {unit}, newer)[0];
        GD_WriteVariables(w, {{"total", -7, 0, {c + 4 * 8, c + 4 * 10}}, {"b", -1, 1, {}}, {"c", -1, 2, {}}}, newer,
                          {0, 2, 1});
        // The newer layout's function references point at the operand, the older's at the instruction.
        GD_WriteFunctions(w, {{"identity", {newer ? c + 4 * 13 : c + 4 * 12}}}, newer);
        Finish(w);
        EXPECT_TRUE(Load()) << m_output;
        EXPECT_TRUE(Script_Prepare());
        CScript* script = Script_Get(0);
        EXPECT_NE(script, nullptr);
        if (!script || !script->m_code || !script->m_code->m_buffer)
            return -1;
        EXPECT_STREQ(script->m_code->m_name, "qsl_Script_sum");
        EXPECT_EQ(script->m_code->m_argCount, newer ? 3 : 0);
        RValue values[3] = {V_Real(1), V_Real(2), V_Real(3)};
        ScriptArguments arguments{3, values};
        RValue result = V_Real(0);
        EXPECT_TRUE(Script_Perform(100000, nullptr, nullptr, 3, result, &arguments));
        double sum = RValue_Kind(&result) == VALUE_REAL ? result.real : -2;
        RValue_Release(&result);
        // The references were patched with the local's id.
        EXPECT_EQ(U32At(c + 4 * 9) & 0x07FFFFFFu, 100000u); // the first user id
        EXPECT_EQ(U32At(c + 4 * 11) & 0x07FFFFFFu, 100000u); // the first user id
        EXPECT_EQ(U32At(c + 4 * 13), m_identityRow);
        return sum;
    }
};

TEST_F(BytecodeUnits, AScriptSumsItsArgumentsInTheNewerLayout)
{
    EXPECT_EQ(SumInLayout(true), 6.0);
}

TEST_F(BytecodeUnits, AScriptSumsItsArgumentsInTheOlderLayout)
{
    EXPECT_EQ(SumInLayout(false), 6.0);
}

TEST_F(BytecodeUnits, RecordsKeepTheirCountsFlagsAndEntryAndMayShareBytecode)
{
    GDWriter w = Begin();
    GDBytecode a;
    a.Exit();
    a.PushImmediate(9);
    a.Ret(GD_I);
    std::vector<uint32_t> words = a.Finish();
    GDCode first{"qsl_first", words, 5};
    first.args = 2;
    first.flags = 5;
    GDCode second{"qsl_second", words};
    second.entry = 4;
    second.shareWith = 0;
    std::vector<size_t> starts = GD_WriteCode(w, {first, second}, true);
    EXPECT_EQ(starts[0], starts[1]);
    Finish(w);
    ASSERT_TRUE(Load()) << m_output;
    CCode one(0, 0);
    CCode two(int32_t(0x80000001u), 0);
    ASSERT_NE(one.m_buffer, nullptr);
    ASSERT_NE(two.m_buffer, nullptr);
    EXPECT_EQ(one.m_localCount, 5);
    EXPECT_EQ(one.m_argCount, 2);
    EXPECT_EQ(one.m_argFlags, 5);
    EXPECT_EQ(two.m_entryOffset, 4);
    EXPECT_EQ(two.m_argFlags, CODE_FLAG_STATICS);
    EXPECT_EQ(one.m_buffer->m_code, two.m_buffer->m_code); // over the image, not a copy
    EXPECT_EQ(one.m_buffer->m_code, m_file.data() + starts[0]);
    VMBuffer::Prepare(one.m_buffer);
    VMBuffer::Prepare(two.m_buffer);
    EXPECT_EQ(one.m_buffer->m_handlers, two.m_buffer->m_handlers);
    RValue r = V_Real(0);
    Code_ExecuteUnit(nullptr, nullptr, &two, &r, 0);
    EXPECT_EQ(r.v32, 9);
}

// Without compiled code the global object takes its slots from the variables VARI names.
TEST_F(BytecodeUnits, GlobalsOfAGameWithoutCompiledCodeHoldTheirValues)
{
    GDWriter w = Begin();
    GD_WriteScripts(w, {{true, "keeps", 0}});
    GDBytecode a;
    a.PushD(5);
    a.Pop(GD_V, GD_V, -5, 0);   // words 3, 4
    a.PushVar(-5, 0);           // words 5, 6
    a.Ret(GD_V);
    c = GD_WriteCode(w, {{"qsl_Script_keeps", a.Finish()}}, true)[0];
    GD_WriteVariables(w, {{"kept", -5, 0, {c + 4 * 3, c + 4 * 5}}}, true, {1, 0, 0});
    Finish(w);
    ASSERT_TRUE(Load()) << m_output;
    ASSERT_TRUE(Script_Prepare());
    RValue result = V_Real(0);
    ScriptArguments none{0, nullptr};
    EXPECT_TRUE(Script_Perform(100000, nullptr, nullptr, 0, result, &none));
    EXPECT_EQ(result.real, 5.0);
    RValue stored = V_Kind(VALUE_UNDEFINED);
    EXPECT_TRUE(Variable_Global_Get(Code_Variable_Find("kept"), INT32_MIN, &stored, false, false));
    EXPECT_EQ(RValue_ToReal(&stored), 5.0);
}

} // namespace

namespace {

// A debug file as the loader keeps it: a memory-manager copy handed over to the debug-info tables.
void LoadDebugFile(const std::vector<uint8_t>& bytes)
{
    auto* data = static_cast<uint8_t*>(MemoryManager::Alloc(bytes.size(), __FILE__, __LINE__, false));
    std::memcpy(data, bytes.data(), bytes.size());
    DebugInfo_Load(data, int64_t(bytes.size()));
}

} // namespace

// A unit made while a debug file is loaded carries its debug lines and source text; a damaged or missing
// entry gives the unit none, and a unit whose index the file does not cover has none either.
TEST_F(BytecodeUnits, UnitsTakeTheirLinesAndSourceFromTheDebugFile)
{
    GDWriter w = Begin();
    GDBytecode a;
    a.PushImmediate(1);
    a.Ret(GD_I);
    GD_WriteCode(w, {{"qsl_first", a.Finish()}, {"qsl_second", a.Finish()}, {"qsl_third", a.Finish()}}, true);
    Finish(w);
    ASSERT_TRUE(Load()) << m_output;

    struct Case {
        const char* name;
        GDDebugInfo debug;
        bool lines[3];
        const char* source[3];  // null: none
    };
    GDDebugInfo whole;
    whole.entries = {0, 1};
    whole.offsets = {-1, -2};
    whole.records = {GD_DebugLineRecord({{0, 0}, {8, 6}}), GD_DebugLineRecord({{0, 0}})};
    whole.sources = {"a = 1\nreturn a\n", ""};
    GDDebugInfo noTable = whole;
    noTable.sources.clear();
    noTable.script = {9, 0, 0, 0};  // a count of 9 with no offsets behind it
    const Case cases[] = {
        {"whole", whole, {true, true, false}, {"a = 1\nreturn a\n", nullptr, nullptr}},
        {"no source table", noTable, {true, true, false}, {nullptr, nullptr, nullptr}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadDebugFile(GD_DebugInfoFile(c.debug));
        for (int32_t index = 0; index < 3; index++) {
            CCode unit(index, 0);
            ASSERT_NE(unit.m_buffer, nullptr);
            EXPECT_EQ(unit.m_debugLines != nullptr, c.lines[index]) << index;
            if (unit.m_debugLines) {
                EXPECT_EQ(SourceLines_OfRecord(unit.m_debugLines, unit.m_debugLineBytes).count, index == 0 ? 2 : 1);
            }
            EXPECT_STREQ(unit.GetSourceText(), c.source[index] ? c.source[index] : "") << index;
        }
        DebugInfo_Free();
    }

    // A source entry whose length runs past the file's end, and a debug record that is not word-aligned.
    std::vector<uint8_t> file = GD_DebugInfoFile(whole);
    const char text[] = "a = 1\nreturn a\n";
    auto found = std::search(file.begin(), file.end(), text, text + sizeof text - 1);
    ASSERT_NE(found, file.end());
    uint32_t huge = 0x7FFFFFF0u;
    std::memcpy(&*found - 4, &huge, 4);
    LoadDebugFile(file);
    EXPECT_STREQ(CCode(0, 0).GetSourceText(), "");
    DebugInfo_Free();
    GDDebugInfo unaligned = whole;
    unaligned.offsets = {-1, 0};
    std::vector<uint8_t> moved = GD_DebugInfoFile(unaligned);
    uint32_t offset;
    std::memcpy(&offset, moved.data() + 16 + 4 + 4 * 2 + 4, 4);  // file and chunk headers; DBGI: count, two entries, count
    offset += 1;
    std::memcpy(moved.data() + 16 + 4 + 4 * 2 + 4, &offset, 4);
    LoadDebugFile(moved);
    EXPECT_EQ(CCode(0, 0).m_debugLines, nullptr);
    DebugInfo_Free();
}
