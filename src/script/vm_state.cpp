// The interpreter's running state: the current run and the run flags, which the interpreter writes.
#include "script/vm_state.h"

VMExec* g_pCurrentExec;
bool g_VMTrace;
bool g_VMUnsetReadAllowed;
bool g_VMCheckingLoop;
bool g_VMBadRefsIgnore;
int64_t g_VMInstructionBudget;
