// Stack and store instructions: push.l, push.g, push.b, push.i, pop with its scopes, the local store and dup.
#include "script/vm/vm_handlers.h"

#include <cstring>

#include "core/array_access.h"
#include "core/object_base.h"
#include "core/value_convert.h"
#include "script/builtin_variable.h"
#include "script/code_unit.h"
#include "script/code_variable.h"
#include "script/globals.h"
#include "script/variable_access.h"
#include "script/vm/vm_opcodes.h"
#include "script/vm/vm_stack.h"

// The slot of a user id in a holder: its slot array, else its own map; null when it has none.
static RValue* VM_FindSlot(ZyObjectBase* holder, int32_t id)
{
    // Callers may pass locals or statics that do not exist, so a null holder simply has no slot.
    if (!holder)
        return nullptr;
    RValue* slot = Object_SlotForId(holder, id);
    return slot ? slot : holder->FindSlot(id);
}

// Shared body of push.l and push.g, which differ only in the holder searched and the error text. A
// variable that is missing or unset still pushes an item, of kind unset, and reports an error.
static RValue* VM_PushSlotCopy(uint32_t word, RValue* sp, const uint8_t* operand, VMExec* vm, bool local)
{
    (void)word;
    uint32_t ref;
    std::memcpy(&ref, operand, 4);
    int32_t id = int32_t(ref & VARREF_ID_MASK);
    // The sp that VM_Room returns replaces the old one; on null nothing is pushed and the run goes
    // on from vm->pStack.
    sp = VM_Room(vm, sp, 1);
    if (!sp)
        return vm->pStack;
    RValue* slot = sp - 1;
    const RValue* found = VM_FindSlot(local ? VM_Locals(vm) : g_GlobalObject, id);
    if (found && RValue_Kind(found) != VALUE_UNSET) {
        RValue_InitCopy(slot, found);
        return slot;
    }
    // The new item is completed and pStack moved onto it before the error is raised, so the stack
    // holds no half-written slot at that point.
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

// Reads a builtin by its row in the table, calling the getter with no instance and no array index.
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
    // Stack items are collection roots, so the slot must be a valid value before pStack covers it
    // and the getter runs.
    VM_SetReal(slot, 0.0);
    vm->pStack = slot;
    // The range test has to come first, since the getter test indexes the table with row.
    if (!Variable_BuiltIn_IsRow(row) || !g_BuiltinVariables.rows[row].getter) {
        VM_Error("DoPushBuiltin :: variable index is out of range %d max is %d", row, g_BuiltinVariables.count);
        return slot;
    }
    g_BuiltinVariables.rows[row].getter(nullptr, ARRAY_INDEX_NONE, slot);
    // A getter that leaves the result unset pushes undefined instead, so no unset item reaches the
    // script from here.
    if (RValue_Kind(slot) == VALUE_UNSET)
        VM_SetUndefined(slot);
    return slot;
}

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
    // These types store a real, so an int32 7 becomes 7.0. The one exception is an int64 under
    // TYPE_LONG, which stays as it is because a double cannot hold every int64 exactly.
    case TYPE_DOUBLE: case TYPE_FLOAT: case TYPE_INT: case TYPE_LONG:
        if (type != TYPE_LONG || RValue_Kind(item) != VALUE_INT64) {
            // The number is read before the release, as the item may be a string whose text the
            // conversion needs.
            double d = RValue_ToReal(item);
            RValue_Release(item);
            VM_SetReal(item, d);
        }
        return true;
    case TYPE_BOOL: {
        bool b = RValue_ToBool(item);
        RValue_Release(item);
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
    int32_t n = VM_SecondType(word) <= TYPE_STRING ? 1 : 0;
    // The low byte is a signed distance in bytes: 8 gives 2 items, 2 gives 1 and 0 gives none.
    int32_t depth = int8_t(word & 0xFF);
    int32_t move = int8_t((word >> 8) & 0xFF);
    // Item widths are one slot each: a byte distance of 4 x d is d / 4 ... whole items, at least one.
    int32_t items = depth / 4 > 0 ? depth / 4 : (depth > 0 ? 1 : 0);
    // Besides the items passed over, the moving item itself must be on the stack, hence n is
    // added.
    if (depth < 0 || move < 0 || VM_Items(vm, sp) < int64_t(n) + items)
        return VM_Malformed(vm, sp);
    if (n && items) {
        // With A on top of B and C and items at 2, the order from the top becomes B, C, A.
        RValue top = sp[0];
        std::memmove(static_cast<void*>(sp), sp + 1, sizeof(RValue) * size_t(items));
        sp[items] = top;
    }
    return sp;
}

