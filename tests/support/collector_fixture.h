// Fixture for collection tests: a root container in generation 4, default collector settings, a clock
// that tests may script, and the collector thread settled and stopped from handing over at the end.
#pragma once
#include <gtest/gtest.h>

#include "core/gc_collect.h"
#include "core/gc_thread.h"
#include "support/object_fixture.h"

class CollectorTest : public ObjectTest {
public:
    static bool Registered(const ZyObjectBase* object, int32_t slot)
    {
        return slot >= 0 && slot < g_GCObjectTable.capacity && g_GCObjectTable.objects[slot] == object;
    }

    // A clock always past any deadline: every clock check ends the step.
    static int64_t LateClock()
    {
        static int64_t t = 1000000000;
        return t += 1000000;
    }

protected:
    void SetUp() override
    {
        ObjectTest::SetUp();
        g_GCSettings = GCSettings{true, false, 0, GC_DEFAULT_SLICE_BUDGET, 0, 0, false, -1, 0.0f, false, false};
        GC_SetClock(nullptr);
        g_GCNewObjectGeneration = 4;
        m_container = new GCObjectContainer(0);
        g_GCNewObjectGeneration = 0;
        g_GCRootContainer = m_container;
        g_GCGenerations[4].AddToSet(m_container);
    }
    void TearDown() override
    {
        if (g_GCSettings.freeMode) {
            GC_WaitForThread();
            GC_MergeThreadResults();
        }
        GC_SetClock(nullptr);
        // The container is no root once the generations are reset: a later case in this process must
        // make its own rather than root into this one, which its first collection frees.
        if (g_GCRootContainer == m_container)
            g_GCRootContainer = nullptr;
        ObjectTest::TearDown();
    }

    // Free mode on, with the real "GC Thread".
    static void UseThread()
    {
        GC_StartThread();
        ASSERT_TRUE(GC_ThreadStarted());
        GC_SetFreeMode(true);
    }

    static ZyObjectBase* NewStruct()
    {
        return ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    }

    GCObjectContainer* m_container = nullptr;
};
