// The collector's stress switch read from the environment: VANTREL_GC_STRESS=N makes a complete
// collection before every N-th new collected object for the whole run, so a suite run that way shows
// every value the runtime holds outside the object graph without a root.
#include <algorithm>
#include <cstdlib>

#include "core/gc_stress.h"

namespace {

const bool kStressSwitchRead = [] {
    const char* period = std::getenv("VANTREL_GC_STRESS");
    g_GCStressPeriod = period ? std::max(0, std::atoi(period)) : 0;
    return true;
}();

} // namespace
