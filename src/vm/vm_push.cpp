// The push handler: constants of every type and variable reads over every target.
#include "vm/vm_handlers.h"

#include <cstdio>
#include <cstring>

#include "core/rvalue.h"
#include "core/gc.h"
#include "core/object_model.h"
#include "instance/instance.h"
#include "instance/instance_iterator.h"
#include "instance/object_table.h"
#include "instance/running_code.h"
#include "object/global_variables.h"
#include "object/js_convert.h"
#include "object/js_exception.h"
#include "object/js_get_put.h"
#include "script/builtin_variable.h"
#include "script/code_unit.h"
#include "script/code_variable.h"
#include "script/runtime_error.h"
#include "vm/vm_opcodes.h"
#include "vm/vm_stack.h"
#include "script/code_tables.h"

// Carries out the push instruction for a stack that grows downward, so a push writes at sp - 1 and
// the returned pointer is the new top. DoPush splits the work by the word's first type: constants
// are decoded from the word or its operand bytes, and variable references pop their index and
// target before a reader chosen by that target fills a result slot. The readers return whether
// they succeeded and leave reporting to the end of the push, except where they raise the error
// themselves and set a stop flag. The saved stack position in the run's state must be current
// before anything that can raise an error.
static RValue* VM_PushConstant(uint32_t word, RValue* sp, const uint8_t* operand, VMExec* vm)
{
    uint32_t type = VM_FirstType(word);
    bool hasOperand = VM_Opcode(word) & OPCODE_OPERAND;
    if (type > TYPE_DEBUG_STRING && type != TYPE_SHORT)
        return sp; // the marker types push nothing
    // A short carries its value in the word itself; every other constant needs operand bytes, so
    // without them there is nothing to read.
    if (!hasOperand && type != TYPE_SHORT)
        return VM_Malformed(vm, sp);
    // Making room can hand back a different sp, so the slot is computed only afterwards. A null
    // result means the push cannot go on, and the saved position is returned in its place.
    sp = VM_Room(vm, sp, 1);
    if (!sp)
        return vm->pStack;
    RValue* slot = sp - 1;
    switch (type) {
    case TYPE_DOUBLE: {
        double d;
        // Operands follow a 4-byte word, so an 8-byte value may sit on a 4-byte boundary only;
        // memcpy reads it without needing alignment.
        std::memcpy(&d, operand, 8);
        VM_SetReal(slot, d);
        break;
    }
    case TYPE_FLOAT: {
        float f;
        std::memcpy(&f, operand, 4);
        // Stack reals are doubles, so a float operand is widened here and its kind is the same as
        // a double's.
        VM_SetReal(slot, double(f));
        break;
    }
    case TYPE_INT: {
        int32_t i;
        std::memcpy(&i, operand, 4);
        VM_SetInt(slot, i);
        break;
    }
    case TYPE_LONG: {
        int64_t l;
        std::memcpy(&l, operand, 8);
        slot->v64 = l;
        slot->flags = 0;
        slot->kind = VALUE_INT64;
        break;
    }
    case TYPE_BOOL: {
        int32_t b;
        std::memcpy(&b, operand, 4);
        // A bool lives in the real field as exactly 1.0 or 0.0, whatever nonzero operand came in:
        // 7 is stored as 1.0. The fast loop's conditional branch reads bools from that same field.
        slot->real = b ? 1.0 : 0.0;
        slot->flags = 0;
        slot->kind = VALUE_BOOL;
        break;
    }
    case TYPE_STRING:
    case TYPE_DEBUG_STRING: {
        int32_t n;
        std::memcpy(&n, operand, 4);
        RefString* record = type == TYPE_STRING ? CodeStrings_NewGameString(n) : CodeStrings_NewDebugString(n);
        if (!record) {
            // The room made above may have changed sp, so it is written back before the error is
            // raised. Nothing has been pushed: sp is returned, not slot.
            vm->pStack = sp;
            VM_Error("Push :: Execution Error - no string %d", n);
            return sp;
        }
        // The record goes into the slot as it was returned, with no reference added here.
        slot->str = record;
        slot->flags = 0;
        slot->kind = VALUE_STRING;
        break;
    }
    case TYPE_SHORT: VM_SetInt(slot, VM_Short(word)); break;
    // Reached by a type inside the accepted range that has no constant form. It passes sp, so the
    // unwritten slot never counts as pushed.
    default: return VM_Malformed(vm, sp);
    }
    // Returning slot is what completes the push; until then the item lies outside the stack.
    return slot;
}

