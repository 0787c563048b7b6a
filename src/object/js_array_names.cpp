// Array.prototype pop, push, reverse, shift, slice and splice: through element names, on any object.
#include "object/js_array_methods.h"

#include <cstring>

#include "core/builtin_record.h"
#include "core/gc.h"
#include "core/object_model.h"
#include "core/rvalue.h"
#include "object/array_method_support.h"
#include "object/js_exception.h"
#include "object/js_object.h"

namespace {
// An element read by name, released on every exit.
struct Element {
    // Starts as undefined, so the first Read and the destructor have nothing to release.
    RValue v = {{0}, 0, VALUE_UNDEFINED};
    ~Element() { RValue_Release(&v); }
    bool Read(ZyObjectBase* object, uint64_t index)
    {
        // Drops the previous value first, which lets one Element serve a whole loop, as in
        // reverse.
        RValue_Release(&v);
        return ArrayMethod_Get(object, index, &v);
    }
};
}

void F_JS_Array_pop(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)other, (void)argc, (void)args;
    ZyObjectBase* object = ArrayMethod_Self(self);
    uint32_t length;
    if (!object || !ArrayMethod_Length(object, &length))
        return;
    // An empty object gives undefined and its "length" is not written, unlike in shift.
    if (length == 0) {
        ArrayMethod_SetUndefined(result);
        return;
    }
    GCContextScope keep(object);
    Element last;
    // The short-circuit fixes the order: the value is read before its property is deleted, and the
    // length changes last. A failed step returns with result untouched.
    if (!last.Read(object, length - 1) || !ArrayMethod_Delete(object, length - 1)
        || !ArrayMethod_PutLength(object, length - 1))
        return;
    RValue_Release(&result);
    result = last.v;
    // An element that does not exist reads as unset, which must not reach the script as a result.
    if (RValue_Kind(&result) == VALUE_UNSET)
        result.kind = VALUE_UNDEFINED;
    // The reference now belongs to result; without this reset the destructor would release it a
    // second time.
    last.v = RValue{{0}, 0, VALUE_UNDEFINED};
}

// push by names: each value put at the next index, then "length" written.
[[gnu::noinline]] static void Names_Push(RValue& result, CInstance* self, int argc, RValue* args)
{
    ZyObjectBase* object = ArrayMethod_Self(self);
    if (!object)
        return;
    // A single value on a real Array goes straight into the store at the current length, with no
    // property names made. The count read back afterwards is the new length.
    if (argc == 1 && ArrayMethod_IsArray(object)) {
        ZyObjectBase* store = JS_Array_Elements(object);
        if (!JS_Array_SetElement(store, store->m_slotCount, &args[0])) {
            JS_ThrowRangeError("NoMessage");
            return;
        }
        ArrayMethod_SetReal(result, store->m_slotCount);
        return;
    }
    uint32_t length;
    if (!ArrayMethod_Length(object, &length))
        return;
    GCContextScope keep(object);
    // 64-bit, so that indices past 4294967295 go on upwards instead of wrapping to 0.
    uint64_t n = length;
    // If a put fails, the values already put stay, but "length" is not written.
    for (int i = 0; i < argc; i++, n++)
        if (!ArrayMethod_Put(object, n, &args[i]))
            return;
    if (ArrayMethod_PutLength(object, double(n)))
        ArrayMethod_SetReal(result, double(n));
}

void F_JS_Array_push(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)other;
    auto* object = reinterpret_cast<ZyObjectBase*>(self);
    // One real onto an Array with room: straight into its store, the hot path of scripts that build
    // arrays. It calls nothing, so it needs no frame; every other push is the general one's.
    if (argc == 1 && object && object->m_elements && object->m_className == JS_ARRAY_CLASS
        && !RValue_KindHasRelease(result.kind)) {
        ZyObjectBase* store = object->m_elements;
        uint32_t n = store->m_slotCount;
        // The result is overwritten below without a release, which is why a result kind that needs
        // one was sent the other way. When the store refuses the value, the general push takes
        // over with the same arguments.
        if (JS_Array_SetPlainElement(store, n, &args[0])) {
            result.real = double(n) + 1;
            result.flags = 0;
            result.kind = VALUE_REAL;
            return;
        }
    }
    Names_Push(result, self, argc, args);
}

