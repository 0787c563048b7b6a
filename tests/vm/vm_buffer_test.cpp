// Bytecode buffers: pre-decoding into handlers and the offset map, sharing, and the writer.
#include <gtest/gtest.h>

#include "core/memory_manager.h"
#include "gamedata/gamedata_bytecode.h"
#include "script/builtin_table.h"
#include "vm/vm_buffer.h"
#include "vm/vm_handlers.h"
#include "support/script_values.h"

namespace {

// Only its presence in the table matters: the tests here prepare code and never run it.
void Nothing(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_Release(&result);
}

class VMBufferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Emptying the table first makes "nothing" row 0 and the only row. The tests rely on both:
        // a call to 0 must resolve and a call to 7 must not.
        Code_Function_Free();
        Code_Function_Add("nothing", Nothing, 0, false);
    }
    void TearDown() override { Code_Function_Free(); }

    // Starts with room for a single word, so longer code also goes through the growth path. The
    // caller deletes the buffer.
    static VMWriteBuffer* Buffer(const std::vector<uint32_t>& words)
    {
        auto* buffer = new VMWriteBuffer(4);
        buffer->EmitWords(words.data(), int32_t(words.size()));
        return buffer;
    }
};

TEST_F(VMBufferTest, TheDecodedFormTakesAtMostTwiceTheBytesOfTheCode)
{
    // 10,000 instructions of the commonest kinds, from one-word ones to those with 8 operand bytes.
    GDBytecode a;
    int top = a.NewLabel();
    a.Bind(top);
    // Five instructions a pass, 2000 passes, gives the 10,000 counted below. The mix matters
    // because the limit is relative to code size: one-word instructions have the fewest code bytes
    // to set against their decoded entry.
    for (int i = 0; i < 2000; i++) {
        a.PushLocal(100000 + i % 7);
        a.PushImmediate(int16_t(i));
        a.Add(GD_I, GD_V);
        a.PopLocal(100000 + i % 5);
        a.B(top);
    }
    std::vector<uint32_t> words = a.Finish();
    VMWriteBuffer* buffer = Buffer(words);
    // Measured after the code bytes are stored, so the difference covers only what Prepare
    // allocates.
    int64_t before = MemoryManager::GetStats().bytesInUse;
    VMBuffer::Prepare(buffer);
    int64_t decoded = MemoryManager::GetStats().bytesInUse - before;
    EXPECT_EQ(VMBuffer_InstructionCount(buffer), 10000);
    int64_t code = int64_t(words.size()) * 4;
    EXPECT_GT(decoded, code) << "the decoded arrays are made by the preparation";
    EXPECT_LE(decoded, 2 * code) << "code " << code;
    delete buffer;
}

TEST_F(VMBufferTest, PrepareMapsInstructionStartsAndPicksTheFastHandlers)
{
    GDBytecode a;
    a.PushD(2.5);                 // 3 words
    a.PopLocal(100001);           // pop.v.v local: low 24 bits 0x55FFF9
    a.Call(100003, 0);            // a script id
    a.Call(0, 0);                 // builtin row 0
    a.Call(499999, 1);            // script taken from the stack
    a.Call(500000, 0);            // extension 0
    a.Conv(GD_I, GD_V);           // the fast int-to-variable form
    a.Break(0);                   // the breakpoint word
    a.Ret(GD_V);
    std::vector<uint32_t> words = a.Finish();
    EXPECT_EQ(words[14], 0xFFFF0000u);
    VMWriteBuffer* buffer = Buffer(words);
    VMBuffer::Prepare(buffer);
    ASSERT_NE(buffer->m_handlers, nullptr);
    EXPECT_EQ(VMBuffer_InstructionCount(buffer), 9);
    EXPECT_EQ(buffer->m_decoded->badOffset, -1);
    // One entry per code word: the instruction's index where one starts, -1 on operand words.
    // PushD fills words 0 to 2, so PopLocal starts at word 3 as instruction 1.
    const int32_t map[] = {0, -1, -1, 1, -1, 2, -1, 3, -1, 4, -1, 5, -1, 6, 7, 8};
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(buffer->m_map[i], map[i]) << "word " << i;
    // The handler follows from the call's id: a script id and a builtin row get their own fast
    // handlers, while 499999 and the extension id go through the general DoCall. This test
    // registers no script, so the choice for 100003 does not depend on one being found. The
    // breakpoint word decodes to DoPopNull.
    const VMHandler handlers[] = {DoPush, DoPopLocalFast, VM_CallScriptFast, VM_CallBuiltinFast, DoCall, DoCall,
                                  DoConvIntToVariableFast, DoPopNull, DoRet};
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(VM_HandlerAt(buffer->m_handlers[i]), handlers[i]) << "instruction " << i;
    // Comparing the pointer shows that the second call kept the arrays and did not build equal
    // ones anew.
    const uint8_t* before = buffer->m_handlers;
    VMBuffer::Prepare(buffer); // idempotent
    EXPECT_EQ(buffer->m_handlers, before);
    delete buffer;
}

TEST_F(VMBufferTest, AnEmptyBufferHasOneHandlerEntry)
{
    VMWriteBuffer* buffer = Buffer({});
    VMBuffer::Prepare(buffer);
    EXPECT_EQ(VMBuffer_InstructionCount(buffer), 0);
    // There is one entry even with no instructions, so looking up the first handler stays within
    // the array.
    EXPECT_EQ(VM_HandlerAt(buffer->m_handlers[0]), DoPopNull);
    EXPECT_EQ(buffer->m_decoded->badOffset, -1);
    delete buffer;
}

