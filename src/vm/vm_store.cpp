// Stack and store instructions: push.l, push.g, push.b, push.i, pop with its scopes, the local store and dup.
#include "vm/vm_handlers.h"

#include <cstdio>
#include <cstring>

#include "core/rvalue.h"
#include "core/object_model.h"
#include "core/run_state.h"
#include "instance/instance.h"
#include "instance/instance_iterator.h"
#include "instance/running_code.h"
#include "object/js_get_put.h"
#include "object/global_variables.h"
#include "object/js_convert.h"
#include "script/runtime_error.h"
#include "script/builtin_variable.h"
#include "script/code_unit.h"
#include "script/code_variable.h"
#include "vm/vm_opcodes.h"
#include "vm/vm_operand.h"
#include "vm/vm_stack.h"

// The slot of a user id in a holder: its slot array, else its own map; null when it has none.
static RValue* VM_FindSlot(ZyObjectBase* holder, int32_t id)
{
    // A null holder, such as absent locals or statics, answers as one without the slot, so callers
    // test just the result.
    if (!holder)
        return nullptr;
    RValue* slot = Object_SlotForId(holder, id);
    return slot ? slot : holder->FindSlot(id);
}

// Shared body of the local and global reads. It makes room first, looks the id up in the holder
// and copies the value into the new top slot. The stack grows downwards, so a push writes sp - 1
// and returns it as the new top.
static RValue* VM_PushSlotCopy(uint32_t word, RValue* sp, const uint8_t* operand, VMExec* vm, bool local)
{
    (void)word;
    uint32_t ref;
    std::memcpy(&ref, operand, 4);
    int32_t id = int32_t(ref & VARREF_ID_MASK);
    // Growing may move the stack, so sp is replaced before an address is taken from it. A null
    // answer means the error is already raised and the old sp is unusable, hence the return of
    // vm->pStack.
    sp = VM_Room(vm, sp, 1);
    if (!sp)
        return vm->pStack;
    RValue* slot = sp - 1;
    const RValue* found = VM_FindSlot(local ? VM_Locals(vm) : g_GlobalObject, id);
    // A slot that exists but was not assigned holds VALUE_UNSET and is treated like a missing one.
    if (found && RValue_Kind(found) != VALUE_UNSET) {
        RValue_InitCopy(slot, found);
        return slot;
    }
    // The failed read still pushes an item, an unset one, so the stack depth matches that of a
    // successful push. The slot is filled and vm->pStack moved onto it before VM_Error, so the
    // state does not point at stale contents when the error is raised.
    slot->v64 = 0;
    slot->flags = 0;
    slot->kind = VALUE_UNSET;
    vm->pStack = slot;
    const char* name = Code_Variable_GetName(nullptr, local ? -7 : -5, id);
    if (local)
        VM_Error("local variable %s(%d) not set before reading it.", name, id);
    else
        VM_Error("global variable name '%s' index (%d) not set before reading it.", name, id);
    return slot;
}

RValue* DoPushLocal(uint32_t word, RValue* sp, const uint8_t* operand, VMExec* vm)
{
    return VM_PushSlotCopy(word, sp, operand, vm, true);
}

RValue* DoPushGlobal(uint32_t word, RValue* sp, const uint8_t* operand, VMExec* vm)
{
    return VM_PushSlotCopy(word, sp, operand, vm, false);
}

