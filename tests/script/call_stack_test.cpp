// debug_get_callstack and the call-stack text.
#include "script/stack_trace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/rvalue.h"
#include "support/builtin_calls.h"
#include "support/script_values.h"

namespace {

// Frames innermost first, as {name, stored line}.
class CallStack : public ::testing::Test {
protected:
    // The global points at a member of the fixture, which is gone once the test ends.
    void TearDown() override { g_pStackTraceHead = nullptr; }

    // The frames are linked only after the move, when their addresses no longer change. They hold
    // plain pointers to the names, so the names must outlive the calls.
    void SetFrames(std::vector<StackTraceFrame> frames)
    {
        m_frames = std::move(frames);
        for (size_t i = 0; i < m_frames.size(); i++)
            m_frames[i].next = i + 1 < m_frames.size() ? &m_frames[i + 1] : nullptr;
        m_head = m_frames.empty() ? nullptr : &m_frames[0];
        // The global is the address of the head pointer and not of a frame, which is why m_head
        // has to be a member.
        g_pStackTraceHead = &m_head;
    }

    // The result as texts, the real 0 shown as "0" and anything else as "?".
    static std::vector<std::string> Call(std::vector<RValue> args)
    {
        RValue result = Builtin_CallFunction(F_DebugGetCallstack, std::move(args));
        EXPECT_EQ(RValue_Kind(&result), VALUE_ARRAY);
        std::vector<std::string> texts;
        for (int32_t i = 0; i < result.arr->m_length; i++) {
            RValue* e = &result.arr->m_items[i];
            if (RValue_Kind(e) == VALUE_STRING)
                texts.push_back(V_Text(*e));
            else
                texts.push_back(RValue_Kind(e) == VALUE_REAL && e->real == 0 ? "0" : "?");
            // Each element is released after its text has been copied out.
            RValue_Release(e);
        }
        return texts;
    }

    std::vector<StackTraceFrame> m_frames;
    StackTraceFrame* m_head = nullptr;
};

using Texts = std::vector<std::string>;

TEST_F(CallStack, FramesInnermostFirstThenZero)
{
    VariableNamesScope names;
    SetFrames({{nullptr, "inner", 4}, {nullptr, "middle", 11}, {nullptr, "outer", 2}});
    // Stored lines count from 0 and shown lines from 1, so 4 becomes "inner:5".
    EXPECT_EQ(Call({}), (Texts{"inner:5", "middle:12", "outer:3", "0"}));
    EXPECT_EQ(Call({V_Real(2)}), (Texts{"inner:5", "middle:12", "0"}));
    // A maximum of zero or less gives no frames, and one above the depth gives all three; the
    // closing 0 stays either way.
    EXPECT_EQ(Call({V_Real(0)}), (Texts{"0"}));
    EXPECT_EQ(Call({V_Real(-3)}), (Texts{"0"}));
    EXPECT_EQ(Call({V_Real(50)}), (Texts{"inner:5", "middle:12", "outer:3", "0"}));

    SetFrames({{nullptr, "bare", -1}, {nullptr, nullptr, 4}, {nullptr, "first", 0}});
    EXPECT_EQ(Call({}), (Texts{"bare", ":5", "first:1", "0"}));

    // A long name grows the scratch text.
    std::string longName(300, 'n');
    SetFrames({{nullptr, longName.c_str(), 122}});
    EXPECT_EQ(Call({}), (Texts{longName + ":123", "0"}));

    // Two ways to have no frames: first a head that is null, then no head pointer at all.
    SetFrames({});
    EXPECT_EQ(Call({}), (Texts{"0"}));
    g_pStackTraceHead = nullptr;
    EXPECT_EQ(Call({}), (Texts{"0"}));
    EXPECT_STREQ(VM_GetCallStackText(), "");
}

TEST_F(CallStack, DefaultMaximumIsOneHundred)
{
    VariableNamesScope names;
    std::vector<StackTraceFrame> frames(150, StackTraceFrame{nullptr, "f", -1});
    SetFrames(frames);
    Texts texts = Call({});
    // Of the 150 frames 100 are listed, and the closing 0 makes 101.
    ASSERT_EQ(texts.size(), 101u);
    EXPECT_EQ(texts[99], "f");
    EXPECT_EQ(texts[100], "0");
    EXPECT_STREQ(VM_GetCallStackText(), "");
}

} // namespace
