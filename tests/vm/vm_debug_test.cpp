// Debugging aids of the interpreter: the breakpoint table, the disassembler and source lines.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/memory_manager.h"
#include "script/code_variable.h"
#include "vm/vm_breakpoints.h"
#include "vm/vm_disassemble.h"
#include "vm/vm_opcodes.h"
#include "vm/source_lines.h"
#include "script/code_tables.h"
#include "support/vm_fixture.h"

namespace {

// Each test starts from an empty breakpoint table and ends with the code restored. Entries are
// keyed by code address; arming patches the code in place, and disarming puts the saved words
// back.
class VMDebugTest : public VMFixture {
protected:
    void SetUp() override
    {
        VMFixture::SetUp();
        VM_Init();
        g_VMBreakpointRearmSuppressed = false;
    }
    void TearDown() override
    {
        // Disarming has to come before VM_Init: the saved words live in the table, and once it is
        // emptied nothing could restore the patched code.
        VM_Breakpoints_Disarm();
        VM_Init();
        VMFixture::TearDown();
    }

    // A prepared unit of n push.i / popz pairs, ending in a return of 5.
    CCode* LongUnit(int pairs)
    {
        // Both instructions of a pair are one 4-byte word, so every multiple of 4 in the unit is
        // an instruction start. LongUnit(4) gives 4 * 8 + 8 = 40 bytes, with the push of 1 at
        // offset 8.
        GDBytecode a;
        for (int i = 0; i < pairs; i++) {
            a.PushImmediate(int16_t(i));
            a.Popz(GD_I);
        }
        a.PushImmediate(5);
        a.Ret(GD_I);
        CCode* code = Unit(a);
        // Unprepared code takes no breakpoints, so the unit is prepared here and tests can add
        // them at once.
        VMBuffer::Prepare(code->m_buffer);
        return code;
    }

