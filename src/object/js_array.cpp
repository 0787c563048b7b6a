// Array objects: creation, the Array constructor, "length", Array.isArray and reads by index value.
#include "object/js_object.h"

#include <cmath>
#include <cstring>

#include "core/gc.h"
#include "core/memory_manager.h"
#include "core/object_model.h"
#include "core/rvalue.h"
#include "core/text.h"
#include "object/js_call.h"
#include "object/js_convert.h"
#include "object/js_exception.h"
#include "object/js_get_put.h"

// Builds Array objects as a plain object plus a separate element store, whose m_slots hold the
// values and whose m_slotCount is the length. JS_Array_New does the set-up; the Array constructor,
// called or constructed, goes through F_JS_Array, which then sizes or fills that store. "length"
// is an accessor on the Array itself: its getter reads m_slotCount and its setter resizes the
// store. Index reads the header's inline path cannot answer end in JS_Array_GetElementSlow. An
// Array takes g_JSArrayPrototype as it stands when made, so one made before the prototype set-up
// keeps a null prototype.
ZyObjectBase* g_JSArrayPrototype;

static bool JSArray_Is(const ZyObjectBase* object)
{
    if (!object || !object->m_className)
        return false;
    // The text comparison catches a class name with the same letters at another address; Arrays
    // from JS_Array_New already match by pointer.
    return object->m_className == JS_ARRAY_CLASS || std::strcmp(object->m_className, JS_ARRAY_CLASS) == 0;
}


// Overwrites out without releasing it, so out must not hold a counted value; JSArray_SetUndefined
// has the same rule.
static void JSArray_SetReal(RValue* out, double x)
{
    out->real = x;
    out->flags = 0;
    out->kind = VALUE_REAL;
}

static void JSArray_SetUndefined(RValue* out)
{
    out->v64 = 0;
    out->flags = 0;
    out->kind = VALUE_UNDEFINED;
}

void JS_Array_New(RValue* result, uint32_t capacity)
{
    if (capacity > uint32_t(ARRAY_MAX_LENGTH))
        capacity = uint32_t(ARRAY_MAX_LENGTH);
    ZyObjectBase* array = JS_NewPlainObject();
    // The caller's result holds the Array before anything else is allocated, and whatever result
    // held before is not released.
    result->obj = array;
    result->flags = 0;
    result->kind = VALUE_OBJECT;
    GCContextScope keep(array);
    array->m_prototype = g_JSArrayPrototype;
    array->m_className = JS_ARRAY_CLASS;
    array->m_getHook = JS_Array_GetOwn;
    array->m_putHook = JS_Array_DefineOwn;
    array->AddObject("length", JS_NewBuiltinAccessor(F_JS_Array_GetLength, F_JS_Array_SetLength), 6);
    // The instance prototype only the Array reaches: its "constructor" is the Array.
    ZyObjectBase* instancePrototype = ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    PropertyMap_SetReservedObject(array, PROPERTY_CELL_INSTANCE_PROTOTYPE, instancePrototype, 0);
    instancePrototype->m_prototype = g_JSObjectPrototype;
    instancePrototype->m_getHook = JS_GetOwnPropertyDefault;
    instancePrototype->AddObject("constructor", array, 6);
    ZyObjectBase* store = JS_NewElementStore(capacity, VALUE_UNSET);
    // The store is made with `capacity` unset slots, but the length starts at 0; elements count
    // only once m_slotCount covers them.
    store->m_slotCount = 0;
    PropertyMap_SetReservedObject(array, PROPERTY_CELL_ELEMENTS, store, 0);
}

// An Array of `count` never-set elements.
static void JSArray_NewHoles(RValue* result, uint32_t count)
{
    JS_Array_New(result, count);
    // Raising the count is enough because the slots are already there and unset. That needs count
    // to be at most ARRAY_MAX_LENGTH, or JS_Array_New would have cut the capacity below it;
    // JSArray_Count checks this.
    JS_Array_Elements(result->obj)->m_slotCount = count;
}

