// For targets that run a collection after every input: a global object in the oldest generation's set
// holding the root container, as the game-data load makes them, so the prototypes a target keeps live.
#pragma once
#include "core/gc.h"
#include "core/gc_generation.h"
#include "core/object_base.h"
#include "core/rvalue.h"
#include "script/code_variable.h"

inline void CollectedRoots_Install()
{
    ZyObjectBase* global = ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, true);
    g_GlobalObject = global;
    g_GCGenerations[4].AddToSet(global);
    g_GCRootContainer = new GCObjectContainer(0);
    global->AddObject("ObjectContainer", g_GCRootContainer, 6);
}
