// Array.prototype sort, unshift, indexOf and lastIndexOf: on the element store of self.
#include "object/js_array_methods.h"

#include <cstring>

#include "core/builtin_record.h"
#include "core/gc.h"
#include "core/memory_manager.h"
#include "core/object_model.h"
#include "core/rvalue.h"
#include "core/text.h"
#include "object/array_method_support.h"
#include "object/js_call.h"
#include "object/js_compare.h"
#include "object/js_convert.h"
#include "object/js_exception.h"
#include "object/js_object.h"

// Comparator codes besides -1, 0 and 1.
constexpr int SORT_THREW = -4;       // the exception is already thrown
// Nothing is thrown yet when this comes back, so F_JS_Array_sort throws the TypeError itself;
// SORT_THREW makes it leave quietly.
constexpr int SORT_UNCONVERTIBLE = -5;

// Gives the place of a relative to b: below 0 when a goes first. The default comparator gets a
// null comparefn and ignores it.
typedef int (*SortComparator)(const RValue* comparefn, const RValue* a, const RValue* b);

static bool Sort_IsUndefined(const RValue* v)
{
    return RValue_Kind(v) == VALUE_UNDEFINED;
}

// Comparison results have to pass through here: a raw strcmp difference or script result of -4 or
// -5 would otherwise be taken for SORT_THREW or SORT_UNCONVERTIBLE and end the sort.
static int Sort_Sign(int c)
{
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// Undefined elements last, the rest by their texts, byte-wise (a never-set one by "[[unknown]]").
static int JS_SortCompareDefault(const RValue* comparefn, const RValue* a, const RValue* b)
{
    (void)comparefn;
    // Tested before b, so two undefined values give 1 and not 0; the partition treats both as "not
    // less" and leaves the element on the right.
    if (Sort_IsUndefined(a))
        return 1;
    if (Sort_IsUndefined(b))
        return -1;
    // Two strings are compared in place, without the conversions and temporary values needed
    // below.
    if (RValue_Kind(a) == VALUE_STRING && RValue_Kind(b) == VALUE_STRING && a->str && b->str && a->str->text
        && b->str->text)
        return Sort_Sign(std::strcmp(a->str->text, b->str->text));
    RValue x = {{0}, 0, VALUE_UNDEFINED}, y = {{0}, 0, VALUE_UNDEFINED};
    int code = F_JS_ToString(&x, a);
    // b is converted only when a succeeded, so a failure in a is reported before b's conversion
    // can run. Numbers compare as text too: 10 and 9 become "10" and "9", and 10 sorts first.
    if (code == JS_DONE)
        code = F_JS_ToString(&y, b);
    int c = 0;
    if (code == JS_DONE)
        c = Sort_Sign(std::strcmp(x.str && x.str->text ? x.str->text : "", y.str && y.str->text ? y.str->text : ""));
    // Both are released on success and failure alike; a y that was not converted is still
    // undefined.
    RValue_Release(&x);
    RValue_Release(&y);
    if (code == JS_THROWN)
        return SORT_THREW;
    return code == JS_FAILED ? SORT_UNCONVERTIBLE : c;
}

// The script's comparator with no self; its result truncated to int32 gives the order.
static int JS_SortCompareUser(const RValue* comparefn, const RValue* a, const RValue* b)
{
    if (RValue_Kind(comparefn) != VALUE_OBJECT || !JS_IsFunctionObject(comparefn->obj))
        return SORT_UNCONVERTIBLE;
    RValue args[2];
    // The callee gets counted copies because a call may change its argument array: a script run
    // with padded arguments releases the entries and writes its final values back. Passing the
    // slots themselves would let the comparator overwrite elements being sorted.
    RValue_InitCopy(&args[0], a);
    RValue_InitCopy(&args[1], b);
    RValue out = {{0}, 0, VALUE_UNDEFINED};
    int code = JS_CallFunction(nullptr, nullptr, &out, comparefn->obj, 2, args);
    RValue_Release(&args[0]);
    RValue_Release(&args[1]);
    int c = 0;
    if (code == JS_DONE) {
        double x;
        switch (RValue_Kind(&out)) {
        case VALUE_INT32: x = out.v32; break;
        case VALUE_INT64: x = double(out.v64); break;
        case VALUE_REAL:
        case VALUE_BOOL: x = out.real; break;
        default: x = NumberConvert_ValueToNumber(&out); break;
        }
        // The fraction is dropped before the sign is taken, so a comparator returning 0.5 or -0.5
        // reports equality, while -1.5 gives -1.
        c = Sort_Sign(JS_DoubleToInt32(x));
    }
    RValue_Release(&out);
    // The flag is tested as well as the code, since converting the comparator's result to a number
    // may raise an exception after the call itself has succeeded.
    if (code == JS_THROWN || JS_HandlerFound)
        return SORT_THREW;
    return code == JS_DONE ? c : SORT_UNCONVERTIBLE;
}

// Moves the values bit by bit without touching reference counts, so the slots stay a permutation
// of the same elements at every point, also when the sort is cut short. i and j may be equal.
static void Sort_Swap(RValue* slots, int64_t i, int64_t j)
{
    RValue t = slots[i];
    slots[i] = slots[j];
    slots[j] = t;
}

namespace {
// The ranges still to sort, on the heap: equal elements make one side empty at every step, which
// as recursion would nest once per element.
struct SortStack {
    struct Range {
        int64_t first, last;
    };
    Range* ranges = nullptr;
    int64_t count = 0, capacity = 0;
    ~SortStack() { MemoryManager::Free(ranges); }
    // Ranges of fewer than two elements are dropped here, which lets the caller push b + 1..last
    // and first..b - 1 without checking for empty sides. The capacity starts at 64 and doubles.
    void Push(int64_t first, int64_t last)
    {
        if (first >= last)
            return;
        if (count == capacity) {
            capacity = capacity ? capacity * 2 : 64;
            ranges = static_cast<Range*>(
                MemoryManager::ReAlloc(ranges, sizeof(Range) * size_t(capacity), __FILE__, __LINE__));
        }
        ranges[count++] = Range{first, last};
    }
};
}

// Quicksort with the middle slot as pivot; the left part is finished before the right, so the
// comparator sees the calls of the recursive form in the same order. A code -4 or -5 ends it.
static int JS_QuickSort(RValue* slots, int64_t first, int64_t last, const RValue* comparefn,
                        SortComparator comparator)
{
    SortStack stack;
    stack.Push(first, last);
    while (stack.count > 0) {
        SortStack::Range r = stack.ranges[--stack.count];
        // The pivot is parked in the first slot, where the partition swaps cannot move it. Equal
        // elements may change order by this: A, B, C becomes B, A, C.
        Sort_Swap(slots, (r.first + r.last) / 2, r.first);
        int64_t b = r.first;
        // During the loop first + 1..b holds elements less than the pivot and b + 1..i - 1 the
        // others. For 3, 1, 2 the pivot 1 goes to the front, giving 1, 3, 2; nothing is less, so b
        // stays 0 and only 1..2 is pushed.
        for (int64_t i = r.first + 1; i <= r.last; i++) {
            int c = comparator(comparefn, &slots[i], &slots[r.first]);
            if (c == SORT_THREW || c == SORT_UNCONVERTIBLE)
                return c;
            if (c < 0)
                Sort_Swap(slots, i, ++b);
        }
        // Slot b holds the last smaller element, or the pivot itself when there is none, so this
        // swap puts the pivot in its final place.
        Sort_Swap(slots, r.first, b);
        // The right side is pushed first because the stack pops the latest range, which must be
        // the left one.
        stack.Push(b + 1, r.last);
        stack.Push(r.first, b - 1);
    }
    return 0;
}

void F_JS_Array_sort(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)other;
    ZyObjectBase* store = ArrayMethod_SelfStore(self);
    if (!store)
        return;
    // The default order applies only when no argument is given; a first argument that is not a
    // function object ends the call before an element is touched.
    if (argc > 0 && (RValue_Kind(&args[0]) != VALUE_OBJECT || !JS_IsFunctionObject(args[0].obj))) {
        JS_ThrowTypeError("Could not call comparison function from Array.prototype.sort");
        return;
    }
    auto* object = reinterpret_cast<ZyObjectBase*>(self);
    GCContextScope keep(object);
    // The comparator may grow, shrink or free the store: the sort works on a copy only it can reach.
    uint32_t n = store->m_slots ? store->m_slotCount : 0;
    // The slots start as VALUE_UNSET, so the copy holds valid values while the loop below fills
    // it.
    ZyObjectBase* copy = JS_NewElementStore(n, VALUE_UNSET);
    GCContextScope keepCopy(copy);
    for (uint32_t i = 0; i < n; i++)
        RValue_InitCopy(&copy->m_slots[i], &store->m_slots[i]);
    // A single element is never compared, so its conversion or the comparator does not run. On an
    // error code the copy still holds the n elements, partly ordered, and they are written back
    // all the same.
    int code = n > 1 ? JS_QuickSort(copy->m_slots, 0, int64_t(n) - 1, argc > 0 ? &args[0] : nullptr,
                                    argc > 0 ? JS_SortCompareUser : JS_SortCompareDefault)
                     : 0;
    // Fetched again because the comparator may have changed the Array. If five elements were
    // sorted and the store now has three slots, the first three are written and the other two
    // released; slots beyond n keep their values.
    store = JS_Array_Elements(object);
    uint32_t fits = store && store->m_slots ? store->m_slotCount : 0;
    for (uint32_t i = 0; i < n; i++) {
        RValue* cell = &copy->m_slots[i];
        if (i < fits) {
            GCContextScope keepStore(store);
            RValue_Release(&store->m_slots[i]);
            // Ownership moves from the copy to the store without a new count. The old slot value
            // is released first, and the copy's cell is cleared below so that the element is not
            // released twice.
            store->m_slots[i] = *cell;
            if (RValue_Kind(cell) == VALUE_OBJECT)
                GC_WriteBarrier(store, cell->obj);
        } else {
            RValue_Release(cell);
        }
        cell->v64 = 0;
        cell->flags = 0;
        cell->kind = VALUE_UNSET;
    }
    // The emptied copy gives its slots back now rather than at the next collection.
    MemoryManager::Free(copy->m_slots);
    // The pointer and both counts are cleared together, so a later walk over the copy finds no
    // slots in the freed memory.
    copy->m_slots = nullptr;
    copy->m_slotCount = 0;
    copy->m_slotCapacity = 0;
    if (code == SORT_THREW)
        return;
    if (code == SORT_UNCONVERTIBLE) {
        JS_ThrowTypeError("Could not convert array entry to string in call to Array.prototype.sort.");
        return;
    }
    ArrayMethod_SetObject(result, object);
}