// Reads a built-in through the getter of its row. The getter gets no instance and
// ARRAY_INDEX_NONE, and writes its result straight into the stack slot.
RValue* DoPushBuiltin(uint32_t word, RValue* sp, const uint8_t* operand, VMExec* vm)
{
    (void)word;
    uint32_t ref;
    std::memcpy(&ref, operand, 4);
    int32_t row = int32_t(ref & VARREF_ID_MASK);
    sp = VM_Room(vm, sp, 1);
    if (!sp)
        return vm->pStack;
    RValue* slot = sp - 1;
    // The slot holds a real 0.0 before the getter runs or the range error is raised, so a getter
    // that writes nothing, or a row without a getter, still leaves a readable item.
    VM_SetReal(slot, 0.0);
    vm->pStack = slot;
    if (!Variable_BuiltIn_IsRow(row) || !g_BuiltinVariables.rows[row].getter) {
        VM_Error("DoPushBuiltin :: variable index is out of range %d max is %d", row, g_BuiltinVariables.count);
        return slot;
    }
    g_BuiltinVariables.rows[row].getter(nullptr, ARRAY_INDEX_NONE, slot);
    // An unset result becomes undefined, because an unset item on the stack counts as an invalid
    // value when DoPop stores it under GameData_ScriptObjects.
    if (RValue_Kind(slot) == VALUE_UNSET)
        VM_SetUndefined(slot);
    return slot;
}

// The value sits in the instruction word itself, so the operand is not read. It is pushed as an
// int32; a later pop with a numeric type turns it into a real.
RValue* DoPushImmediate(uint32_t word, RValue* sp, const uint8_t* operand, VMExec* vm)
{
    (void)operand;
    sp = VM_Room(vm, sp, 1);
    if (!sp)
        return vm->pStack;
    VM_SetInt(sp - 1, VM_Short(word));
    return sp - 1;
}

// The stored value's form by the instruction's value type; false for a type that holds no value.
static bool VM_ValueOfType(uint32_t type, RValue* item)
{
    switch (type) {
    case TYPE_DOUBLE: case TYPE_FLOAT: case TYPE_INT: case TYPE_LONG:
        // Numbers are normalised to reals, so an int32 5 is stored as 5.0. The exception is an
        // int64 item popped as TYPE_LONG, which stays as it is and keeps its full precision.
        if (type != TYPE_LONG || RValue_Kind(item) != VALUE_INT64) {
            // The number is read before the release, since the item may be a string or another
            // value that owns what it is converted from.
            double d = RValue_ToReal(item);
            RValue_Release(item);
            VM_SetReal(item, d);
        }
        return true;
    case TYPE_BOOL: {
        bool b = RValue_ToBool(item);
        RValue_Release(item);
        // A bool keeps its payload in the real field, 1.0 or 0.0, which is where VM_Delete reads
        // it back.
        item->real = b ? 1.0 : 0.0;
        item->flags = 0;
        item->kind = VALUE_BOOL;
        return true;
    }
    case TYPE_VARIABLE:
    case TYPE_STRING: return true;
    default: return false;
    }
}

// Pop's rotate form: the top item moves below the next `depth` items.
static RValue* VM_Rotate(uint32_t word, RValue* sp, VMExec* vm)
{
    // The second type decides whether there is an item to move: up to TYPE_STRING gives one, a
    // higher type gives none and leaves the stack unchanged.
    int32_t n = VM_SecondType(word) <= TYPE_STRING ? 1 : 0;
    int32_t depth = int8_t(word & 0xFF);
    int32_t move = int8_t((word >> 8) & 0xFF);
    // Item widths are one slot each: a byte distance of 4 x d is d / 4 ... whole items, at least one.
    int32_t items = depth / 4 > 0 ? depth / 4 : (depth > 0 ? 1 : 0);
    // The moved item and those it passes must lie within the current frame, otherwise the shift
    // would overwrite the frame above them.
    if (depth < 0 || move < 0 || VM_Items(vm, sp) < int64_t(n) + items)
        return VM_Malformed(vm, sp);
    if (n && items) {
        // With a low byte of 8, items is 2: the stack T, A, B becomes A, B, T. The values move as
        // raw bits, so ownership goes with them and no reference is taken or released; sp stays
        // put because the item count is unchanged.
        RValue top = sp[0];
        std::memmove(static_cast<void*>(sp), sp + 1, sizeof(RValue) * size_t(items));
        sp[items] = top;
    }
    return sp;
}

