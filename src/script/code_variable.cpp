// Variable names and ids: the name lists, the name-to-id map, registration and reverse lookup.
#include "script/code_variable.h"

#include <cstring>
#include <new>

#include "core/hash_map.h"
#include "core/memory_manager.h"
#include "core/text.h"
#include "format/game_file.h"
#include "script/builtin_variable.h"
#include "script/vm_state.h"
#include "script/code_tables.h"

CodeVariableNames g_CodeVariables;

static constexpr int32_t CODE_VARIABLE_GROW_STEP = 8;
static constexpr int32_t CODE_VARIABLE_MAP_CELLS = 128;
// Positions the instance list grows to on registration; an index beyond both this and the list's
// own capacity is recorded in the map only.
static constexpr int32_t CODE_VARIABLE_LIST_REACH = 65536;

// The shared name records of user ids, with the name text each was made from: a record stands only
// while the id still has that text.
namespace {
struct NameString {
    const char* source;
    RefString* record;
};
}
static NameString* s_NameStrings;
static int32_t s_NameStringCount;

static RefString* CodeVariable_NewNameRecord(const char* name)
{
    size_t length = std::strlen(name);
    RefString* record = RefString_CreateInline(length);
    std::memcpy(record->text, name, length);
    return record;
}

static void CodeVariable_FreeNameStrings()
{
    for (int32_t i = 0; i < s_NameStringCount; i++)
        if (s_NameStrings[i].record)
            RefString_Release(s_NameStrings[i].record);
    MemoryManager::Free(s_NameStrings);
    s_NameStrings = nullptr;
    s_NameStringCount = 0;
}

static void CodeVariable_FreeList(CodeVariableList* list)
{
    CodeVariable_FreeNameStrings(); // their texts are about to go
    for (int32_t i = 0; i < list->count; i++)
        MemoryManager::Free(list->entries[i]);
    MemoryManager::Free(list->entries);
    *list = CodeVariableList{0, 0, CODE_VARIABLE_GROW_STEP, nullptr, 0};
}

static void CodeVariable_SizeList(CodeVariableList* list, int32_t capacity)
{
    CodeVariable_FreeList(list);
    if (capacity > 0) {
        list->entries = static_cast<char**>(
            MemoryManager::Alloc(sizeof(char*) * static_cast<size_t>(capacity), __FILE__, __LINE__, true));
        list->capacity = capacity;
    }
}

// Makes position p exist; new entries are null.
static void CodeVariable_Reserve(CodeVariableList* list, int32_t p)
{
    if (p < list->capacity)
        return;
    int32_t capacity = list->capacity + list->growStep;
    if (capacity <= p)
        capacity = (p / list->growStep + 1) * list->growStep;
    size_t bytes = sizeof(char*) * static_cast<size_t>(capacity);
    list->entries = static_cast<char**>(list->entries ? MemoryManager::ReAlloc(list->entries, bytes, __FILE__, __LINE__, true)
                                                      : MemoryManager::Alloc(bytes, __FILE__, __LINE__, true));
    list->capacity = capacity;
}

static void CodeVariable_FreeMap()
{
    CodeVariableNames& v = g_CodeVariables;
    if (!v.map)
        return;
    CodeVariable_FreeNameStrings();
    for (int32_t i = 0; i < v.map->m_capacity; i++)
        if (v.map->m_entries[i].hash != 0)
            MemoryManager::Free(const_cast<char*>(v.map->m_entries[i].key));
    v.map->~CHashMap();
    MemoryManager::Free(v.map);
    v.map = nullptr;
}

static void CodeVariable_NewMap()
{
    CodeVariable_FreeMap();
    void* block = MemoryManager::Alloc(sizeof(CHashMap_StrInt), __FILE__, __LINE__, false);
    g_CodeVariables.map = new (block) CHashMap_StrInt(CODE_VARIABLE_MAP_CELLS);
}

