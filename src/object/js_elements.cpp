// Element stores of Array and arguments objects, their own-property hooks, and arguments objects.
#include "object/js_object.h"

#include <cstring>

#include "core/gc.h"
#include "core/memory_manager.h"
#include "core/object_model.h"
#include "core/rvalue.h"
#include "object/js_exception.h"

// Covers from up to but not including to, and overwrites without releasing, so it fits only cells
// that hold no value yet.
static void Elements_SetKind(ZyObjectBase* store, uint32_t from, uint32_t to, uint32_t kind)
{
    for (uint32_t i = from; i < to; i++) {
        store->m_slots[i].v64 = 0;
        store->m_slots[i].flags = 0;
        store->m_slots[i].kind = kind;
    }
}

ZyObjectBase* JS_NewElementStore(uint32_t length, uint32_t kind)
{
    ZyObjectBase* store = ZyObjectBase::Alloc(length, int32_t(kind), OBJECT_KIND_STRUCT, length > 0);
    if (length > 0)
        Elements_SetKind(store, 0, length, kind);
    return store;
}


bool JS_Array_SetElementSlow(ZyObjectBase* store, uint32_t index, const RValue* value)
{
    // Refused before anything is touched, so a false return leaves the store as it was.
    if (index >= uint32_t(ARRAY_MAX_LENGTH))
        return false;
    if (!store->m_slots || index >= store->m_slotCapacity) {
        uint64_t old = store->m_slots ? store->m_slotCapacity : 0;
        // Capacity 10 and index 10 give 15; capacity 10 and index 40 give 41, since 15 is not
        // enough; an empty store and index 0 give 1. The 64-bit type keeps the multiplication from
        // wrapping before the limit is applied.
        uint64_t grown = old * 3 / 2;
        uint64_t capacity = grown > index ? grown : uint64_t(index) + 1;
        if (capacity > uint64_t(ARRAY_MAX_LENGTH))
            capacity = uint64_t(ARRAY_MAX_LENGTH);
        store->m_slots = static_cast<RValue*>(
            MemoryManager::ReAlloc(store->m_slots, sizeof(RValue) * capacity, __FILE__, __LINE__));
        // The new tail holds whatever the allocator left there; it must be unset before the
        // release and the kind tests below read it.
        Elements_SetKind(store, uint32_t(old), uint32_t(capacity), VALUE_UNSET);
        store->m_slotCapacity = uint32_t(capacity);
    }
    // With a count of 3, a write at 6 turns the unset cells 3 to 5 into undefined and makes the
    // count 7. Spare cells past the count stay unset.
    if (index >= store->m_slotCount) {
        for (uint32_t i = store->m_slotCount; i < index; i++)
            if (RValue_Kind(&store->m_slots[i]) == VALUE_UNSET)
                store->m_slots[i].kind = VALUE_UNDEFINED;
        store->m_slotCount = index + 1;
    }
    RValue* cell = &store->m_slots[index];
    RValue_Release(cell);
    if ((value->kind & RVALUE_KIND_MASK) == VALUE_REAL) {
        cell->real = value->real;
        cell->kind = VALUE_REAL;
    } else {
        // With the store as the collector's context, a stored reference passes its write barrier.
        GCContextScope keep(store);
        RValue_InitCopy(cell, value);
    }
    // Set after the copy, so the element gets these attributes whatever flags the value carried.
    // JS_Array_DefineOwn then replaces them with the descriptor's.
    cell->flags = 6;
    return true;
}

static bool Elements_ClassIs(const ZyObjectBase* object, const char* name)
{
    return object->m_className && std::strcmp(object->m_className, name) == 0;
}

void JS_Array_GetOwn(ZyObjectBase* array, RValue* out, const char* name)
{
    uint64_t index;
    if (!PropertyHooks_IndexName(name, &index)) {
        JS_GetOwnPropertyDefault(array, out, name);
        return;
    }
    ZyObjectBase* store = Object_ReservedObject(array, PROPERTY_CELL_ELEMENTS);
    // An index with no element answers undefined at once and never reaches the property map.
    if (!store || !store->m_slots || index >= store->m_slotCount) {
        out->v64 = 0;
        out->flags = 0;
        out->kind = VALUE_UNDEFINED;
        return;
    }
    *out = store->m_slots[index];
}