// A count argument: the count, or -1 (after the RangeError) when it names no possible length.
static int64_t JSArray_Count(const RValue* argument)
{
    double x;
    switch (RValue_Kind(argument)) {
    case VALUE_INT32: x = argument->v32; break;
    case VALUE_INT64: x = double(argument->v64); break;
    // F_JS_Array passes only the three number kinds, so this case is a real.
    default: x = argument->real; break;
    }
    // 4 passes and gives 4, while 3.5 differs from its floor and -1 is below 0, so both give -1.
    if (std::isnan(x) || x < 0 || x > 4294967295.0 || x != std::floor(x) || x > double(ARRAY_MAX_LENGTH))
        return -1;
    return int64_t(x);
}

void F_JS_Array(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)self, (void)other;
    // Only a lone number is a count. A lone string "3" becomes the single element, and so does a
    // lone bool.
    uint32_t kind = argc == 1 ? RValue_Kind(&args[0]) : VALUE_UNSET;
    if (argc == 1 && (kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_REAL)) {
        int64_t count = JSArray_Count(&args[0]);
        if (count < 0) {
            // The caller still gets a valid empty Array in result, although the RangeError is
            // thrown.
            JS_Array_New(&result, 0);
            // The result is the new Array's only holder while the error object is made.
            GCLocalRoot keepResult(&result);
            JS_ThrowRangeError("NoMessage");
            return;
        }
        JSArray_NewHoles(&result, uint32_t(count));
        return;
    }
    JS_Array_New(&result, uint32_t(argc));
    ZyObjectBase* store = JS_Array_Elements(result.obj);
    GCContextScope keep(store);
    for (int i = 0; i < argc; i++)
        JS_Array_SetElement(store, uint32_t(i), &args[i]);
}

// The object passed as self is not filled in: F_JS_Array ignores both instance arguments, and out
// becomes a separate new Array.
int JS_Array_Construct(ZyObjectBase* function, RValue* out, ZyObjectBase* self, int argc, RValue* args)
{
    (void)function;
    F_JS_Array(*out, reinterpret_cast<CInstance*>(self), reinterpret_cast<CInstance*>(self), argc, args);
    return JS_HandlerFound ? 2 : 0;
}

ZyObjectBase* JS_NewArrayConstructor()
{
    auto* constructor = static_cast<CScriptRef*>(JS_NewBuiltinFunction(F_JS_Array, 0, true));
    constructor->m_constructHandler = JS_Array_Construct;
    GCContextScope keep(constructor);
    constructor->AddObject("isArray", JS_NewBuiltinFunction(F_JS_Array_IsArray, 0, false), 6);
    return constructor;
}

void F_JS_Array_GetLength(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)other, (void)argc, (void)args;
    ZyObjectBase* object = reinterpret_cast<ZyObjectBase*>(self);
    ZyObjectBase* store = JSArray_Is(object) ? JS_Array_Elements(object) : nullptr;
    JSArray_SetReal(&result, store ? double(store->m_slotCount) : 0.0);
}

void F_JS_Array_SetLength(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)result, (void)other;
    // With no argument the setter passes undefined on, so the number conversion decides the
    // length.
    RValue undefined = {{0}, 0, VALUE_UNDEFINED};
    JS_Array_SetLength(reinterpret_cast<ZyObjectBase*>(self), argc > 0 ? &args[0] : &undefined);
}

