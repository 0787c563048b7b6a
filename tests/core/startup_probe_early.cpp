// A static initialiser of another file that writes to the log console before main.
#include "core/console.h"

namespace {
struct EarlyWriter {
    EarlyWriter() { g_pLogConsole->Output("early=printed\n"); }
};
const EarlyWriter s_earlyWriter;
} // namespace