// The builtin row of argument0, whose successors address the running code's arguments.
static int32_t VM_FirstArgumentRow()
{
    // -2 means not looked up yet and -1 means the name was not found, so the search runs once
    // either way. A found row is at least 2 and cannot be mistaken for either mark.
    static int32_t row = -2;
    if (row == -2) {
        int32_t relative = Variable_BuiltIn_Find("argument_relative");
        // If argument_relative is at row 10, argument0 is at row 12, and id 15 is then argument 3.
        row = relative >= 0 ? relative + 2 : -1;
    }
    return row;
}

// Places no lower bound on id, so builtin rows pass through as well as user variables; a null
// holder is a failed read.
static bool VM_ReadSlotOrRow(CInstance* holder, int32_t id, int32_t index, RValue* out, bool forWrite, bool grow)
{
    return holder && Variable_GetFromObject(reinterpret_cast<ZyObjectBase*>(holder), id, index, out, forWrite, grow);
}

// Unlike VM_ReadSlotOrRow, refuses ids below the user base, so a builtin row is never read through
// this path.
static bool VM_ReadSlotOf(ZyObjectBase* holder, int32_t id, int32_t index, RValue* out, bool forWrite, bool grow)
{
    if (!holder)
        return false;
    if (uint32_t(id) < uint32_t(VARIABLE_ID_USER_BASE))
        return false;
    return Variable_GetFromObject(holder, id, index, out, forWrite, grow);
}

static bool VM_ReadLocal(VMExec* vm, int32_t id, int32_t index, RValue* out, bool forWrite, bool grow)
{
    ZyObjectBase* locals = VM_Locals(vm);
    if (!locals || uint32_t(id) < uint32_t(VARIABLE_ID_USER_BASE))
        return false;
    // The caller is about to write into an element, so the variable must hold an array before the
    // read. A local holding 5, say, loses that value and gets a new array; one that is already an
    // array is kept.
    if (forWrite) {
        RValue* slot = Object_ValueForId(locals, id);
        if (RValue_Kind(slot) != VALUE_ARRAY) {
            RValue_Release(slot);
            slot->arr = RefDynamicArrayOfRValue::Create();
            slot->flags = 0;
            slot->kind = VALUE_ARRAY;
            // The barrier records that the locals object now refers to the new array, which the
            // collector could otherwise miss.
            GC_WriteBarrier(locals, slot->arr);
        }
    }
    return Variable_GetFromObject(locals, id, index, out, forWrite, grow);
}

static bool VM_ReadArgument(VMExec* vm, int32_t id, int32_t index, RValue* out)
{
    int32_t first = VM_FirstArgumentRow();
    // With no known first row n becomes -1, so one range test covers a failed lookup, an id before
    // argument0 and an argument the call was not given.
    int32_t n = first >= 0 ? id - first : -1;
    if (n < 0 || n >= vm->argCount)
        return false;
    return RValue_GetArrayElement(out, &vm->pArgs[n], vm->pSelf, index, false, false);
}

// Tries the same slot number in each scope, from the running locals outward along m_prototype. An
// unset slot, or a scope too small to have it, passes the search on, so the innermost set value
// wins.
static bool VM_ReadEnclosing(VMExec* vm, int32_t id, RValue* out)
{
    // Subtracting in 64 bits keeps the result from wrapping; an id below the user base gives a
    // negative index that every scope skips.
    int64_t slotIndex = int64_t(id) - VARIABLE_ID_USER_BASE;
    for (ZyObjectBase* scope = VM_Locals(vm); scope; scope = scope->m_prototype) {
        if (slotIndex < 0 || slotIndex >= int64_t(scope->m_slotCount) || !scope->m_slots)
            continue;
        const RValue* slot = &scope->m_slots[slotIndex];
        if (RValue_Kind(slot) != VALUE_UNSET) {
            RValue_InitCopy(out, slot);
            return true;
        }
    }
    return false;
}