// Target -9: the popped target value designates the holder.
static bool VM_StoreOnStackValue(VMExec* vm, const RValue* holder, int32_t id, int32_t index, const RValue* value)
{
    ZyObjectBase* object = nullptr;
    // A number is read by range: from 0 up to VARIABLE_ID_USER_BASE it is an object index and
    // picks the first live instance, from that base on it is an instance id, and a negative one is
    // a special target resolved against self and other. Failures raise their error here and answer
    // true, so that DoPop does not report a second one.
    switch (RValue_Kind(holder)) {
    case VALUE_REAL: case VALUE_INT32: case VALUE_INT64: case VALUE_BOOL: {
        int32_t n = RValue_ToInt32(holder);
        CInstance* instance = nullptr;
        if (n >= 0 && n < VARIABLE_ID_USER_BASE) {
            instance = Instance_FirstLiveOfObject(n);
        } else if (n >= VARIABLE_ID_USER_BASE) {
            instance = InstanceIdMap_Find(n);
            if (instance && CInstance_IsDestroyed(instance))
                instance = nullptr;
        } else {
            object = ResolveTargetObject(vm->pSelf, vm->pOther, n);
        }
        if (instance)
            object = reinterpret_cast<ZyObjectBase*>(instance);
        if (!object) {
            RaiseError("Unable to find instance for object index %d", n);
            return true;
        }
        break;
    }
    case VALUE_PTR:
    case VALUE_OBJECT: object = static_cast<ZyObjectBase*>(holder->ptr); break;
    default:
        if (!g_VMBadRefsIgnore) {
            char text[2048];
            std::snprintf(text, sizeof text, "Variable %s.%s(%d, %d) cannot be resolved.",
                          Variable_TargetTypeName(vm->pSelf, vm->pOther, TARGET_STACK_VALUE),
                          Code_Variable_GetName(nullptr, TARGET_STACK_VALUE, id), id, index);
            JS_ThrowTypeError(text);
        }
        return true;
    }
    // A null pointer as the holder drops the store and counts as done.
    return !object || Variable_SetOnObject(object, id, index, value);
}

// Target -10: a struct by key, an array at the key; anything else cannot be resolved.
static bool VM_StoreByKey(VMExec* vm, const RValue* container, const RValue* key, int32_t id, int32_t index,
                          const RValue* value)
{
    switch (RValue_Kind(container)) {
    case VALUE_OBJECT: {
        ZyObjectBase* object = container->obj;
        RValue name = {{0}, 0, VALUE_UNDEFINED};
        // The key must become a string before the property can be looked up. name is released on
        // the failure path too, since the conversion may have left a value in it.
        if (F_JS_ToString(&name, key) != JS_DONE || RValue_Kind(&name) != VALUE_STRING || !name.str) {
            RValue_Release(&name);
            JS_ThrowTypeError("could not convert array-style access key to a string");
            return true;
        }
        const char* text = name.str->text ? name.str->text : "";
        RValue found = {{0}, 0, VALUE_UNDEFINED};
        // The property is fetched first to see whether it is an accessor: then its setter is
        // called with the value, where a plain put would go to the property itself.
        JS_GetProperty(object, &found, text);
        if (RValue_Kind(&found) == VALUE_ACCESSOR)
            JS_CallAccessorSetter(object, value, &found);
        else
            JS_Put(object, value, text, false);
        RValue_Release(&found);
        RValue_Release(&name);
        return true;
    }
    case VALUE_ARRAY: {
        RValue holder;
        RValue_InitCopy(&holder, container);
        // The pending flag is the result channel of the array write. It is cleared first so that
        // an older index error cannot make this store look failed; false then lets DoPop report
        // the index and length.
        g_ArrayIndexError.pending = false;
        RValue_ArraySetAt(&holder, value, vm->pSelf, RValue_ToInt32(key));
        RValue_Release(&holder);
        return !g_ArrayIndexError.pending;
    }
    default:
        if (!g_VMBadRefsIgnore) {
            char keyText[256];
            RValue keyName = {{0}, 0, VALUE_UNDEFINED};
            F_JS_ToString(&keyName, key);
            std::snprintf(keyText, sizeof keyText, "%s",
                          RValue_Kind(&keyName) == VALUE_STRING && keyName.str && keyName.str->text ? keyName.str->text : "");
            RValue_Release(&keyName);
            char text[2048];
            std::snprintf(text, sizeof text, "Variable %s[%s](%d, %d) cannot be resolved.",
                          Variable_TargetTypeName(vm->pSelf, vm->pOther, TARGET_MEMBER_BY_KEY), keyText, id, index);
            JS_ThrowTypeError(text);
        }
        return true;
    }
}

