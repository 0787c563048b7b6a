// Saved globals: n values under ids 100000 on, then the declared flags.
#include "data/buffer_fields.h"

#include "core/memory_manager.h"
#include "core/object_model.h"
#include "core/rvalue.h"
#include "data/buffer.h"
#include "script/code_variable.h"
#include "script/runtime_error.h"

// Global p's cell (id 100000 + p, as everywhere else), or null when it was never made; makes none.
static RValue* GlobalSave_FindCell(int32_t p)
{
    if (!g_GlobalObject)
        return nullptr;
    RValue* slot = Object_SlotForId(g_GlobalObject, VARIABLE_ID_USER_BASE + p);
    return slot ? slot : g_GlobalObject->FindSlot(VARIABLE_ID_USER_BASE + p);
}

// Reads one saved global. A global that was never set is saved as the bare unset kind, which the
// value reader would turn into undefined: it is taken here so it stays unset.
static bool GlobalSave_ReadValue(IBuffer* buffer, RValue* value)
{
    int32_t start = buffer->m_position;
    int32_t kind;
    if (buffer->ReadInt32(&kind) && uint32_t(kind) == VALUE_UNSET) {
        value->v64 = 0;
        value->flags = 0;
        value->kind = VALUE_UNSET;
        return true;
    }
    buffer->m_position = start;
    return RValue_Deserialise(value, buffer);
}

void Variable_Global_Save(IBuffer* buffer)
{
    int32_t n = g_CodeVariables.globalCount;
    buffer->WriteInt32(n);
    for (int32_t p = 0; p < n; p++) {
        // Reading must not make cells: a global the game never set stays missing after the save.
        const RValue* value = GlobalSave_FindCell(p);
        RValue unset;
        unset.v64 = 0;
        unset.flags = 0;
        unset.kind = VALUE_UNSET;
        RValue_Serialise(value ? value : &unset, buffer);
    }
    buffer->WriteInt32(g_GlobalDeclared.length);
    for (int32_t i = 0; i < g_GlobalDeclared.length; i++)
        buffer->WriteInt32(g_GlobalDeclared.bytes[i] ? 1 : 0);
}

static void GlobalSave_FreeValues(RValue* values, int32_t count)
{
    for (int32_t i = 0; i < count; i++)
        RValue_Release(&values[i]);
    MemoryManager::Free(values);
}

bool Variable_Global_Load(IBuffer* buffer)
{
    int32_t n = g_CodeVariables.globalCount;
    int32_t count;
    if (!buffer->ReadInt32(&count) || count != n) {
        RaiseError("Save game format has changed");
        return false;
    }
    // Everything is read before anything changes: a short or damaged save leaves the globals alone.
    auto* values = static_cast<RValue*>(MemoryManager::Alloc(sizeof(RValue) * static_cast<size_t>(n > 0 ? n : 1), __FILE__, __LINE__, true));
    for (int32_t p = 0; p < n; p++) {
        if (!GlobalSave_ReadValue(buffer, &values[p])) {
            GlobalSave_FreeValues(values, p + 1);
            return false;
        }
    }
    int32_t m;
    if (!buffer->ReadInt32(&m) || m < 0 || m > buffer->Remaining() / 4) {
        GlobalSave_FreeValues(values, n);
        return false;
    }
    uint8_t* flags = m ? static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<size_t>(m), __FILE__, __LINE__, true)) : nullptr;
    for (int32_t i = 0; i < m; i++) {
        int32_t flag;
        buffer->ReadInt32(&flag);
        flags[i] = flag > 0 ? 1 : 0;
    }
    if (g_GlobalObject) {
        GC_PushContext(g_GlobalObject);
        for (int32_t p = 0; p < n; p++) {
            // A global unset at the save is unset again, and is not made when it is missing.
            bool unset = RValue_Kind(&values[p]) == VALUE_UNSET;
            RValue* cell = unset ? GlobalSave_FindCell(p) : Object_ValueForId(g_GlobalObject, VARIABLE_ID_USER_BASE + p);
            if (cell)
                RValue_Assign(cell, &values[p]);
        }
        GC_PopContext(1);
    }
    GlobalSave_FreeValues(values, n);
    GlobalState_FreeDeclared();
    g_GlobalDeclared.bytes = flags;
    g_GlobalDeclared.length = m;
    return true;
}

int32_t GlobalSave_Check(IBuffer* buffer)
{
    int32_t count;
    if (!buffer->ReadInt32(&count))
        return GLOBAL_SAVE_DAMAGED;
    if (count != g_CodeVariables.globalCount)
        return GLOBAL_SAVE_OTHER_FORMAT;
    for (int32_t p = 0; p < count; p++) {
        RValue value{};
        value.kind = VALUE_UNSET;
        bool read = GlobalSave_ReadValue(buffer, &value);
        RValue_Release(&value);
        if (!read)
            return GLOBAL_SAVE_DAMAGED;
    }
    int32_t m;
    if (!buffer->ReadInt32(&m) || m < 0 || m > buffer->Remaining() / 4)
        return GLOBAL_SAVE_DAMAGED;
    for (int32_t i = 0; i < m; i++) {
        int32_t flag;
        if (!buffer->ReadInt32(&flag))
            return GLOBAL_SAVE_DAMAGED;
    }
    return GLOBAL_SAVE_OK;
}
