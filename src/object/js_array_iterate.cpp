// Array.prototype every, some, forEach, map, filter, reduce and reduceRight.
#include "object/js_array_methods.h"

#include "core/gc.h"
#include "core/object_model.h"
#include "core/rvalue.h"
#include "object/array_method_support.h"
#include "object/js_call.h"
#include "object/js_convert.h"
#include "object/js_exception.h"
#include "object/js_object.h"

// Runs script callbacks over the elements of an Array's store. Iterate_Run serves every, some,
// forEach, map and filter, and Iterate_Reduce serves reduce and reduceRight; the exported
// functions only choose the kind or direction. Both check the store and callback in Iterate_Begin,
// fix the element count once, then read each element afresh through Iterate_Element, so a callback
// may shorten or edit the Array during the walk. Elements it appends beyond the starting count are
// not visited. When a call fails, the method returns with result unwritten.
enum IterateKind { ITERATE_EVERY, ITERATE_SOME, ITERATE_FOREACH, ITERATE_MAP, ITERATE_FILTER };

// noFunction is for a first argument that is missing or no function, found before any element is
// visited; typeError is for a call that fails during the walk.
struct IterateMessages {
    const char* noFunction;
    const char* typeError;
};

// The name must be a string literal, because it is joined to the message text at compile time.
#define ITERATE_MESSAGES(name)                                                                                   \
    IterateMessages                                                                                              \
    {                                                                                                            \
        "Could not call comparison function from Array.prototype." name,                                        \
            "Type error occurred in function called by Array.prototype." name                                    \
    }

// Indexed by IterateKind and then by the two reduce constants, so the rows must keep that order.
static const IterateMessages s_IterateMessages[] = {
    ITERATE_MESSAGES("every"), ITERATE_MESSAGES("some"), ITERATE_MESSAGES("forEach"), ITERATE_MESSAGES("map"),
    ITERATE_MESSAGES("filter"), ITERATE_MESSAGES("reduce"), ITERATE_MESSAGES("reduceRight"),
};
// The reduce rows follow the five IterateKind values; a new enumerator would have to move both
// constants and the table rows with it.
constexpr int ITERATE_REDUCE = 5;
constexpr int ITERATE_REDUCE_RIGHT = 6;

static bool Iterate_IsFunction(const RValue* v)
{
    // The kind is tested first, so obj is read only from a value that holds an object.
    return RValue_Kind(v) == VALUE_OBJECT && JS_IsFunctionObject(v->obj);
}

// The callback and the self store; false after the method's first TypeError, or the store's.
static bool Iterate_Begin(CInstance* self, int argc, RValue* args, int kind, ZyObjectBase** store)
{
    *store = ArrayMethod_SelfStore(self);
    // The self object is judged before the callback, so when both are wrong, the store's error is
    // the one thrown.
    if (!*store)
        return false;
    if (argc == 0 || !Iterate_IsFunction(&args[0])) {
        JS_ThrowTypeError(s_IterateMessages[kind].noFunction);
        return false;
    }
    return true;
}

// Calls the callback; false when the method must end (an exception thrown or propagating).
static bool Iterate_Call(int kind, const RValue* callback, ZyObjectBase* thisArg, RValue* out, int argc,
                         RValue* args)
{
    if (!Iterate_IsFunction(callback)) {
        JS_ThrowTypeError(s_IterateMessages[kind].typeError);
        return false;
    }
    int code = JS_CallFunction(thisArg, thisArg, out, callback->obj, argc, args);
    // JS_THROWN already has its exception, so no second one is raised; JS_FAILED has none from
    // here yet and gets the method's TypeError.
    if (code == JS_THROWN)
        return false;
    if (code == JS_FAILED) {
        JS_ThrowTypeError(s_IterateMessages[kind].typeError);
        return false;
    }
    return true;
}

// The element at k of the Array's store as it is now: false when it lies beyond the current length
// or was never set.
static bool Iterate_Element(ZyObjectBase* array, uint32_t k, RValue* out)
{
    // The store is looked up again at each step because the callback may have resized it. An unset
    // slot is skipped, while one holding undefined is visited.
    ZyObjectBase* store = JS_Array_Elements(array);
    if (!store || !store->m_slots || k >= store->m_slotCount || RValue_Kind(&store->m_slots[k]) == VALUE_UNSET)
        return false;
    // A counted copy keeps the value alive even if the callback overwrites or removes the element.
    RValue_InitCopy(out, &store->m_slots[k]);
    out->flags = 0;
    return true;
}

