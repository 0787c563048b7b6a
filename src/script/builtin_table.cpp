// Builtin function table: registration, replacement, lookup by name and shutdown.
#include "script/builtin_table.h"

#include <cstring>

#include "core/console.h"
#include "core/memory_manager.h"
#include "script/script.h"

// Keeps builtin functions as rows in one growing array and answers for them by index. Registration
// appends, so a row's index is the count at the time it was added and holds until the table is
// freed, while its address may move when the array grows. Lookup turns a name into an index whose
// range tells scripts, extension functions and builtin rows apart, and the argument count query
// splits the index by the same ranges.
BuiltinFunctionTable g_BuiltinFunctions;

static constexpr int32_t BUILTIN_TABLE_GROWTH = 500;

// Rows that hand their argument values on to game code as its arguments (scripts, constructors), or
// release or clear one: called always with copies, so the caller's values stay as they were.
static const char* const HANDS_ON_ARGUMENTS[] = {"script_execute", "@@new@@", "@@NewQSLObject@@", "@@delete@@",
                                                 "@@ForInIteratorDelete@@"};

static bool Code_Function_HandsOnArguments(const char* name)
{
    for (const char* listed : HANDS_ON_ARGUMENTS)
        if (std::strcmp(listed, name) == 0)
            return true;
    return false;
}

void Code_Function_Add(const char* name, BuiltinFunction function, int argCount, bool flag)
{
    (void)flag;
    BuiltinFunctionTable& t = g_BuiltinFunctions;
    // Room is made in steps of 500 rows: the first registration allocates 500, the 501st grows the
    // block to 1000. Growing may move the block, which ends the life of row pointers taken
    // earlier.
    if (t.count >= t.capacity) {
        t.capacity += BUILTIN_TABLE_GROWTH;
        size_t bytes = sizeof(BuiltinFunctionRecord) * static_cast<size_t>(t.capacity);
        void* block = t.rows ? MemoryManager::ReAlloc(t.rows, bytes, __FILE__, __LINE__)
                             : MemoryManager::Alloc(bytes, __FILE__, __LINE__, false);
        t.rows = static_cast<BuiltinFunctionRecord*>(block);
    }
    BuiltinFunctionRecord& row = t.rows[t.count];
    size_t length = std::strlen(name);
    if (length >= BUILTIN_NAME_SIZE) {
        g_pLogConsole->Output("Builtin function name too long, cut to %d characters: %s\n", BUILTIN_NAME_SIZE - 1, name);
        length = BUILTIN_NAME_SIZE - 1;
    }
    std::memcpy(row.name, name, length);
    row.name[length] = '\0';
    row.function = function;
    row.argCount = argCount;
    // Tested on the stored name, after any cut; Code_Function_SetHandOn later refuses rows where
    // this is false.
    row.handsOnArguments = Code_Function_HandsOnArguments(row.name);
    row.handOn = nullptr;
    t.count++;
}

static int32_t Code_Function_FindRow(const char* name)
{
    const BuiltinFunctionTable& t = g_BuiltinFunctions;
    for (int32_t i = 0; i < t.count; i++)
        if (std::strcmp(t.rows[i].name, name) == 0)
            return i;
    return -1;
}

// Swaps the function of the earliest row with that name and leaves its argument count and handOn
// entry as they were. An unknown name changes nothing.
void Code_Function_Replace(const char* name, BuiltinFunction function)
{
    int32_t row = Code_Function_FindRow(name);
    if (row >= 0)
        g_BuiltinFunctions.rows[row].function = function;
}

void Code_Function_SetHandOn(const char* name, BuiltinHandOnFunction function)
{
    int32_t row = Code_Function_FindRow(name);
    if (row >= 0 && g_BuiltinFunctions.rows[row].handsOnArguments)
        g_BuiltinFunctions.rows[row].handOn = function;
}

bool Code_Function_Find(const char* name, int32_t* index)
{
    *index = FUNCTION_INDEX_NONE;
    if (!name || !name[0])
        return false;
    int32_t script = Script_Find(name);
    if (script >= 0) {
        *index = FUNCTION_INDEX_SCRIPT + script;
        return true;
    }
    int32_t extension = Extension_FindFunctionId(name);
    if (extension >= 0) {
        *index = FUNCTION_INDEX_EXTENSION + extension;
        return true;
    }
    *index = Code_Function_FindRow(name);
    // A failed row search gives -1, the same value as FUNCTION_INDEX_NONE, so a miss leaves the
    // marker in place.
    return *index >= 0;
}

void Function_GetInfo(int32_t index, const BuiltinFunctionRecord** record, BuiltinFunction* function,
                      int32_t* argCount)
{
    if (index < 0 || index >= g_BuiltinFunctions.count)
        return;
    const BuiltinFunctionRecord& row = g_BuiltinFunctions.rows[index];
    if (record)
        *record = &row;
    if (function)
        *function = row.function;
    if (argCount)
        *argCount = row.argCount;
}

int32_t Code_Function_Count()
{
    return g_BuiltinFunctions.count;
}

int32_t Code_Function_GetArgCount(int32_t index)
{
    // The highest range is tested first, since an extension index would also pass the script test:
    // 500003 asks for extension id 3, 100007 gives -1.
    if (index >= FUNCTION_INDEX_EXTENSION)
        return Extension_GetArgCount(index - FUNCTION_INDEX_EXTENSION);
    if (index >= FUNCTION_INDEX_SCRIPT)
        return -1;
    if (index < 0 || index >= g_BuiltinFunctions.count)
        return -100;
    return g_BuiltinFunctions.rows[index].argCount;
}

void Code_Function_Free()
{
    BuiltinFunctionTable& t = g_BuiltinFunctions;
    if (t.rows)
        MemoryManager::Free(t.rows);
    // Reset together, so that lookups find no rows and a later registration starts again with a
    // fresh allocation.
    t.rows = nullptr;
    t.count = 0;
    t.capacity = 0;
}
