// The interpreter's entry, dispatch loop, frames, stack growth and interpreter errors.
#include "vm/vm_exec.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/rvalue.h"
#include "core/console.h"
#include "core/gc.h"
#include "core/memory_manager.h"
#include "core/object_model.h"
#include "core/run_state.h"
#include "object/js_exception.h"
#include "script/vm_state.h"
#include "script/code_unit.h"
#include "script/code_variable.h"
#include "script/profiler.h"
#include "script/runtime_error.h"
#include "vm/vm_opcodes.h"
#include "vm/vm_breakpoints.h"
#include "vm/vm_frame.h"
#include "vm/vm_handlers.h"
#include "vm/vm_stack.h"

void VM_Error(const char* format, ...)
{
    char message[ERROR_MESSAGE_SIZE];
    va_list list;
    va_start(list, format);
    std::vsnprintf(message, sizeof message, format, list);
    va_end(list);
    g_ErrorFlag = true;
    if (g_ErrorCatching) {
        if (VMExec* vm = g_pCurrentExec) {
            vm->aborted = true;
            vm->position = vm->codeSize;
        }
        return;
    }
    RaiseErrorText(message);
}

RValue* VM_Malformed(VMExec* vm, RValue* sp)
{
    vm->pStack = sp;
    VM_Error("VM_ExecCode :: malformed bytecode in %s at offset %d", vm->pName ? vm->pName : "<unknown>",
             vm->currentInstruction);
    return sp;
}

bool VM_Tick(VMExec* vm)
{
    if (g_VMInstructionBudget <= 0)
        return true;
    if (--vm->budget > 0)
        return true;
    vm->budgetSpent = true;
    VM_Error("VM_RunLoop :: instruction budget exhausted");
    return false;
}

// The block a run's stack lives in goes back where it came from.
static void VM_ReleaseBlock(void* block)
{
    if (!g_InterpreterStackPool.Release(block))
        MemoryManager::Free(block);
}

RValue* VM_GrowStack(VMExec* vm, RValue* sp, int64_t slots)
{
    RValue* top = vm->pStackBase + vm->stackSlots;
    int64_t used = top - sp;
    // Stacks grow by one stack's worth at a time.
    int64_t wanted = int64_t(vm->stackSlots) + VM_STACK_SLOTS;
    while (wanted - used < slots)
        wanted += VM_STACK_SLOTS;
    if (wanted * int64_t(sizeof(RValue)) > VM_STACK_MAX_BYTES) {
        vm->pStack = sp;
        VM_Error("VM_CallScript :: stack overflow");
        return nullptr;
    }
    auto* block = static_cast<RValue*>(MemoryManager::Alloc(size_t(wanted) * sizeof(RValue), __FILE__, __LINE__, false));
    RValue* newTop = block + wanted;
    // Only the part in use moves: the frames, arguments and items between sp and the top.
    std::memcpy(newTop - used, sp, size_t(used) * sizeof(RValue));
    std::ptrdiff_t shift = newTop - top;
    auto move = [shift](auto* p) { return p ? reinterpret_cast<decltype(p)>(reinterpret_cast<RValue*>(p) + shift) : p; };
    int32_t slotShift = int32_t(wanted - vm->stackSlots);
    vm->pFrame = move(vm->pFrame);
    for (VMFrame* f = vm->pFrame; f; f = f->pCaller) {
        f->pCaller = move(f->pCaller);
        f->pArgs = move(f->pArgs);
        f->pStack = move(f->pStack);
        // Try records count from the block's start, which moved away from the items.
        for (TryRecord* t = f->pTryHead; t; t = t->next) {
            t->stackOffset += slotShift;
            t->argumentsOffset += slotShift;
        }
    }
    bool currentArguments = g_ArgumentValues == vm->pArgs;
    vm->pArgs = move(vm->pArgs);
    if (currentArguments)
        g_ArgumentValues = vm->pArgs;
    VM_ReleaseBlock(vm->pStackBlock);
    vm->pStackBlock = block;
    vm->pStackBase = block;
    vm->stackSlots = int32_t(wanted);
    vm->pStack = sp + shift;
    return sp + shift;
}

static void VM_DestroyLocals(ZyObjectBase* locals)
{
    // Locals a function took as its scope are left to the collector.
    if (!locals || locals->m_captureCount)
        return;
    GC_RemoveFromGenerations(locals);
    ZyObjectBase::Destroy(locals, false);
}

