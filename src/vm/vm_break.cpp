// The break instruction's sub-operations: index checks, multi-dimensional array writes, owners and statics.
#include "vm/vm_break.h"

#include "core/object_model.h"
#include "core/rvalue.h"
#include "script/code_unit.h"
#include "script/runtime_error.h"
#include "vm/vm_breakpoints.h"
#include "vm/vm_handlers.h"
#include "vm/vm_opcodes.h"
#include "vm/vm_operand.h"
#include "vm/vm_stack.h"

// Dispatches the break instruction on a signed sub-operation number and carries out the steps of a
// nested array access. PushArrayContainer turns an array and an index into a pointer to the inner
// array and notes that array in g_pCurrentArrayReference; PushArrayElement or PopArrayElement can
// then take the pointer with the next index to read or write. The stack grows downward: sp[0] is
// the top item, and returning a higher sp drops items. Both globals are plain pointers, set
// without taking a reference.
RefDynamicArrayOfRValue* g_pCurrentArrayReference = nullptr;
// Holds a single reference: a second savearef overwrites the first.
RefDynamicArrayOfRValue* g_pSavedArrayReference = nullptr;

namespace {

// DoBreak negates these values to index kItems, so a new one needs an entry there, and the range
// check must still name the lowest.
enum BreakOperation {
    BREAK_CHKINDEX = -1, BREAK_PUSHAF = -2, BREAK_POPAF = -3, BREAK_PUSHAC = -4, BREAK_SETOWNER = -5,
    BREAK_ISSTATICOK = -6, BREAK_SETSTATIC = -7, BREAK_SAVEAREF = -8, BREAK_RESTOREAREF = -9,
};

int32_t ItemIndex(const RValue* item)
{
    return RValue_Kind(item) == VALUE_INT32 ? item->v32 : RValue_ToInt32(item);
}

// The value an array item stands for: a pointer item is followed.
RValue* Followed(RValue* item)
{
    // Follows one level only; a null pointer item comes back as it is.
    return RValue_Kind(item) == VALUE_PTR && item->ptr ? static_cast<RValue*>(item->ptr) : item;
}

RValue* IndexError(int32_t index, int32_t length)
{
    VM_Error("Variable Index [%d] out of range [%d]", index, length);
    return nullptr;
}

// Takes the index and the array below it and leaves one item, the element, or undefined when the
// read fails.
RValue* PushArrayElement(RValue* sp, VMExec* vm)
{
    int32_t index = ItemIndex(&sp[0]);
    RValue* array = Followed(&sp[1]);
    RValue element = {{0}, 0, VALUE_UNDEFINED};
    g_ArrayIndexError.pending = false;
    if (!RValue_GetArrayElement(&element, array, reinterpret_cast<CInstance*>(vm->pSelf), index, false, false)) {
        g_ArrayIndexError.pending = false;
        IndexError(index, RValue_Kind(array) == VALUE_ARRAY && array->arr ? array->arr->m_length : 0);
        VM_SetUndefined(&element);
    }
    // Released only after the read, since the stack item may be the array's last holder. The
    // element is then moved into place, so it is not released itself.
    RValue_Release(&sp[0]);
    RValue_Release(&sp[1]);
    sp[1] = element;
    return sp + 1;
}

// Expects index, pointer and value from the top down. The two early error returns leave all three
// on the stack; an index error found during the write still drops them.
RValue* PopArrayElement(RValue* sp, VMExec* vm)
{
    int32_t index = ItemIndex(&sp[0]);
    if (RValue_Kind(&sp[1]) != VALUE_PTR || !sp[1].ptr) {
        VM_Error("Array setup incorrect");
        return sp;
    }
    if (index < 0) {
        IndexError(index, 0);
        return sp;
    }
    auto* target = static_cast<RValue*>(sp[1].ptr);
    g_ArrayIndexError.pending = false;
    RValue_AssignAt(target, &sp[2], reinterpret_cast<CInstance*>(vm->pSelf), index);
    if (g_ArrayIndexError.pending) {
        g_ArrayIndexError.pending = false;
        IndexError(index, g_ArrayIndexError.length);
    }
    g_pCurrentArrayReference = nullptr;
    for (int i = 0; i < 3; i++)
        RValue_Release(&sp[i]);
    return sp + 3;
}

// A pointer to element index of the array, made an array itself when it is not one.
RValue* PushArrayContainer(RValue* sp)
{
    int32_t index = ItemIndex(&sp[0]);
    bool byPointer = RValue_Kind(&sp[1]) == VALUE_PTR;
    RValue* holder = Followed(&sp[1]);
    if (RValue_Kind(holder) != VALUE_ARRAY || !holder->arr) {
        VM_Error("variable is not an array");
        return sp;
    }
    RefDynamicArrayOfRValue* array = holder->arr;
    if (index < 0) {
        IndexError(index, array->m_length);
        return sp;
    }
    if (index >= ARRAY_MAX_LENGTH) {
        RaiseError("index out of bounds request %d maximum size is %d", index, ARRAY_MAX_LENGTH);
        return sp;
    }
    // The pointer must outlive the item: an array only the stack holds would go with it.
    if (!byPointer && array->m_refCount <= 1) {
        VM_Error("Array setup incorrect");
        return sp;
    }
    // Index 5 in an array of length 3 grows it to 6.
    if (index >= array->m_length && !RefDynamicArrayOfRValue::Grow(array, int64_t(index) + 1)) {
        RaiseError("index out of bounds request %d maximum size is %d", index, ARRAY_MAX_LENGTH);
        return sp;
    }
    RefDynamicArrayOfRValue::SetOwnerIfNone(array);
    // Looked up after the growth, so that it points into the array's present storage.
    RValue* element = RefDynamicArrayOfRValue::ElementAt(array, index);
    // An element of any other kind is given up here: a number at this index is replaced by a new,
    // empty array.
    if (RValue_Kind(element) != VALUE_ARRAY || !element->arr) {
        RValue_Release(element);
        element->arr = RefDynamicArrayOfRValue::Create();
        element->flags = 0;
        element->kind = VALUE_ARRAY;
    }
    RefDynamicArrayOfRValue::SetOwnerIfNone(element->arr);
    g_pCurrentArrayReference = element->arr;
    RValue_Release(&sp[0]);
    RValue_Release(&sp[1]);
    // The pointer stays good after the releases above because an array held by the stack alone was
    // refused earlier.
    sp[1].ptr = element;
    sp[1].flags = 0;
    sp[1].kind = VALUE_PTR;
    return sp + 1;
}

// Without create this only looks, and returns null for a missing or unset marker; with create it
// asks for the slot's value so that the caller can fill it. Null also means the run has no code.
RValue* StaticMarker(VMExec* vm, bool create)
{
    if (!vm->pCode)
        return nullptr;
    ZyObjectBase* statics = CCode::GetStaticObject(vm->pCode);
    if (create)
        return Object_ValueForId(statics, VM_STATIC_MARKER_SLOT);
    RValue* slot = Object_SlotForId(statics, VM_STATIC_MARKER_SLOT);
    slot = slot ? slot : statics->FindSlot(VM_STATIC_MARKER_SLOT);
    return slot && RValue_Kind(slot) != VALUE_UNSET ? slot : nullptr;
}

} // namespace