// Target -12: the nearest scope of the locals chain whose slot for the id is set.
static RValue* VM_EnclosingSlot(VMExec* vm, int32_t id)
{
    // The id maps directly to a slot number: VARIABLE_ID_USER_BASE + 3 is m_slots[3] in each scope
    // of the chain. A scope too short for it is passed over, and so is one whose slot is unset, so
    // an outer value shows through an inner unset slot.
    int64_t slotIndex = int64_t(id) - VARIABLE_ID_USER_BASE;
    for (ZyObjectBase* scope = VM_Locals(vm); scope; scope = scope->m_prototype) {
        if (slotIndex < 0 || slotIndex >= int64_t(scope->m_slotCount) || !scope->m_slots)
            continue;
        RValue* slot = &scope->m_slots[slotIndex];
        if (RValue_Kind(slot) != VALUE_UNSET)
            return slot;
    }
    return nullptr;
}

// Target -13: argument (id & 0xFF) of the scope (id >> 8) & 0xFF levels up; null when there is none.
static RValue* VM_EnclosingArgument(VMExec* vm, int32_t id, bool* scopeMissing)
{
    // An id of 0x0102 means argument 2 of the scope one level up. Depth 0 is the running call and
    // reads vm->pArgs directly.
    int32_t slot = id & 0xFF;
    int32_t depth = (id >> 8) & 0xFF;
    *scopeMissing = false;
    if (depth == 0)
        return slot < vm->argCount ? &vm->pArgs[slot] : nullptr;
    ZyObjectBase* scope = VM_Locals(vm);
    for (int32_t d = 0; d < depth && scope; d++)
        scope = scope->m_prototype;
    // An outer call's arguments are reached through its locals: slot 0 holds the arguments object,
    // and slot 1 of that holds the object with the values. If a link is absent scopeMissing is
    // set, which keeps a missing scope apart from an argument number that is merely too high.
    if (!scope || scope->m_slotCount < 1 || RValue_Kind(&scope->m_slots[0]) != VALUE_OBJECT || !scope->m_slots[0].obj) {
        *scopeMissing = true;
        return nullptr;
    }
    ZyObjectBase* arguments = scope->m_slots[0].obj;
    if (arguments->m_slotCount < 2 || RValue_Kind(&arguments->m_slots[1]) != VALUE_OBJECT || !arguments->m_slots[1].obj) {
        *scopeMissing = true;
        return nullptr;
    }
    ZyObjectBase* values = arguments->m_slots[1].obj;
    return slot < int32_t(values->m_slotCount) && values->m_slots ? &values->m_slots[slot] : nullptr;
}