// The id packs two bytes: the argument number in the low one and the number of scopes to climb in
// the next. Id 0x0203 is argument 3, two scopes out.
static bool VM_ReadEnclosingArgument(VMExec* vm, int32_t id, RValue* out)
{
    int32_t slot = id & 0xFF;
    int32_t depth = (id >> 8) & 0xFF;
    if (depth == 0) {
        if (slot >= vm->argCount)
            return false;
        RValue_InitCopy(out, &vm->pArgs[slot]);
        return true;
    }
    ZyObjectBase* scope = VM_Locals(vm);
    for (int32_t d = 0; d < depth && scope && scope->m_prototype; d++)
        scope = scope->m_prototype;
    // An outer scope keeps its arguments two objects deep: slot 0 holds an object whose slot 1
    // holds the object with the values. Each kind and count is tested before the next step follows
    // the pointer.
    if (!scope || scope->m_slotCount < 1 || RValue_Kind(&scope->m_slots[0]) != VALUE_OBJECT || !scope->m_slots[0].obj)
        return false;
    ZyObjectBase* arguments = scope->m_slots[0].obj;
    if (arguments->m_slotCount < 2 || RValue_Kind(&arguments->m_slots[1]) != VALUE_OBJECT || !arguments->m_slots[1].obj)
        return false;
    ZyObjectBase* values = arguments->m_slots[1].obj;
    if (slot >= int32_t(values->m_slotCount) || !values->m_slots)
        return false;
    RValue_InitCopy(out, &values->m_slots[slot]);
    return true;
}

static bool VM_ReadStatics(VMExec* vm, int32_t id, int32_t index, RValue* out, bool forWrite, bool grow)
{
    if (!vm->pCode)
        return false;
    ZyObjectBase* statics = CCode::GetStaticObject(vm->pCode);
    // The statics are read only when they have the id already; otherwise the name is looked up on
    // self, user variables only.
    if (Object_SlotForId(statics, id) || statics->FindSlot(id))
        return Variable_GetFromObject(statics, id, index, out, forWrite, grow);
    return VM_ReadSlotOf(reinterpret_cast<ZyObjectBase*>(vm->pSelf), id, index, out, forWrite, grow);
}

// Text longer than size is cut and still terminated, so long names cannot overrun the caller's
// buffer.
static void VM_ResolveMessage(VMExec* vm, int32_t target, int32_t id, int32_t index, char* text, size_t size)
{
    std::snprintf(text, size, "Variable %s.%s(%d, %d) cannot be resolved.",
                  Variable_TargetTypeName(vm->pSelf, vm->pOther, target), Code_Variable_GetName(nullptr, target, id),
                  id, index);
}

