// Script frames on the interpreter stack: what a call saves and makes current, and what a return takes
// back; the call and return handlers and the fast loop's own call and return share them.
#pragma once
#include <cstdint>

#include "core/object_model.h"
#include "core/rvalue.h"
#include "script/code_unit.h"
#include "script/profiler.h"
#include "script/vm_state.h"
#include "vm/vm_opcodes.h"
#include "vm/vm_stack.h"

// Whether the unit may start: its code decoded and sound, and its entry an instruction start or the end.
inline bool VM_CodeReady(const CCode* code, const VMBuffer* buffer)
{
    if (!buffer->m_decoded || buffer->m_decoded->badOffset >= 0)
        return false;
    int32_t entry = code->m_entryOffset;
    return entry == buffer->m_size
           || (entry >= 0 && entry < buffer->m_size && (entry & 3) == 0 && buffer->m_map[entry / 4] >= 0);
}

// The running unit's code as the state reads it.
inline void VM_TakeBuffer(VMExec* vm, VMBuffer* buffer)
{
    vm->pBuffer = buffer;
    vm->pCodeBytes = buffer ? buffer->m_code : nullptr;
    vm->codeSize = buffer ? buffer->m_size : 0;
    vm->pHandlers = buffer ? buffer->m_handlers : nullptr;
    vm->pPositionMap = buffer ? buffer->m_map : nullptr;
    vm->pFastOps = buffer ? buffer->m_ops : nullptr;
    vm->positionMapCount = buffer ? buffer->m_size / 4 : 0;
}

// Makes the frame of a call of the ready unit current: its n arguments start at args, the caller's items
// end at pushedTop, and the frame record goes just below the arguments. Returns the new stack pointer.
inline RValue* VM_PushFrame(VMExec* vm, CCode* code, RValue* args, int32_t n, RValue* pushedTop,
                            ZyObjectBase* locals, ZyObjectBase* argumentsObject)
{
    // Every field is written: clearing the record first would only delay these stores.
    auto* frame = reinterpret_cast<VMFrame*>(args - VM_FRAME_SLOTS);
    frame->marker = VM_FRAME_MARKER;
    frame->pTryHead = nullptr;
    frame->pCaller = vm->pFrame;
    frame->position = vm->position;
    frame->frameWord = vm->frameWord;
    frame->argCount = vm->argCount;
    frame->pArgs = vm->pArgs;
    frame->pStack = pushedTop;
    frame->pSelf = vm->pSelf;
    frame->pOther = vm->pOther;
    frame->pCode = vm->pCode;
    frame->pBuffer = vm->pBuffer;
    frame->pLocals = vm->pLocals;
    frame->localsSupplied = vm->localsSupplied;
    frame->localsOwed = vm->localsOwed;
    auto* selfObject = reinterpret_cast<ZyObjectBase*>(vm->pSelf);
    frame->pSavedPrototype = selfObject ? selfObject->m_prototype : nullptr;

    VMBuffer* buffer = code->m_buffer;
    int32_t entry = code->m_entryOffset;
    vm->pFrame = frame;
    vm->frameDepth++;
    vm->pCode = code;
    vm->pName = code->m_name;
    vm->pStatics = code->m_staticObject;
    vm->frameWord = 0;
    VM_TakeBuffer(vm, buffer);
    vm->position = entry;
    vm->instruction = entry < buffer->m_size ? buffer->m_map[entry / 4] : 0;
    vm->pArgs = args;
    vm->argCount = n;
    if ((code->m_argFlags & CODE_FLAG_STATICS) && selfObject)
        selfObject->m_prototype = CCode::GetStaticObject(code);
    g_ArgumentCount = n;
    g_ArgumentValues = args;
    g_CurrentArrayOwner = reinterpret_cast<int64_t>(vm->pSelf);
    vm->localsOwed = false;
    if (code->m_argFlags & CODE_FLAG_NO_LOCALS) {
        vm->pLocals = nullptr;
        vm->localsSupplied = 1;
    } else if (locals) {
        vm->pLocals = locals;
        vm->localsSupplied = 1;
        VM_SetArgumentsSlot(locals, argumentsObject);
    } else {
        // The frame's own locals object is made when the code first needs it.
        vm->pLocals = nullptr;
        vm->localsSupplied = 0;
        vm->localsOwed = true;
    }
    if (g_ProfilerActive)
        Profiler_Start(1, code->m_index);
    vm->pStack = reinterpret_cast<RValue*>(frame);
    return reinterpret_cast<RValue*>(frame);
}

// The caller's state comes back from the frame, which stops being current; the callee's items, arguments
// and locals are already released. Returns the caller's stack position.
inline RValue* VM_TakeCallerState(VMExec* vm, VMFrame* frame)
{
    vm->pSelf = frame->pSelf;
    vm->pOther = frame->pOther;
    vm->pCode = frame->pCode;
    vm->pName = vm->pCode ? vm->pCode->m_name : nullptr;
    vm->pStatics = vm->pCode ? vm->pCode->m_staticObject : nullptr;
    vm->position = frame->position;
    vm->frameWord = frame->frameWord;
    vm->pLocals = frame->pLocals;
    vm->localsSupplied = frame->localsSupplied;
    vm->localsOwed = frame->localsOwed != 0;
    VM_TakeBuffer(vm, frame->pBuffer);
    vm->instruction = vm->position < vm->codeSize ? vm->pPositionMap[vm->position / 4] : 0;
    vm->argCount = frame->argCount;
    vm->pArgs = frame->pArgs;
    g_ArgumentCount = vm->argCount;
    g_ArgumentValues = vm->pArgs;
    g_CurrentArrayOwner = reinterpret_cast<int64_t>(vm->pSelf);
    vm->pFrame = frame->pCaller;
    vm->frameDepth--;
    vm->pStack = frame->pStack;
    return frame->pStack;
}
