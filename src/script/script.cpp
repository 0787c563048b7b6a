// The script table: loading, preparation, lookups and script calls.
#include "script/script.h"

#include <cstring>

#include "core/console.h"
#include "core/memory_manager.h"
#include "core/object_model.h"
#include "core/rvalue.h"
#include "core/text.h"
#include "format/game_reader.h"
#include "script/builtin_call.h"
#include "script/code_tables.h"
#include "script/code_unit.h"
#include "script/code_variable.h"
#include "script/vm_state.h"

// Keeps the game's scripts in a table indexed by slot and runs them either as compiled functions
// or as bytecode. Script_Load fills the slots from the game file, Script_BindAll gives each script
// something to run, and Script_RunGlobalInit takes that result and runs the start-up units, so the
// three have to be called in that order. Calls by index or by found script meet in
// Script_PerformScript, which prefers the compiled function and publishes the arguments in
// g_ArgumentValues and g_ArgumentCount while it runs. Script_Call serves function objects and
// prefers bytecode instead. Script_Free drops both the table and the start-up units.
ScriptTable g_Scripts;

// The units of the global initialisation list, kept until Script_Free.
static CCode** s_globalUnits;
// Counts the units stored, not the list's entries: refused entries leave no gap, so this can be
// smaller than the allocated length.
static int32_t s_globalUnitCount;

static const char SCRIPT_PREFIX[] = "qsl_Script_";
// sizeof counts the terminating zero, so 12 - 1 gives the 11 characters that strncmp compares and
// that Script_GetName skips.
static constexpr size_t SCRIPT_PREFIX_LENGTH = sizeof(SCRIPT_PREFIX) - 1;
// Argument pointers beyond this many go to the heap.
static constexpr int SCRIPT_STACK_ARGUMENTS = 16;

// Pairs with operator delete below: both must stay on the memory manager, because a block from one
// allocator can't be freed by another. The file and line passed are those of this function, not of
// the new expression.
void* CScript::operator new(size_t size)
{
    return MemoryManager::Alloc(size, __FILE__, __LINE__, true);
}

void CScript::operator delete(void* block)
{
    MemoryManager::Free(block);
}

// Only m_code is deleted. The function entry, the statics and the name belong to others, so their
// pointers are just cleared.
CScript::~CScript()
{
    delete m_code;
    m_code = nullptr;
    m_function = nullptr;
    m_statics = nullptr;
    m_name = nullptr;
}

// Names are freed apart from the scripts because each is the table's own copy, while
// CScript::m_name points into the file image. Resetting the struct leaves a count of 0, so later
// lookups find nothing and a second call has no slots to walk.
static void Script_FreeTable()
{
    for (int32_t i = 0; i < g_Scripts.count; i++) {
        delete g_Scripts.scripts[i];
        MemoryManager::Free(g_Scripts.names[i]);
    }
    MemoryManager::Free(g_Scripts.scripts);
    MemoryManager::Free(g_Scripts.names);
    g_Scripts = ScriptTable{};
}

void Script_Init()
{
    // Script_Load allocates at least one pointer even for an empty table, so a non-null array
    // means a table is still loaded, and the message can appear with the number 0.
    if (g_Scripts.scripts)
        g_pLogConsole->Output("Script_Init called with Script_Main_number %d\n", g_Scripts.count);
    Script_FreeTable();
}

// The count is checked before the old table is freed, so a bad count leaves that table in place. A
// bad record further on returns false with the new table partly filled; its count is already set,
// so Script_FreeTable still releases everything made so far.
bool Script_Load(GameReader* r)
{
    uint32_t count;
    if (!GameReader_ChunkU32(r, 0, &count) || !GameReader_CountFits(r, count, 4, 4))
        return false;
    Script_FreeTable();
    size_t bytes = sizeof(void*) * (count ? count : 1);
    // Slots skipped in the loop below are never written, and names[i] is freed before its first
    // assignment, so both arrays have to start out as nulls.
    g_Scripts.scripts = static_cast<CScript**>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, true));
    g_Scripts.names = static_cast<char**>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, true));
    g_Scripts.count = static_cast<int32_t>(count);
    for (uint32_t i = 0; i < count; i++) {
        uint32_t offset = 0, nameOffset = 0, codeIndex = 0;
        // The offsets follow the 4-byte count: entry 2 is read at 4 + 4 * 2 = 12 in the chunk. The
        // record it points to holds the name's offset and, 4 bytes on, the code index.
        GameReader_ChunkU32(r, 4 + 4 * static_cast<int64_t>(i), &offset);
        if (offset == 0)
            continue;
        const char* name = nullptr;
        if (!GameReader_U32(r, offset, &nameOffset) || !GameReader_U32(r, int64_t(offset) + 4, &codeIndex)
            || !GameReader_Text(r, nameOffset, &name))
            return false;
        if (!name)
            name = "";
        CScript* script = new CScript();
        script->m_name = name;
        script->m_codeIndex = static_cast<int32_t>(codeIndex);
        g_Scripts.scripts[i] = script;
        MemoryManager::Free(g_Scripts.names[i]);
        g_Scripts.names[i] = ZyStrDup(name);
    }
    return true;
}

