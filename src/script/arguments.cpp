// The current-argument state.
#include "script/vm_state.h"

RValue* g_ArgumentValues;
int32_t g_ArgumentCount;
bool g_ArgumentRelative;
