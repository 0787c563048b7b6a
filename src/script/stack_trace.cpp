// The script stack-trace list head.
#include "script/stack_trace.h"

StackTraceFrame** g_pStackTraceHead;