// Clears the pointer and the count as well, so Script_RunGlobalInit can start a fresh list and
// Script_Free can follow at any time.
static void Script_FreeGlobalUnits()
{
    for (int32_t i = 0; i < s_globalUnitCount; i++)
        delete s_globalUnits[i];
    MemoryManager::Free(s_globalUnits);
    s_globalUnits = nullptr;
    s_globalUnitCount = 0;
}

// Global scripts are the game functions and code records named "qsl_GlobalScript_" and their file's name.
static bool Script_IsGlobalInitName(const char* name)
{
    // 17 is the length of the prefix without its terminator and must change with it. A null name
    // counts as not global, so a runnable unit without a name is refused.
    return name && std::strncmp(name, "qsl_GlobalScript_", 17) == 0;
}

// One failure doesn't stop the loop: the remaining scripts are still bound, and only the result
// turns false. A script that already has its bytecode unit keeps it when this runs again.
bool Script_BindAll()
{
    bool bound = true;
    for (int32_t i = 0; i < g_Scripts.count; i++) {
        CScript* script = g_Scripts.scripts[i];
        if (!script)
            continue;
        // The function lookup and the CCode constructor get the index with its constructor bit,
        // but the record lookup needs it masked off: 0x80000005 asks for record 5.
        script->m_function = LinkRecord_GameFunction(script->m_codeIndex);
        // A script without a game function runs its code record's bytecode.
        if (!script->m_function && !script->m_code && CodeRecords_Get(script->m_codeIndex & 0x7FFFFFFF))
            script->m_code = new CCode(script->m_codeIndex, 0);
        bound = bound && (script->m_function || (script->m_code && script->m_code->m_buffer));
    }
    return bound;
}

// Works in two passes, so every entry is judged before the first one runs. With an empty list the
// result is just scriptsBound. When it returns false, the units already made stay in the list
// until the next call or Script_Free.
bool Script_RunGlobalInit(bool scriptsBound)
{
    bool bound = scriptsBound;
    Script_FreeGlobalUnits();
    int32_t count = g_GlobalInitCodes.count;
    if (count > 0) {
        size_t bytes = sizeof(CCode*) * static_cast<size_t>(count);
        s_globalUnits = static_cast<CCode**>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, true));
        for (int32_t i = 0; i < count; i++) {
            CCode* unit = new CCode(g_GlobalInitCodes.ids[i], 0);
            // The list comes from the game file: an entry naming any other code (a script that deletes
            // the saves, say) must not run at start.
            // Such an entry is damage: the file is refused before any of its global code runs.
            bool runnable = unit->m_compiled || unit->m_buffer;
            if (runnable && !Script_IsGlobalInitName(unit->m_name)) {
                g_pLogConsole->Output("Global init entry %d (code %d, \"%s\") is not a global script: not run\n", i,
                                      g_GlobalInitCodes.ids[i], unit->m_name ? unit->m_name : "");
                // Points the report at the bad entry itself: entry 3 lies 12 bytes past
                // fileOffset. A negative fileOffset means there is no position to report.
                if (g_GlobalInitCodes.fileOffset >= 0)
                    GameReader_ReportFault("game file", ChunkId("GLOB"), g_GlobalInitCodes.fileOffset + 4 * int64_t(i));
                delete unit;
                bound = false;
                continue;
            }
            s_globalUnits[s_globalUnitCount++] = unit;
            bound = bound && runnable;
        }
    }
    if (!bound)
        return false;
    CInstance* global = reinterpret_cast<CInstance*>(g_GlobalObject);
    for (int32_t i = 0; i < s_globalUnitCount; i++) {
        // Each unit gets its own result value, which is released straight after the run because
        // nobody reads it.
        RValue scratch{{0}, 0, VALUE_UNDEFINED};
        Code_Execute(global, global, s_globalUnits[i], &scratch, 0);
        RValue_Release(&scratch);
    }
    return true;
}

namespace {
// The running script's arguments, put back on every exit, exceptions included; argument pointers
// beyond the stack array live in a memory-manager block freed with it.
struct ScriptCallState {
    // These initialisers capture the caller's arguments, so the object must be created before the
    // globals are overwritten.
    RValue* savedValues = g_ArgumentValues;
    int32_t savedCount = g_ArgumentCount;
    RValue* onStack[SCRIPT_STACK_ARGUMENTS];
    RValue** pointers = onStack;

