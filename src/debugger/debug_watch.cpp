// Watches and breakpoint conditions.
#include "debugger/debug_watch.h"

#include <cstring>

#include "core/gc.h"
#include "core/memory_manager.h"
#include "core/run_state.h"
#include "core/rvalue.h"
#include "data/buffer.h"
#include "instance/instance.h"
#include "script/builtin_table.h"
#include "script/code_unit.h"
#include "script/code_variable.h"
#include "debugger/debug_records.h"
#include "debugger/debug_state.h"
#include "debugger/debug_wire.h"
#include "script/runtime_error.h"
#include "script/code_tables.h"
#include "script/vm_state.h"

namespace {

// One watch's code, patched, and the texts its type-7 pushes read.
struct DebugWatchCode {
    uint8_t* code;
    int32_t size;
    char** texts;
    int32_t textCount;
};

CInstance* s_dummy;

void DebugWatch_Free(DebugWatchCode* w)
{
    for (int32_t i = 0; i < w->textCount; i++)
        MemoryManager::Free(w->texts[i]);
    MemoryManager::Free(w->texts);
    MemoryManager::Free(w->code);
    *w = DebugWatchCode{};
}

char* DebugWatch_Text(const uint8_t* bytes, int32_t n)
{
    // The bytes need hold no terminator: n of them are taken and one is added.
    auto* text = static_cast<char*>(MemoryManager::Alloc(size_t(n) + 1, __FILE__, __LINE__, false));
    if (n > 0)
        std::memcpy(text, bytes, size_t(n));
    text[n] = '\0';
    return text;
}

// Writes the low 27 bits of the word at offset, keeping its top 5; false outside the code.
bool DebugWatch_Patch(DebugWatchCode* w, int64_t offset, uint32_t value, uint32_t keepMask)
{
    if (offset < 0 || offset > int64_t(w->size) - 4)
        return false;
    uint32_t word;
    std::memcpy(&word, w->code + offset, 4);
    word = (word & keepMask) | (value & ~keepMask);
    std::memcpy(w->code + offset, &word, 4);
    return true;
}

// Reads one payload; false (nothing kept) when a field runs past the request or a site lies outside
// the code. Function sites sit at the offset for watches and one word further for conditions.
bool DebugWatch_Read(DebugReader* r, bool condition, DebugWatchCode* w)
{
    *w = DebugWatchCode{};
    int32_t n;
    DebugRead_ByteString(r, &n); // the expression's name, not used
    const uint8_t* code = DebugRead_ByteString(r, &n);
    if (!DebugRead_Ok(r) || n < 4)
        return false;
    w->code = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(n), __FILE__, __LINE__, false));
    std::memcpy(w->code, code, size_t(n));
    w->size = n;
    bool ok = true;
    uint32_t variables = DebugRead_U32(r);
    for (uint32_t i = 0; i < variables && ok && DebugRead_Ok(r); i++) {
        const uint8_t* name = DebugRead_ByteString(r, &n);
        char* text = DebugWatch_Text(name, n);
        uint32_t sites = DebugRead_U32(r);
        for (uint32_t k = 0; k < sites && ok && DebugRead_Ok(r); k++) {
            int32_t scope = DebugRead_I32(r);
            uint32_t offset = DebugRead_U32(r);
            int32_t id = Code_Variable_FindForDebugger(text, scope);
            ok = DebugRead_Ok(r) && DebugWatch_Patch(w, int64_t(offset) + 4, uint32_t(id), 0xF8000000u);
        }
        MemoryManager::Free(text);
    }
    uint32_t functions = ok ? DebugRead_U32(r) : 0;
    for (uint32_t i = 0; i < functions && ok && DebugRead_Ok(r); i++) {
        const uint8_t* name = DebugRead_ByteString(r, &n);
        char* text = DebugWatch_Text(name, n);
        int32_t index = -1;
        Code_Function_Find(text, &index);
        MemoryManager::Free(text);
        uint32_t sites = DebugRead_U32(r);
        for (uint32_t k = 0; k < sites && ok && DebugRead_Ok(r); k++) {
            int64_t offset = int64_t(DebugRead_U32(r)) + (condition ? 4 : 0);
            ok = DebugRead_Ok(r) && DebugWatch_Patch(w, offset, uint32_t(index), 0);
        }
    }
    uint32_t texts = ok ? DebugRead_U32(r) : 0;
    if (ok && DebugRead_Ok(r) && texts > 0) {
        // Every text takes at least its four-byte length: a count past what is left is not believed.
        if (texts > uint32_t(r->size - r->position) / 4) {
            ok = false;
        } else {
            w->texts = static_cast<char**>(
                MemoryManager::Alloc(sizeof(char*) * texts, __FILE__, __LINE__, true));
            for (uint32_t i = 0; i < texts && ok; i++) {
                const uint8_t* bytes = DebugRead_ByteString(r, &n);
                ok = DebugRead_Ok(r);
                if (ok)
                    w->texts[w->textCount++] = DebugWatch_Text(bytes, n);
            }
        }
    }
    uint32_t pushes = ok ? DebugRead_U32(r) : 0;
    for (uint32_t i = 0; i < pushes && ok && DebugRead_Ok(r); i++) {
        int64_t offset = int64_t(DebugRead_U32(r)) - 4;
        ok = DebugRead_Ok(r) && DebugWatch_Patch(w, offset, 0xC0070000u, 0);
    }
    ok = ok && DebugRead_Ok(r);
    if (!ok)
        DebugWatch_Free(w);
    return ok;
}