int JS_Array_DefineOwn(ZyObjectBase* array, const char* name, RValue* descriptor, bool throwOnReject)
{
    uint64_t index;
    ZyObjectBase* store = Object_ReservedObject(array, PROPERTY_CELL_ELEMENTS);
    // From 2147483648 up, an index name is defined as an ordinary property, as is any name on an
    // object of another class or without a store.
    if (store && Elements_ClassIs(array, "Array") && PropertyHooks_IndexName(name, &index) && index < 0x80000000ull) {
        // When the throw finds a handler it returns here, so the result is 1 even though nothing
        // was stored; the caller learns of it through the exception state.
        if (!JS_Array_SetElement(store, uint32_t(index), descriptor))
            JS_ThrowRangeError("NoMessage");
        else
            store->m_slots[index].flags = descriptor->flags;
        return 1;
    }
    JS_DefineOwnPropertyDefault(array, name, descriptor, throwOnReject);
    return 1;
}

void JS_Arguments_GetOwn(ZyObjectBase* arguments, RValue* out, const char* name)
{
    uint64_t index;
    ZyObjectBase* store = Object_ReservedObject(arguments, PROPERTY_CELL_ELEMENTS);
    // Unlike in an Array, an index at or beyond the store's count falls through to the ordinary
    // properties.
    if (name[0] != '\0' && PropertyHooks_IndexName(name, &index) && store && store->m_slots
        && index < store->m_slotCount) {
        *out = store->m_slots[index];
        return;
    }
    JS_GetOwnPropertyDefault(arguments, out, name);
}

void JS_NewArgumentsObject(RValue* out, ZyObjectBase* function, int n, const RValue* args, bool strict)
{
    ZyObjectBase* arguments = JS_NewPlainObject();
    out->obj = arguments;
    out->flags = 0;
    out->kind = VALUE_OBJECT;
    GCContextScope keep(arguments);
    arguments->m_getHook = JS_Arguments_GetOwn;
    arguments->m_className = "Arguments";
    // This is the number of arguments passed, which can be smaller than the number of cells in the
    // store.
    arguments->AddReal("length", n, 6);
    RValue length;
    JS_GetProperty(function, &length, "length");
    double declared = 0.0;
    uint32_t lengthKind = RValue_Kind(&length);
    if (lengthKind == VALUE_REAL || lengthKind == VALUE_INT32 || lengthKind == VALUE_INT64) {
        double l = RValue_ToReal(&length);
        // NaN fails both comparisons and leaves 0, as do negative and huge lengths, so a changed
        // "length" cannot ask for an enormous store. A fraction is cut off below: 2.5 counts as 2.
        if (l > 0.0 && l < 65536.0)
            declared = l;
    }
    // A function of length 3 called with one argument gets three cells, of which the last two stay
    // undefined, while "length" reads 1.
    uint32_t count = uint32_t(declared) > uint32_t(n) ? uint32_t(declared) : uint32_t(n);
    ZyObjectBase* store = JS_NewElementStore(count, VALUE_UNDEFINED);
    // The store is attached before it is filled, and then becomes the collector's context for the
    // references copied into it.
    PropertyMap_SetReservedObject(arguments, PROPERTY_CELL_ELEMENTS, store, 0);
    {
        GCContextScope keepStore(store);
        for (int i = n - 1; i >= 0; i--) {
            RValue_InitCopy(&store->m_slots[i], &args[i]);
            store->m_slots[i].flags = 7;
        }
    }
    // Only the non-strict form exposes the called function.
    if (!strict) {
        RValue callee;
        callee.obj = function;
        callee.flags = 6;
        callee.kind = VALUE_OBJECT;
        JS_DefineOwnProperty(arguments, "callee", &callee, false);
    }
}