    ~ScriptCallState()
    {
        g_ArgumentValues = savedValues;
        g_ArgumentCount = savedCount;
        if (pointers != onStack)
            MemoryManager::Free(pointers);
    }
};
}

// The call itself, once the script is found; both entries below take it inline, so neither pays a
// second call.
[[gnu::always_inline]] static inline bool Script_PerformScript(const CScript* script, CInstance* self,
                                                               CInstance* other, int argc, RValue& result,
                                                               RValue* values)
{
    const GameFunctionEntry* entry = script->m_function;
    CCode* code = script->m_code;
    // Bytecode is only the fallback here, used when there is no compiled function to call. The
    // arguments go straight to VM_ExecCode, and this function leaves the argument globals alone.
    if ((!entry || !entry->function) && code && code->m_buffer) {
        VM_ExecCode(code, self, other, &result, nullptr, values ? argc : 0, values, nullptr);
        return true;
    }
    if (!entry || !entry->function)
        return false; // never bound: Script_Prepare refused the game
    ScriptCallState state;
    g_ArgumentValues = values;
    g_ArgumentCount = argc;
    // 16 arguments still fit the stack array; 17 take a heap block, which the destructor of state
    // frees even if the script throws.
    if (argc > SCRIPT_STACK_ARGUMENTS)
        state.pointers = static_cast<RValue**>(
            MemoryManager::Alloc(sizeof(RValue*) * static_cast<size_t>(argc), __FILE__, __LINE__, false));
    // The pointers lead into the caller's array, so a script that writes to an argument changes
    // the caller's value. Script_PerformCopies exists for callers who can't allow that.
    for (int i = 0; values && i < argc; i++)
        state.pointers[i] = &values[i];
    entry->function(self, other, result, values ? argc : 0, values ? state.pointers : nullptr);
    return true;
}

namespace {
// The running script's arguments, put back on every exit, exceptions included.
struct ScriptArgumentScope {
    RValue* savedValues = g_ArgumentValues;
    int32_t savedCount = g_ArgumentCount;
    ~ScriptArgumentScope()
    {
        g_ArgumentValues = savedValues;
        g_ArgumentCount = savedCount;
    }
};
}

// The copies and their pointers are made in one pass, and a compiled script is called from here, not
// through Script_PerformScript, whose frame serves every length and the interpreter.
void Script_PerformCopies(const CScript* script, CInstance* self, CInstance* other, int argc, RValue& result,
                          RValue* const* args)
{
    RValue values[SCRIPT_STACK_ARGUMENTS];
    RValue* pointers[SCRIPT_STACK_ARGUMENTS];
    for (int i = 0; i < argc; i++) {
        CallBuiltinByIndex_CopyValue(&values[i], args[i]);
        pointers[i] = &values[i];
    }
    result.real = 0;
    result.flags = 0;
    result.kind = VALUE_REAL;
    const GameFunctionEntry* entry = script->m_function;
    if (!entry || !entry->function) {
        // The returned bool is dropped: if the script is bound to nothing, the caller just sees
        // the preset 0.
        Script_PerformScript(script, self, other, argc, result, values);
        return;
    }
    // Must come before the two assignments, since it saves the old values. They have to be
    // restored before this frame ends because g_ArgumentValues points at the local array.
    ScriptArgumentScope scope;
    g_ArgumentValues = values;
    g_ArgumentCount = argc;
    entry->function(self, other, result, argc, pointers);
}

bool Script_PerformValues(int32_t index, CInstance* self, CInstance* other, int argc, RValue& result,
                          RValue* values)
{
    // Ids and slots share one parameter: 100003 and 3 both mean slot 3. The range check has to
    // follow the subtraction.
    if (index >= 100000)
        index -= 100000;
    if (index < 0 || index >= g_Scripts.count || !g_Scripts.scripts[index])
        return false;
    return Script_PerformScript(g_Scripts.scripts[index], self, other, argc, result, values);
}

bool Script_PerformFound(const CScript* script, CInstance* self, CInstance* other, int argc, RValue& result,
                         RValue* values)
{
    return Script_PerformScript(script, self, other, argc, result, values);
}