TEST_F(VMBufferTest, BuffersOverTheSameBytesShareTheArraysUntilTheLastGoes)
{
    GDBytecode a;
    a.PushImmediate(3);
    a.Ret(GD_I);
    // Holds the bytes for the other buffers and is never prepared itself, so it does not appear in
    // the sharer counts. It has to be deleted last, because the others point into its code.
    VMWriteBuffer* owner = Buffer(a.Finish());
    auto* first = new VMBuffer(owner->m_code, owner->m_size, 0, 0);
    auto* second = new VMBuffer(owner->m_code, owner->m_size, 0, 0);
    VMBuffer::Prepare(first);
    VMBuffer::Prepare(second);
    EXPECT_EQ(first->m_handlers, second->m_handlers);
    EXPECT_EQ(first->m_decoded->sharers, 2);
    // Destroying the one that prepared leaves the other's arrays alive (the sanitizer sees any use after free).
    delete first;
    // Index 1 is the Ret, the second of the two instructions; reading it touches the arrays after
    // their first user is gone.
    EXPECT_EQ(VM_HandlerAt(second->m_handlers[1]), DoRet);
    EXPECT_EQ(second->m_decoded->sharers, 1);
    // A later buffer over the same bytes joins the survivor's arrays instead of the freed ones.
    auto* third = new VMBuffer(owner->m_code, owner->m_size, 0, 0);
    VMBuffer::Prepare(third);
    EXPECT_EQ(third->m_handlers, second->m_handlers);
    // The survivor goes before the buffer that joined it, so the arrays must last until the count
    // reaches zero, whatever the order of deletion.
    delete second;
    delete third;
    // With every sharer gone the bytes decode afresh.
    auto* fourth = new VMBuffer(owner->m_code, owner->m_size, 0, 0);
    VMBuffer::Prepare(fourth);
    // The count is the evidence of a fresh decode; a new allocation may land on the old address,
    // so comparing pointers would prove nothing.
    EXPECT_EQ(fourth->m_decoded->sharers, 1);
    EXPECT_EQ(VM_HandlerAt(fourth->m_handlers[0]), DoPushImmediate);
    delete fourth;
    delete owner;
}

TEST_F(VMBufferTest, TheWriterDoublesAndKeepsWhatWasWritten)
{
    VMWriteBuffer buffer(4);
    for (uint32_t i = 0; i < 100; i++)
        buffer.Emit(i);
    buffer.EmitDouble(1.5);
    buffer.Emit64(0x1122334455667788ull);
    // 100 single words plus two each for the double and the 64-bit value make 104 words, or 416
    // bytes. Doubling from 4 passes 256, which is too small, and stops at 512.
    EXPECT_EQ(buffer.m_size, 4 * 104);
    EXPECT_EQ(buffer.m_capacity, 512);
    const auto* words = reinterpret_cast<const uint32_t*>(buffer.m_code);
    for (uint32_t i = 0; i < 100; i++)
        ASSERT_EQ(words[i], i);
    double d;
    // Copied out because the words are not a double object and may not be aligned for one.
    std::memcpy(&d, words + 100, 8);
    EXPECT_EQ(d, 1.5);
    // The low half is stored first.
    EXPECT_EQ(words[102], 0x55667788u);
    EXPECT_EQ(words[103], 0x11223344u);
}

// What Prepare refuses: the first offset that cannot run.
TEST_F(VMBufferTest, MalformedCodeIsFoundAtItsOffset)
{
    struct Case {
        const char* what;
        std::vector<uint32_t> words;
        // Byte offset of the instruction at fault, not its word index: a fault in the second word
        // is reported as 4.
        int32_t bad;
    };
    // Branch distances count words from the branch itself and sit in the low 23 bits as a signed
    // number. In the second case the branch is word 1 and goes back 2, to word -1. In the fourth,
    // word 0 plus 2 lands on the 5, the operand of the push at word 1. A branch is reported at its
    // own offset, not at its target.
    const Case cases[] = {
        {"operand past the end", {0xC0000000u /* push.d */, 0}, 0},
        {"branch before the code", {0x9E020000u, 0xB6000000u | (uint32_t(-2) & 0x7FFFFF)}, 4},
        {"branch past the end", {0xB6000003u, 0x9E020000u}, 0},
        {"branch into an operand", {0xB6000002u, 0xC0020000u, 5, 0x9C050000u}, 0},
        {"unknown opcode", {0x9E020000u, 0x42000000u}, 4},
        {"call of no builtin row", {0xD9020000u, 7}, 0},
        {"call of an unresolved function", {0xD9020000u, uint32_t(-1)}, 0},
        {"call without operand", {0x99020000u}, 0},
        {"a size that is not whole words", {0x9E020000u}, 4},
    };
    for (const Case& c : cases) {
        VMWriteBuffer* buffer = Buffer(c.words);
        if (std::string(c.what) == "a size that is not whole words") {
            // Adds half a word, for a size of 6 bytes. The first instruction is whole, so the
            // fault lies at 4, where the leftover begins.
            buffer->Reserve(2);
            buffer->m_size += 2;
        }
        VMBuffer::Prepare(buffer);
        EXPECT_EQ(buffer->m_decoded->badOffset, c.bad) << c.what;
        delete buffer;
    }
    // Branching to the end of the code is allowed, and so is a branch to itself.
    VMWriteBuffer* fine = Buffer({0xB6000001u, 0xB6000000u});
    VMBuffer::Prepare(fine);
    EXPECT_EQ(fine->m_decoded->badOffset, -1);
    delete fine;
}

} // namespace
