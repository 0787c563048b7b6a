// Variable names and ids as values and the property map ask for them. script/ fills the table from
// the game file and registers names (script/code_variable.h).
#pragma once
#include <cstdint>

// A growable list of owned name copies; entries may be null (holes).
struct CodeVariableList {
    int32_t capacity;
    int32_t count;
    int32_t growStep;
    char** entries;
    int32_t filled; // every position below this holds a name (entries are only emptied all at once)
};

template <typename K, typename V, typename Traits>
class CHashMap;
struct CHashMapStringKey;

struct CodeVariableNames {
    char** older; // older layout: position p is id 100000 + p
    int32_t olderCount;
    CodeVariableList globals;
    int32_t globalCount; // as the loader gave it
    CodeVariableList instances; // newer layout: entry p is id 100000 + p
    CHashMap<const char*, int32_t, CHashMapStringKey>* map; // name -> id, keys are owned copies
};

extern CodeVariableNames g_CodeVariables;

int32_t Code_Variable_Find(const char* name);
int32_t Code_Variable_FindSlot(void* context, const char* name);
int32_t Code_Variable_FindOrAddSlot(void* context, const char* name);
// The builtin variable's id for a builtin name, else the user slot id (added when new).
int32_t Code_Variable_FindOrAddMember(const char* name);
// Never null.
const char* Code_Variable_GetName(void* context, int32_t instanceType, int32_t id);
