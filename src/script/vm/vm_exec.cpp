// The current interpreter state and popping of call frames.
#include "script/vm/vm_exec.h"

#include "core/memory_manager.h"
#include "object/js_exception.h"
#include "script/link_record.h"
#include "script/script.h"

VMExec* g_pCurrentExec;

bool g_VMTrace;

void VM_PopFrame(VMExec* exec)
{
    VMFrame* frame = exec->pFrame;
    if (!frame)
        return;
    JS_FreeTryRecords(frame->pTryHead);
    frame->pTryHead = nullptr;
    exec->pSelf = frame->pSelf;
    exec->pOther = frame->pOther;
    exec->position = frame->position;
    exec->argCount = frame->argCount;
    exec->pArgs = frame->pArgs;
    exec->pStack = frame->pStack;
    exec->pFrame = frame->pCaller;
    if (exec->frameDepth > 0)
        exec->frameDepth--;
}

// least real: runs the script's bytecode in a new context with the locals, the arguments and the
// arguments object; until the interpreter lands, a script runs its compiled function.
void VM_ExecCode(CScript* script, CInstance* self, CInstance* other, RValue* out, ZyObjectBase* locals, int argc,
                 RValue* args, ZyObjectBase* arguments)
{
    (void)locals, (void)arguments;
    if (!script || !script->m_function || !script->m_function->function)
        return;
    RValue* store[8];
    RValue** pointers = argc > 8 ? static_cast<RValue**>(MemoryManager::Alloc(sizeof(RValue*) * size_t(argc),
                                                                                 __FILE__, __LINE__, false))
                                 : store;
    for (int i = 0; i < argc; i++)
        pointers[i] = &args[i];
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