    static uint8_t* At(CCode* code, int32_t offset) { return const_cast<uint8_t*>(code->m_buffer->m_code) + offset; }
    // Copies the bytes instead of reading a uint32_t through a byte pointer, which alignment and
    // aliasing rules do not allow in general.
    static uint32_t WordAt(CCode* code, int32_t offset)
    {
        uint32_t w;
        std::memcpy(&w, code->m_buffer->m_code + offset, 4);
        return w;
    }
};

TEST_F(VMDebugTest, TheTableKeepsOneEntryPerAddressAndLeavesTheLastUnused)
{
    CCode* code = LongUnit(200);
    VMBreakpoint* first = VM_Breakpoint_Add(At(code, 8), 0, nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(VM_Breakpoint_Add(At(code, 8), 0, nullptr), first);
    EXPECT_EQ(VM_Breakpoint_Find(At(code, 8)), first);
    // Adding only records the word. The code still holds it, because nothing is patched until
    // VM_Breakpoints_Arm.
    EXPECT_EQ(first->savedWord, WordAt(code, 8));
    // Offset 8 already took one entry, so the loop starts at 1 and fills the rest. With 255 usable
    // entries the last one goes to 8 + 4 * 254 = 1024, well inside the unit's 1608 bytes.
    for (int i = 1; i < VM_BREAKPOINT_USABLE; i++)
        ASSERT_NE(VM_Breakpoint_Add(At(code, 8 + 4 * i), 0, nullptr), nullptr) << i;
    // Offset 1028 is an instruction start like the others, so null here means a full table and not
    // a bad address.
    EXPECT_EQ(VM_Breakpoint_Add(At(code, 8 + 4 * VM_BREAKPOINT_USABLE), 0, nullptr), nullptr) << "the 256th";
    EXPECT_EQ(g_VMBreakpoints[VM_BREAKPOINT_COUNT - 1].address, reinterpret_cast<uint8_t*>(VM_BREAKPOINT_FREE));
    VM_Breakpoint_Remove(At(code, 12));
    EXPECT_EQ(VM_Breakpoint_Find(At(code, 12)), nullptr);
    // The address refused above now fits, because removing offset 12 gave its entry back.
    EXPECT_NE(VM_Breakpoint_Add(At(code, 8 + 4 * VM_BREAKPOINT_USABLE), 0, nullptr), nullptr) << "a freed entry";
    // The shutdown step keeps the table; the next start-up's step empties it.
    VM_Shutdown();
    EXPECT_EQ(VM_Breakpoint_Find(At(code, 8)), first);
    VM_Init();
    EXPECT_EQ(VM_Breakpoint_Find(At(code, 8)), nullptr);
}

TEST_F(VMDebugTest, OnlyInstructionStartsOfPreparedCodeTakeBreakpoints)
{
    GDBytecode a;
    a.PushD(2.5); // a word and eight operand bytes
    a.Ret(GD_D);
    CCode* code = Unit(a);
    uint8_t loose[16] = {};
    EXPECT_EQ(VM_Breakpoint_Add(At(code, 0), 0, nullptr), nullptr) << "not prepared yet";
    VMBuffer::Prepare(code->m_buffer);
    EXPECT_NE(VM_Breakpoint_Add(At(code, 0), 0, nullptr), nullptr);
    // Offset 4 is aligned to a word, so alignment alone does not decide: push.d covers offsets 0
    // to 11, and the next instruction starts at 12.
    EXPECT_EQ(VM_Breakpoint_Add(At(code, 4), 0, nullptr), nullptr) << "operand bytes";
    EXPECT_EQ(VM_Breakpoint_Add(At(code, 2), 0, nullptr), nullptr) << "inside a word";
    EXPECT_NE(VM_Breakpoint_Add(At(code, 12), 0, nullptr), nullptr);
    EXPECT_EQ(VM_Breakpoint_Add(loose, 0, nullptr), nullptr) << "memory that is no code";
}

TEST_F(VMDebugTest, ArmingWritesTheBreakWordAndDisarmingRestoresEveryWord)
{
    CCode* code = LongUnit(4);
    // One element per word, indexed by offset / 4: the breakpoints at 4 and 16 cover before[1] and
    // before[4].
    std::vector<uint32_t> before;
    for (int32_t o = 0; o < code->m_buffer->m_size; o += 4)
        before.push_back(WordAt(code, o));
    VM_Breakpoint_Add(At(code, 4), 0, nullptr);
    VM_Breakpoint_Add(At(code, 16), 0, nullptr);
    VM_Breakpoints_Arm();
    EXPECT_EQ(WordAt(code, 4), VM_BREAKPOINT_WORD);
    EXPECT_EQ(WordAt(code, 16), VM_BREAKPOINT_WORD);
    EXPECT_EQ(WordAt(code, 8), before[2]);
    VM_Breakpoints_Disarm();
    for (int32_t o = 0; o < code->m_buffer->m_size; o += 4)
        EXPECT_EQ(WordAt(code, o), before[size_t(o / 4)]) << o;
    // While this flag is set, arming leaves the code alone even though both entries are still in
    // the table.
    g_VMBreakpointRearmSuppressed = true;
    VM_Breakpoints_Arm();
    EXPECT_EQ(WordAt(code, 4), before[1]);
    g_VMBreakpointRearmSuppressed = false;
}

TEST_F(VMDebugTest, AProgramRunsAlikeWithBreakpointsArmed)
{
    GDBytecode a;
    int loop = a.NewLabel(), done = a.NewLabel();
    a.PushD(0);
    a.PopLocal(100000);
    a.Bind(loop);
    a.PushLocal(100000);
    a.PushD(10);
    // The loop goes on while the local is below 10, so the body runs at 0, 2.5, 5 and 7.5 and the
    // add is reached four times. These values are exact in a double, so the result can be compared
    // for equality.
    a.Set(1, GD_D, GD_V);
    a.Bf(done);
    a.PushLocal(100000);
    int32_t addAt = a.Here() + 16; // after push.d of 2.5 (12 bytes) and the conversion
    a.PushD(2.5);
    a.Conv(GD_D, GD_V);
    a.Add(GD_V, GD_V);
    a.PopLocal(100000);
    a.B(loop);
    a.Bind(done);
    a.PushLocal(100000);
    a.Ret(GD_V);
    CCode* code = Unit(a, 0, 1);
    // The plain run gives the reference result. It must also come before the breakpoints are
    // added, since it leaves the unit prepared.
    double plain = RunReal(code);
    ASSERT_EQ(plain, 10.0);
    // Checks the hand-computed offset, so that a change in instruction lengths fails here and not
    // as a puzzling refusal below.
    ASSERT_EQ(VM_Opcode(WordAt(code, addAt)), uint32_t(OP_ADD));
    ASSERT_NE(VM_Breakpoint_Add(At(code, addAt), 0, nullptr), nullptr);
    ASSERT_NE(VM_Breakpoint_Add(At(code, 0), 0, nullptr), nullptr);
    VM_Breakpoints_Arm();
    // A stop must still execute the instruction whose word was replaced, or the sum would change.
    // A breakpoint that stayed disarmed after its first stop would also give 10, hence the two
    // checks that follow.
    EXPECT_EQ(RunReal(code), plain);
    EXPECT_TRUE(g_VMBreakpointsArmed) << "armed again after every stop";
    EXPECT_EQ(WordAt(code, addAt), VM_BREAKPOINT_WORD);
}

// A console that keeps what it is given.
class TextConsole : public tagIConsole {
public:
    bool IsOpen() override { return true; }
    // Appends each piece without adding a newline, so line breaks come from the caller's format. A
    // piece over 1023 characters is cut in text, while the return value is still its full length.
    int Output(const char* format, ...) override
    {
        char buffer[1024];
        va_list list;
        va_start(list, format);
        int n = std::vsnprintf(buffer, sizeof buffer, format, list);
        va_end(list);
        text += buffer;
        return n;
    }
    std::string text;
};

// Only lends its name to function index 0; the bytecode that calls it is disassembled and not run.
void Nothing(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    result = V_Real(0);
}

TEST_F(VMDebugTest, DisassemblyOfEveryOperandForm)
{
    Code_Function_Add("show_debug_message", Nothing, 1, false);
    static constexpr char kImage[] = "\0\0\0\0\x01\0\0\0\x0c\0\0\0\x02\0\0\0hi\0";
    CodeStrings_SetTable(reinterpret_cast<const uint8_t*>(kImage), 4, 1);
    GDBytecode a;
    int label = a.NewLabel();
    a.PushImmediate(-3);
    a.B(label);
    a.PushD(1.5);
    a.Call(0, 1);
    a.Call(100000, 0);
    a.Bind(label);
    a.PushVar(-1, 5, GD_REF_PLAIN);
    a.PushVar(0, 5, GD_REF_NO_INDEX);
    a.PushS(0);
    a.PushE(7);
    a.Break(-1);
    a.Word(0x01000000);
    CCode* code = Unit(a);
    TextConsole console;
    VM_Disassemble("test", code->m_buffer, &console);
    // The listing is already text by now, so the string table can go; left set, it would carry
    // over into later tests.
    CodeStrings_SetTable(nullptr, 0, 0);
    // The name is looked up, not spelled out, so the expected text follows whatever variable has
    // this index.
    const char* x = Code_Variable_GetName(nullptr, -1, 5);
    std::string self = std::string("$") + x + "$";
    // Every line: offset and word, the bytes to column 36, the mnemonic to column 46, the operand.
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < console.text.size()) {
        size_t end = console.text.find('\n', start);
        lines.push_back(console.text.substr(start, end - start));
        start = end + 1;
    }
    ASSERT_EQ(lines.size(), 11u) << console.text;
    // The word is printed as a number and then as bytes in memory order, so 8402fffd reappears as
    // fdff0284.
    EXPECT_EQ(lines[0], "[00000000] 8402fffd : fdff0284      push.i.i  -3");
    // The branch counts in words from its own offset: 4 + 8 * 4 = 36, printed as the absolute
    // target 0x24.
    EXPECT_EQ(lines[1], "[00000004] b6000008 : 080000b6      b         0x00000024");
    // Long instructions run past both columns: nothing pads them.
    EXPECT_EQ(lines[2], "[00000008] c0000000 : 000000c0000000000000f83fpush.d1.500000");
    // Eight bytes take 16 digits after the 22-character prefix, so the mnemonic starts at column
    // 38, not 36, and is then padded to 46 as usual.
    EXPECT_EQ(lines[3], "[00000014] d9020001 : 010002d900000000call.i  show_debug_message");
    // An index with no registered function is printed as its number.
    EXPECT_EQ(lines[4], "[0000001c] d9020000 : 000002d9a0860100call.i  100000");
    EXPECT_EQ(lines[5], "[00000024] c005ffff : ffff05c0050000a0push.v  " + self);
    EXPECT_EQ(lines[6], "[0000002c] c0050000 : 000005c005000080push.v  $unknown$");
    EXPECT_EQ(lines[7], "[00000034] c0060000 : 000006c000000000push.s  \"hi\"");
    EXPECT_EQ(lines[8], "[0000003c] c00f0007 : 07000fc0      push.e    7");
    // The operand is formed like a branch target: 0x40 + (-1) * 4 = 0x3c.
    EXPECT_EQ(lines[9], "[00000040] ffffffff : ffffffff      chkindex  0x0000003c");
    EXPECT_EQ(lines[10], "[00000044] 01000000 : 00000001      unknown.d.d");
    // For opcode 0xFF the second argument selects the name, and a value without a name of its own
    // falls back to "break".
    EXPECT_STREQ(VM_OpcodeName(0xFF, -3), "popaf");
    EXPECT_STREQ(VM_OpcodeName(0xFF, 5), "break");
    EXPECT_STREQ(VM_OpcodeName(0x01, 0), "unknown");
}

TEST_F(VMDebugTest, DebugEntriesAndSourceLines)
{
    EXPECT_EQ(VM_FindDebugEntry(nullptr, 0), nullptr);
    // The first word counts the words after it, and those form pairs of bytecode offset and
    // character offset: (4, 0), (12, 6) and (20, 13).
    const uint32_t record[] = {6, 4, 0, 12, 6, 20, 13};
    VMDebugLines lines = SourceLines_OfRecord(reinterpret_cast<const uint8_t*>(record), sizeof record);
    ASSERT_EQ(lines.count, 3);
    VMDebugLines short_ = SourceLines_OfRecord(reinterpret_cast<const uint8_t*>(record), 7);
    EXPECT_EQ(VM_FindDebugEntry(&short_, 4), nullptr) << "under 8 bytes";
    EXPECT_EQ(VM_FindDebugEntry(&lines, 0), nullptr) << "before the first entry";
    EXPECT_EQ(VM_FindDebugEntry(&lines, 4)->characterOffset, 0u);
    // An entry holds until the next one begins: 19 lies between 12 and 20, so the entry at 12
    // answers. The last entry has no upper end.
    EXPECT_EQ(VM_FindDebugEntry(&lines, 19)->characterOffset, 6u);
    EXPECT_EQ(VM_FindDebugEntry(&lines, 400)->characterOffset, 13u);
    // Records are file input: counts past the record or odd ones give no lines.
    const uint32_t tooLong[] = {1000, 4, 0};
    EXPECT_EQ(SourceLines_OfRecord(reinterpret_cast<const uint8_t*>(tooLong), sizeof tooLong).count, 0);
    const uint32_t odd[] = {3, 4, 0, 8};
    EXPECT_EQ(SourceLines_OfRecord(reinterpret_cast<const uint8_t*>(odd), sizeof odd).count, 0);

    // Character offsets count UTF-8 characters: "h\xc3\xa9llo\n" is six of them.
    const char* text = "h\xc3\xa9llo\nworld\n #line scr_a 10\nfourth\n";
    VMDebugEntry second = {0, 6};
    EXPECT_STREQ(VM_SourceLineText(&second, text), "world");
    EXPECT_STREQ(VM_SourceLineText(nullptr, text), "<unknown source line>");
    EXPECT_EQ(VM_SourceLineNumber(nullptr, text, nullptr), -1);
    EXPECT_EQ(VM_SourceLineNumber(&second, text, nullptr), 2);
    // Character 14 lies inside the " #line" line, which starts at 12. An entry need not point at
    // the start of its line.
    VMDebugEntry third = {0, 14};
    char* name = nullptr;
    EXPECT_EQ(VM_SourceLineNumber(&third, text, &name), 10);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "scr_a");
    // The returned name belongs to the caller and is freed through MemoryManager.
    MemoryManager::Free(name);
    VMDebugEntry fourth = {0, 31};
    // The pointer still holds its old value here, so the null checked next must have been written
    // by this call.
    EXPECT_EQ(VM_SourceLineNumber(&fourth, text, &name), 11);
    EXPECT_EQ(name, nullptr);
    EXPECT_STREQ(VM_SourceLineText(&fourth, text), "fourth");