// With no script, or one bound to nothing, it returns without touching out, so the caller must
// have set a usable value first. Unlike Script_PerformScript, it doesn't set the argument globals;
// a compiled function gets its arguments through the pointers alone, and locals and arguments go
// only to bytecode.
void Script_Call(CScript* script, CInstance* self, CInstance* other, RValue* out, ZyObjectBase* locals, int argc,
                 RValue* args, ZyObjectBase* arguments)
{
    if (!script)
        return;
    CCode* code = CScript::GetCode(script);
    if (code && code->m_buffer) {
        VM_ExecCode(code, self, other, out, locals, argc, args, arguments);
        return;
    }
    if (!script->m_function || !script->m_function->function)
        return;
    RValue* store[8];
    RValue** pointers = argc > 8 ? static_cast<RValue**>(MemoryManager::Alloc(sizeof(RValue*) * size_t(argc),
                                                                                 __FILE__, __LINE__, false))
                                 : store;
    for (int i = 0; i < argc; i++)
        pointers[i] = &args[i];
    // No guard object owns the pointer block here, so a block made for 9 or more arguments is
    // freed by hand on both ways out, and the exception passes on unchanged.
    try {
        script->m_function->function(self, other, *out, argc, argc > 0 ? pointers : nullptr);
    } catch (...) {
        if (pointers != store)
            MemoryManager::Free(pointers);
        throw;
    }
    if (pointers != store)
        MemoryManager::Free(pointers);
}

// Does the bounds check for the lookups built on it, which may pass negative or too large slots
// and get null, the same answer as for an empty slot.
CScript* Script_Get(int32_t slot)
{
    return slot >= 0 && slot < g_Scripts.count ? g_Scripts.scripts[slot] : nullptr;
}

int32_t Script_GetCount()
{
    return g_Scripts.count;
}

// Negative values pass through unchanged and are left for Script_Get to reject.
static int32_t Script_Slot(int32_t index)
{
    return index >= 100000 ? index - 100000 : index;
}

bool Script_Exists(int32_t index)
{
    return Script_Get(Script_Slot(index)) != nullptr;
}

// Searches from the end, so the last of several equal names wins. It returns a bare slot, whereas
// Script_FindByName returns an id.
int32_t Script_Find(const char* name)
{
    for (int32_t i = g_Scripts.count - 1; i >= 0; i--)
        if (g_Scripts.scripts[i] && g_Scripts.names[i] && std::strcmp(g_Scripts.names[i], name) == 0)
            return i;
    return -1;
}

int32_t Script_FindByName(const char* name)
{
    for (int32_t i = g_Scripts.count - 1; i >= 0; i--) {
        const char* stored = g_Scripts.scripts[i] ? g_Scripts.names[i] : nullptr;
        if (!stored)
            continue;
        // Both forms are tested on each slot before moving down, so position decides and not the
        // form: with "qsl_Script_jump" in slot 2 and "jump" in slot 5, looking up "jump" gives
        // 100005.
        bool prefixed = std::strncmp(stored, SCRIPT_PREFIX, SCRIPT_PREFIX_LENGTH) == 0
                        && std::strcmp(stored + SCRIPT_PREFIX_LENGTH, name) == 0;
        if (prefixed || std::strcmp(stored, name) == 0)
            return 100000 + i;
    }
    return -1;
}

// Takes a slot only; a script id isn't reduced first, as Script_GetName does.
const char* Script_GetFullName(int32_t slot)
{
    return Script_Get(slot) && g_Scripts.names[slot] ? g_Scripts.names[slot] : "<undefined>";
}

const char* Script_GetName(int32_t index)
{
    int32_t slot = Script_Slot(index);
    if (!Script_Get(slot) || !g_Scripts.names[slot])
        return "<undefined>";
    const char* name = g_Scripts.names[slot];
    // The result points into the table's own string, 11 characters in when prefixed, so it must
    // not be freed and lasts only until the table is.
    return std::strncmp(name, SCRIPT_PREFIX, SCRIPT_PREFIX_LENGTH) == 0 ? name + SCRIPT_PREFIX_LENGTH : name;
}

// Scripts that run on bytecode have no function entry and are passed over.
CScript* Script_FindByFunction(CompiledFunction function)
{
    for (int32_t i = 0; i < g_Scripts.count; i++) {
        CScript* script = g_Scripts.scripts[i];
        if (script && script->m_function && script->m_function->function == function)
            return script;
    }
    return nullptr;
}

void Script_Free()
{
    g_pLogConsole->Output("Script_Free called\n");
    Script_FreeTable();
    Script_FreeGlobalUnits();
}

ZyObjectBase* NewLocalsObject(int32_t slotCount)
{
    // Negative counts become 0 before the cast; otherwise -1 would ask for 4294967295 slots.
    uint32_t slots = slotCount > 0 ? static_cast<uint32_t>(slotCount) : 0;
    ZyObjectBase* locals = ZyObjectBase::Alloc(slots, VALUE_UNSET, OBJECT_KIND_STRUCT, true);
    locals->m_className = "Locals";
    locals->m_prototype = nullptr;
    return locals;
}