RValue* DoBreak(uint32_t word, RValue* sp, const uint8_t* operand, VMExec* vm)
{
    (void)operand;
    int32_t operation = VM_Short(word);
    static constexpr int8_t kItems[10] = {0, 1, 2, 3, 2, 1, 0, 0, 0, 0};
    // Guards the handlers below, which read their items unchecked. popaf, -3, needs kItems[3] = 3
    // items. Numbers outside the known range skip this and end in the default case.
    if (operation < 0 && operation >= BREAK_RESTOREAREF && VM_Items(vm, sp) < kItems[-operation])
        return VM_Malformed(vm, sp);
    switch (operation) {
    case 0: return VM_BreakAtBreakpoint(sp, vm);
    case BREAK_CHKINDEX: {
        int32_t index = ItemIndex(sp);
        // 31999 passes and 32000 does not. The index stays on the stack either way.
        if (index < 0)
            VM_Error("Array index must be positive");
        else if (index >= VM_CHECKED_INDEX_LIMIT)
            VM_Error("Array index must be < %d", VM_CHECKED_INDEX_LIMIT);
        return sp;
    }
    case BREAK_PUSHAF: return PushArrayElement(sp, vm);
    case BREAK_POPAF: return PopArrayElement(sp, vm);
    case BREAK_PUSHAC: return PushArrayContainer(sp);
    case BREAK_SETOWNER:
        g_CurrentArrayOwner = ItemIndex(sp);
        RValue_Release(sp);
        return sp + 1;
    case BREAK_ISSTATICOK: {
        bool ok = StaticMarker(vm, false) != nullptr;
        // The returned sp replaces the old one, which must not be used again; the new item goes
        // just below it.
        sp = VM_Room(vm, sp, 1);
        if (!sp)
            return vm->pStack;
        VM_SetBool(sp - 1, ok);
        return sp - 1;
    }
    case BREAK_SETSTATIC:
        if (RValue* marker = StaticMarker(vm, true)) {
            RValue_Release(marker);
            // The value gives the marker a kind other than unset, which is what isstaticok tests.
            VM_SetReal(marker, 1.0);
        }
        return sp;
    case BREAK_SAVEAREF: g_pSavedArrayReference = g_pCurrentArrayReference; return sp;
    case BREAK_RESTOREAREF:
        g_pCurrentArrayReference = g_pSavedArrayReference;
        // Cleared once used, so a second restore without a save sets the current reference to
        // null.
        g_pSavedArrayReference = nullptr;
        return sp;
    default:
        VM_Error("Unhandled break instruction %08x", uint32_t(operation));
        return sp;
    }
}
