// The parameter list and the launch options, before any command line is parsed.
#include "core/run_state.h"

ParameterList g_Parameters;
LaunchOptions g_LaunchOptions = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0,
    true, false, false, false, false, false};
LaunchState g_Launch;
