// Fixture for sequence-object tests: a global object holding the collector's root container, as a
// loaded game has, so that tables' roots survive collections and everything else goes with them.
#pragma once
#include <gtest/gtest.h>

#include "anim/anim_curve.h"
#include "anim/anim_setup.h"
#include "anim/sequence_manager.h"
#include "core/gc.h"
#include "core/rvalue.h"
#include "script/code_variable.h"

class AnimRootsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_GCSettings.freeMode = false;
        ZyObjectBase* global = ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, true);
        g_GlobalObject = global;
        g_GCGenerations[4].AddToSet(global);
        auto* container = new GCObjectContainer(0);
        g_GCRootContainer = container;
        global->AddObject("ObjectContainer", container, 6);
    }
    void TearDown() override
    {
        SequenceManager_FreeAll();
        if (g_GCRootContainer)
            GC_RemoveFromGenerations(g_GCRootContainer);
        GC_ReleaseGlobals();
        GC_CollectAll();
    }
};