static void Iterate_Run(RValue& result, CInstance* self, int argc, RValue* args, IterateKind kind)
{
    ZyObjectBase* store;
    if (!Iterate_Begin(self, argc, args, kind, &store))
        return;
    auto* array = reinterpret_cast<ZyObjectBase*>(self);
    GCContextScope keep(array);
    // A second argument that is no object is dropped, and the callback then runs with a null this.
    ZyObjectBase* thisArg = argc > 1 && RValue_Kind(&args[1]) == VALUE_OBJECT ? args[1].obj : nullptr;
    uint32_t count = store->m_slots ? store->m_slotCount : 0;
    RValue made = {{0}, 0, VALUE_UNDEFINED};
    if (kind == ITERATE_MAP || kind == ITERATE_FILTER) {
        JS_Array_New(&made, kind == ITERATE_MAP ? count : 0);
        // map gets its full length at once, with unset slots. An element skipped in the source
        // therefore stays unset at the same index: 1, hole, 3 gives a result of length 3 with slot
        // 1 unset.
        if (kind == ITERATE_MAP)
            JS_Array_Elements(made.obj)->m_slotCount = count;
    }
    // Methods that build no Array have a null made.obj, so the scope takes the source Array a
    // second time.
    GCContextScope keepMade(made.obj ? made.obj : array);
    for (uint32_t k = 0; k < count; k++) {
        RValue call[3];
        if (!Iterate_Element(array, k, &call[0]))
            continue;
        call[1] = RValue{{0}, 0, VALUE_REAL};
        call[1].real = k;
        call[2] = RValue{{0}, 0, VALUE_OBJECT};
        // The Array is passed without a count of its own, so call[2] is not released below.
        call[2].obj = array;
        RValue out = {{0}, 0, VALUE_UNDEFINED};
        bool going = Iterate_Call(kind, &args[0], thisArg, &out, 3, call);
        bool stop = false;
        if (going) {
            switch (kind) {
            case ITERATE_EVERY: stop = !JS_ToBoolean(&out); break;
            case ITERATE_SOME: stop = JS_ToBoolean(&out); break;
            case ITERATE_MAP: going = JS_Array_SetElement(JS_Array_Elements(made.obj), k, &out); break;
            case ITERATE_FILTER:
                if (JS_ToBoolean(&out)) {
                    ZyObjectBase* target = JS_Array_Elements(made.obj);
                    // Appends at the current length, so kept elements close up: keeping 0 and 2
                    // fills slots 0 and 1. The value is the one read before the callback, even if
                    // the callback changed the slot.
                    going = JS_Array_SetElement(target, target->m_slotCount, &call[0]);
                }
                break;
            default: break;
            }
            // Only a refused JS_Array_SetElement gets here with going false. A failed callback
            // skips this whole block, so its exception is not followed by a RangeError.
            if (!going)
                JS_ThrowRangeError("NoMessage");
        }
        // Both values are released before the two early returns, so no path out of the loop leaks
        // them.
        RValue_Release(&out);
        RValue_Release(&call[0]);
        if (!going)
            return;
        if (stop) {
            // A stop settles the answer: true for some, which met a truthy result, and false for
            // every, which met a falsy one.
            ArrayMethod_SetBool(result, kind == ITERATE_SOME);
            return;
        }
    }
    // The walk ended without a stop, so every gives true and some false, also for an empty Array.
    switch (kind) {
    case ITERATE_EVERY: ArrayMethod_SetBool(result, true); break;
    case ITERATE_SOME: ArrayMethod_SetBool(result, false); break;
    case ITERATE_FOREACH: ArrayMethod_SetUndefined(result); break;
    default: ArrayMethod_SetObject(result, made.obj); break;
    }
}

static void Iterate_Reduce(RValue& result, CInstance* self, int argc, RValue* args, bool right)
{
    int kind = right ? ITERATE_REDUCE_RIGHT : ITERATE_REDUCE;
    ZyObjectBase* store;
    if (!Iterate_Begin(self, argc, args, kind, &store))
        return;
    auto* array = reinterpret_cast<ZyObjectBase*>(self);
    GCContextScope keep(array);
    int64_t count = store->m_slots ? store->m_slotCount : 0;
    // Signed 64-bit, so that the walk from the right can step from 0 to -1 and end; an unsigned
    // index would wrap.
    int64_t k = right ? count - 1 : 0;
    int64_t step = right ? -1 : 1;
    RValue accumulator = {{0}, 0, VALUE_UNDEFINED};
    // The argument count decides, so an explicit undefined is also an initial value.
    if (argc > 1) {
        RValue_InitCopy(&accumulator, &args[1]);
    } else if (count > 0) {
        // Only the first slot in walking order is tried; if it is unset, the accumulator is
        // undefined. For 1, 2, 3 from the left the accumulator starts as 1 and the first call gets
        // 1, 2 and index 1.
        if (!Iterate_Element(array, uint32_t(k), &accumulator))
            accumulator = RValue{{0}, 0, VALUE_UNDEFINED};
        k += step;
    }
    for (; k >= 0 && k < count; k += step) {
        RValue call[4];
        if (!Iterate_Element(array, uint32_t(k), &call[1]))
            continue;
        // The reference moves into call[0] and is released there after the call; accumulator then
        // takes over out. Releasing accumulator as well would drop the same reference twice.
        call[0] = accumulator;
        call[2] = RValue{{0}, 0, VALUE_REAL};
        call[2].real = double(k);
        call[3] = RValue{{0}, 0, VALUE_OBJECT};
        call[3].obj = array;
        RValue out = {{0}, 0, VALUE_UNDEFINED};
        bool going = Iterate_Call(kind, &args[0], nullptr, &out, 4, call);
        RValue_Release(&call[0]);
        RValue_Release(&call[1]);
        accumulator = out;
        if (!going) {
            // The failed call may have left a value in out, which accumulator now owns.
            RValue_Release(&accumulator);
            return;
        }
    }
    RValue_Release(&result);
    // The accumulator's reference moves to result, so it is not released afterwards.
    result = accumulator;
}

void F_JS_Array_every(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)other;
    Iterate_Run(result, self, argc, args, ITERATE_EVERY);
}

void F_JS_Array_some(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)other;
    Iterate_Run(result, self, argc, args, ITERATE_SOME);
}

void F_JS_Array_forEach(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)other;
    Iterate_Run(result, self, argc, args, ITERATE_FOREACH);
}

void F_JS_Array_map(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)other;
    Iterate_Run(result, self, argc, args, ITERATE_MAP);
}

void F_JS_Array_filter(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)other;
    Iterate_Run(result, self, argc, args, ITERATE_FILTER);
}

void F_JS_Array_reduce(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)other;
    Iterate_Reduce(result, self, argc, args, false);
}

void F_JS_Array_reduceRight(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)other;
    Iterate_Reduce(result, self, argc, args, true);
}