void F_JS_Array_unshift(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)other;
    ZyObjectBase* store = ArrayMethod_SelfStore(self);
    if (!store)
        return;
    // The sum is formed in 64 bits, so it cannot wrap before it is checked against
    // ARRAY_MAX_LENGTH; the range check comes before the store is changed.
    uint64_t old = store->m_slots ? store->m_slotCount : 0;
    uint64_t length = old + uint64_t(argc > 0 ? argc : 0);
    if (length > uint64_t(ARRAY_MAX_LENGTH)) {
        JS_ThrowRangeError("NoMessage");
        return;
    }
    // Without arguments the store is left as it is and only its length is returned.
    if (length > old) {
        GCContextScope keep(store);
        auto* slots = static_cast<RValue*>(
            MemoryManager::ReAlloc(store->m_slots, sizeof(RValue) * size_t(length), __FILE__, __LINE__));
        // A move: the elements keep their counts.
        std::memmove(slots + argc, slots, sizeof(RValue) * size_t(old));
        // The first argc slots still hold the bits of elements that now live further up, so they
        // are overwritten and not released. With a, b in the store and x, y as arguments, a and b
        // move to 2 and 3, and x and y take 0 and 1.
        for (int i = 0; i < argc; i++) {
            RValue_InitCopy(&slots[i], &args[i]);
            slots[i].flags = 6;
        }
        store->m_slots = slots;
        store->m_slotCapacity = uint32_t(length);
        store->m_slotCount = uint32_t(length);
    }
    ArrayMethod_SetReal(result, double(length));
}

