// Unresolvable names at load: a runtime error, then the end of the process.
#include "runner/load_error.h"

#include <cstdio>
#include <unistd.h>

#include "script/runtime_error.h"

void LoadError_UnresolvedName(const char* format, const char* name)
{
    char text[ERROR_MESSAGE_SIZE];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(text, sizeof text, format, name);
#pragma GCC diagnostic pop
    RaiseErrorText(text);
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(1);
}