RValue* VM_PopFrame(VMExec* vm)
{
    VMFrame* frame = vm->pFrame;
    if (!frame)
        return vm->pStack;
    if (!vm->pStackBlock) {
        // A state that only records frames (no stack of its own): the caller's fields come back.
        JS_FreeTryRecords(frame->pTryHead);
        frame->pTryHead = nullptr;
        vm->pSelf = frame->pSelf;
        vm->pOther = frame->pOther;
        vm->position = frame->position;
        vm->argCount = frame->argCount;
        vm->pArgs = frame->pArgs;
        vm->pStack = frame->pStack;
        vm->pFrame = frame->pCaller;
        if (vm->frameDepth > 0)
            vm->frameDepth--;
        return vm->pStack;
    }
    if (frame->marker != VM_FRAME_MARKER)
        __builtin_trap();
    if (!frame->pBuffer)
        return reinterpret_cast<RValue*>(frame + 1); // a run's entry frame is never unwound
    for (RValue* p = vm->pStack; p < reinterpret_cast<RValue*>(frame); p++)
        RValue_Release(p);
    JS_FreeTryRecords(frame->pTryHead);
    frame->pTryHead = nullptr;
    if (g_ProfilerActive)
        Profiler_End();
    if (!vm->localsSupplied)
        VM_DestroyLocals(vm->pLocals);
    if (vm->pCode && (vm->pCode->m_argFlags & CODE_FLAG_STATICS) && vm->pSelf)
        reinterpret_cast<ZyObjectBase*>(vm->pSelf)->m_prototype = frame->pSavedPrototype;
    for (int32_t i = 0; i < vm->argCount; i++)
        RValue_Release(&vm->pArgs[i]);
    return VM_TakeCallerState(vm, frame);
}

// True when pc may run: a known instruction start, or the end of the code.
static bool VM_PositionValid(const VMExec* vm, int32_t pc)
{
    if (pc == vm->codeSize)
        return true;
    return pc >= 0 && pc < vm->codeSize && (pc & 3) == 0 && vm->pPositionMap[pc / 4] >= 0;
}

// Resumes at the try handler the exception search chose in this run: the items above the handler's
// stack position are released and the thrown value takes the top.
RValue* VM_ResumeCatch(VMExec* vm)
{
    JS_HandlerFound = false;
    RValue* sp = vm->pStack;
    // A handler that raises again would otherwise loop for ever.
    if (!VM_Tick(vm))
        return sp;
    RValue* target = JS_ResumeStack - 1;
    if (target < sp || target >= reinterpret_cast<RValue*>(vm->pFrame) || !VM_PositionValid(vm, vm->position)) {
        RValue_Release(&JS_ExceptionValue);
        JS_ExceptionValue = RValue{{0}, 0, VALUE_UNDEFINED};
        return VM_Malformed(vm, sp);
    }
    for (RValue* p = sp; p <= target; p++)
        RValue_Release(p);
    *target = JS_ExceptionValue;
    JS_ExceptionValue = RValue{{0}, 0, VALUE_UNDEFINED};
    vm->argCount = JS_ResumeArgCount;
    vm->pArgs = JS_ResumeArguments;
    g_ArgumentCount = vm->argCount;
    g_ArgumentValues = vm->pArgs;
    vm->pStack = target;
    return target;
}

// The checking loop: each instruction is fetched as it now stands in memory (a patched breakpoint word
// takes effect) after the debugger's stepping rule. Runs until the code of depth 0 ends, the run is
// stopped, or an exception is to be caught further out.
static RValue* VM_RunLoopDebug(VMExec* vm, RValue* sp)
{
    for (;;) {
        int32_t pc = vm->position;
        if (pc >= vm->codeSize) {
            if (vm->aborted || vm->frameDepth == 0)
                return sp;
            // A called script that falls off its end returns 0.
            vm->pStack = sp;
            sp = VM_PopFrame(vm) - 1;
            VM_SetReal(sp, 0.0);
            continue;
        }
        uint32_t word;
        std::memcpy(&word, vm->pCodeBytes + pc, 4);
        vm->currentInstruction = pc;
        vm->position = pc + int32_t(VM_InstructionLength(word));
        vm->pStack = sp;
        // A step or pause of the debugger stops before the instruction, as a breakpoint does.
        if (g_DebugStepChecks && Debug_StepStops(vm)) [[unlikely]] {
            g_pCurrentExec = vm;
            sp = VM_StopAndRun(sp, vm, true);
            if (JS_HandlerFound) [[unlikely]] {
                if (JS_HandlerContext != vm)
                    return vm->pStack;
                sp = VM_ResumeCatch(vm);
            }
            continue;
        }
        VMHandler handler = VM_HandlerAt(vm->pHandlers[vm->pPositionMap[pc >> 2]]);
        // An armed breakpoint word is not what the pre-decoded handler was made from.
        if (g_VMBreakpointsArmed && word == VM_BREAKPOINT_WORD) [[unlikely]]
            handler = DoPopNull;
        sp = handler(word, sp, vm->pCodeBytes + pc + 4, vm);
        if (JS_HandlerFound) [[unlikely]] {
            if (JS_HandlerContext != vm)
                return vm->pStack;
            sp = VM_ResumeCatch(vm);
        }
    }
}