// Before the game file sizes them, both lists hold 8 empty entries and the map is empty.
static CodeVariableNames& CodeVariable_Names()
{
    CodeVariableNames& v = g_CodeVariables;
    if (!v.map) {
        CodeVariable_SizeList(&v.globals, CODE_VARIABLE_GROW_STEP);
        CodeVariable_SizeList(&v.instances, CODE_VARIABLE_GROW_STEP);
        CodeVariable_NewMap();
    }
    return v;
}

static int32_t CodeVariable_MapFind(const char* name)
{
    auto* cell = CodeVariable_Names().map->Find(name);
    return cell ? cell->value : -1;
}

static void CodeVariable_MapInsert(const char* name, int32_t id)
{
    CHashMap_StrInt* map = CodeVariable_Names().map;
    auto* cell = map->Find(name);
    if (cell) {
        cell->value = id;
        return;
    }
    map->Insert(ZyStrDup(name), id);
}

// The name the map gives id, or null; a walk, for the rare ids outside the instance list.
static const char* CodeVariable_MapNameOf(int32_t id)
{
    const CHashMap_StrInt* map = CodeVariable_Names().map;
    for (int32_t i = 0; i < map->m_capacity; i++)
        if (map->m_entries[i].hash != 0 && map->m_entries[i].value == id)
            return map->m_entries[i].key;
    return nullptr;
}

static const char* CodeVariable_InstanceEntry(int64_t id)
{
    const CodeVariableList& list = CodeVariable_Names().instances;
    int64_t p = id - VARIABLE_ID_USER_BASE;
    return p >= 0 && p < list.count ? list.entries[p] : nullptr;
}

// The name that already owns id, or null.
static const char* CodeVariable_Holder(int32_t id)
{
    const char* name = CodeVariable_InstanceEntry(id);
    return name ? name : CodeVariable_MapNameOf(id);
}

static int32_t CodeVariable_Append(const char* name)
{
    CodeVariableList& list = CodeVariable_Names().instances;
    // The first hole, else the end: the search starts past the positions known to be taken, so a
    // start-up's thousands of appends cost one walk of the list between them.
    int32_t p = list.filled;
    while (p < list.count && list.entries[p])
        p++;
    list.filled = p + 1;
    CodeVariable_Reserve(&list, p);
    list.entries[p] = ZyStrDup(name);
    if (p == list.count)
        list.count++;
    CodeVariable_MapInsert(name, VARIABLE_ID_USER_BASE + p);
    return VARIABLE_ID_USER_BASE + p;
}

static bool CodeVariable_InReach(int32_t index)
{
    return index >= 0 && (index < CODE_VARIABLE_LIST_REACH || index < CodeVariable_Names().instances.capacity);
}

// A name at an index the loader chose. An index held by another name gets the name a fresh id.
static int32_t CodeVariable_RegisterAt(const char* name, int32_t index)
{
    int64_t id = static_cast<int64_t>(index) + VARIABLE_ID_USER_BASE;
    if (index < 0 || id > INT32_MAX)
        return -1;
    CodeVariableList& list = CodeVariable_Names().instances;
    if (CodeVariable_InReach(index)) {
        CodeVariable_Reserve(&list, index);
        char*& entry = list.entries[index];
        if (entry && std::strcmp(entry, name) != 0)
            return CodeVariable_Append(name);
        if (!entry)
            entry = ZyStrDup(name);
        if (list.count < index + 1)
            list.count = index + 1;
    } else {
        const char* holder = CodeVariable_MapNameOf(static_cast<int32_t>(id));
        if (holder && std::strcmp(holder, name) != 0)
            return CodeVariable_Append(name);
    }
    CodeVariable_MapInsert(name, static_cast<int32_t>(id));
    return static_cast<int32_t>(id);
}

