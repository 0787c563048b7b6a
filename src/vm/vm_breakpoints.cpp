// The breakpoint table: entries by instruction address, arming and disarming them in the code, and the stop.
#include "vm/vm_breakpoints.h"

#include <cstring>

#include "core/debugger_link.h"
#include "core/memory_manager.h"
#include "script/profiler.h"
#include "vm/vm_buffer.h"
#include "vm/vm_exec.h"
#include "vm/vm_opcodes.h"

VMBreakpoint g_VMBreakpoints[VM_BREAKPOINT_COUNT];
bool g_VMBreakpointsArmed = false;
bool g_VMBreakpointRearmSuppressed = false;
bool g_DebugStepChecks = false;

static uint8_t* const kFree = reinterpret_cast<uint8_t*>(VM_BREAKPOINT_FREE);

static bool VM_Breakpoint_Used(const VMBreakpoint& b)
{
    return b.address != kFree && b.address != nullptr;
}

void VM_Breakpoints_Reset()
{
    for (VMBreakpoint& b : g_VMBreakpoints) {
        // The table owns the conditions the debugger sent.
        if (VM_Breakpoint_Used(b))
            MemoryManager::Free(const_cast<uint8_t*>(b.condition));
        b = VMBreakpoint{0, kFree, 0, nullptr};
    }
    g_VMBreakpointsArmed = false;
}

void VM_Init()
{
    VM_Breakpoints_Reset();
}

void VM_Shutdown()
{
}

VMBreakpoint* VM_Breakpoint_Find(const uint8_t* address)
{
    for (int32_t i = 0; i < VM_BREAKPOINT_USABLE; i++) {
        if (VM_Breakpoint_Used(g_VMBreakpoints[i]) && g_VMBreakpoints[i].address == address)
            return &g_VMBreakpoints[i];
    }
    return nullptr;
}

VMBreakpoint* VM_Breakpoint_Add(uint8_t* address, int32_t conditionLength, const uint8_t* condition)
{
    if (VMBreakpoint* existing = VM_Breakpoint_Find(address))
        return existing;
    // The debugger sends addresses: only an instruction start of prepared code may be patched.
    if (!VMBuffer_IsInstructionStart(address))
        return nullptr;
    for (int32_t i = 0; i < VM_BREAKPOINT_USABLE; i++) {
        VMBreakpoint& b = g_VMBreakpoints[i];
        if (VM_Breakpoint_Used(b))
            continue;
        uint32_t word;
        std::memcpy(&word, address, 4);
        // Taken while armed, the code holds the breakpoint word; the real one is what disarming restores.
        b = VMBreakpoint{word, address, conditionLength, condition};
        if (g_VMBreakpointsArmed)
            std::memcpy(address, &VM_BREAKPOINT_WORD, 4);
        return &b;
    }
    return nullptr;
}

void VM_Breakpoint_Remove(const uint8_t* address)
{
    VMBreakpoint* b = VM_Breakpoint_Find(address);
    if (!b)
        return;
    MemoryManager::Free(const_cast<uint8_t*>(b->condition));
    if (g_VMBreakpointsArmed)
        std::memcpy(b->address, &b->savedWord, 4);
    *b = VMBreakpoint{0, kFree, 0, nullptr};
}

void VM_Breakpoints_Arm()
{
    if (g_VMBreakpointRearmSuppressed)
        return;
    bool any = false;
    for (VMBreakpoint& b : g_VMBreakpoints) {
        if (!VM_Breakpoint_Used(b))
            continue;
        std::memcpy(b.address, &VM_BREAKPOINT_WORD, 4);
        any = true;
    }
    g_VMBreakpointsArmed = any;
}

void VM_Breakpoints_Disarm()
{
    for (VMBreakpoint& b : g_VMBreakpoints) {
        if (VM_Breakpoint_Used(b))
            std::memcpy(b.address, &b.savedWord, 4);
    }
    g_VMBreakpointsArmed = false;
}

RValue* VM_StopAndRun(RValue* sp, VMExec* vm, bool hit)
{
    int32_t pc = vm->currentInstruction;
    if (hit)
        Profiler_SetPaused(true);
    // The peer sees the stop at the instruction itself.
    vm->position = pc;
    VM_Breakpoints_Disarm();
    if (hit && g_DebugServer)
        Debug_BreakLoop();
    uint32_t word;
    std::memcpy(&word, vm->pCodeBytes + pc, 4);
    RValue* result = sp;
    vm->position = pc + int32_t(VM_InstructionLength(word));
    if (VM_Opcode(word) != OP_BREAK || VM_Short(word) != 0) { // a break the code itself holds runs nothing
        // The handler prepared for this instruction: it was checked when the code was prepared.
        VMHandler handler = vm->pPositionMap && vm->pHandlers ? VM_HandlerAt(vm->pHandlers[vm->pPositionMap[pc >> 2]])
                                                              : VM_HandlerOfWord(word, vm->pCodeBytes + pc + 4);
        result = handler(word, sp, vm->pCodeBytes + pc + 4, vm);
    }
    VM_Breakpoints_Arm();
    return result;
}

RValue* VM_BreakAtBreakpoint(RValue* sp, VMExec* vm)
{
    const VMBreakpoint* entry = VM_Breakpoint_Find(vm->pCodeBytes + vm->currentInstruction);
    return VM_StopAndRun(sp, vm, Debug_BreakpointHit(entry));
}