// Whether a try record of this run or of one further out will take an exception.
static bool VM_HandlerWaits(const VMExec* vm)
{
    for (const VMExec* c = vm; c; c = c->pPrev) {
        const VMFrame* frame = c->pFrame;
        int32_t depth = c->frameDepth;
        while (frame && depth > 0 && !frame->pTryHead) {
            frame = frame->pCaller;
            depth--;
        }
        if (frame && frame->pTryHead && (frame->pTryHead->catchOffset != -1 || frame->pTryHead->finallyOffset != -1))
            return true;
    }
    return false;
}

static RValue* VM_RunLoop(VMExec* vm)
{
    RValue* sp = vm->pStack;
    for (;;) {
        try {
            if (!vm->checking && !VM_CheckingLoopWanted()) {
                sp = VM_RunFast(vm, sp);
                if (!vm->checking)
                    return sp;
            }
            vm->checking = true;
            return VM_RunLoopDebug(vm, sp);
        } catch (ZyQSLException& e) {
            g_pCurrentExec = vm;
            if (vm->budgetSpent || !VM_HandlerWaits(vm))
                throw;
            RValue thrown = e.value;
            e.value = RValue{{0}, 0, VALUE_UNDEFINED};
            JS_HandleException(&thrown);
            RValue_Release(&thrown);
            if (!JS_HandlerFound || JS_HandlerContext != vm)
                return vm->pStack;
            sp = VM_ResumeCatch(vm);
        }
    }
}

namespace {
// The run's place in the chain and the caller's argument state, put back on every exit. The array
// owner is not: it stays the run's self, as compiled code expects after calling into bytecode.
struct VMRunScope {
    VMExec* vm;
    int32_t savedCount;
    RValue* savedValues;
    VMExec* outer;
    explicit VMRunScope(VMExec* state)
        : vm(state), savedCount(g_ArgumentCount), savedValues(g_ArgumentValues), outer(g_pCurrentExec)
    {
        vm->pPrev = outer;
        if (outer)
            outer->pNext = vm;
        g_pCurrentExec = vm;
    }
    ~VMRunScope()
    {
        if (outer)
            outer->pNext = nullptr;
        g_pCurrentExec = outer;
        g_ArgumentCount = savedCount;
        g_ArgumentValues = savedValues;
    }
    VMRunScope(const VMRunScope&) = delete;
    VMRunScope& operator=(const VMRunScope&) = delete;
};
}

// Pops every frame of the run, hands the result and the arguments back and frees the stack. After an
// exception the caller's arguments keep what they held.
static void VM_FinishRun(VMExec* vm, RValue* sp, RValue* result, int argc, RValue* args, bool copyBack)
{
    while (vm->frameDepth > 0) {
        vm->pStack = sp;
        sp = VM_PopFrame(vm);
    }
    auto* entry = reinterpret_cast<RValue*>(vm->pFrame);
    if (result && sp < entry && !vm->aborted) {
        RValue_Release(result);
        *result = *sp;
        VM_SetUndefined(sp);
    }
    for (RValue* p = sp; p < entry; p++)
        RValue_Release(p);
    JS_FreeTryRecords(vm->pFrame->pTryHead);
    vm->pFrame->pTryHead = nullptr;
    // The caller's array receives the final values of the arguments it passed.
    int32_t kept = 0;
    if (copyBack) {
        for (; kept < argc; kept++) {
            RValue_Release(&args[kept]);
            args[kept] = vm->pArgs[kept];
        }
    }
    for (int32_t i = kept; i < vm->argCount; i++)
        RValue_Release(&vm->pArgs[i]);
    VM_ReleaseBlock(vm->pStackBlock);
    vm->pStackBlock = nullptr;
    VM_DestroyLocals(vm->pRunLocals);
    vm->pRunLocals = nullptr;
    vm->pLocals = nullptr;
}

