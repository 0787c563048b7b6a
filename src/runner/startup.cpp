// Builtin registration at the end of the header pass.
#include "runner/startup.h"

#include "core/console.h"

void InitQSLFunctions()
{
    g_pStartupConsole->Output("Fini\n");
}
