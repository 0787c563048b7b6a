// The collector's stress period for one scope: a case that needs a collection at every new object (or
// none, around a state no collection may walk) sets it here and the run's own period returns after.
#pragma once
#include <cstdint>

#include "core/gc_stress.h"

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