// A builtin-variable entry whose name no table knows: 1000000 + index, stepping down past ids
// that other names already hold.
static int32_t CodeVariable_RegisterUnknownBuiltin(const char* name, int32_t index)
{
    int64_t wanted = static_cast<int64_t>(index) + VARIABLE_ID_UNKNOWN_BUILTIN_BASE;
    if (wanted > INT32_MAX || wanted <= VARIABLE_ID_USER_BASE)
        return -1;
    int32_t id = static_cast<int32_t>(wanted);
    while (id > VARIABLE_ID_USER_BASE && CodeVariable_Holder(id))
        id--;
    if (id <= VARIABLE_ID_USER_BASE)
        return -1;
    CodeVariableList& list = CodeVariable_Names().instances;
    if (index >= 0 && index < list.capacity && !list.entries[index] && !CodeVariable_MapNameOf(VARIABLE_ID_USER_BASE + index)) {
        list.entries[index] = ZyStrDup(name);
        if (list.count < index + 1)
            list.count = index + 1;
    }
    CodeVariable_MapInsert(name, id);
    return id;
}

void Code_Variable_Init(int32_t globalCount, int32_t instanceCount, int32_t localCount)
{
    (void)localCount;
    CodeVariableNames& v = g_CodeVariables;
    CodeVariable_SizeList(&v.globals, globalCount);
    v.globalCount = globalCount > 0 ? globalCount : 0;
    CodeVariable_SizeList(&v.instances, instanceCount);
    CodeVariable_NewMap();
}

int32_t Code_Variable_Register(const char* name, int32_t instanceType, int32_t index)
{
    switch (instanceType) {
    case -1:
    case -5:
    case -16:
        return CodeVariable_RegisterAt(name, index);
    case -6: {
        const CodeVariableList& globals = CodeVariable_Names().globals;
        for (int32_t p = 0; p < globals.count && p < globals.capacity; p++)
            if (globals.entries[p] && std::strcmp(globals.entries[p], name) == 0)
                return VARIABLE_ID_USER_BASE + p; // a user id, never a builtin row
        int32_t id = CodeVariable_MapFind(name);
        if (id >= 0)
            return id;
        id = Variable_BuiltIn_Find(name);
        if (id >= 0)
            return id;
        return CodeVariable_RegisterUnknownBuiltin(name, index);
    }
    default: {
        int64_t id = static_cast<int64_t>(index) + VARIABLE_ID_USER_BASE;
        return index < 0 || id > INT32_MAX ? -1 : static_cast<int32_t>(id);
    }
    }
}

void Code_Variable_AddGlobalName(const char* name)
{
    CodeVariableList& list = CodeVariable_Names().globals;
    CodeVariable_Reserve(&list, list.count);
    list.entries[list.count++] = ZyStrDup(name);
}

int32_t Code_Variable_Add(const char* name)
{
    int32_t row = Variable_BuiltIn_Find(name);
    if (row >= 0)
        return row;
    CodeVariableNames& v = CodeVariable_Names();
    // The newer layout names user variables by the instance list and the map alone: a second
    // numbering from the older list would give one id to two names.
    if (GameData_NewLayout)
        return Code_Variable_FindOrAddSlot(nullptr, name);
    for (int32_t p = 0; p < v.olderCount; p++)
        if (std::strcmp(v.older[p], name) == 0)
            return VARIABLE_ID_USER_BASE + p;
    size_t bytes = sizeof(char*) * static_cast<size_t>(v.olderCount + 1);
    v.older = static_cast<char**>(v.older ? MemoryManager::ReAlloc(v.older, bytes, __FILE__, __LINE__)
                                          : MemoryManager::Alloc(bytes, __FILE__, __LINE__, false));
    v.older[v.olderCount++] = ZyStrDup(name);
    return VARIABLE_ID_USER_BASE + v.olderCount - 1;
}

int32_t Code_Variable_Find(const char* name)
{
    return name ? CodeVariable_MapFind(name) : -1;
}

int32_t Code_Variable_FindSlot(void* context, const char* name)
{
    (void)context;
    return Code_Variable_Find(name);
}

int32_t Code_Variable_FindOrAddSlot(void* context, const char* name)
{
    (void)context;
    int32_t id = CodeVariable_MapFind(name);
    return id >= 0 ? id : CodeVariable_Append(name);
}

int32_t Code_Variable_FindOrAddMember(const char* name)
{
    int32_t row = Variable_BuiltIn_Find(name);
    return row >= 0 ? row : Code_Variable_FindOrAddSlot(nullptr, name);
}

