// The current-argument state.
#include "script/arguments.h"

RValue* g_ArgumentValues;
int32_t g_ArgumentCount;
bool g_ArgumentRelative;
