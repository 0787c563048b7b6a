// Code units, the code table and the list of live units.
#include "script/code_unit.h"

#include "core/memory_manager.h"
#include "core/object_model.h"
#include "script/code_tables.h"
#include "script/link_record.h"
#include "script/runtime_error.h"
#include "script/vm_state.h"
#include "script/code_buffer.h"

// Creates, stores and runs code units, each backed by a compiled game function, by bytecode from
// the code records, or by a stored value. Code_Add builds a unit and puts it in the table, while
// the constructor also links it into the live list. Code_ExecuteUnit then picks what to run from
// the unit's kind. Deleting a unit unlinks it and frees its buffer, so Code_FreeTable clears both
// structures of the table's units.
CodeTable g_CodeTable;
CodeList g_CodeList;
bool g_CodeRunEnabled = true;

// An empty table starts at the game-function count, and never below this.
static constexpr int32_t CODE_TABLE_MIN_CAPACITY = 16;

void* CCode::operator new(size_t size)
{
    return MemoryManager::Alloc(size, __FILE__, __LINE__, true);
}

void CCode::operator delete(void* block)
{
    MemoryManager::Free(block);
}

// The kind is stored one higher than the number passed in, so 0 and 1 make units that run code and
// 2 makes one that returns its value.
CCode::CCode(int32_t codeIndex, int32_t kindNumber) : m_kind(kindNumber + 1), m_index(codeIndex & 0x7FFFFFFF)
{
    m_value = RValue{{0}, 0, VALUE_UNDEFINED};
    m_compiled = LinkRecord_GameFunction(codeIndex);
    m_name = m_compiled ? m_compiled->name : nullptr;
    // Without a game function, the code record's bytecode is the unit's.
    const VMCodeRecord* record = m_compiled ? nullptr : CodeRecords_Get(m_index);
    if (record) {
        m_buffer = new VMBuffer(record->code, record->size, record->localCount, record->argWord);
        m_name = record->name;
        m_entryOffset = record->entry;
        m_localCount = record->localCount;
        m_argCount = record->argWord & 0x1FFF;
        // An argument word of 0x4002 gives 2 arguments and flags 0x2, CODE_FLAG_KEEP_LOCALS. Bit
        // 31 of the code index, which m_index drops, survives here as CODE_FLAG_STATICS.
        m_argFlags = (record->argWord >> 13) | (codeIndex < 0 ? CODE_FLAG_STATICS : 0);
        // Source lines for error messages and the debugger, when a debug file came with the game.
        m_debugLines = DebugInfo_GetLines(m_index, &m_debugLineBytes);
        if (const char* source = DebugInfo_GetSourceText(m_index))
            m_sourceText = source;
    }
    m_next = g_CodeList.head;
    g_CodeList.head = this;
    g_CodeList.count++;
}

CCode::~CCode()
{
    if (!m_detached) {
        // Walking the links themselves, not the units, lets the head be removed the same way as a
        // later unit.
        for (CCode** link = &g_CodeList.head; *link; link = &(*link)->m_next) {
            if (*link == this) {
                *link = m_next;
                g_CodeList.count--;
                break;
            }
        }
    }
    RValue_Release(&m_value);
    delete m_buffer;
}

// The code pointer must not be null; later calls return the object made by the first.
ZyObjectBase* CCode::GetStaticObject(CCode* code)
{
    if (!code->m_staticObject)
        code->m_staticObject = Method_Create();
    return code->m_staticObject;
}

int32_t Code_Add(int32_t codeIndex, int32_t kindNumber)
{
    CodeTable& table = g_CodeTable;
    if (table.count == table.capacity) {
        // Growth is by half, rounded up, so 16 becomes 24 and then 36. The sum is done in 64 bits
        // and the limit below is checked before the cast back to int32_t.
        int64_t capacity = table.capacity ? (3 * static_cast<int64_t>(table.capacity) + 1) / 2
                                          : (g_pLinkRecord ? g_pLinkRecord->gameFunctionCount : 0);
        if (capacity < CODE_TABLE_MIN_CAPACITY)
            capacity = CODE_TABLE_MIN_CAPACITY;
        if (capacity > INT32_MAX / static_cast<int64_t>(sizeof(CCode*)))
            return -1;
        size_t bytes = sizeof(CCode*) * static_cast<size_t>(capacity);
        void* items = table.items ? Code_ReAlloc(table.items, bytes) : Code_Alloc(bytes);
        // The table is still unchanged here, so a failed allocation leaves the old array and
        // capacity in its fields.
        if (!items)
            return -1;
        table.items = static_cast<CCode**>(items);
        table.capacity = static_cast<int32_t>(capacity);
    }
    // Index -1 still takes up a position, so the positions of later units do not shift.
    table.items[table.count] = codeIndex == -1 ? nullptr : new CCode(codeIndex, kindNumber);
    return table.count++;
}

CCode* Code_Get(int32_t position)
{
    return position >= 0 && position < g_CodeTable.count ? g_CodeTable.items[position] : nullptr;
}

void Code_FreeTable()
{
    // Null entries from code index -1 need no check, as deleting null does nothing.
    for (int32_t i = 0; i < g_CodeTable.count; i++)
        delete g_CodeTable.items[i];
    MemoryManager::FreeBlock(g_CodeTable.items);
    g_CodeTable = CodeTable{};
}

void Code_Shutdown()
{
}

// Returns true on every path, even when nothing ran, so the answer does not tell whether code was
// executed. While running is switched off, the error flag and result are left as they were.
bool Code_ExecuteUnit(CInstance* self, CInstance* other, CCode* code, RValue* result, int argc)
{
    if (!g_CodeRunEnabled)
        return true;
    g_ErrorFlag = false;
    if (!code)
        return true;
    // Bytecode is tried before a compiled function. An argc of 3 reaches the bytecode as 0 when
    // g_ArgumentValues is null.
    if (code->m_kind == 1 || code->m_kind == 2) {
        // Bytecode takes the running arguments; compiled units take none.
        if (code->m_buffer)
            VM_ExecCode(code, self, other, result, nullptr, argc > 0 && g_ArgumentValues ? argc : 0, g_ArgumentValues,
                        nullptr);
        else if (code->m_compiled && code->m_compiled->function)
            code->m_compiled->function(self, other, *result, 0, nullptr);
    } else if (code->m_kind == 3) {
        // The copy overwrites result as if it were fresh storage, so the old value is released
        // first; result must therefore hold a valid value on entry.
        RValue_Release(result);
        RValue_InitCopy(result, &code->m_value);
    }
    return true;
}

bool Code_Execute(CInstance* self, CInstance* other, CCode* code, RValue* result, int argc)
{
    return Code_ExecuteUnit(self, other, code, result, argc);
}

bool Code_ExecuteScript(CInstance* self, CInstance* other, CCode* code, RValue* result, int argc)
{
    return Code_ExecuteUnit(self, other, code, result, argc);
}

// Code_Add gets its first array here. Slots at or past the table's count are not yet written,
// which is why Code_Get and Code_FreeTable stop at the count and not at the capacity.
void* Code_Alloc(size_t bytes)
{
    return MemoryManager::Alloc(bytes, __FILE__, __LINE__, false);
}

void* Code_ReAlloc(void* block, size_t bytes)
{
    return MemoryManager::ReAlloc(block, bytes, __FILE__, __LINE__);
}