// Writes value to the variable that target and id name. False means the store failed and DoPop
// should report it; true also covers a dropped write. The array branches judge success by
// g_ArrayIndexError.pending, so the caller must clear it first. The value stays the caller's to
// release.
static bool VM_Store(VMExec* vm, int32_t target, int32_t id, int32_t index, const RValue* value)
{
    switch (target) {
    case TARGET_SELF:
        return vm->pSelf && Variable_SetOnObject(reinterpret_cast<ZyObjectBase*>(vm->pSelf), id, index, value);
    case TARGET_OTHER:
        return vm->pOther && Variable_SetOnObject(reinterpret_cast<ZyObjectBase*>(vm->pOther), id, index, value);
    case TARGET_GLOBAL: Variable_Global_Set(id, index, value); return true;
    case -6:
    case -8:
        // A declared global takes the write; any other id goes to self.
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
    case -11: Variable_ScopeChain_Set(id, index, value); return true;
    case -15: {
        int32_t first = Variable_BuiltIn_Find("argument_relative");
        // Argument 0 sits two rows after argument_relative: if that row were 20, id 23 would be
        // argument 1. A row that is not found gives -1 and fails the store.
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
        // A store here changes only a static that already exists and never creates one; a null
        // static object fails the same way.
        if (!VM_FindSlot(statics, id))
            return false;
        return Variable_SetOnObject(statics, id, index, value);
    }
    default:
        if (target >= 0)
            return Variable_SetOnTargetChecked(target, id, index, value);
        // least real: stores through a popped target (-9), a container and key (-10), enclosing scopes (-12)
        // and enclosing arguments (-13)
        VM_Error("Pop :: Execution Error - Variable references invalid object (%d).%s", target,
                 Code_Variable_GetName(nullptr, target, id));
        // The error has just been reported, so true keeps DoPop from adding a second one.
        return true;
    }
}