// Writes the value to the place the target names. True means the store is finished, was dropped or
// has raised its own error; false asks DoPop to raise one, an index error if
// g_ArrayIndexError.pending is set and a failed set otherwise. extras points at the holder for
// TARGET_STACK_VALUE, and at the container followed by the key for TARGET_MEMBER_BY_KEY.
static bool VM_Store(VMExec* vm, int32_t target, int32_t id, int32_t index, const RValue* value, RValue* extras)
{
    switch (target) {
    case TARGET_SELF:
        return vm->pSelf && Variable_SetOnObject(reinterpret_cast<ZyObjectBase*>(vm->pSelf), id, index, value);
    case TARGET_OTHER:
        return vm->pOther && Variable_SetOnObject(reinterpret_cast<ZyObjectBase*>(vm->pOther), id, index, value);
    case TARGET_GLOBAL: Variable_Global_Set(id, index, value); return true;
    case -6:
    case -8:
        // A declared global takes precedence here; an undeclared name goes to self, and fails when
        // there is no self.
        if (Variable_Global_IsDeclared(id)) {
            Variable_Global_Set(id, index, value);
            return true;
        }
        return vm->pSelf && Variable_SetOnObject(reinterpret_cast<ZyObjectBase*>(vm->pSelf), id, index, value);
    case -7: {
        ZyObjectBase* locals = VM_Locals(vm);
        if (!locals || uint32_t(id) < uint32_t(VARIABLE_ID_USER_BASE))
            return true; // dropped
        RValue* slot = Object_ValueForId(locals, id);
        if (index == ARRAY_INDEX_NONE) {
            GCContextScope context(locals);
            RValue_Assign(slot, value);
            return true;
        }
        RValue_AssignAt(slot, value, vm->pSelf, index);
        return !g_ArrayIndexError.pending;
    }
    case TARGET_STACK_VALUE: return VM_StoreOnStackValue(vm, &extras[0], id, index, value);
    case TARGET_MEMBER_BY_KEY: return VM_StoreByKey(vm, &extras[0], &extras[1], id, index, value);
    case -11: Variable_ScopeChain_Set(id, index, value); return true;
    case TARGET_ENCLOSING: {
        // The store needs a scope that already has a set slot for the id; it does not create one.
        RValue* slot = VM_EnclosingSlot(vm, id);
        if (!slot)
            return false;
        RValue_AssignAt(slot, value, vm->pSelf, index);
        return !g_ArrayIndexError.pending;
    }
    case TARGET_ENCLOSING_ARGUMENTS: {
        bool scopeMissing = false;
        RValue* slot = VM_EnclosingArgument(vm, id, &scopeMissing);
        if (scopeMissing) {
            VM_Error("Unable to find any instance for argument scope '%d / %d'", id & 0xFF, (id >> 8) & 0xFF);
            return true;
        }
        if (!slot)
            return false;
        RValue_AssignAt(slot, value, vm->pSelf, index);
        return !g_ArrayIndexError.pending;
    }
    case -15: {
        int32_t first = Variable_BuiltIn_Find("argument_relative");
        // Argument 0 has the id two past the row of argument_relative. If that row were 10, id 12
        // would give argument 0 and id 13 argument 1, while id 11 gives -1 and fails. Arguments
        // beyond argCount are refused, not added.
        int32_t n = first >= 0 ? id - (first + 2) : -1;
        if (n < 0 || n >= vm->argCount)
            return false;
        RValue_AssignAt(&vm->pArgs[n], value, vm->pSelf, index);
        return !g_ArrayIndexError.pending;
    }
    case -16: {
        if (!vm->pCode)
            return false;
        ZyObjectBase* statics = CCode::GetStaticObject(vm->pCode);
        // The static must already have a slot, so a store to an unknown id fails instead of
        // reaching the setter.
        if (!VM_FindSlot(statics, id))
            return false;
        return Variable_SetOnObject(statics, id, index, value);
    }
    default:
        if (target >= 0)
            return Variable_SetOnTargetChecked(target, id, index, value);
        VM_Error("Pop :: Execution Error - Variable references invalid object (%d).%s", target,
                 Code_Variable_GetName(nullptr, target, id));
        return true;
    }
}

