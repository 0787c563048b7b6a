// What the floors below read of the debugger link, which the link (debugger/) writes.
#include "core/debugger_link.h"

DbgServer* g_DebugServer;
DebuggerLinkFlags g_DebuggerLinkFlags;