int32_t Code_Variable_FindForDebugger(const char* name, int32_t scope)
{
    int32_t row = Variable_BuiltIn_Find(name);
    if (row >= 0)
        return row;
    if (scope == 4 || scope == 1 || scope == 0) {
        int32_t id = CodeVariable_MapFind(name);
        if (id >= 0)
            return id;
    }
    // A local of the running code is named by the game file's string of the same text.
    if (g_pCurrentExec && (scope == 4 || scope == 2)) {
        int32_t n = CodeStrings_FindGameString(name);
        if (n >= 0)
            return VARIABLE_ID_USER_BASE + n;
    }
    return -1;
}

const char* Code_Variable_GetName(void* context, int32_t instanceType, int32_t id)
{
    (void)context;
    (void)instanceType;
    if (Variable_BuiltIn_IsRow(id))
        return Variable_BuiltIn_GetName(id);
    if (!GameData_NewLayout) {
        const CodeVariableNames& v = CodeVariable_Names();
        int64_t p = static_cast<int64_t>(id) - VARIABLE_ID_USER_BASE;
        if (id < VARIABLE_ID_USER_BASE)
            return Variable_BuiltIn_GetName(id);
        return p < v.olderCount ? v.older[p] : "<unknown variable>";
    }
    const char* name = CodeVariable_Holder(id);
    if (name)
        return name;
    return id < VARIABLE_ID_USER_BASE ? Variable_BuiltIn_GetName(id) : "<unknown variable>";
}

// The name a list holds for a user id's position, or null where only the slower lookups know it.
static const char* CodeVariable_ListedName(int64_t p)
{
    const CodeVariableNames& v = g_CodeVariables;
    if (!GameData_NewLayout)
        return p < v.olderCount ? v.older[p] : nullptr;
    return p < v.instances.count ? v.instances.entries[p] : nullptr;
}

RefString* Code_Variable_GetNameString(int32_t id)
{
    int64_t p = int64_t(id) - VARIABLE_ID_USER_BASE;
    // A for-in walk asks for every property's name: a record made for the name the list still holds
    // is handed out without the full name lookup.
    if (p >= 0 && p < s_NameStringCount) {
        const NameString& cached = s_NameStrings[p];
        if (cached.record && cached.source && cached.source == CodeVariable_ListedName(p)) {
            RefString_AddRef(cached.record);
            return cached.record;
        }
    }
    const char* name = Code_Variable_GetName(nullptr, 0, id);
    if (p < 0 || p >= CODE_VARIABLE_LIST_REACH)
        return CodeVariable_NewNameRecord(name);
    if (p >= s_NameStringCount) {
        int32_t count = int32_t(p) + 1 > s_NameStringCount * 2 ? int32_t(p) + 1 : s_NameStringCount * 2;
        s_NameStrings = static_cast<NameString*>(
            MemoryManager::ReAlloc(s_NameStrings, sizeof(NameString) * size_t(count), __FILE__, __LINE__));
        for (int32_t i = s_NameStringCount; i < count; i++)
            s_NameStrings[i] = NameString{nullptr, nullptr};
        s_NameStringCount = count;
    }
    NameString& entry = s_NameStrings[p];
    if (!entry.record || entry.source != name) {
        if (entry.record)
            RefString_Release(entry.record);
        entry = NameString{name, CodeVariable_NewNameRecord(name)};
    }
    RefString_AddRef(entry.record);
    return entry.record;
}

void Code_Variable_Free()
{
    CodeVariableNames& v = g_CodeVariables;
    CodeVariable_FreeNameStrings();
    for (int32_t p = 0; p < v.olderCount; p++)
        MemoryManager::Free(v.older[p]);
    MemoryManager::Free(v.older);
    v.older = nullptr;
    v.olderCount = 0;
    CodeVariable_FreeList(&v.globals);
    CodeVariable_FreeList(&v.instances);
    CodeVariable_FreeMap();
    v.globalCount = 0;
}