// Delete mode: the result of removing the variable, in place of a store; false when nothing is pushed.
static bool VM_Delete(VMExec* vm, int32_t target, int32_t id, int32_t index, RValue* extras, bool* result)
{
    switch (target) {
    case -7: {
        ZyObjectBase* locals = VM_Locals(vm);
        // Nothing is removed from the locals: the answer is true just when the slot exists and
        // already holds undefined.
        RValue* slot = locals && id >= VARIABLE_ID_USER_BASE ? VM_FindSlot(locals, id) : nullptr;
        *result = slot && RValue_Kind(slot) == VALUE_UNDEFINED;
        return true;
    }
    case TARGET_ENCLOSING: {
        RValue* slot = VM_EnclosingSlot(vm, id);
        *result = slot && (slot->flags & 2u);
        // Flag bit 2 marks a slot that may be deleted. VM_SetUndefined clears the flags along with
        // the value, so a second delete of the same slot answers false.
        if (*result) {
            RValue_Release(slot);
            VM_SetUndefined(slot);
        }
        return true;
    }
    case -11: *result = Variable_ScopeChain_Delete(id, index); return true;
    case TARGET_STACK_VALUE:
    case TARGET_MEMBER_BY_KEY: {
        // With an unset holder there is no result to push, and false tells DoPop to leave the
        // stack without one.
        if (RValue_Kind(&extras[0]) == VALUE_UNSET) {
            JS_ThrowReferenceError("Cannot find variable to delete");
            return false;
        }
        if (target == TARGET_MEMBER_BY_KEY && RValue_Kind(&extras[0]) == VALUE_OBJECT && extras[0].obj) {
            RValue name = {{0}, 0, VALUE_UNDEFINED};
            F_JS_ToString(&name, &extras[1]);
            const char* text = RValue_Kind(&name) == VALUE_STRING && name.str && name.str->text ? name.str->text : "";
            RValue out = {{0}, 0, VALUE_UNDEFINED};
            ZyObjectBase* object = extras[0].obj;
            // An object with its own delete hook decides the outcome; the default deletion serves
            // the others.
            if (object->m_deleteHook)
                object->m_deleteHook(object, &out, text, false);
            else
                JS_DeletePropertyDefault(object, &out, text, false);
            RValue_Release(&name);
            *result = RValue_Kind(&out) == VALUE_BOOL ? out.real != 0.0 : RValue_ToBool(&out);
            RValue_Release(&out);
            return true;
        }
        *result = false;
        return true;
    }
    default: *result = false; return true;
    }
}

