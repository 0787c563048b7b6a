// pushenv and popenv: with-statements over instances and structs on the interpreter stack.
#include "vm/vm_handlers.h"

#include "core/memory_manager.h"
#include "core/run_state.h"
#include "core/rvalue.h"
#include "instance/instance.h"
#include "script/runtime_error.h"
#include "instance/running_code.h"
#include "vm/vm_opcodes.h"
#include "vm/vm_stack.h"

// Environment records are pointer items carrying this flag, so that no value a script can make is
// taken for one.
static constexpr uint32_t VM_ENV_FLAG = 0x40000000u;
// Tested together with kind and flag in VM_IsArrayMark, so all three must agree before popenv
// treats a record as the array form.
static constexpr int32_t VM_ENV_ARRAY_MARK = -1;

// Overwrites the slot without releasing its old content, so it fits only slots just opened by
// --sp. Popping a record merely moves sp past such items; nothing is released for them.
static void VM_SetPointer(RValue* slot, const void* p)
{
    slot->ptr = const_cast<void*>(p);
    slot->flags = VM_ENV_FLAG;
    slot->kind = VALUE_PTR;
}

// A null pointer passes too, which popenv needs: the null item is what tells it that no further
// instance waits.
static bool VM_IsEnvItem(const RValue* slot)
{
    return RValue_Kind(slot) == VALUE_PTR && slot->flags == VM_ENV_FLAG;
}

// The array form's mark: the only int-like environment item.
static void VM_SetArrayMark(RValue* slot)
{
    slot->v64 = VM_ENV_ARRAY_MARK;
    slot->flags = VM_ENV_FLAG;
    slot->kind = VALUE_INT64;
}

static bool VM_IsArrayMark(const RValue* slot)
{
    return RValue_Kind(slot) == VALUE_INT64 && slot->flags == VM_ENV_FLAG && slot->v64 == VM_ENV_ARRAY_MARK;
}

// Pushes [self, other, null] and, for a second instance, that instance.
static RValue* VM_PushChain(RValue* sp, VMExec* vm, CInstance* second)
{
    // The stack grows down, so reading up from the returned sp gives second (if present), null,
    // pOther, pSelf. DoPopEnv and VM_LeaveRecord depend on exactly this order.
    VM_SetPointer(--sp, vm->pSelf);
    VM_SetPointer(--sp, vm->pOther);
    VM_SetPointer(--sp, nullptr);
    if (second)
        VM_SetPointer(--sp, second);
    return sp;
}

// Jumps from pushenv to its popenv, which then finds the record and ends the loop.
static RValue* VM_SkipBody(uint32_t word, RValue* sp, VMExec* vm)
{
    // Self and other are recorded unchanged, so the popenv that meets the null puts the same two
    // back.
    sp = VM_PushChain(sp, vm, nullptr);
    // The distance counts 4-byte words from the pushenv itself: 10 words at offset 40 lead to
    // offset 80.
    int32_t target = vm->currentInstruction + 4 * VM_BranchWords(word);
    if (target <= vm->currentInstruction && !VM_Tick(vm))
        return sp;
    vm->position = target;
    return sp;
}