bool DebugWatch_Run(DebugWatchCode* w, RValue* out)
{
    VMDebugStrings saved = g_VMDebugStrings;
    g_VMDebugStrings = VMDebugStrings{w->texts, w->textCount};
    bool ok = Debug_RunWatchCode(w->code, w->size, out);
    g_VMDebugStrings = saved;
    return ok;
}

} // namespace

CInstance* Debug_WatchInstance()
{
    return s_dummy;
}

bool Debug_RunWatchCode(const uint8_t* bytes, int32_t size, RValue* out)
{
    out->kind = VALUE_UNSET;
    out->flags = 0;
    out->v64 = 0;
    if (!s_dummy) {
        s_dummy = new CInstance(0.0f, 0.0f, 0, 0, false);
        // What a watch stores in it must outlive collections, like the instance itself.
        GC_SetHeldObject(GC_HELD_DEBUGGER, s_dummy);
    }
    bool savedCatching = g_ErrorCatching;
    bool savedDialogsOff = g_ErrorDialogsOff;
    bool savedFlag = g_ErrorFlag;
    int64_t savedBudget = g_VMInstructionBudget;
    DebugLinkState& d = g_DebugLink;
    int32_t savedStep = d.stepMode;
    bool savedChecks = g_DebugStepChecks;
    g_ErrorCatching = true;
    // A report from inside a watch must not open the dialog, nor a second break loop inside this one.
    g_ErrorDialogsOff = true;
    g_ErrorFlag = false;
    // A watch that loops for ever must not hold the game: it runs out of budget, which is an error.
    g_VMInstructionBudget = DEBUG_WATCH_BUDGET;
    d.stepMode = -1;
    g_DebugStepChecks = false;

    auto* code = new CCode(0x7FFFFFFF, 0);
    code->m_name = "watch";
    code->m_buffer = new VMBuffer(bytes, size, 0, 0);
    VMExec* current = g_pCurrentExec;
    CInstance* self = current ? current->pSelf : s_dummy;
    CInstance* other = current ? current->pOther : s_dummy;
    ZyObjectBase* locals = VMState_CurrentLocals(current);
    RValue result = {};
    result.kind = VALUE_UNSET;
    try {
        VM_ExecCode(code, self, other, &result, locals, 0, nullptr, nullptr);
    } catch (ZyQSLException& thrown) {
        RValue_Release(&thrown.value);
        g_ErrorFlag = true;
    } catch (...) {
        g_ErrorFlag = true;
    }
    delete code;
    bool errored = g_ErrorFlag;
    if (errored) {
        RValue_Release(&result);
        RValue_SetString(out, "Unable to evaluate");
    } else {
        *out = result;
    }
    g_ErrorCatching = savedCatching;
    g_ErrorDialogsOff = savedDialogsOff;
    g_ErrorFlag = savedFlag;
    g_VMInstructionBudget = savedBudget;
    d.stepMode = savedStep;
    g_DebugStepChecks = savedChecks;
    return !errored;
}

void Debug_EvaluateWatches(DebugReader* request, IBuffer* reply)
{
    uint32_t count = DebugRead_U32(request);
    int32_t countAt = reply->m_position;
    DebugWire_U32(reply, count);
    uint32_t written = 0;
    for (uint32_t i = 0; i < count && !DebugRead_AtEnd(request); i++, written++) {
        uint32_t id = DebugRead_U32(request);
        DebugWatchCode w;
        RValue value = {};
        if (DebugWatch_Read(request, false, &w)) {
            DebugWatch_Run(&w, &value);
            DebugWatch_Free(&w);
        } else {
            RValue_SetString(&value, "Unable to evaluate");
        }
        DebugWire_U32(reply, id);
        Debug_WriteValue(&value, reply);
        RValue_Release(&value);
    }
    if (written != count)
        DebugWire_PatchU32(reply, countAt, written);
}

double Debug_EvaluateCondition(const uint8_t* bytes, int32_t size, bool* errored)
{
    DebugReader r = DebugReader_Make(bytes, size, 0);
    DebugWatchCode w;
    if (!DebugWatch_Read(&r, true, &w)) {
        // A condition that cannot be read is no condition: the breakpoint stops.
        *errored = true;
        return 0.0;
    }
    RValue value = {};
    *errored = !DebugWatch_Run(&w, &value);
    DebugWatch_Free(&w);
    double number;
    std::memcpy(&number, &value.v64, 8);
    RValue_Release(&value);
    return number;
}
