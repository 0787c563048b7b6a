// array_sort: ascending, descending or by a script comparator, over a counted copy of the elements.
// The comparator may sort other arrays, change the array being sorted or raise: the sort has its own
// context, works on its copy, and passes a raised error on only after the C sort has returned.
#include <cstdlib>
#include <exception>

#include "core/builtin_record.h"
#include "core/gc.h"
#include "core/object_model.h"
#include "core/rvalue.h"
#include "data/math_builtins.h"
#include "object/js_call.h"
#include "script/runtime_error.h"

namespace {

struct SortContext {
    ZyObjectBase* function; // the comparator of Array_SortByFunction
    CInstance* self;
    std::exception_ptr error;
};

int Array_SortAscending(const void* a, const void* b, void*)
{
    return RValue_Compare(static_cast<const RValue*>(a), static_cast<const RValue*>(b), false, Math_Epsilon);
}

int Array_SortDescending(const void* a, const void* b, void*)
{
    return -RValue_Compare(static_cast<const RValue*>(a), static_cast<const RValue*>(b), false, Math_Epsilon);
}

int Array_SortByFunction(const void* a, const void* b, void* data)
{
    auto* context = static_cast<SortContext*>(data);
    if (context->error)
        return 0;
    RValue pair[2];
    RValue_InitCopy(&pair[0], static_cast<const RValue*>(a));
    RValue_InitCopy(&pair[1], static_cast<const RValue*>(b));
    RValue out{{0}, 0, VALUE_UNDEFINED};
    int order = 0;
    // Nothing may unwind through the C library's sort.
    try {
        auto* self = reinterpret_cast<ZyObjectBase*>(context->self);
        JS_CallFunction(self, self, &out, context->function, 2, pair);
        order = RValue_ToInt32(&out);
    } catch (...) {
        context->error = std::current_exception();
    }
    RValue_Release(&out);
    RValue_Release(&pair[0]);
    RValue_Release(&pair[1]);
    return order;
}

} // namespace

void F_ArraySort(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    if (RValue_Kind(&args[0]) != VALUE_ARRAY || !args[0].arr) {
        RaiseError("array_sort :: argument 0 is not an array");
        return;
    }
    RefDynamicArrayOfRValue* array = args[0].arr;
    SortContext context{nullptr, self, nullptr};
    int (*compare)(const void*, const void*, void*) = Array_SortByFunction;
    if (RValue_Kind(&args[1]) == VALUE_OBJECT && JS_IsCallable(&args[1]))
        context.function = args[1].obj;
    else
        compare = ZyGetBool(args, 1) ? Array_SortAscending : Array_SortDescending;
    if (RefDynamicArrayOfRValue::IsImmutable(array)) {
        RaiseError("Unable to resize an immutable array");
        return;
    }
    int32_t n = array->m_length;
    if (n < 2)
        return;
    // The copy lives in an array of its own, rooted for the sort, so the collector sees its values
    // even when the comparator drops them from the array being sorted.
    RefDynamicArrayOfRValue* copy = RefDynamicArrayOfRValue::Create();
    GC_AddRoot(copy);
    struct Unroot {
        RefDynamicArrayOfRValue* copy;
        ~Unroot() { GC_RemoveRoot(copy); }
    } unroot{copy};
    if (!RefDynamicArrayOfRValue::Grow(copy, n))
        return;
    {
        GCContextScope context(copy);
        for (int32_t i = 0; i < n; i++)
            RValue_InitCopy(&copy->m_items[i], &array->m_items[i]);
    }
    qsort_r(copy->m_items, size_t(n), sizeof(RValue), compare, &context);
    if (context.error) {
        std::rethrow_exception(context.error);
    }
    // Stored back over what the array holds now: the comparator may have changed its length.
    GCContextScope scope(array);
    int32_t stored = n < array->m_length ? n : array->m_length;
    for (int32_t i = 0; i < stored; i++)
        RValue_Assign(&array->m_items[i], &copy->m_items[i]);
}