void JS_Array_SetLength(ZyObjectBase* array, const RValue* value)
{
    ZyObjectBase* store = array ? JS_Array_Elements(array) : nullptr;
    if (!store)
        return;
    RValue n = {{0}, 0, VALUE_UNDEFINED};
    // Conversion and limit check both come before the first release, so a failure in either leaves
    // the elements as they were.
    if (F_JS_ToUint32(&n, value) != JS_DONE)
        return;
    if (n.real > double(ARRAY_MAX_LENGTH)) {
        JS_ThrowRangeError("NoMessage");
        return;
    }
    uint32_t length = uint32_t(n.real);
    // Without a slot block nothing counts as old, so extending fills every slot from 0.
    uint32_t old = store->m_slots ? store->m_slotCount : 0;
    // From 5 to 2 elements, slots 2 to 4 are released here, before the block shrinks and they are
    // gone. From 2 to 5 this loop does nothing and the one below fills slots 2 to 4.
    for (uint32_t i = length; i < old; i++)
        RValue_Release(&store->m_slots[i]);
    if (length == 0) {
        MemoryManager::Free(store->m_slots);
        // An empty store may have null m_slots, which is why readers test the pointer as well as
        // the count.
        store->m_slots = nullptr;
    } else {
        store->m_slots = static_cast<RValue*>(
            MemoryManager::ReAlloc(store->m_slots, sizeof(RValue) * size_t(length), __FILE__, __LINE__));
        // The memory added by ReAlloc must become valid values before m_slotCount covers it. These
        // slots are undefined, not unset, so the iteration methods visit them, unlike the holes of
        // Array(n).
        for (uint32_t i = old; i < length; i++)
            JSArray_SetUndefined(&store->m_slots[i]);
    }
    store->m_slotCapacity = length;
    store->m_slotCount = length;
}

void F_JS_Array_IsArray(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)self, (void)other;
    bool is = argc > 0 && RValue_Kind(&args[0]) == VALUE_OBJECT && JSArray_Is(args[0].obj);
    result.real = is ? 1.0 : 0.0;
    result.flags = 0;
    result.kind = VALUE_BOOL;
}

// The element index an index value names; false when it names none (NaN, infinities, negatives and
// values beyond any length read as undefined, never as a cast of them).
static bool JSArray_Index(const RValue* index, uint32_t* out)
{
    double x;
    switch (RValue_Kind(index)) {
    case VALUE_REAL:
    case VALUE_BOOL: x = index->real; break;
    case VALUE_INT32: x = index->v32; break;
    case VALUE_INT64: x = double(index->v64); break;
    case VALUE_STRING: x = NumberConvert_TextToNumber(index->str ? index->str->text : nullptr); break;
    default: x = double(RValue_ToInt64(index)); break;
    }
    // Written as !(x >= 0) so that NaN fails too. The range is settled before the cast, which is
    // undefined in C++ for a double outside uint32_t. 2.7 names element 2; -0.5 names none.
    if (!(x >= 0) || x >= 4294967296.0)
        return false;
    *out = uint32_t(x);
    return true;
}

bool JS_Array_GetElementSlow(const RValue* object, const RValue* index, RValue* out)
{
    if (RValue_Kind(object) != VALUE_OBJECT || !object->obj)
        return false;
    ZyObjectBase* o = object->obj;
    if (JSArray_Is(o)) {
        ZyObjectBase* store = JS_Array_Elements(o);
        uint32_t i;
        // The order matters: i is compared only after JSArray_Index has succeeded and set it, and
        // slots are reached only when the store has them.
        if (RValue_Kind(index) == VALUE_UNDEFINED || !store || !store->m_slots || !JSArray_Index(index, &i)
            || i >= store->m_slotCount) {
            JSArray_SetUndefined(out);
            return true;
        }
        RValue_InitCopy(out, &store->m_slots[i]);
        // The element's own flags stay behind; the copy is a plain value.
        out->flags = 0;
        return true;
    }
    // For objects that are not Arrays only a string can name a property here; a number index gives
    // false.
    if (RValue_Kind(index) != VALUE_STRING)
        return false;
    RValue cell;
    PropertyHooks_GetOwnProperty(o, &cell, index->str && index->str->text ? index->str->text : "");
    if (RValue_Kind(&cell) == VALUE_UNSET)
        return false;
    RValue_InitCopy(out, &cell);
    out->flags = 0;
    return true;
}