// Stores a stack value into a variable, or rotates the stack when the first type is short. Index
// and target are decoded first, then the value is converted in place, stored through VM_Store, and
// all the items used are released together.
RValue* DoPop(uint32_t word, RValue* sp, const uint8_t* operand, VMExec* vm)
{
    uint32_t first = VM_FirstType(word);
    if (first == TYPE_SHORT)
        return VM_Rotate(word, sp, vm);
    if (first != TYPE_INT && first != TYPE_VARIABLE) {
        VM_Error("Pop :: Execution Error - Instruction malformed");
        return sp;
    }
    bool hasOperand = VM_Opcode(word) & OPCODE_OPERAND;
    uint32_t ref = 0xFFFFFFFFu;
    if (hasOperand)
        std::memcpy(&ref, operand, 4);
    int32_t id = int32_t(ref & VARREF_ID_MASK);
    bool popIndex = hasOperand && !(ref & VARREF_NO_INDEX);
    bool popInstance = hasOperand && !(ref & VARREF_INSTANCE_IN_WORD);
    // One to three items are used. With index and instance both on the stack, pop.v finds index,
    // instance, value from the top down, and pop.i finds value, index, instance.
    int64_t needed = 1 + int64_t(popIndex) + int64_t(popInstance);
    if (VM_SecondType(word) > TYPE_STRING || VM_Items(vm, sp) < needed)
        return VM_Malformed(vm, sp);
    // The value is on top for pop.i, below the index and instance for pop.v.
    RValue* valueSlot = first == TYPE_INT ? sp : sp + needed - 1;
    RValue* rest = first == TYPE_INT ? sp + 1 : sp;
    int32_t index = ARRAY_INDEX_NONE;
    if (popIndex)
        index = RValue_ToInt32(rest++);
    int32_t target = VM_Short(word);
    if (popInstance)
        target = RValue_ToInt32(rest);
    // With this flag the target is an offset from VARIABLE_ID_USER_BASE, so 5 means the base plus
    // 5.
    if (hasOperand && (ref & VARREF_INSTANCE_ID))
        target += VARIABLE_ID_USER_BASE;
    if (!VM_ValueOfType(VM_SecondType(word), valueSlot))
        return VM_Malformed(vm, sp);
    if (hasOperand && (ref & VARREF_CLEAR_FLAG))
        valueSlot->flags &= ~2u;
    // A flag left from an earlier access would make a good array store look failed.
    g_ArrayIndexError.pending = false;
    bool ok = VM_Store(vm, target, id, index, valueSlot);
    RValue* end = sp + needed;
    // The items are released whether or not the store worked; the messages below use only the
    // decoded numbers.
    for (RValue* p = sp; p < end; p++)
        RValue_Release(p);
    if (!ok && !vm->aborted) {
        // The released items must be off the recorded stack before VM_Error runs.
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

// Short path for a plain local: no index or instance on the stack and no extra flags; every other
// form goes to DoPop. The value is stored in the kind it has, without conversion by type.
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
    // Without locals, or with an id below the user base, the value is dropped but still popped.
    if (locals && id >= VARIABLE_ID_USER_BASE) {
        RValue* slot = Object_ValueForId(locals, id);
        // Both kinds matter: the new value must need no counting and the old one no release.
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

// Copies the top items, or with bit 0x8000 set exchanges two groups of items without copying any.
RValue* DoDup(uint32_t word, RValue* sp, const uint8_t* operand, VMExec* vm)
{
    (void)operand;
    uint32_t type = (word >> 16) & 0xFF;
    if (type > TYPE_STRING)
        return sp;
    if (word & 0x8000) {
        // Swap mode: the top `a` items go below the next `b`.
        int32_t a = int32_t(word & 0x7FF);
        // Bits 11 to 14 hold b and the low 11 bits hold a: 0x8801 swaps the top item with the one
        // below it.
        int32_t b = int32_t((word >> 11) & 0xF);
        if (type != TYPE_INT && type != TYPE_VARIABLE) {
            VM_Error("Argument type %d currently unhandled by DoDup swap mode", int(type));
            return sp;
        }
        if (VM_Items(vm, sp) < int64_t(a) + b)
            return VM_Malformed(vm, sp);
        if (a > 0 && b > 0) {
            // Up to 16 items are saved in the local buffer; a larger group needs the heap one,
            // freed below.
            RValue saved[16];
            RValue* heap = a > 16 ? static_cast<RValue*>(MemoryManager::Alloc(sizeof(RValue) * size_t(a), __FILE__,
                                                                              __LINE__, false))
                                  : saved;
            std::memcpy(static_cast<void*>(heap), sp, sizeof(RValue) * size_t(a));
            // Source and target overlap when b is greater than a, hence memmove. With a at 1 and b
            // at 2, X Y Z from the top becomes Y Z X.
            std::memmove(static_cast<void*>(sp), sp + a, sizeof(RValue) * size_t(b));
            std::memcpy(static_cast<void*>(sp + b), heap, sizeof(RValue) * size_t(a));
            if (heap != saved)
                MemoryManager::Free(heap);
        }
        return sp;
    }
    // The field holds the count less one, so 0 duplicates a single item.
    int32_t count = int32_t(word & 0x7FFF) + 1;
    if (VM_Items(vm, sp) < count)
        return VM_Malformed(vm, sp);
    sp = VM_Room(vm, sp, count);
    if (!sp)
        return vm->pStack;
    // The copies go directly above the originals in the same order, so the old top item's copy is
    // the new top.
    RValue* to = sp - count;
    for (int32_t i = 0; i < count; i++) {
        // Under the string type a string's copy gets a record of its own made from the text; other
        // items go through RValue_InitCopy.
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
