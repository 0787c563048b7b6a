// Breakpoints and steps: the peer's breakpoint list, the stepping rule, conditions and the break loop.
#include "debugger/debug_break.h"

#include <cstring>

#include "core/memory_manager.h"
#include "core/run_state.h"
#include "os/timing.h"
#include "script/code_unit.h"
#include "debugger/debug_link.h"
#include "debugger/debug_records.h"
#include "debugger/debug_state.h"
#include "debugger/debug_watch.h"
#include "debugger/debug_wire.h"
#include "script/profiler.h"
#include "script/runtime_error.h"
#include "vm/vm_breakpoints.h"
#include "script/vm_state.h"
#include "vm/source_lines.h"

void Debug_SetBreakpoints(const uint8_t* bytes, int32_t size)
{
    DebugReader r = DebugReader_Make(bytes, size, 16);
    uint32_t count = DebugRead_U32(&r);
    g_DebugLink.breakpointsReceived = true;
    for (uint32_t i = 0; i < count && !DebugRead_AtEnd(&r); i++) {
        auto* address = reinterpret_cast<uint8_t*>(uintptr_t(DebugRead_U64(&r)));
        uint32_t enable = DebugRead_U32(&r);
        const uint8_t* condition = nullptr;
        int32_t conditionLength = 0;
        if (GameData_NewFormat)
            condition = DebugRead_ByteString(&r, &conditionLength);
        if (!DebugRead_Ok(&r))
            break;
        if (enable == 0) {
            VM_Breakpoint_Remove(address);
            continue;
        }
        uint8_t* copy = nullptr;
        if (conditionLength > 0) {
            copy = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(conditionLength), __FILE__, __LINE__, false));
            std::memcpy(copy, condition, size_t(conditionLength));
        }
        // Only an instruction start of live code takes a breakpoint; an address that has one keeps it.
        VMBreakpoint* existing = VM_Breakpoint_Find(address);
        VMBreakpoint* entry = existing ? existing : VM_Breakpoint_Add(address, conditionLength, copy);
        if (!entry || existing)
            MemoryManager::Free(copy);
    }
}

int32_t Debug_TotalDepth()
{
    int32_t depth = 0;
    for (const VMExec* vm = g_pCurrentExec; vm; vm = vm->pPrev)
        depth += vm->frameDepth + 1;
    return depth;
}

// The unit's source text, or null when it has none to step by.
static const char* Debug_SourceOf(const VMExec* vm)
{
    if (!vm || !vm->pCode || !vm->pCode->m_debugLines)
        return nullptr;
    const char* text = vm->pCode->GetSourceText();
    return text && text[0] ? text : nullptr;
}

int32_t Debug_SourceLine(const VMExec* vm)
{
    const char* source = Debug_SourceOf(vm);
    if (!source)
        return -1;
    VMDebugLines lines = SourceLines_OfRecord(vm->pCode->m_debugLines, vm->pCode->m_debugLineBytes);
    return VM_SourceLineNumber(VM_FindDebugEntry(&lines, vm->currentInstruction), source, nullptr);
}

void Debug_Step(int32_t mode)
{
    DebugLinkState& d = g_DebugLink;
    const VMExec* vm = g_pCurrentExec;
    d.stepLine = vm ? Debug_SourceLine(vm) : -1;
    d.stepSource = vm ? Debug_SourceOf(vm) : nullptr;
    d.stepDepth = vm ? Debug_TotalDepth() : 0;
    d.stepMode = mode;
    d.paused = false;
    DebugLink_UpdateStepChecks();
}

bool Debug_StepStops(VMExec* vm)
{
    DebugLinkState& d = g_DebugLink;
    if (!d.pauseRequest) {
        if (d.stepMode < 0)
            return false;
        const char* source = Debug_SourceOf(vm);
        if (!source)
            return false;
        int32_t line = Debug_SourceLine(vm);
        if (source == d.stepSource && line == d.stepLine)
            return false;
        if (d.stepMode != 0) {
            if (d.stepMode == 2 && source == d.stepSource)
                return false;
            if (Debug_TotalDepth() > d.stepDepth)
                return false;
        }
    }
    d.pauseRequest = false;
    d.stepMode = -1;
    DebugLink_UpdateStepChecks();
    return true;
}

bool Debug_BreakpointHit(const VMBreakpoint* entry)
{
    if (!GameData_NewFormat || !entry || !entry->condition || entry->conditionLength <= 0)
        return true;
    bool errored = false;
    double result = Debug_EvaluateCondition(entry->condition, entry->conditionLength, &errored);
    g_ErrorFlag = false;
    // A condition that fails to evaluate stops; NaN compares false and does not.
    return errored || result > 0.5;
}

bool Debug_BreakLoop()
{
    DebugLinkState& d = g_DebugLink;
    d.pauseRequest = false;
    d.paused = true;
    DebugLink_UpdateStepChecks();
    while (g_DebugServer) {
        d.lastPollTime = Timing_Time();
        g_DebugServer->Process();
        if (d.stepMode >= 0)
            return true;
        if (!d.paused)
            return false;
    }
    // The server went (the peer asked to quit and left): nothing holds the game any more.
    d.paused = false;
    return false;
}

void Debug_BreakForError(const char* text)
{
    DebugLinkState& d = g_DebugLink;
    Debug_SetErrorText(text);
    d.stepMode = -1;
    DebugLink_UpdateStepChecks();
    // The peer may change breakpoints while it looks at the error: it sees the code free of break words.
    VM_Breakpoints_Disarm();
    Debug_BreakLoop();
    VM_Breakpoints_Arm();
    Debug_SetErrorText(nullptr);
}