void VM_SetArgumentsSlot(ZyObjectBase* locals, ZyObjectBase* argumentsObject)
{
    if (!GameData_ScriptObjects || !locals || !argumentsObject)
        return;
    RValue* slot = Object_ValueForId(locals, VARIABLE_ID_USER_BASE);
    RValue_Release(slot);
    slot->obj = argumentsObject;
    slot->flags = 5;
    slot->kind = VALUE_OBJECT;
    GC_WriteBarrier(locals, argumentsObject);
}

// False, the error raised, for code that cannot run from that entry.
static bool VM_CheckCode(CCode* code, VMBuffer* buffer)
{
    VMBuffer::Prepare(buffer);
    if (VM_CodeReady(code, buffer))
        return true;
    int32_t bad = buffer->m_decoded->badOffset >= 0 ? buffer->m_decoded->badOffset : code->m_entryOffset;
    VM_Error("VM_ExecCode :: malformed bytecode in %s at offset %d", code->m_name ? code->m_name : "<unknown>", bad);
    return false;
}

void VM_ExecCode(CCode* code, CInstance* self, CInstance* other, RValue* result, ZyObjectBase* locals, int argc,
                 RValue* args, ZyObjectBase* argumentsObject)
{
    if (!code || !code->m_buffer)
        return;
    if (g_VMTrace)
        g_pLogConsole->Output("script = %s\n", code->m_name ? code->m_name : "");
    VMBuffer* buffer = code->m_buffer;
    if (!VM_CheckCode(code, buffer))
        return;
    if (argc < 0)
        argc = 0;
    int32_t n = argc > code->m_argCount ? argc : code->m_argCount;
    int64_t needed = int64_t(n) + VM_FRAME_SLOTS + 4 * VM_STACK_SPARE;
    VMExec vm{};
    if (needed <= VM_STACK_SLOTS) {
        vm.pStackBlock = g_InterpreterStackPool.Alloc(false);
        vm.stackSlots = VM_STACK_SLOTS;
    } else {
        int64_t slots = VM_STACK_SLOTS;
        while (slots < needed)
            slots += VM_STACK_SLOTS;
        if (slots * int64_t(sizeof(RValue)) > VM_STACK_MAX_BYTES) {
            VM_Error("VM_CallScript :: stack overflow");
            return;
        }
        vm.pStackBlock = MemoryManager::Alloc(size_t(slots) * sizeof(RValue), __FILE__, __LINE__, false);
        vm.stackSlots = int32_t(slots);
    }
    vm.pStackBase = static_cast<RValue*>(vm.pStackBlock);
    RValue* argBase = vm.pStackBase + vm.stackSlots - n;
    for (int i = 0; i < argc; i++)
        RValue_InitCopy(&argBase[i], &args[i]);
    for (int32_t i = argc; i < n; i++)
        VM_SetUndefined(&argBase[i]);
    auto* entry = reinterpret_cast<VMFrame*>(argBase - VM_FRAME_SLOTS);
    std::memset(static_cast<void*>(entry), 0, sizeof(VMFrame));
    entry->marker = VM_FRAME_MARKER;
    entry->argCount = n;
    vm.pSelf = self;
    vm.pOther = other;
    vm.pCode = code;
    vm.pName = code->m_name;
    vm.pStatics = code->m_staticObject;
    VM_TakeBuffer(&vm, buffer);
    vm.position = code->m_entryOffset;
    vm.instruction = vm.position < vm.codeSize ? vm.pPositionMap[vm.position / 4] : 0;
    vm.pFrame = entry;
    vm.pArgs = argBase;
    vm.argCount = n;
    vm.pStack = reinterpret_cast<RValue*>(entry);
    vm.budget = g_VMInstructionBudget;
    vm.pLocals = locals;
    vm.localsOwed = locals == nullptr;
    vm.localsSupplied = 1;
    if (argumentsObject && GameData_ScriptObjects)
        VM_SetArgumentsSlot(VM_Locals(&vm), argumentsObject);

    VMRunScope scope(&vm);
    g_ArgumentCount = n;
    g_ArgumentValues = argBase;
    g_CurrentArrayOwner = reinterpret_cast<int64_t>(self);
    RValue* sp;
    try {
        sp = VM_RunLoop(&vm);
    } catch (...) {
        VM_FinishRun(&vm, vm.pStack, nullptr, argc, args, false);
        throw;
    }
    VM_FinishRun(&vm, sp, result, argc, args, !JS_HandlerFound);
    ZyScratch_Reset();
}
