// The current interpreter state.
#include "script/vm/vm_exec.h"

VMExec* g_pCurrentExec;

bool g_VMTrace;
