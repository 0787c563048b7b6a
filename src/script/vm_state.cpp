// The interpreter's running state: the current run, its locals object and the run flags, which the
// interpreter writes.
#include "script/vm_state.h"

#include "script/code_unit.h"
#include "script/script.h"

// Locals objects made by a run without a count of its own start with this many slots.
static constexpr int32_t VM_DEFAULT_LOCALS = 8;

VMExec* g_pCurrentExec;
bool g_VMTrace;
bool g_VMUnsetReadAllowed;
bool g_VMCheckingLoop;
bool g_VMBadRefsIgnore;
int64_t g_VMInstructionBudget;

ZyObjectBase* VMState_CurrentLocals(VMExec* vm)
{
    return vm ? VM_Locals(vm) : nullptr;
}

ZyObjectBase* VMState_MakeOwedLocals(VMExec* vm)
{
    vm->localsOwed = false;
    if (vm->pFrame && vm->pFrame->pBuffer) {
        vm->pLocals = NewLocalsObject(vm->pCode ? vm->pCode->m_localCount : 0);
        vm->localsSupplied = 0;
        return vm->pLocals;
    }
    int32_t count = vm->pCode && vm->pCode->m_localCount > 0 ? vm->pCode->m_localCount : VM_DEFAULT_LOCALS;
    vm->pRunLocals = NewLocalsObject(count);
    vm->pLocals = vm->pRunLocals;
    vm->localsOwed = false;
    return vm->pLocals;
}
