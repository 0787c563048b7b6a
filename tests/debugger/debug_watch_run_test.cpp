// How a watch runs while no code runs: its instance is a collector root, so it and what a watch left in
// it survive complete collections, also one in the middle of a watch; errors are caught and the error
// dialog is off for the watch's length only.
#include "support/collector_fixture.h"
#include "support/collector_probe.h"

#include <functional>
#include <vector>

#include "gamedata/gamedata_bytecode.h"
#include "instance/instance.h"
#include "script/builtin_table.h"
#include "debugger/debug_watch.h"
#include "runner/run_state.h"
#include "script/runtime_error.h"
#include "vm/vm_buffer.h"

namespace {

struct DuringWatch {
    CInstance* self = nullptr;
    bool selfMarked = false;
    bool heldRegistered = false;
};
DuringWatch s_during;
ZyObjectBase* s_held;
int32_t s_heldSlot;

void CollectNow(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    GC_CollectAll();
    s_during.self = self;
    s_during.selfMarked = CollectorProbe_IsMarked(self);
    s_during.heldRegistered = CollectorProbe_IsRegistered(s_held, s_heldSlot);
    result.real = 1;
    result.kind = VALUE_REAL;
}

struct Settings {
    bool catching = false;
    bool dialogsOff = false;
};
Settings s_settings;

void ReadSettings(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    s_settings = Settings{g_ErrorCatching, g_ErrorDialogsOff};
    result.real = 2;
    result.kind = VALUE_REAL;
}

std::vector<uint32_t> Code(const std::function<void(GDBytecode&)>& build)
{
    GDBytecode a;
    build(a);
    return a.Finish();
}

class DebugWatchRun : public CollectorTest {
protected:
    void SetUp() override
    {
        CollectorTest::SetUp();
        Code_Function_Free();
        Code_Function_Add("debug_collect_now", CollectNow, 0, false);
        Code_Function_Add("debug_read_settings", ReadSettings, 0, false);
        s_during = DuringWatch{};
    }
    void TearDown() override
    {
        if (CInstance* dummy = Debug_WatchInstance())
            if (RValue* held = dummy->FindValue("held"))
                held->kind = VALUE_UNDEFINED; // later suites' collections must not follow it
        Code_Function_Free();
        CollectorTest::TearDown();
    }
    static bool Run(const std::vector<uint32_t>& words, RValue* out)
    {
        return Debug_RunWatchCode(reinterpret_cast<const uint8_t*>(words.data()), int32_t(4 * words.size()), out);
    }
};

} // namespace

TEST_F(DebugWatchRun, TheDummyAndWhatItHoldsSurviveCollections)
{
    RValue out;
    ASSERT_TRUE(Run(Code([](GDBytecode& a) { a.PushImmediate(3); a.Ret(GD_I); }), &out));
    CInstance* dummy = Debug_WatchInstance();
    ASSERT_NE(dummy, nullptr);
    EXPECT_EQ(GC_HeldObject(GC_HELD_DEBUGGER), dummy);

    // Something a watch left in the dummy: reachable only through it.
    s_held = NewStruct();
    s_heldSlot = s_held->m_collectorSlot;
    ASSERT_TRUE(CollectorProbe_IsRegistered(s_held, s_heldSlot));
    dummy->AddObject("held", s_held, 0);

    GC_CollectAll();
    EXPECT_TRUE(CollectorProbe_IsMarked(dummy));
    EXPECT_TRUE(CollectorProbe_IsRegistered(s_held, s_heldSlot)) << "held through the dummy";

    // A collection in the middle of a watch: the watch's self is the dummy, and both stay.
    int32_t collect = -1;
    ASSERT_TRUE(Code_Function_Find("debug_collect_now", &collect));
    ASSERT_TRUE(Run(Code([&](GDBytecode& a) { a.Call(collect, 0); a.Ret(GD_V); }), &out));
    EXPECT_EQ(out.real, 1.0);
    EXPECT_EQ(s_during.self, dummy);
    EXPECT_TRUE(s_during.selfMarked);
    EXPECT_TRUE(s_during.heldRegistered);
    EXPECT_EQ(Debug_WatchInstance(), dummy) << "one dummy for the process";
}

TEST_F(DebugWatchRun, ErrorsAreCaughtAndTheDialogOffOnlyWhileAWatchRuns)
{
    int32_t read = -1;
    ASSERT_TRUE(Code_Function_Find("debug_read_settings", &read));
    bool savedDialogsOff = g_ErrorDialogsOff;
    g_ErrorDialogsOff = false;
    RValue out;
    EXPECT_TRUE(Run(Code([&](GDBytecode& a) { a.Call(read, 0); a.Ret(GD_V); }), &out));
    EXPECT_EQ(out.real, 2.0);
    EXPECT_TRUE(s_settings.catching);
    EXPECT_TRUE(s_settings.dialogsOff) << "no dialog, and no second break loop, from inside a watch";
    EXPECT_FALSE(g_ErrorCatching);
    EXPECT_FALSE(g_ErrorDialogsOff);
    g_ErrorDialogsOff = savedDialogsOff;
}