void F_JS_Array_reverse(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)other, (void)argc, (void)args;
    ZyObjectBase* object = ArrayMethod_Self(self);
    uint32_t length;
    if (!object || !ArrayMethod_Length(object, &length))
        return;
    GCContextScope keep(object);
    Element lowerValue, upperValue;
    // With length 5 the pairs are 0 and 4, then 1 and 3, and index 2 stays. Lengths 0 and 1 have
    // no pair, so length - 1 - lower cannot go below 0.
    for (uint32_t lower = 0; lower < length / 2; lower++) {
        uint32_t upper = length - 1 - lower;
        // Both values are held before either side is written, since the first put overwrites one
        // of them.
        if (!lowerValue.Read(object, lower) || !upperValue.Read(object, upper))
            return;
        bool lowerThere = ArrayMethod_Has(object, lower);
        bool upperThere = ArrayMethod_Has(object, upper);
        bool going = true;
        // When only one side exists, its value moves across and its old name is deleted, so holes
        // are mirrored too. When neither exists, nothing is done.
        if (lowerThere && upperThere)
            going = ArrayMethod_Put(object, lower, &upperValue.v) && ArrayMethod_Put(object, upper, &lowerValue.v);
        else if (upperThere)
            going = ArrayMethod_Put(object, lower, &upperValue.v) && ArrayMethod_Delete(object, upper);
        else if (lowerThere)
            going = ArrayMethod_Delete(object, lower) && ArrayMethod_Put(object, upper, &lowerValue.v);
        if (!going)
            return;
    }
    ArrayMethod_SetObject(result, object);
}

// Element `from` moved to `to` by name: put when it exists, else the target deleted.
static bool Names_Move(ZyObjectBase* object, uint64_t from, uint64_t to)
{
    // Deleting the target carries the hole along; otherwise the old value at `to` would remain and
    // appear twice.
    if (!ArrayMethod_Has(object, from))
        return ArrayMethod_Delete(object, to);
    Element value;
    return value.Read(object, from) && ArrayMethod_Put(object, to, &value.v);
}

void F_JS_Array_shift(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)other, (void)argc, (void)args;
    ZyObjectBase* object = ArrayMethod_Self(self);
    uint32_t length;
    if (!object || !ArrayMethod_Length(object, &length))
        return;
    GCContextScope keep(object);
    if (length == 0) {
        // Even an empty object gets its "length" written, so one that had none has 0 afterwards.
        if (ArrayMethod_PutLength(object, 0))
            ArrayMethod_SetUndefined(result);
        return;
    }
    Element first;
    if (!first.Read(object, 0))
        return;
    // Ascending, so each source is read before the next step overwrites it. With length 3, element
    // 1 goes to 0 and 2 to 1, and then the leftover index 2 is deleted.
    for (uint32_t k = 1; k < length; k++)
        if (!Names_Move(object, k, k - 1))
            return;
    if (!ArrayMethod_Delete(object, length - 1) || !ArrayMethod_PutLength(object, length - 1))
        return;
    RValue_Release(&result);
    result = first.v;
    if (RValue_Kind(&result) == VALUE_UNSET)
        result.kind = VALUE_UNDEFINED;
    first.v = RValue{{0}, 0, VALUE_UNDEFINED};
}

// A start or end argument: negative counts from the end (at least 0), else at most the length.
static uint32_t Names_Position(RValue* args, int index, uint32_t length)
{
    // Held in 64 bits so that adding the unsigned length keeps the sign. With length 5, -2 gives
    // 3, -9 gives 0 and 8 gives 5.
    int64_t x = ZyGetInt32(args, index);
    if (x < 0)
        return x + length < 0 ? 0 : uint32_t(x + length);
    return x > length ? length : uint32_t(x);
}