    // A long line is cut to the buffer.
    std::string longLine(5000, 'x');
    VMDebugEntry start = {0, 0};
    EXPECT_EQ(std::strlen(VM_SourceLineText(&start, longLine.c_str())), size_t(VM_SOURCE_LINE_SIZE - 1));
}

} // namespace

namespace {

void Fail(RValue&, CInstance*, CInstance*, int, RValue*)
{
    RaiseError("it failed");
}

// The struct a run's error throws: its line, script and long message.
struct Thrown {
    // Stays -1 if nothing is thrown or the struct has no line, which keeps those cases apart from
    // the 0 of an error without debug lines.
    double line = -1;
    std::string script, longMessage;
};

// Runs the unit and copies the members out of the thrown struct. If nothing is thrown, the run's
// result is released and the defaults are returned.
Thrown ThrownBy(VMDebugTest* t, CCode* code)
{
    Thrown out;
    try {
        RValue r = t->RunUnit(code);
        RValue_Release(&r);
    } catch (ZyQSLException& e) {
        if (RValue_Kind(&e.value) == VALUE_OBJECT) {
            if (RValue* v = e.value.obj->FindValue("line"))
                out.line = RValue_Kind(v) == VALUE_INT32 ? v->v32 : v->real;
            if (RValue* v = e.value.obj->FindValue("script"))
                out.script = V_Text(*v);
            if (RValue* v = e.value.obj->FindValue("longMessage"))
                out.longMessage = V_Text(*v);
        }
        // The catcher releases the thrown value, and only after the members found inside it have
        // been read.
        RValue_Release(&e.value);
    }
    return out;
}

TEST_F(VMDebugTest, ErrorsInBytecodeNameTheirSourceLine)
{
    Code_Function_Add("fail", Fail, 0, false);
    GDBytecode a;
    a.PushImmediate(1);
    a.Popz(GD_I);
    a.Call(0, 0); // at offset 8
    a.Ret(GD_V);
    CCode* code = Unit(a, 0, 0, 0, "qsl_Script_broken");
    // Without debug lines: the unit's name.
    Thrown plain = ThrownBy(this, code);
    EXPECT_EQ(plain.line, 0);
    EXPECT_EQ(plain.script, "qsl_Script_broken");
    // 22 is the length of the expected ending, both newlines included.
    EXPECT_EQ(plain.longMessage.substr(plain.longMessage.size() - 22), "\nat qsl_Script_broken\n");

    const uint32_t record[] = {4, 0, 0, 8, 6}; // the call is on the "#line" line, which names it
    // The unit only points at this local array, so the pointer is cleared at the end of the test,
    // before the unit can outlive it.
    code->m_debugLines = reinterpret_cast<const uint8_t*>(record);
    code->m_debugLineBytes = sizeof record;
    code->m_sourceText = "a = 1\n #line qsl_Object_ship_Step_7 20\nfail()\n";
    Thrown located = ThrownBy(this, code);
    EXPECT_EQ(located.line, 20);
    EXPECT_EQ(located.script, "qsl_Object_ship_Step_7");
    EXPECT_NE(located.longMessage.find("action number 7\n"), std::string::npos) << located.longMessage;
    // The two spaces after the dash are the separator and the source line's own leading space.
    const std::string tail = " at qsl_Object_ship_Step_7 (line 20) -  #line qsl_Object_ship_Step_7 20\n";
    EXPECT_EQ(located.longMessage.substr(located.longMessage.size() - tail.size()), tail) << located.longMessage;

    // The line after it counts on from its number; it carries no name, so the unit's name stands.
    const uint32_t next[] = {2, 8, 39};
    code->m_debugLines = reinterpret_cast<const uint8_t*>(next);
    code->m_debugLineBytes = sizeof next;
    Thrown after = ThrownBy(this, code);
    EXPECT_EQ(after.line, 21);
    EXPECT_EQ(after.script, "qsl_Script_broken");
    EXPECT_NE(after.longMessage.find(" at qsl_Script_broken (line 21) - fail()\n"), std::string::npos) << after.longMessage;

    // A damaged record gives no debug information.
    const uint32_t damaged[] = {400, 0, 0};
    code->m_debugLines = reinterpret_cast<const uint8_t*>(damaged);
    code->m_debugLineBytes = sizeof damaged;
    EXPECT_EQ(ThrownBy(this, code).script, "qsl_Script_broken");
    code->m_debugLines = nullptr;
}

} // namespace
