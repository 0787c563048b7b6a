// Script table lookups and script calls.
#include "script/script.h"

#include <alloca.h>

#include <cstring>

#include "core/rvalue.h"
#include "script/arguments.h"

ScriptTable g_Scripts;

int32_t Script_Find(const char* name)
{
    for (int32_t i = g_Scripts.count - 1; i >= 0; i--)
        if (g_Scripts.scripts[i] && g_Scripts.names[i] && std::strcmp(g_Scripts.names[i], name) == 0)
            return i;
    return -1;
}

namespace {
// Puts the running script's arguments back on every exit, exceptions included.
struct ArgumentStateGuard {
    RValue* values = g_ArgumentValues;
    int32_t count = g_ArgumentCount;
    ~ArgumentStateGuard()
    {
        g_ArgumentValues = values;
        g_ArgumentCount = count;
    }
};
}

bool Script_Perform(int32_t index, CInstance* self, CInstance* other, int argc, RValue& result,
                    const ScriptArguments* arguments)
{
    if (index >= 100000)
        index -= 100000;
    if (index < 0 || index >= g_Scripts.count || !g_Scripts.scripts[index])
        return false;
    const GameFunctionEntry* entry = g_Scripts.scripts[index]->m_function;
    if (!entry || !entry->function)
        return false;
    RValue* values = arguments ? arguments->values : nullptr;
    ArgumentStateGuard saved;
    g_ArgumentValues = values;
    g_ArgumentCount = argc;
    RValue** pointers = argc > 0 && values ? static_cast<RValue**>(alloca(sizeof(RValue*) * argc)) : nullptr;
    for (int i = 0; pointers && i < argc; i++)
        pointers[i] = &values[i];
    entry->function(self, other, result, argc, pointers);
    return true;
}