// Elements start .. end - 1 of the object that exist, defined into the new Array at 0 ...
static bool Names_CopyOut(ZyObjectBase* object, ZyObjectBase* array, uint32_t start, uint32_t end)
{
    // Nothing is copied when start is at or past end, so slice(3, 1) gives an empty Array. Indices
    // are rebased: start 2 puts element 4 at index 2.
    for (uint32_t k = start; k < end; k++) {
        if (!ArrayMethod_Has(object, k))
            continue;
        Element value;
        if (!value.Read(object, k) || !ArrayMethod_Define(array, k - start, &value.v))
            return false;
    }
    return true;
}

void F_JS_Array_slice(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)other;
    ZyObjectBase* object = ArrayMethod_Self(self);
    uint32_t length;
    if (!object || !ArrayMethod_Length(object, &length))
        return;
    GCContextScope keep(object);
    uint32_t start = argc > 0 ? Names_Position(args, 0, length) : 0;
    uint32_t end = argc > 1 ? Names_Position(args, 1, length) : length;
    RValue array = {{0}, 0, VALUE_UNDEFINED};
    JS_Array_New(&array, 0);
    GCContextScope keepArray(array.obj);
    // On failure the new Array is dropped and result stays as it was.
    if (Names_CopyOut(object, array.obj, start, end))
        ArrayMethod_SetObject(result, array.obj);
}

void F_JS_Array_splice(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)other;
    ZyObjectBase* object = ArrayMethod_Self(self);
    uint32_t length;
    if (!object || !ArrayMethod_Length(object, &length))
        return;
    GCContextScope keep(object);
    uint64_t len = length;
    uint64_t start = argc > 0 ? Names_Position(args, 0, length) : 0;
    int64_t asked = argc > 1 ? ZyGetInt32(args, 1) : 0;
    // start is at most len, so len - start cannot wrap. With length 5 and start 3, a request for 9
    // becomes 2, and a negative one becomes 0.
    uint64_t deleteCount = asked < 0 ? 0 : uint64_t(asked) > len - start ? len - start : uint64_t(asked);
    uint64_t itemCount = argc > 2 ? uint64_t(argc - 2) : 0;
    RValue array = {{0}, 0, VALUE_UNDEFINED};
    JS_Array_New(&array, 0);
    GCContextScope keepArray(array.obj);
    // The removed elements are copied out before the moves below overwrite them.
    if (!Names_CopyOut(object, array.obj, uint32_t(start), uint32_t(start + deleteCount)))
        return;
    if (itemCount < deleteCount) {
        // The tail moves down in ascending order, so no source is overwritten before it is read.
        // With length 5, start 1, 2 deleted and 1 item, 3 goes to 2 and 4 to 3; the next loop
        // deletes index 4.
        for (uint64_t k = start; k < len - deleteCount; k++)
            if (!Names_Move(object, k + deleteCount, k + itemCount))
                return;
        for (uint64_t k = len; k > len - deleteCount + itemCount; k--)
            if (!ArrayMethod_Delete(object, k - 1))
                return;
    } else if (itemCount > deleteCount) {
        // The tail moves up, so it runs from the end down. With length 5, start 1, 1 deleted and 2
        // items, 4 goes to 5, 3 to 4 and 2 to 3, leaving 1 and 2 for the items.
        for (uint64_t k = len - deleteCount; k > start; k--)
            if (!Names_Move(object, k + deleteCount - 1, k + itemCount - 1))
                return;
    }
    // Items start at args[2], after the start and delete count. With equal counts no tail moved
    // and they simply replace the deleted elements.
    for (uint64_t i = 0; i < itemCount; i++)
        if (!ArrayMethod_Put(object, start + i, &args[2 + i]))
            return;
    if (ArrayMethod_PutLength(object, double(len - deleteCount + itemCount)))
        ArrayMethod_SetObject(result, array.obj);
}
