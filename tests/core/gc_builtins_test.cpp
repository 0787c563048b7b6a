// The collector builtins: the collect request, the switch, the per-step budget and the statistics
// struct read from the generations and the object table.
#include <gtest/gtest.h>

#include <vector>

#include "support/collector_fixture.h"
#include "core/array.h"
#include "core/gc.h"
#include "core/gc_table.h"
#include "support/builtin_calls.h"
#include "support/script_values.h"

namespace {

using GCBuiltins = CollectorTest;
using GcBuiltin = void (*)(RValue&, CInstance*, CInstance*, int, RValue*);

RValue CallGc(GcBuiltin f, std::vector<RValue> args = {})
{
    return Builtin_CallFunction(f, std::move(args));
}

// Reads a numeric member of the statistics struct. A missing one is recorded as a failure and
// yields -12345, so the caller's comparison fails too instead of a null pointer being read.
double Member(const RValue& stats, const char* name)
{
    const RValue* v = V_Member(stats, name);
    EXPECT_NE(v, nullptr) << name;
    if (!v)
        return -12345;
    EXPECT_EQ(RValue_Kind(v), VALUE_REAL) << name;
    return v->real;
}

TEST_F(GCBuiltins, TargetFrameTimeIsTheSliceBudgetNeverNegative)
{
    CallGc(F_GcTargetFrameTime, {V_Int64(2500)});
    RValue r = CallGc(F_GcGetTargetFrameTime);
    EXPECT_EQ(RValue_Kind(&r), VALUE_INT64);
    EXPECT_EQ(r.v64, 2500);
    // A real is accepted as well as an int64. The negative value is stored as 0, and the getter
    // still answers with an int64.
    CallGc(F_GcTargetFrameTime, {V_Real(-5)});
    r = CallGc(F_GcGetTargetFrameTime);
    EXPECT_EQ(RValue_Kind(&r), VALUE_INT64);
    EXPECT_EQ(r.v64, 0);
}

TEST_F(GCBuiltins, EnableSwitchesAutomaticCollection)
{
    CallGc(F_GcEnable, {V_Bool(false)});
    EXPECT_FALSE(g_GCSettings.autoCollect);
    EXPECT_EQ(CallGc(F_GcIsEnabled).real, 0);
    CallGc(F_GcEnable, {V_Real(1)});
    EXPECT_EQ(CallGc(F_GcIsEnabled).real, 1);
}

TEST_F(GCBuiltins, CollectAsksForACompleteGenerationThreeCollectionAtTheNextStep)
{
    ZyObjectBase* dead = NewStruct();
    // The slot is noted now because the object must not be read once the collection has freed it.
    int32_t slot = dead->m_collectorSlot;
    CallGc(F_GcCollect);
    EXPECT_TRUE(g_GCSettings.forceRequest);
    EXPECT_EQ(g_GCSettings.nextTarget, 3);
    EXPECT_TRUE(Registered(dead, slot)); // nothing happened yet
    // -1 names no generation, so the step takes up the pending request and its target of 3.
    GC_Collect(-1);
    EXPECT_FALSE(Registered(dead, slot));
    EXPECT_EQ(g_GCSettings.lastCollected, 3);

    RValue stats = CallGc(F_GcGetStats);
    EXPECT_EQ(Member(stats, "generation_collected"), 3);
    EXPECT_EQ(Member(stats, "gc_frame"), g_GCSettings.collectionCount);
    EXPECT_EQ(Member(stats, "objects_touched"), g_GCGenerations[3].touched);
    EXPECT_EQ(Member(stats, "objects_collected"), g_GCGenerations[3].collected);
    RValue_Release(&stats);
}

TEST_F(GCBuiltins, StatsBeforeAnyCollection)
{
    for (int i = 0; i < 7; i++)
        NewStruct();
    // Counted before the call, since the sum checked below has to match the table as it stood
    // before the result struct was made.
    int32_t live = g_GCObjectTable.liveCount;
    RValue stats = CallGc(F_GcGetStats);
    ASSERT_EQ(RValue_Kind(&stats), VALUE_OBJECT);
    EXPECT_EQ(Member(stats, "objects_touched"), 0);
    EXPECT_EQ(Member(stats, "objects_collected"), 0);
    EXPECT_EQ(Member(stats, "traversal_time"), 0);
    EXPECT_EQ(Member(stats, "num_generations"), 5);
    // No value is compared here: the call itself checks that the member exists and is a real.
    Member(stats, "collection_time");
    const RValue* perGeneration = V_Member(stats, "num_objects_in_generation");
    // These three checks stop the test before the loop below could read a missing or shorter
    // array.
    ASSERT_NE(perGeneration, nullptr);
    ASSERT_EQ(RValue_Kind(perGeneration), VALUE_ARRAY);
    ASSERT_EQ(RefDynamicArrayOfRValue::Length(perGeneration->arr), 5);
    double sum = 0;
    for (int32_t g = 0; g < 5; g++)
        sum += perGeneration->arr->m_items[g].real;
    EXPECT_EQ(sum, live);
    // The structs were made in generation 0, the root container lives in generation 4.
    EXPECT_GE(perGeneration->arr->m_items[0].real, 7);
    // With no collection run yet, nothing has been promoted; the container is in generation 4 from
    // the start.
    EXPECT_GE(perGeneration->arr->m_items[4].real, 1);
    RValue_Release(&stats);
}

} // namespace