// Target -9: the holder is the value on top; its slot becomes the result's.
static bool VM_ReadFromStackValue(VMExec* vm, RValue* slot, int32_t id, int32_t index, bool forWrite, bool grow,
                                  bool* stop)
{
    // The slot is both input and output, so the holder is moved out and the slot set to unset
    // first. Otherwise the result would overwrite a value still needed, or one value would have
    // two owners.
    RValue holder = *slot;
    slot->v64 = 0;
    slot->flags = 0;
    slot->kind = VALUE_UNSET;
    // Releases the holder on every return path, after the result has been written, so the object
    // stays referenced during the read.
    struct Release {
        RValue* v;
        ~Release() { RValue_Release(v); }
    } release{&holder};
    ZyObjectBase* object = nullptr;
    switch (RValue_Kind(&holder)) {
    case VALUE_REAL: case VALUE_STRING: case VALUE_INT32: case VALUE_INT64: case VALUE_BOOL: {
        int32_t n = RValue_ToInt32(&holder);
        // Cleared so that the test after the read sees only what this lookup reported. A missing
        // instance raises its error here and stops; any other failure is left to VM_ReportRead.
        g_VariableNoInstance = false;
        if (Variable_GetFromFirstInstance(n, id, index, slot, forWrite, grow))
            return true;
        if (g_VariableNoInstance) {
            RaiseError("Unable to find instance for object index %d", n);
            *stop = true;
        }
        return false;
    }
    case VALUE_PTR:
    case VALUE_OBJECT: object = static_cast<ZyObjectBase*>(holder.ptr); break;
    case VALUE_UNDEFINED:
    case VALUE_UNSET: {
        if (g_VMBadRefsIgnore) {
            VM_SetUndefined(slot);
            return true;
        }
        char text[2048];
        VM_ResolveMessage(vm, TARGET_STACK_VALUE, id, index, text, sizeof text);
        *stop = true;
        // An undefined holder gives a TypeError and an unset one a ReferenceError; stop is already
        // set, so no second report follows.
        if (RValue_Kind(&holder) == VALUE_UNDEFINED)
            JS_ThrowTypeError(text);
        else
            JS_ThrowReferenceError(text);
        return false;
    }
    default: {
        int32_t n = RValue_ToInt32(&holder);
        object = ResolveTargetObject(vm->pSelf, vm->pOther, n);
        if (!object) {
            RaiseError("Unable to get object for index %d\n", n);
            *stop = true;
            return false;
        }
    }
    }
    return object && Variable_GetFromObject(object, id, index, slot, forWrite, grow);
}

// Target -10: the object X on top and the key K below; K's slot becomes the result's.
static bool VM_ReadMemberByKey(VMExec* vm, RValue* xSlot, RValue* kSlot, int32_t id, int32_t index, bool* stop)
{
    // Both operands are moved out before their slots are reset, since K's slot receives the result
    // and X's is dropped by the caller. Release then frees the two originals on every return.
    RValue x = *xSlot;
    RValue key = *kSlot;
    VM_SetUndefined(xSlot);
    kSlot->v64 = 0;
    kSlot->flags = 0;
    kSlot->kind = VALUE_UNSET;
    struct Release {
        RValue* a;
        RValue* b;
        ~Release() { RValue_Release(a); RValue_Release(b); }
    } release{&x, &key};
    ZyObjectBase* object = nullptr;
    switch (RValue_Kind(&x)) {
    // An array takes the key as an int32 element number; the property lookup by text below is for
    // objects only.
    case VALUE_ARRAY: return RValue_GetArrayElement(kSlot, &x, vm->pSelf, RValue_ToInt32(&key), false, false);
    case VALUE_PTR:
    case VALUE_OBJECT: object = static_cast<ZyObjectBase*>(x.ptr); break;
    case VALUE_UNDEFINED:
    case VALUE_UNSET: {
        char text[2048];
        VM_ResolveMessage(vm, TARGET_MEMBER_BY_KEY, id, index, text, sizeof text);
        *stop = true;
        if (RValue_Kind(&x) == VALUE_UNDEFINED) {
            JS_ThrowTypeError(text);
        } else {
            VM_SetUndefined(kSlot);
            JS_ThrowReferenceError(text);
        }
        return false;
    }
    default: {
        int32_t n = RValue_ToInt32(&x);
        object = ResolveTargetObject(vm->pSelf, vm->pOther, n);
        if (!object) {
            RaiseError("Unable to get object for index %d\n", n);
            *stop = true;
            return false;
        }
    }
    }
    if (!object)
        return false;
    // Starts as undefined, so a key that yields no text gives undefined rather than an error. In
    // this reader id and index serve only the error message.
    RValue found = {{0}, 0, VALUE_UNDEFINED};
    RValue name = {{0}, 0, VALUE_UNDEFINED};
    F_JS_ToString(&name, &key);
    if (RValue_Kind(&name) == VALUE_STRING && name.str && name.str->text)
        JS_Get(object, &found, name.str->text);
    RValue_Release(&name);
    // An unset result becomes undefined, which keeps VM_ReportRead from calling a missing property
    // a variable that was not set.
    if (RValue_Kind(&found) == VALUE_UNSET)
        VM_SetUndefined(&found);
    *kSlot = found;
    return true;
}

