// The named-constant table: definitions, the game's option constants and lookups by name.
#include "script/code_constant.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "core/console.h"
#include "core/gc.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "format/game_header.h"

// Keeps constants in two parallel arrays, with a name and its value at the same index, to which
// Code_Constant_Define appends. Option texts arrive through Code_Constant_Prepare and are trimmed
// and checked before they are added as reals. A repeated name is appended, not replaced; both
// lookups scan from the end, so the newest entry answers.
ConstantTable g_Constants;

void Code_Constant_Define(const char* name, const RValue* value)
{
    // The new count is stored only at the end, once name and value are in place. Both arrays grow
    // together, with room for 0, 16, 40, then 76 entries.
    int32_t n = g_Constants.count + 1;
    if (n > g_Constants.capacity) {
        int32_t capacity = g_Constants.capacity + g_Constants.capacity / 2 + 16;
        g_Constants.names = static_cast<char**>(
            MemoryManager::ReAlloc(g_Constants.names, sizeof(char*) * capacity, __FILE__, __LINE__));
        g_Constants.values = static_cast<RValue*>(
            MemoryManager::ReAlloc(g_Constants.values, sizeof(RValue) * capacity, __FILE__, __LINE__));
        g_Constants.capacity = capacity;
    }
    // The table owns its copy of the name, so Code_Constant_DefineFromText can free its own buffer
    // right after the call.
    size_t length = std::strlen(name) + 1;
    char* copy = static_cast<char*>(MemoryManager::Alloc(length, __FILE__, __LINE__, false));
    std::memcpy(copy, name, length);
    g_Constants.names[g_Constants.count] = copy;
    GC_PushContext(nullptr);
    RValue_InitCopy(&g_Constants.values[g_Constants.count], value);
    GC_PopContext(1);
    g_Constants.count = n;
}

void Code_Constant_DefineReal(const char* name, double value)
{
    RValue v;
    v.real = value;
    v.flags = 0;
    v.kind = VALUE_REAL;
    Code_Constant_Define(name, &v);
}

static bool Constant_IsNameStart(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool Code_Constant_DefineFromText(const char* text)
{
    // Read as unsigned, bytes from 0x80 up do not count as below '!' where char is signed.
    const unsigned char* start = reinterpret_cast<const unsigned char*>(text);
    while (*start != 0 && *start < '!')
        start++;
    size_t length = std::strlen(reinterpret_cast<const char*>(start));
    while (length > 0 && start[length - 1] < '!')
        length--;
    char* name = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, false));
    std::memcpy(name, start, length);
    name[length] = '\0';
    // Text made only of blanks is down to length 0 by now and is refused; "x2" passes, "2x" does
    // not.
    bool valid = length > 0 && Constant_IsNameStart(start[0]);
    for (size_t i = 1; valid && i < length; i++)
        valid = Constant_IsNameStart(start[i]) || (start[i] >= '0' && start[i] <= '9');
    if (valid) {
        Code_Constant_DefineReal(name, 0.0);
    } else {
        // The name is the trimmed text, which may be any length.
        size_t size = length + 64;
        // The fixed words take 29 characters and the terminator one, so the 64 extra bytes are
        // enough for a name of any length.
        char* message = static_cast<char*>(MemoryManager::Alloc(size, __FILE__, __LINE__, false));
        std::snprintf(message, size, "Constant name %s  is not valid.", name);
        ShowMessage(message);
        MemoryManager::Free(message);
    }
    MemoryManager::Free(name);
    return valid;
}

// Names accepted before the failing one stay defined.
bool Code_Constant_Prepare()
{
    for (int32_t i = 0; i < g_GameOptions.constantCount; i++)
        if (!Code_Constant_DefineFromText(g_GameOptions.constantNames[i]))
            return false;
    return true;
}

// The result points into the values array, which a later definition may move, so it must not be
// kept across one.
const RValue* Code_Constant_Find(const char* name)
{
    for (int32_t i = g_Constants.count - 1; i >= 0; i--)
        if (std::strcmp(g_Constants.names[i], name) == 0)
            return &g_Constants.values[i];
    return nullptr;
}

const RValue* Code_Constant_FindNoCase(const char* name)
{
    for (int32_t i = g_Constants.count - 1; i >= 0; i--)
        if (strcasecmp(g_Constants.names[i], name) == 0)
            return &g_Constants.values[i];
    return nullptr;
}

void Code_Constant_Free()
{
    for (int32_t i = 0; i < g_Constants.count; i++) {
        MemoryManager::Free(g_Constants.names[i]);
        RValue_Release(&g_Constants.values[i]);
    }
    MemoryManager::Free(g_Constants.names);
    MemoryManager::Free(g_Constants.values);
    g_Constants = ConstantTable{nullptr, nullptr, 0, 0};
}
