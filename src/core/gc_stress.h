// A switch for tests: a complete collection before every N-th new collected object, so that whatever
// the runtime holds outside the object graph must be a root at any allocation. 0 (the default): off.
#pragma once
#include <cstdint>

extern int32_t g_GCStressPeriod;