// Decodes which items the instruction consumes, checks that the frame has them, then stores,
// clears or deletes. The items stay in place until one loop releases them from sp to end, so the
// malformed exits can still return the original sp.
RValue* DoPop(uint32_t word, RValue* sp, const uint8_t* operand, VMExec* vm)
{
    uint32_t first = VM_FirstType(word);
    if (first == TYPE_SHORT)
        return VM_Rotate(word, sp, vm);
    if (first != TYPE_INT && first != TYPE_VARIABLE) {
        VM_Error("Pop :: Execution Error - Instruction malformed");
        return sp;
    }
    uint32_t second = VM_SecondType(word);
    bool deleting = first == TYPE_VARIABLE && second == TYPE_DELETE;
    bool clearing = first == TYPE_VARIABLE && second == TYPE_UNDEFINED;
    if (second > TYPE_STRING && !deleting && !clearing) {
        VM_Error("Pop :: Execution Engine");
        return sp;
    }
    bool hasOperand = VM_Opcode(word) & OPCODE_OPERAND;
    // Without an operand nothing beyond the value is popped for the reference, and the target
    // comes from the instruction word.
    uint32_t ref = 0xFFFFFFFFu;
    if (hasOperand)
        std::memcpy(&ref, operand, 4);
    int32_t id = int32_t(ref & VARREF_ID_MASK);
    // Both flags are negative: an index or instance is on the stack when its bit is clear.
    bool popIndex = hasOperand && !(ref & VARREF_NO_INDEX);
    bool popInstance = hasOperand && !(ref & VARREF_INSTANCE_IN_WORD);
    int32_t valueItems = deleting || clearing ? 0 : 1;
    int64_t needed = valueItems + int64_t(popIndex) + int64_t(popInstance);
    // This first check covers what must be read to learn the target. The target can add items of
    // its own, so the count is checked again once it is known.
    if (VM_Items(vm, sp) < needed)
        return VM_Malformed(vm, sp);
    // pop.i: the value, index, instance; pop.v: index, instance, the target's items, then the value.
    RValue* rest = first == TYPE_INT ? sp + 1 : sp;
    int32_t index = ARRAY_INDEX_NONE;
    if (popIndex)
        index = RValue_ToInt32(rest++);
    int32_t target = VM_Short(word);
    if (popInstance)
        target = RValue_ToInt32(rest++);
    // A popped target past the id range names no instance: it saturates rather than wrapping round.
    if (hasOperand && (ref & VARREF_INSTANCE_ID) && __builtin_add_overflow(target, VARIABLE_ID_USER_BASE, &target))
        target = INT32_MAX;
    // For pop.v with an index and target -9, sp[0] is the index, sp[1] the -9, sp[2] the holder
    // and sp[3] the value: needed goes from 3 to 4 and end is sp + 4. In pop.i the value is sp[0]
    // and the other three follow it.
    int32_t extraItems = target == TARGET_STACK_VALUE ? 1 : target == TARGET_MEMBER_BY_KEY ? 2 : 0;
    needed += extraItems;
    if (VM_Items(vm, sp) < needed)
        return VM_Malformed(vm, sp);
    RValue* extras = rest;
    RValue* valueSlot = first == TYPE_INT ? sp : rest + extraItems;
    RValue* end = sp + needed;
    if (clearing) {
        if (target == TARGET_ENCLOSING) {
            ZyObjectBase* locals = VM_Locals(vm);
            // The comparison is strict, so slot 0 of the locals, where VM_EnclosingArgument looks
            // for the arguments object, is left alone.
            if (locals && id > VARIABLE_ID_USER_BASE) {
                RValue* slot = Object_ValueForId(locals, id);
                RValue_Release(slot);
                VM_SetUndefined(slot);
            }
        }
        for (RValue* p = sp; p < end; p++)
            RValue_Release(p);
        return end;
    }
    if (deleting) {
        bool result = false;
        bool pushed = VM_Delete(vm, target, id, index, extras, &result);
        for (RValue* p = sp; p < end; p++)
            RValue_Release(p);
        if (!pushed)
            return end;
        // The result takes the last released slot. When nothing was popped, end equals sp and the
        // result goes to sp - 1, within the spare slots handlers may use without asking.
        end--;
        VM_SetBool(end, result);
        return end;
    }
    // The value is converted in place, after the count checks and before the store, so VM_Store
    // sees the final kind.
    if (!VM_ValueOfType(second, valueSlot))
        return VM_Malformed(vm, sp);
    // Drops the bit that VM_Delete tests on an enclosing slot before it removes the value.
    if (hasOperand && (ref & VARREF_CLEAR_FLAG))
        valueSlot->flags &= ~2u;
    if (GameData_ScriptObjects && RValue_Kind(valueSlot) == VALUE_UNSET) {
        char text[1024];
        std::snprintf(text, sizeof text, "Attempting to set variable %s to an invalid value",
                      Code_Variable_GetName(nullptr, target, id));
        JS_ThrowReferenceError(text);
        for (RValue* p = sp; p < end; p++)
            RValue_Release(p);
        return end;
    }
    // Several cases of VM_Store answer from this flag, so one left over from earlier code would
    // turn a good store into an index error.
    g_ArrayIndexError.pending = false;
    bool ok = VM_Store(vm, target, id, index, valueSlot, extras);
    for (RValue* p = sp; p < end; p++)
        RValue_Release(p);
    if (!ok && !vm->aborted) {
        // The popped items are already released, so the state must point past them before the
        // error is raised.
        vm->pStack = end;
        const char* name = Code_Variable_GetName(nullptr, target, id);
        if (g_ArrayIndexError.pending) {
            g_ArrayIndexError.pending = false;
            VM_Error("Pop :: Execution Error - Variable Index [%d] out of range [%d] - %d.%s(%d,%d)",
                     g_ArrayIndexError.index, g_ArrayIndexError.length, target, name, id, index);
        } else {
            VM_Error("Pop :: Execution Error - Variable set failed %s - read only variable?", name);
        }
    }
    return end;
}