// Runs the collected instances: one or two stay on the record, three or more go to an array.
static RValue* VM_RunCollected(uint32_t word, RValue* sp, VMExec* vm, int32_t count)
{
    if (count <= 0) {
        TargetList_Clear();
        return VM_SkipBody(word, sp, vm);
    }
    CInstance* oldSelf = vm->pSelf;
    if (count <= 2) {
        // Both ends of the list are read before TargetList_Clear empties it. With count 2, next
        // runs now and previous waits on top of the record for the first popenv.
        CInstance* first = TargetList_InstanceOf(g_TargetList.next);
        CInstance* second = count == 2 ? TargetList_InstanceOf(g_TargetList.previous) : nullptr;
        TargetList_Clear();
        sp = VM_PushChain(sp, vm, second);
        vm->pSelf = first;
        vm->pOther = oldSelf;
        return sp;
    }
    CInstance** array = nullptr;
    // The array must outlive this handler: the record carries it from pass to pass, and DoPopEnv
    // frees it when the loop ends.
    CInstance* last = WithSnapshot_Take(&array);
    VM_SetPointer(--sp, vm->pSelf);
    VM_SetPointer(--sp, vm->pOther);
    VM_SetPointer(--sp, array);
    // With count 3 the cursor starts at array + 3, so the first popenv looks at array[2].
    VM_SetPointer(--sp, array + count); // one past the last element; popenv moves it down
    VM_SetArrayMark(--sp);
    vm->pSelf = last;
    vm->pOther = oldSelf;
    return sp;
}

// Negative numbers are special targets, 0 to 99999 select by object, and 100000 upwards is looked
// up as an instance id. A negative number without a case, such as -4, skips the body.
static RValue* VM_EnterTarget(uint32_t word, RValue* sp, VMExec* vm, int32_t target)
{
    CInstance* oldSelf = vm->pSelf;
    switch (target) {
    case -1:
    case -6:
        sp = VM_PushChain(sp, vm, nullptr);
        // Self stays as it is, so inside the body self and other are the same instance.
        vm->pOther = oldSelf;
        return sp;
    case -2:
        sp = VM_PushChain(sp, vm, nullptr);
        // Self and other trade places; oldSelf was saved because this line overwrites pSelf.
        vm->pSelf = vm->pOther;
        vm->pOther = oldSelf;
        return sp;
    case -3: return VM_RunCollected(word, sp, vm, WithSnapshot_CollectAll());
    case -5:
        VM_Error("Cannot use global in with statement");
        return sp;
    case -7:
        VM_Error("Cannot use local in with statement");
        return sp;
    default: break;
    }
    if (target < 0)
        return VM_SkipBody(word, sp, vm);
    if (target < 100000)
        return VM_RunCollected(word, sp, vm, WithSnapshot_CollectObject(target));
    CInstance* instance = InstanceIdMap_Find(target);
    // An id that finds nothing, or an instance no longer live, is not an error: the body is
    // skipped.
    if (!instance || !CInstance_IsLive(instance))
        return VM_SkipBody(word, sp, vm);
    sp = VM_PushChain(sp, vm, nullptr);
    vm->pSelf = instance;
    vm->pOther = oldSelf;
    return sp;
}

static RValue* VM_EnterObject(RValue* sp, VMExec* vm, ZyObjectBase* object)
{
    CInstance* oldSelf = vm->pSelf;
    sp = VM_PushChain(sp, vm, nullptr);
    // The struct stands in pSelf through a cast, and the record has null on top, so the body runs
    // once.
    vm->pSelf = reinterpret_cast<CInstance*>(object);
    vm->pOther = oldSelf;
    return sp;
}

RValue* DoPushEnv(uint32_t word, RValue* sp, const uint8_t* operand, VMExec* vm)
{
    (void)operand;
    if (VM_Items(vm, sp) < 1)
        return VM_Malformed(vm, sp);
    // Five slots cover the largest record, the array form. Growing may move the stack, so sp must
    // be taken from the result.
    sp = VM_Room(vm, sp, 5);
    if (!sp)
        return vm->pStack;
    if (word & 0x800000) {
        // The struct form: the value on top must be a struct or instance.
        RValue value = *sp;
        VM_SetUndefined(sp);
        sp++;
        if (RValue_Kind(&value) != VALUE_OBJECT || !value.obj) {
            RValue_Release(&value);
            vm->pStack = sp;
            VM_Error("FOo");
            return sp;
        }
        return VM_EnterObject(sp, vm, value.obj);
    }
    RValue target = *sp;
    VM_SetUndefined(sp);
    sp++;
    // Set before the conversions and errors below, which may throw: unwinding releases items from
    // pStack on, and the target is already off the stack.
    vm->pStack = sp;
    // Releases the target on every way out, including a throw, and only after the return
    // expression has read it.
    struct Release {
        RValue* v;
        ~Release() { RValue_Release(v); }
    } release{&target};
    uint32_t kind = RValue_Kind(&target);
    // A null pointer or object counts as an empty target and skips the body.
    if (kind == VALUE_OBJECT || kind == VALUE_PTR)
        return target.obj ? VM_EnterObject(sp, vm, target.obj) : VM_SkipBody(word, sp, vm);
    if (kind != VALUE_REAL && kind != VALUE_STRING && kind != VALUE_INT32 && kind != VALUE_INT64 && kind != VALUE_BOOL) {
        RaiseError("invalid with reference");
        return VM_SkipBody(word, sp, vm);
    }
    return VM_EnterTarget(word, sp, vm, RValue_ToInt32(&target));
}

