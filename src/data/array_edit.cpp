// Array builtins that change an array's length or move its elements: copy, resize, push, pop, insert, delete.
#include <cstring>

#include "core/builtin_record.h"
#include "core/gc.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "data/array_args.h"
#include "data/builtin_result.h"
#include "data/math_builtins.h"
#include "script/runtime_error.h"

// Changes arrays in place: copies ranges, sets lengths, and adds or removes elements at the end or
// in the middle. New lengths are tested against the limit before an array grows, and resize,
// insert and delete also stop on an immutable array. Shifts move raw slots without changing
// counts, so the slots left behind are zeroed to keep one slot per held value. Push and insert
// share one routine that writes their new elements.
static bool Array_Mutable(RefDynamicArrayOfRValue* array)
{
    if (!RefDynamicArrayOfRValue::IsImmutable(array))
        return true;
    RaiseError("Unable to resize an immutable array");
    return false;
}

// Releases elements [from, to) and leaves their slots zero, as slots past the length must be.
static void Array_ReleaseRange(RefDynamicArrayOfRValue* array, int32_t from, int32_t to)
{
    for (int32_t i = from; i < to; i++)
        RValue_Release(&array->m_items[i]);
    // The guard keeps an empty or reversed range from becoming a huge size_t.
    if (to > from)
        std::memset(static_cast<void*>(array->m_items + from), 0, sizeof(RValue) * size_t(to - from));
}

// The source range goes through counted copies first, so a copy within one array in either direction
// reads the old elements, and growing the destination never leaves a source pointer dangling.
void F_ArrayCopy(RValue&, CInstance* self, CInstance*, int argc, RValue* args)
{
    const char* countText = "array_copy :: takes 5 arguments";
    if (!ArrayArg_Check(&args[0], argc, 5, countText, "array_copy :: argument 0 is not an array")
        || !ArrayArg_Check(&args[2], argc, 5, countText, "array_copy :: argument 2 is not an array"))
        return;
    int32_t di = ZyGetInt32(args, 1);
    int32_t si = ZyGetInt32(args, 3);
    int32_t length = ZyGetInt32(args, 4);
    if (length <= 0)
        return;
    RefDynamicArrayOfRValue* src = args[2].arr;
    // Count rises only after a slot is filled, so every exit, a raised error included, releases
    // just the copies that were made.
    struct Copies {
        RValue* values = nullptr;
        int32_t count = 0;
        ~Copies()
        {
            for (int32_t k = 0; k < count; k++)
                RValue_Release(&values[k]);
            MemoryManager::Free(values);
        }
    } copies;
    // Only the part of the range that lies inside src is copied.
    int64_t first = si < 0 ? -int64_t(si) : 0;
    // Offsets first to last are counted from si, in 64 bits so the sum cannot overflow. With three
    // source elements and length 5, si -2 gives offsets 2 to 4 (elements 0 to 2), and si 1 gives
    // offsets 0 and 1 (elements 1 and 2). The same offset is added to di, so skipped elements
    // still take up room in the destination.
    int64_t last = int64_t(si) + length > src->m_length ? int64_t(src->m_length) - si : length;
    if (first >= last)
        return;
    copies.values = static_cast<RValue*>(
        MemoryManager::Alloc(sizeof(RValue) * size_t(last - first), __FILE__, __LINE__, true));
    for (int64_t k = first; k < last; k++) {
        RValue_InitCopy(&copies.values[k - first], &src->m_items[si + k]);
        copies.count++;
    }
    // The highest index comes first, so a copy that would pass the limit returns before anything
    // is stored.
    for (int64_t k = last - 1; k >= first; k--) {
        int64_t at = int64_t(di) + k;
        if (at < 0) {
            // Negative positions are skipped and left as a pending index error, not raised here.
            // With di -1 and three elements, the last two land at 1 and 0 and the first is
            // dropped.
            g_ArrayIndexError = ArrayIndexError{true, int32_t(at), 0, args[0].arr->m_length, -1};
            continue;
        }
        if (!ArrayArg_LengthAllowed(at + 1))
            return;
        RValue_ArraySetAt(&args[0], &copies.values[k - first], self, int32_t(at));
    }
}

void F_ArrayResize(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const char* notArray = "array_resize :: argument 0 is not an array";
    if (!ArrayArg_Check(&args[0], 0, -1, notArray, notArray))
        return;
    RefDynamicArrayOfRValue* array = args[0].arr;
    int32_t n = ZyGetInt32(args, 1);
    if (!Array_Mutable(array))
        return;
    // A negative size empties the array.
    if (n < 0)
        n = 0;
    if (!ArrayArg_LengthAllowed(n))
        return;
    if (n < array->m_length) {
        // The tail is released while the length still covers it; the block itself is not made
        // smaller.
        Array_ReleaseRange(array, n, array->m_length);
        array->m_length = n;
    } else {
        RefDynamicArrayOfRValue::Grow(array, n);
    }
}