// The reports of a variable push, in their order; false once the run is to stop.
static void VM_ReportRead(VMExec* vm, RValue* slot, bool ok, int32_t target, int32_t id, int32_t index)
{
    const char* name = Code_Variable_GetName(nullptr, target, id);
    // Tested apart from ok, because a read can succeed and still deliver an unset value.
    if (RValue_Kind(slot) == VALUE_UNSET && !g_VMUnsetReadAllowed)
        VM_Error("Variable %s.%s(%d, %d) not set before reading it.",
                 Variable_TargetTypeName(vm->pSelf, vm->pOther, target), name, id, index);
    if (ok)
        return;
    // The index error is tested first, being the most specific, and its flag is cleared as it is
    // consumed so that a later read does not report it again.
    if (g_ArrayIndexError.pending) {
        g_ArrayIndexError.pending = false;
        VM_Error("Push :: Execution Error - Variable Index [%d] out of range [%d] - %d.%s(%d,%d)",
                 g_ArrayIndexError.index, g_ArrayIndexError.length, target, name, id, index);
    } else if (g_VariableNoInstance) {
        const char* objectName = Object_GetName(target);
        VM_Error("Unable to find any instance for object index '%d' name '%s'", target,
                 objectName ? objectName : "<undefined>");
    } else {
        // A failed read of self names the object the running instance belongs to.
        auto* self = reinterpret_cast<ZyObjectBase*>(vm->pSelf);
        // For an instance of object 12, the message shows 12 in place of the self target.
        int32_t shown = target == TARGET_SELF && self && self->m_objectKind == OBJECT_KIND_INSTANCE
                            ? vm->pSelf->i_objindex
                            : target;
        VM_Error("Push :: Execution Error - Variable Get %d.%s(%d, %d)", shown, name, id, index);
    }
}