// Restores self and other from the record's base [self, other] at sp and pops it.
static RValue* VM_LeaveRecord(RValue* base, VMExec* vm)
{
    vm->pOther = static_cast<CInstance*>(base[0].ptr);
    vm->pSelf = static_cast<CInstance*>(base[1].ptr);
    return base + 2;
}

RValue* DoPopEnv(uint32_t word, RValue* sp, const uint8_t* operand, VMExec* vm)
{
    (void)operand;
    int64_t items = VM_Items(vm, sp);
    if (items < 1)
        return VM_Malformed(vm, sp);
    // The early form ends the loop at once, even when instances are still waiting.
    bool early = ((word >> 16) & 0xFF) == 0xF0;
    if (VM_IsArrayMark(sp)) {
        // The count is tested first so that the four items above the mark are read only if they
        // exist.
        if (items < 5 || !VM_IsEnvItem(sp + 1) || !VM_IsEnvItem(sp + 2) || !VM_IsEnvItem(sp + 3) || !VM_IsEnvItem(sp + 4))
            return VM_Malformed(vm, sp);
        auto** cursor = static_cast<CInstance**>(sp[1].ptr);
        auto** array = static_cast<CInstance**>(sp[2].ptr);
        // The cursor walks down to the array's start; a null element ends the loop just as
        // reaching the start does.
        if (!early && cursor > array) {
            --cursor;
            if (*cursor) {
                sp[1].ptr = cursor;
                vm->pSelf = *cursor;
                // A failed tick returns without the jump, because VM_Error may have moved position
                // to the end of the code to stop the run.
                if (!VM_Tick(vm))
                    return sp;
                vm->position = vm->currentInstruction + 4 * VM_BranchWords(word);
                return sp;
            }
        }
        MemoryManager::Free(array);
        return VM_LeaveRecord(sp + 3, vm);
    }
    if (!VM_IsEnvItem(sp))
        return VM_Malformed(vm, sp);
    if (sp->ptr && !early) {
        // The record's further instance runs next.
        vm->pSelf = static_cast<CInstance*>(sp->ptr);
        // Dropping the item leaves null on top, so the next popenv ends the loop.
        sp++;
        if (!VM_Tick(vm))
            return sp;
        vm->position = vm->currentInstruction + 4 * VM_BranchWords(word);
        return sp;
    }
    RValue* null = sp;
    // Only an early exit gets here with an instance still waiting; it is stepped over and the null
    // must follow.
    if (null->ptr) {
        null++;
        if (items < 2 || !VM_IsEnvItem(null) || null->ptr)
            return VM_Malformed(vm, sp);
    }
    // Both saved items must lie below the frame before they are read.
    if (reinterpret_cast<RValue*>(vm->pFrame) - (null + 1) < 2 || !VM_IsEnvItem(null + 1) || !VM_IsEnvItem(null + 2))
        return VM_Malformed(vm, sp);
    return VM_LeaveRecord(null + 1, vm);
}
