// Fixture for object and collector tests: fresh variable names and an idle collector in play.
#pragma once
#include <gtest/gtest.h>

#include "core/array.h"
#include "core/gc.h"
#include "core/gc_generation.h"
#include "core/gc_mark.h"
#include "core/gc_state.h"
#include "core/gc_table.h"
#include "core/object_base.h"
#include "core/rvalue.h"
#include "script/builtin_variable.h"
#include "script/code_variable.h"

// Gives each object or collector test empty variable tables, reset generations and a collector
// that is not running. SetUp and TearDown both reset the collector's global state, so a test may
// leave a collection half done. A test calls StartCollection to pose as the middle of a collection
// without running one, then checks the effect on objects and remembered sets. The remaining
// helpers build values and look up names.
class ObjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Variable_BuiltIn_Init();
        Code_Variable_Free();
        Code_Variable_Init(0, 0, 0);
        IdleCollector();
        g_GCNewObjectGeneration = 0;
        g_CurrentArrayOwner = 0;
        for (GCGeneration& g : g_GCGenerations)
            g.Reset();
    }
    void TearDown() override
    {
        IdleCollector();
        g_GCNewObjectGeneration = 0;
        g_CurrentArrayOwner = 0;
        GC_ClearGrayList();
        for (GCGeneration& g : g_GCGenerations)
            g.Reset();
        Code_Variable_Free();
        Variable_Shutdown();
    }

    static void IdleCollector()
    {
        // The epoch is left out on purpose of the reset: StartCollection raises it, so a later
        // collection does not reuse the number of an earlier one.
        g_GCState.markingGeneration = GC_NO_GENERATION;
        g_GCState.inProgress = false;
        g_GCState.generation = 0;
        g_GCState.rangeLow = 0;
        g_GCState.rangeHigh = 0;
        g_GCState.forceMark = false;
    }

    // A collection of `generation` in progress over [low, high) in a new epoch.
    static void StartCollection(int32_t generation, int32_t low, int32_t high)
    {
        // Only the state is set; nothing is marked or swept here. With low 0 and high 3 the range
        // covers 0, 1 and 2.
        g_GCState.epoch++;
        g_GCState.inProgress = true;
        g_GCState.generation = generation;
        g_GCState.markingGeneration = generation;
        g_GCState.rangeLow = low;
        g_GCState.rangeHigh = high;
    }

    // The same name gives the same slot within a test, but SetUp rebuilds the table, so an id must
    // not be kept from one test to another.
    static int32_t Id(const char* name) { return Code_Variable_FindOrAddSlot(nullptr, name); }

    static bool InSet(int generation, ZyObjectBase* object)
    {
        // A generation may have no set yet, which counts as not containing the object.
        GCObjectSet* set = g_GCGenerations[generation].rememberedSet;
        return set && set->Find(object) != nullptr;
    }

    static RValue Real(double d)
    {
        RValue v;
        v.real = d;
        v.flags = 0;
        v.kind = VALUE_REAL;
        return v;
    }
    static RValue Object(ZyObjectBase* object)
    {
        RValue v;
        v.obj = object;
        v.flags = 0;
        v.kind = VALUE_OBJECT;
        return v;
    }
};
