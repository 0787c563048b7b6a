// The roots of running code: the interpreter's stacks and frames, for-in iterators, the pending exception.
#include "core/gc.h"

#include "core/object_model.h"
#include "core/rvalue.h"
#include "object/js_exception.h"
#include "object/js_get_put.h"
#include "vm/vm_stack.h"

static void VM_MarkItems(const RValue* from, const RValue* to)
{
    for (const RValue* v = from; v < to; v++)
        GC_QueueRootValue(v);
}

static void VM_MarkObject(const void* object)
{
    GC_QueueObject(static_cast<ZyObjectBase*>(const_cast<void*>(object)), true);
}

// One run's stack from the position its handler saved up to the top: the items of each frame, the frame's
// arguments above it, and what the frame keeps of its caller. The entry frame's arguments reach the top.
static void VM_MarkRun(const VMExec* vm)
{
    VM_MarkObject(vm->pSelf);
    VM_MarkObject(vm->pOther);
    VM_MarkObject(vm->pLocals);
    VM_MarkObject(vm->pRunLocals);
    VM_MarkObject(vm->pStatics);
    if (!vm->pStackBase)
        return;
    const RValue* top = vm->pStackBase + vm->stackSlots;
    const RValue* sp = vm->pStack;
    for (const VMFrame* frame = vm->pFrame; frame; frame = frame->pCaller) {
        const auto* slots = reinterpret_cast<const RValue*>(frame);
        if (sp && sp >= vm->pStackBase && sp <= slots)
            VM_MarkItems(sp, slots);
        const RValue* argumentsEnd = frame->pCaller ? frame->pStack : top;
        if (argumentsEnd && argumentsEnd <= top)
            VM_MarkItems(slots + VM_FRAME_SLOTS, argumentsEnd);
        VM_MarkObject(frame->pSelf);
        VM_MarkObject(frame->pOther);
        VM_MarkObject(frame->pLocals);
        VM_MarkObject(frame->pSavedPrototype);
        sp = frame->pStack;
    }
}

void VM_MarkRoots()
{
    for (const VMExec* vm = g_pCurrentExec; vm; vm = vm->pPrev)
        VM_MarkRun(vm);
    JS_PropertyIterator_MarkLive();
    GC_QueueRootValue(&JS_ExceptionValue);
}