// Stores values[0..count) at index..index+count-1 as the array's own owner, last first.
static void Array_StoreRun(RValue* arrayValue, CInstance* self, int32_t index, const RValue* values, int count)
{
    int64_t saved = g_CurrentArrayOwner;
    g_CurrentArrayOwner = arrayValue->arr->m_owner;
    // Puts the previous owner back even when a store raises.
    struct Restore {
        int64_t owner;
        ~Restore() { g_CurrentArrayOwner = owner; }
    } restore{saved};
    // Starting at the far end lets the first store reach the final length: two values pushed on
    // three elements go to index 4, then 3.
    for (int k = count - 1; k >= 0; k--)
        RValue_ArraySetAt(arrayValue, &values[k], self, index + k);
}

void F_ArrayPush(RValue&, CInstance* self, CInstance*, int argc, RValue* args)
{
    const char* notArray = "array_push :: argument 0 is not an array";
    if (!ArrayArg_Check(&args[0], 0, -1, notArray, notArray))
        return;
    int count = argc - 1;
    // Pushing no values is a quiet no-op. The sum is taken in 64 bits, so it cannot wrap before
    // the limit test.
    if (count <= 0 || !ArrayArg_LengthAllowed(int64_t(args[0].arr->m_length) + count))
        return;
    Array_StoreRun(&args[0], self, args[0].arr->m_length, &args[1], count);
}

void F_ArrayPop(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const char* notArray = "array_pop :: argument 0 is not an array";
    if (!ArrayArg_Check(&args[0], 0, -1, notArray, notArray))
        return;
    RefDynamicArrayOfRValue* array = args[0].arr;
    // Popping an empty array raises nothing and leaves result untouched.
    if (array->m_length <= 0)
        return;
    RValue* last = &array->m_items[array->m_length - 1];
    // The result takes its own hold on the value before the slot gives its up, or a popped string
    // or array could be freed in between.
    RValue_Assign(&result, last);
    Array_ReleaseRange(array, array->m_length - 1, array->m_length);
    array->m_length--;
}

void F_ArrayInsert(RValue&, CInstance* self, CInstance*, int argc, RValue* args)
{
    int32_t i = argc > 1 ? ZyGetInt32(args, 1) : 0;
    if (i < 0) {
        RaiseError("array_insert :: base index cannot be negative");
        return;
    }
    const char* notArray = "array_insert :: argument 0 is not an array";
    if (!ArrayArg_Check(&args[0], 0, -1, notArray, notArray))
        return;
    RefDynamicArrayOfRValue* array = args[0].arr;
    if (!Array_Mutable(array))
        return;
    int count = argc - 2;
    if (count <= 0)
        return;
    int32_t old = array->m_length;
    // An index past the end extends the array: with three elements and two values, index 1 gives
    // length 5 and index 5 gives length 7.
    int64_t length = (i < old ? int64_t(old) : int64_t(i)) + count;
    if (!ArrayArg_LengthAllowed(length) || !RefDynamicArrayOfRValue::Grow(array, length))
        return;
    // Opens the gap after Grow, since growing may move the block. Inserting two at index 1 of [a,
    // b, c] moves b and c to slots 3 and 4. Slots 1 and 2 still hold the old bits and are zeroed,
    // so that the stores do not release values that now live further up.
    if (i < old) {
        std::memmove(static_cast<void*>(array->m_items + i + count), array->m_items + i,
                     sizeof(RValue) * size_t(old - i));
        std::memset(static_cast<void*>(array->m_items + i), 0, sizeof(RValue) * size_t(count));
    }
    Array_StoreRun(&args[0], self, i, &args[2], count);
}

void F_ArrayDelete(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    int32_t i = ZyGetInt32(args, 1);
    int32_t count = ZyGetInt32(args, 2);
    if (i < 0) {
        RaiseError("array_delete :: base index cannot be negative");
        return;
    }
    const char* notArray = "array_delete :: argument 0 is not an array";
    if (!ArrayArg_Check(&args[0], 0, -1, notArray, notArray))
        return;
    RefDynamicArrayOfRValue* array = args[0].arr;
    if (!Array_Mutable(array))
        return;
    // An index equal to the length passes; the count is then cut to 0 and nothing happens.
    if (i > array->m_length) {
        RaiseError("array_delete :: index is not within the array bounds");
        return;
    }
    if (count < 0)
        count = 0;
    // Compared by subtraction, as i + count could overflow for a huge count.
    if (count > array->m_length - i)
        count = array->m_length - i;
    if (count == 0)
        return;
    int32_t old = array->m_length;
    // Release, slide, then zero: deleting two at index 1 of [a, b, c, d] gives [a, 0, 0, d], then
    // [a, d, 0, d], then [a, d, 0, 0] with length 2. Without the last step, d would be held by two
    // slots on a single count.
    Array_ReleaseRange(array, i, i + count);
    std::memmove(static_cast<void*>(array->m_items + i), array->m_items + i + count,
                 sizeof(RValue) * size_t(old - i - count));
    std::memset(static_cast<void*>(array->m_items + old - count), 0, sizeof(RValue) * size_t(count));
    array->m_length = old - count;
}