static RValue* VM_PushVariable(uint32_t word, RValue* sp, const uint8_t* operand, VMExec* vm)
{
    // The copy goes onto the stack, which the collector scans: its stores are recorded against nothing.
    GCContextScope context(nullptr);
    bool hasOperand = VM_Opcode(word) & OPCODE_OPERAND;
    uint32_t ref = 0;
    if (hasOperand)
        std::memcpy(&ref, operand, 4);
    // Without an operand ref stays 0 and id is -1: the target comes from the word, there is no
    // index, and nothing is popped.
    int32_t id = hasOperand ? int32_t(ref & VARREF_ID_MASK) : -1;
    bool forWrite = ref & VARREF_CLEAR_FLAG;
    bool inWord = !hasOperand || (ref & VARREF_INSTANCE_IN_WORD);
    bool noIndex = !hasOperand || (ref & VARREF_NO_INDEX);
    // A write reference marked as having no index still has one on the stack, and is the only form
    // that asks the read to grow.
    bool grow = forWrite && noIndex;
    bool popIndex = !noIndex || grow;
    // Counted before any pop, so malformed code is refused with the stack untouched. An index and
    // a target both on the stack need 2 items, the index on top.
    int64_t needed = int64_t(popIndex) + int64_t(!inWord);
    if (VM_Items(vm, sp) < needed)
        return VM_Malformed(vm, sp);
    int32_t index = ARRAY_INDEX_NONE;
    if (popIndex) {
        index = RValue_ToInt32(sp);
        RValue_Release(sp);
        sp++;
    }
    int32_t target;
    if (inWord) {
        target = VM_Short(word);
    } else {
        target = RValue_ToInt32(sp);
        RValue_Release(sp);
        sp++;
    }
    // A popped target past the id range names no instance: it saturates rather than wrapping round.
    if ((ref & VARREF_INSTANCE_ID) && __builtin_add_overflow(target, VARIABLE_ID_USER_BASE, &target))
        target = INT32_MAX;
    // The collector scans from this saved position, so it must exclude the operands already popped
    // and include those still to be read.
    vm->pStack = sp;
    g_VariableNoInstance = false;
    g_ArrayIndexError.pending = false;
    bool ok = false;
    bool stop = false;
    RValue* slot;
    if (target == TARGET_STACK_VALUE || target == TARGET_MEMBER_BY_KEY) {
        int64_t operands = target == TARGET_STACK_VALUE ? 1 : 2;
        // The earlier count covered only the index and target, so the object, and the key where
        // there is one, are checked here.
        if (VM_Items(vm, sp) < operands)
            return VM_Malformed(vm, sp);
        if (target == TARGET_STACK_VALUE) {
            slot = sp;
            ok = VM_ReadFromStackValue(vm, slot, id, index, forWrite, grow, &stop);
        } else {
            // Two items become one: the result takes the key's slot, and sp moves up past X's.
            slot = sp + 1;
            ok = VM_ReadMemberByKey(vm, sp, slot, id, index, &stop);
            sp++; // X's slot is free; K's holds the result
        }
    } else {
        // Only these targets add an item; the two above reuse an operand's slot and need no room.
        sp = VM_Room(vm, sp, 1);
        if (!sp)
            return vm->pStack;
        slot = --sp;
        slot->v64 = 0;
        slot->flags = 0;
        // Starting as unset means a reader that writes nothing leaves a value that VM_ReportRead
        // can recognise.
        slot->kind = VALUE_UNSET;
        CInstance* self = vm->pSelf;
        switch (target) {
        case TARGET_SELF: ok = VM_ReadSlotOrRow(self, id, index, slot, forWrite, grow); break;
        case TARGET_OTHER: ok = VM_ReadSlotOrRow(vm->pOther, id, index, slot, forWrite, grow); break;
        case TARGET_GLOBAL: ok = Variable_Global_Get(id, index, slot, forWrite, grow); break;
        case TARGET_SELF_OR_GLOBAL:
            ok = Variable_Global_IsDeclared(id) ? Variable_Global_Get(id, index, slot, forWrite, grow)
                                                : VM_ReadSlotOrRow(self, id, index, slot, forWrite, grow);
            break;
        case TARGET_LOCAL: ok = VM_ReadLocal(vm, id, index, slot, forWrite, grow); break;
        case TARGET_LOCAL_OR_SELF:
            // The local is tried as a plain read, because a write read in VM_ReadLocal would turn
            // a local that is not an array into one before self had been considered. Self gets the
            // original flags.
            ok = id >= VARIABLE_ID_USER_BASE && VM_Locals(vm) && VM_ReadLocal(vm, id, index, slot, false, false);
            if (!ok || RValue_Kind(slot) == VALUE_UNSET)
                ok = VM_ReadSlotOrRow(self, id, index, slot, forWrite, grow);
            break;
        case TARGET_SCOPE_CHAIN: ok = Variable_ScopeChain_Get(id, index, slot); break;
        case TARGET_ENCLOSING: ok = VM_ReadEnclosing(vm, id, slot); break;
        case TARGET_ENCLOSING_ARGUMENTS: ok = VM_ReadEnclosingArgument(vm, id, slot); break;
        case TARGET_NOTHING: ok = true; break;
        case TARGET_ARGUMENTS: ok = VM_ReadArgument(vm, id, index, slot); break;
        case TARGET_STATICS: ok = VM_ReadStatics(vm, id, index, slot, forWrite, grow); break;
        // Reads nothing and only sets the flag, so VM_ReportRead gives its no-instance error.
        case TARGET_NOONE: g_VariableNoInstance = true; break;
        default: ok = Variable_GetFromFirstInstance(target, id, index, slot, forWrite, grow); break;
        }
    }
    // Saved again so that the result counts as part of the stack before any report is made.
    vm->pStack = sp;
    // An error already raised, or a JS handler found and waiting, ends the push here; a report on
    // top would describe the same failure twice.
    if (stop || JS_HandlerFound)
        return sp;
    VM_ReportRead(vm, slot, ok, target, id, index);
    return sp;
}

// operand points just past the 4-byte word, and both paths leave it unread when the word's operand
// bit is clear.
RValue* DoPush(uint32_t word, RValue* sp, const uint8_t* operand, VMExec* vm)
{
    if (VM_FirstType(word) == TYPE_VARIABLE)
        return VM_PushVariable(word, sp, operand, vm);
    return VM_PushConstant(word, sp, operand, vm);
}
