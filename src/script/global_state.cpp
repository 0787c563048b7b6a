// The global-declared flags (one byte per global variable id from 100000 on).
#include "script/code_variable.h"

#include "core/memory_manager.h"

// Answers whether a global variable id has been declared, from an owned array of flag bytes that
// Variable_Global_InitDeclared replaces with a clear one.
GlobalDeclaredFlags g_GlobalDeclared;

static constexpr int32_t GLOBAL_DECLARED_START_LENGTH = 10000;

void GlobalState_FreeDeclared()
{
    MemoryManager::Free(g_GlobalDeclared.bytes);
    g_GlobalDeclared = GlobalDeclaredFlags{};
}

void Variable_Global_InitDeclared()
{
    GlobalState_FreeDeclared();
    g_GlobalDeclared.bytes = static_cast<uint8_t*>(
        MemoryManager::Alloc(GLOBAL_DECLARED_START_LENGTH, __FILE__, __LINE__, true));
    g_GlobalDeclared.length = GLOBAL_DECLARED_START_LENGTH;
}

bool Variable_Global_IsDeclared(int32_t id)
{
    // Widened first, so a very negative id cannot overflow the subtraction. Id 100003 reads byte
    // 3; id 110000 is past the starting length and counts as undeclared, as does every id before
    // set-up.
    int64_t p = static_cast<int64_t>(id) - VARIABLE_ID_USER_BASE;
    return p >= 0 && p < g_GlobalDeclared.length && g_GlobalDeclared.bytes[p] != 0;
}
