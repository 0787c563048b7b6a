// Returns, exits, branches and popz.
#include "vm/vm_handlers.h"

#include "core/rvalue.h"
#include "object/js_convert.h"
#include "script/runtime_error.h"
#include "vm/vm_opcodes.h"
#include "vm/vm_stack.h"

// Stack items an instruction type takes: one for the value types, none for the markers.
static inline int32_t VM_TypeItems(uint32_t type)
{
    // Relies on the value types being numbered up to TYPE_STRING, with the markers above it.
    return type <= TYPE_STRING ? 1 : 0;
}

RValue* DoRet(uint32_t word, RValue* sp, const uint8_t* operand, VMExec* vm)
{
    (void)operand;
    uint32_t type = VM_FirstType(word);
    int32_t items = VM_TypeItems(type);
    if (VM_Items(vm, sp) < items)
        return VM_Malformed(vm, sp);
    if (vm->frameDepth == 0) {
        // Moving position to the end stops the loop; VM_FinishRun then takes the item at sp.
        vm->position = vm->codeSize; // the value on top is the run's result
        return sp;
    }
    RValue value = {{0}, 0, VALUE_UNDEFINED};
    if (items) {
        value = *sp;
        // The value is moved out, since VM_PopFrame releases everything from pStack up to the
        // frame. It then lands in the slot below the caller's sp; a type without items returns
        // undefined.
        VM_SetUndefined(sp);
        sp++;
    }
    vm->pStack = sp;
    sp = VM_PopFrame(vm) - 1;
    *sp = value;
    return sp;
}

RValue* DoExit(uint32_t word, RValue* sp, const uint8_t* operand, VMExec* vm)
{
    (void)word, (void)operand;
    if (vm->frameDepth == 0) {
        vm->position = vm->codeSize;
        return sp;
    }
    vm->pStack = sp;
    sp = VM_PopFrame(vm) - 1;
    // An exit yields undefined, whereas a called script that runs off its end yields 0.
    VM_SetUndefined(sp);
    return sp;
}

// Backward branches count against the instruction budget.
static inline RValue* VM_Jump(uint32_t word, RValue* sp, VMExec* vm)
{
    int32_t target = vm->currentInstruction + 4 * VM_BranchWords(word);
    // A branch to itself counts as backward too. When the budget runs out, position is left alone
    // so that the end set by VM_Error stands.
    if (target <= vm->currentInstruction && !VM_Tick(vm))
        return sp;
    vm->position = target;
    return sp;
}

RValue* DoBranch(uint32_t word, RValue* sp, const uint8_t* operand, VMExec* vm)
{
    (void)operand;
    return VM_Jump(word, sp, vm);
}

static inline RValue* VM_BranchIf(uint32_t word, RValue* sp, VMExec* vm, bool when)
{
    if (VM_Items(vm, sp) < 1)
        return VM_Malformed(vm, sp);
    // Read before the release, which may free what the value refers to.
    bool truth = RValue_ToInt32(sp) != 0;
    RValue_Release(sp);
    sp++;
    // If the branch is not taken, position already names the following instruction, set before the
    // handler ran.
    return truth == when ? VM_Jump(word, sp, vm) : sp;
}

RValue* DoBranchTrue(uint32_t word, RValue* sp, const uint8_t* operand, VMExec* vm)
{
    (void)operand;
    return VM_BranchIf(word, sp, vm, true);
}

RValue* DoBranchFalse(uint32_t word, RValue* sp, const uint8_t* operand, VMExec* vm)
{
    (void)operand;
    return VM_BranchIf(word, sp, vm, false);
}

RValue* DoPopNull(uint32_t word, RValue* sp, const uint8_t* operand, VMExec* vm)
{
    // Words with 0xFF in the top byte belong to DoBreak; the checking loop sends armed breakpoint
    // words through here.
    if (word > 0xFEFFFFFFu)
        return DoBreak(word, sp, operand, vm);
    int32_t items = VM_TypeItems(VM_FirstType(word));
    if (VM_Items(vm, sp) < items)
        return VM_Malformed(vm, sp);
    if (items) {
        if (VM_FirstType(word) == TYPE_VARIABLE && RValue_Kind(sp) == VALUE_UNSET) {
            // Stored before the throw so that unwinding starts at the right item.
            vm->pStack = sp;
            JS_ThrowReferenceError("DoPopNull : Could not find variable");
        }
        RValue_Release(sp);
        sp++;
    }
    return sp;
}