// Shortcut for a plain store to a local. It applies when the reference takes neither index nor
// instance from the stack and carries no special flag; other forms go through DoPop. An id below
// VARIABLE_ID_USER_BASE, or absent locals, drops the value as DoPop does.
RValue* DoPopLocalFast(uint32_t word, RValue* sp, const uint8_t* operand, VMExec* vm)
{
    uint32_t ref;
    std::memcpy(&ref, operand, 4);
    if ((ref & (VARREF_NO_INDEX | VARREF_INSTANCE_IN_WORD)) != (VARREF_NO_INDEX | VARREF_INSTANCE_IN_WORD)
        || (ref & (VARREF_CLEAR_FLAG | VARREF_INSTANCE_ID)))
        return DoPop(word, sp, operand, vm);
    if (VM_Items(vm, sp) < 1)
        return VM_Malformed(vm, sp);
    int32_t id = int32_t(ref & VARREF_ID_MASK);
    ZyObjectBase* locals = VM_Locals(vm);
    if (locals && id >= VARIABLE_ID_USER_BASE) {
        RValue* slot = Object_ValueForId(locals, id);
        // Both sides must be bitwise kinds: the old value then needs no release and the new one no
        // reference, so a struct copy is enough. Otherwise RValue_Assign does the work.
        if (Variable_IsBitwiseKind(slot->kind) && Variable_IsBitwiseKind(sp->kind)) {
            *slot = *sp;
        } else {
            GCContextScope context(locals);
            RValue_Assign(slot, sp);
        }
    }
    RValue_Release(sp);
    return sp + 1;
}

// Copies the top items, or in swap mode reorders them without changing their number. The copy
// keeps the order: x, y becomes x, y, x, y.
RValue* DoDup(uint32_t word, RValue* sp, const uint8_t* operand, VMExec* vm)
{
    (void)operand;
    uint32_t type = (word >> 16) & 0xFF;
    if (type > TYPE_STRING)
        return sp;
    if (word & 0x8000) {
        // Swap mode: the top `a` items go below the next `b`.
        int32_t a = int32_t(word & 0x7FF);
        int32_t b = int32_t((word >> 11) & 0xF);
        if (type != TYPE_INT && type != TYPE_VARIABLE) {
            VM_Error("Argument type %d currently unhandled by DoDup swap mode", int(type));
            return sp;
        }
        if (VM_Items(vm, sp) < int64_t(a) + b)
            return VM_Malformed(vm, sp);
        if (a > 0 && b > 0) {
            // With a = 2 and b = 1, the stack x, y, z becomes z, x, y: x and y are saved, z moves
            // to the top, and the saved pair is put back after it. Up to 16 saved items fit the
            // local array; a can reach 2047, so larger blocks use the heap. The bits move without
            // reference changes.
            RValue saved[16];
            RValue* heap = a > 16 ? static_cast<RValue*>(MemoryManager::Alloc(sizeof(RValue) * size_t(a), __FILE__,
                                                                              __LINE__, false))
                                  : saved;
            std::memcpy(static_cast<void*>(heap), sp, sizeof(RValue) * size_t(a));
            // Source and destination overlap when b is larger than a, which memmove allows.
            std::memmove(static_cast<void*>(sp), sp + a, sizeof(RValue) * size_t(b));
            std::memcpy(static_cast<void*>(sp + b), heap, sizeof(RValue) * size_t(a));
            if (heap != saved)
                MemoryManager::Free(heap);
        }
        return sp;
    }
    // The word stores the count less one, so 0 copies one item and 1 copies two.
    int32_t count = int32_t(word & 0x7FFF) + 1;
    if (VM_Items(vm, sp) < count)
        return VM_Malformed(vm, sp);
    // The sources may move when the stack grows, so both ends of the copy are worked out from the
    // returned sp.
    sp = VM_Room(vm, sp, count);
    if (!sp)
        return vm->pStack;
    RValue* to = sp - count;
    for (int32_t i = 0; i < count; i++) {
        // In the string form each copy gets a string of its own made from the text; other items
        // are copied by RValue_InitCopy.
        if (type == TYPE_STRING && RValue_Kind(&sp[i]) == VALUE_STRING && sp[i].str) {
            to[i].str = RefString_Create(sp[i].str->text);
            to[i].flags = 0;
            to[i].kind = VALUE_STRING;
        } else {
            RValue_InitCopy(&to[i], &sp[i]);
        }
    }
    return to;
}
