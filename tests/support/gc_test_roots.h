// The collector in tests: the stress period for one scope, and a root container for a case's lifetime
// that holds what the case makes.
#pragma once
#include <cstdint>
#include <vector>

#include "core/gc.h"
#include "core/gc_generation.h"
#include "core/gc_stress.h"
#include "core/rvalue.h"

// A case that needs a collection at every new object (or none, around a state no collection may walk)
// sets the period here and the run's own period returns after.
class GCStressScope {
public:
    explicit GCStressScope(int32_t period)
        : m_before(g_GCStressPeriod)
    {
        g_GCStressPeriod = period;
    }
    ~GCStressScope() { g_GCStressPeriod = m_before; }
    GCStressScope(const GCStressScope&) = delete;
    GCStressScope& operator=(const GCStressScope&) = delete;

private:
    int32_t m_before;
};

// The root container the game-data load makes in play, made for a case when none is there: what the
// runtime roots (prototypes, functions) and what the case keeps live through every collection while it
// runs. Fixtures mixed into one case share the first one made.
class GCTestRootContainer {
public:
    GCTestRootContainer()
    {
        if (g_GCRootContainer)
            return;
        int32_t generation = g_GCNewObjectGeneration;
        g_GCNewObjectGeneration = 4;
        m_container = new GCObjectContainer(0);
        g_GCNewObjectGeneration = generation;
        g_GCGenerations[4].AddToSet(m_container);
        g_GCRootContainer = m_container;
    }
    ~GCTestRootContainer()
    {
        if (!m_container)
            return;
        GC_RemoveFromGenerations(m_container);
        if (g_GCRootContainer == m_container)
            g_GCRootContainer = nullptr;
    }
    GCTestRootContainer(const GCTestRootContainer&) = delete;
    GCTestRootContainer& operator=(const GCTestRootContainer&) = delete;

private:
    GCObjectContainer* m_container = nullptr;
};

// Holds what a case made for the rest of the case, as a room or a variable would in play, so it lives
// through every collection the case's calls start (the stress run collects at every new object).
template <class T>
T* Keep(T* object)
{
    GC_AddRoot(object);
    return object;
}
inline RValue Keep(RValue value)
{
    uint32_t kind = RValue_Kind(&value);
    if (kind == VALUE_ARRAY)
        GC_AddRoot(value.arr);
    else if (kind == VALUE_OBJECT || kind == VALUE_ACCESSOR)
        GC_AddRoot(value.obj);
    return value;
}

// Holds the values a case hands to a call for the scope, as the caller's stack slots hold arguments in
// play; the list must not grow or move meanwhile.
class GCValueRoots {
public:
    explicit GCValueRoots(const std::vector<RValue>& values)
        : m_count(int32_t(values.size()))
    {
        for (const RValue& value : values)
            GC_PushLocalRoot(reinterpret_cast<uintptr_t>(&value));
    }
    ~GCValueRoots() { t_GCLocalRoots.count -= m_count; }
    GCValueRoots(const GCValueRoots&) = delete;
    GCValueRoots& operator=(const GCValueRoots&) = delete;

private:
    int32_t m_count;
};
