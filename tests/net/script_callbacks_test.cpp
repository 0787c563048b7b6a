// Extension stubs, script calls queued from other threads and run by the per-step pass, instance targets.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "core/string_record.h"
#include "data/ds_builtins.h"
#include "data/ds_native.h"
#include "net/net_setup.h"
#include "net/script_callbacks.h"
#include "script/builtin_table.h"
#include "script/link_record.h"
#include "script/script.h"
#include "support/builtin_calls.h"
#include "support/script_values.h"

namespace {

std::vector<std::string> g_calls;  // one line per run: the arguments, as text
bool g_requeue;

void Recorder(CInstance*, CInstance*, RValue&, int argc, RValue** args)
{
    std::string line;
    for (int i = 0; i < argc; i++) {
        if (RValue_Kind(args[i]) == VALUE_STRING)
            line += "\"" + V_Text(*args[i]) + "\"";
        else
            line += std::to_string(static_cast<int>(args[i]->real));
        line += i + 1 < argc ? "," : "";
    }
    g_calls.push_back(line);
    if (g_requeue) {
        g_requeue = false;
        RValue again = V_Real(99);
        ScriptCallbacks_Queue(0, 1, &again);
    }
}

GameFunctionEntry g_entry = {"recorder", Recorder, nullptr};

class ScriptCallbacks : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_calls.clear();
        g_requeue = false;
        Script_Init();
        g_Scripts.count = 1;
        g_Scripts.scripts = static_cast<CScript**>(MemoryManager::Alloc(sizeof(CScript*), __FILE__, __LINE__, true));
        g_Scripts.names = static_cast<char**>(MemoryManager::Alloc(sizeof(char*), __FILE__, __LINE__, true));
        g_Scripts.scripts[0] = new CScript();
        g_Scripts.scripts[0]->m_function = &g_entry;
        ScriptCallbacks_Process();  // nothing left from an earlier test
        g_calls.clear();
    }
    void TearDown() override { Script_Init(); }
};

TEST_F(ScriptCallbacks, QueuedFromAnotherThreadRunsInTheNextPass)
{
    // Counts change only on the main thread, so the values are made and released here.
    RValue args[3] = {V_Real(2), V_String("a"), V_Real(3)};
    std::thread producer([&args] { ScriptCallbacks_Queue(0, 3, args); });
    producer.join();
    for (RValue& arg : args)
        RValue_Release(&arg);  // the queue keeps its own copy of the text
    EXPECT_TRUE(g_calls.empty());
    ScriptCallbacks_Process();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"2,\"a\",3"}));
    ScriptCallbacks_Process();
    EXPECT_EQ(g_calls.size(), 1u);
}

TEST_F(ScriptCallbacks, ManyProducersLoseNothing)
{
    std::vector<std::thread> producers;
    for (int t = 0; t < 4; t++)
        producers.emplace_back([t] {
            for (int i = 0; i < 50; i++) {
                RValue arg = V_Real(t * 100 + i);
                ScriptCallbacks_Queue(0, 1, &arg);
            }
        });
    for (std::thread& producer : producers)
        producer.join();
    ScriptCallbacks_Process();
    EXPECT_EQ(g_calls.size(), 200u);
}

TEST_F(ScriptCallbacks, ACallbackQueuedByACallbackWaitsForTheNextPass)
{
    g_requeue = true;
    RValue arg = V_Real(1);
    ScriptCallbacks_Queue(0, 1, &arg);
    ScriptCallbacks_Process();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"1"}));
    ScriptCallbacks_Process();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"1", "99"}));
}

// The queue is none of the game's ds_queues: a producer thread never reaches the ds tables, which the
// main thread grows and shrinks without a lock, and a game that clears or destroys every queue it can
// see loses no queued call.
TEST_F(ScriptCallbacks, QueuedCallsLiveOutsideTheGamesQueues)
{
    int32_t live = DsQueue_CountLive();
    RValue args[2] = {V_Real(5), V_String("kept")};
    std::thread producer([&args] { ScriptCallbacks_Queue(0, 2, args); });
    producer.join();
    EXPECT_EQ(DsQueue_CountLive(), live) << "queueing made no ds_queue";
    int32_t own = DsQueue_Create();
    DsQueue_EnqueueValues(own, 1, 1.0, nullptr);
    int32_t count = 0;
    DsQueue_GetTable(&count);
    for (int32_t i = 0; i < count; i++) {
        if (!DsQueue_Get(i))
            continue;
        DsQueue_Clear(i);
        Builtin_CallFunction(F_DsQueueDestroy, {V_Real(i)});
    }
    EXPECT_EQ(DsQueue_CountLive(), 0);
    ScriptCallbacks_Process();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"5,\"kept\""}));
    for (RValue& arg : args)
        RValue_Release(&arg);
}

TEST_F(ScriptCallbacks, UnknownScriptsAreSkipped)
{
    RValue seven = V_Real(7);
    ScriptCallbacks_Queue(42, 1, &seven);  // no such script: its run is skipped, not called
    ScriptCallbacks_Queue(0, 1, &seven);
    ScriptCallbacks_Process();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"7"}));
}

TEST_F(ScriptCallbacks, TargetInstances)
{
    auto* self = reinterpret_cast<CInstance*>(&g_calls);
    auto* other = reinterpret_cast<CInstance*>(&g_requeue);
    EXPECT_EQ(Platform_FindTargetInstance(-1, self, other), self);
    EXPECT_EQ(Platform_FindTargetInstance(-2, self, other), other);
    EXPECT_EQ(Platform_FindTargetInstance(-3, self, other), nullptr);
    EXPECT_EQ(Platform_FindTargetInstance(12345, self, other), nullptr);   // no such object
    EXPECT_EQ(Platform_FindTargetInstance(100123, self, other), nullptr);  // no such instance
}

TEST(ExtensionStubs, AnswerZeroAndEmptyText)
{
    PlatformServices_RegisterFunctions();
    RValue args[4] = {V_Real(1), V_String("x"), V_Real(3), V_Real(4)};
    RValue result = Builtin_CallIndex(Builtin_Index("extension_stubfunc_real"), 4, args);
    EXPECT_EQ(RValue_Kind(&result), VALUE_REAL);
    EXPECT_EQ(result.real, 0.0);
    result = Builtin_CallIndex(Builtin_Index("extension_stubfunc_string"), 4, args);
    EXPECT_EQ(RValue_Kind(&result), VALUE_STRING);
    EXPECT_EQ(V_Text(result), "");
    RValue_Release(&result);
    for (RValue& arg : args)
        RValue_Release(&arg);
    Code_Function_Free();
}

} // namespace