void F_JS_Array_indexOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)other;
    ZyObjectBase* store = ArrayMethod_SelfStore(self);
    if (!store)
        return;
    uint32_t length = store->m_slots ? store->m_slotCount : 0;
    double found = -1;
    if (length > 0) {
        RValue undefined = {{0}, 0, VALUE_UNDEFINED};
        const RValue* search = argc > 0 ? &args[0] : &undefined;
        // A negative from, taken unsigned, lies beyond the end.
        uint32_t from = argc > 1 ? uint32_t(ZyGetInt32(args, 1)) : 0;
        // Read again after the conversion of from, so the loop is bounded by the store as it
        // stands now. A from of -1 has become 4294967295, the loop does not run and the result is
        // -1.
        length = store->m_slots ? store->m_slotCount : 0;
        for (uint32_t k = from; k < length; k++)
            if (JS_StrictEquals(&store->m_slots[k], search)) {
                found = k;
                break;
            }
    }
    ArrayMethod_SetReal(result, found);
}

void F_JS_Array_lastIndexOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)other;
    ZyObjectBase* store = ArrayMethod_SelfStore(self);
    if (!store)
        return;
    uint32_t length = store->m_slots ? store->m_slotCount : 0;
    double found = -1;
    if (length > 0) {
        RValue undefined = {{0}, 0, VALUE_UNDEFINED};
        const RValue* search = argc > 0 ? &args[0] : &undefined;
        int64_t from = argc > 1 ? ZyGetInt32(args, 1) : int64_t(length) - 1;
        length = store->m_slots ? store->m_slotCount : 0;
        // A from past the end starts at the last element: 10 with three elements gives 2. A
        // negative from, or a store that has become empty, leaves k below 0 and the result at -1.
        if (from >= int64_t(length))
            from = int64_t(length) - 1;
        for (int64_t k = from; k >= 0; k--)
            if (JS_StrictEquals(&store->m_slots[k], search)) {
                found = double(k);
                break;
            }
    }
    ArrayMethod_SetReal(result, found);
}
