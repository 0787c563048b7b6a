// Array element access through values.
#include "core/rvalue.h"

#include "core/array.h"
#include "core/gc.h"
#include "core/property_access.h"
#include "core/well_known_objects.h"

// Reads and writes array elements through values, on the way turning non-arrays into arrays,
// copying shared arrays and growing short ones. RValue_IndexArraySlow and
// RValue_ArrayElementForWrite raise on a bad index and fall back on a scratch element, while
// RValue_GetArrayElement and RValue_ArraySetAt leave a pending error record. RValue_AssignAt
// settles what the target is and makes it writable, then leaves growth and the store to
// RValue_ArraySetAt. Arrays made or copied here are reported to the collector together with the
// object that refers to them.
ArrayIndexError g_ArrayIndexError;
ZyObjectBase* g_pVariableOwner;
RefDynamicArrayOfRValue* g_pReferencedElementArray;

// What a failed index hands compiled code when error catching lets it go on: never null, never an element.
static RValue s_failedElement = {{0}, 0, VALUE_UNDEFINED};

// The object recorded as referring to a new array: the given one, else the global-variable object.
static ZyObjectBase* ArrayAccess_Container(ZyObjectBase* object)
{
    return object ? object : g_GlobalObject;
}

static RValue* ArrayAccess_Failed()
{
    // Whatever was stored in the scratch element after an earlier failure is let go, so it cannot
    // show up in this one.
    RValue_Release(&s_failedElement);
    return &s_failedElement;
}

static bool ArrayAccess_IsArray(const RValue* value)
{
    // An array kind with a null pointer counts as no array, so writers that ask here replace it
    // instead of following it.
    return RValue_Kind(value) == VALUE_ARRAY && value->arr;
}

// value (its old content released) becomes a new empty array with count 1.
static RefDynamicArrayOfRValue* ArrayAccess_NewArray(RValue* value, int64_t owner)
{
    RefDynamicArrayOfRValue* array = RefDynamicArrayOfRValue::Create();
    array->m_owner = owner;
    // The release reads the fields that the next lines overwrite, so it has to come first.
    RValue_Release(value);
    value->arr = array;
    value->flags = 0;
    value->kind = VALUE_ARRAY;
    return array;
}

// Grows to i + 1 within the named maximum; false (after the error) when that is not possible.
static bool ArrayAccess_GrowFor(RefDynamicArrayOfRValue* array, int32_t i)
{
    // Widened before adding, as i + 1 would overflow at INT32_MAX. A negative i gives a length of
    // 0 or less and passes as long enough, so callers must test the sign themselves.
    int64_t length = static_cast<int64_t>(i) + 1;
    if (length <= array->m_length)
        return true;
    // Index 67108863 is the last one accepted, as it needs exactly the maximum length of 67108864.
    if (length <= ARRAY_MAX_LENGTH && RefDynamicArrayOfRValue::Grow(array, length))
        return true;
    RaiseError("index out of bounds request %d maximum size is %d", i, ARRAY_MAX_LENGTH);
    return false;
}

static void ArrayAccess_RecordError(int32_t i, int32_t length)
{
    // There is one record, so a second failure before the report overwrites the first.
    g_ArrayIndexError.pending = true;
    g_ArrayIndexError.index = i;
    g_ArrayIndexError.secondIndex = 0;
    g_ArrayIndexError.length = length;
    g_ArrayIndexError.last = -1;
}

RValue* RValue_IndexArraySlow(RValue* value, int32_t i)
{
    if (!ArrayAccess_IsArray(value)) {
        RaiseError("trying to index variable that is not an array");
        return ArrayAccess_Failed();
    }
    RefDynamicArrayOfRValue* array = value->arr;
    RefDynamicArrayOfRValue::SetOwnerIfNone(array);
    // The inline caller has already tried this test; it is repeated so that a direct call with a
    // good index works too.
    if (i >= 0 && i < array->m_length)
        return &array->m_items[i];
    RaiseError("index out of bounds request %d maximum size is %d", i, array->m_length);
    return ArrayAccess_Failed();
}

RValue* RValue_ArrayElementForWrite(RValue* value, int32_t i)
{
    RefDynamicArrayOfRValue* array;
    if (ArrayAccess_IsArray(value)) {
        array = RefDynamicArrayOfRValue::CopyOnWrite(value);
    } else {
        // Taking the current owner at once lets code with this id keep writing in place even after
        // the array becomes shared.
        array = ArrayAccess_NewArray(value, g_CurrentArrayOwner);
        GC_WriteBarrier(ArrayAccess_Container(GC_ContextTop()), array);
    }
    // Tested after the copy step on purpose: a copy starts with clear flags, so only an array that
    // would be written in place can raise here.
    if (RefDynamicArrayOfRValue::IsImmutable(array)) {
        RaiseError("Unable to write to immutable array");
        return ArrayAccess_Failed();
    }
    if (i >= array->m_length && !ArrayAccess_GrowFor(array, i))
        return ArrayAccess_Failed();
    if (i < 0) {
        RaiseError("index out of bounds request %d maximum size is %d", i, array->m_length);
        return ArrayAccess_Failed();
    }
    return &array->m_items[i];
}

RValue* RValue_ArrayElementOrNull(RValue* value, int32_t i)
{
    if (RValue_Kind(value) == VALUE_UNSET) {
        RaiseError("ARRAY argument is unset");
        return nullptr;
    }
    // Unlike the indexing reads, this leaves an array without an owner unclaimed.
    if (ArrayAccess_IsArray(value) && i >= 0 && i < value->arr->m_length)
        return &value->arr->m_items[i];
    return nullptr;
}

bool RValue_GetArrayElement(RValue* result, RValue* value, CInstance* self, int32_t i, bool forWrite, bool grow)
{
    bool isArray = RValue_Kind(value) == VALUE_ARRAY;
    if (forWrite && i != ARRAY_INDEX_NONE && !isArray) {
        // Owner 0 is only temporary: SetOwnerIfNone below claims the array for the current id.
        RefDynamicArrayOfRValue* made = ArrayAccess_NewArray(value, 0);
        GC_WriteBarrier(ArrayAccess_Container(g_pVariableOwner), made);
        isArray = true;
    }
    if (!isArray) {
        if (i != ARRAY_INDEX_NONE && !RValue_IsPropertyObject(value))
            RaiseError("trying to index a variable which is not an array");
        // A value that is no array is copied whole through its getter and answers true, whatever
        // the index, so no index error is recorded.
        RValue_CopyWithGetter(result, value, self, i);
        return true;
    }
    if (value->arr)
        RefDynamicArrayOfRValue::SetOwnerIfNone(value->arr);
    if (i == ARRAY_INDEX_NONE) {
        if (RValue_KindHasRelease(result->kind))
            RValue_ReleaseContent(result);
        RValue_InitCopy(result, value);
        return true;
    }
    if (i >= 0 && value->arr) {
        if (forWrite && grow) {
            // Stricter than CopyOnWrite: a different owner is enough, so with owner 7 and current
            // id 9 even an array with count 1 is copied.
            if (value->arr->m_owner != g_CurrentArrayOwner) {
                value->arr = RefDynamicArrayOfRValue::Copy(value->arr, g_CurrentArrayOwner);
                GC_WriteBarrier(ArrayAccess_Container(g_pVariableOwner), value->arr);
            }
            // The answer needs no test: after a failed growth the length is still too short, and
            // the bounds test below leads to the recorded error.
            if (i >= value->arr->m_length)
                ArrayAccess_GrowFor(value->arr, i);
        }
        RefDynamicArrayOfRValue* array = value->arr;
        if (i < array->m_length) {
            RValue* element = &array->m_items[i];
            if (!forWrite) {
                RValue_CopyWithGetter(result, element, self, i);
                g_pReferencedElementArray = nullptr;
                return true;
            }
            // An element fetched for writing becomes an empty array, losing its old value, so that
            // the caller can index it further. Its container is the outer array, not the
            // variable's owner.
            if (RValue_Kind(element) != VALUE_ARRAY) {
                RefDynamicArrayOfRValue* inner = ArrayAccess_NewArray(element, 0);
                GC_WriteBarrier(array, inner);
            }
            if (RValue_KindHasRelease(result->kind))
                RValue_ReleaseContent(result);
            // This is a bare pointer into the item block and takes no count. Growing the array can
            // move the block, so the pointer must be used before that.
            result->ptr = element;
            result->flags = 0;
            result->kind = VALUE_PTR;
            g_pReferencedElementArray = array;
            return true;
        }
    }
    ArrayAccess_RecordError(i, value->arr ? value->arr->m_length : 0);
    RValue_Release(result);
    result->real = 0.0;
    result->kind = VALUE_REAL;
    return false;
}

void RValue_ArraySetAt(RValue* arrayValue, const RValue* source, CInstance* self, int32_t i)
{
    // The value must already hold a non-null array, and nothing here copies a shared one;
    // RValue_AssignAt runs CopyOnWrite before it calls.
    RefDynamicArrayOfRValue* array = arrayValue->arr;
    if (RefDynamicArrayOfRValue::IsImmutable(array)) {
        RaiseError("Unable to write to immutable array");
        return;
    }
    if (i >= array->m_length) {
        // Growth may move the items: a source inside them follows to the same element.
        const RValue* items = array->m_items;
        bool inside = items && source >= items && source < items + array->m_itemCapacity;
        // The offset is taken while the old block still exists: a source at items + 3 becomes
        // element 3 of the new block.
        ptrdiff_t at = inside ? source - items : 0;
        if (!ArrayAccess_GrowFor(array, i))
            return;
        if (inside)
            source = array->m_items + at;
    }
    if (i < 0) {
        ArrayAccess_RecordError(i, array->m_length);
        return;
    }
    GCContextScope context(array);
    RValue_AssignWithSetter(&array->m_items[i], source, self, i);
}

void RValue_AssignAt(RValue* target, const RValue* source, CInstance* self, int32_t i)
{
    uint32_t kind = RValue_Kind(target);
    // Arrays are left out here so that replacing a whole array reaches the plain assignment
    // further down.
    if (i == ARRAY_INDEX_NONE && kind != VALUE_ARRAY) {
        RValue_AssignWithSetter(target, source, self, i);
        return;
    }
    // A property object receives the index itself, so no array is made in its place.
    if (kind == VALUE_OBJECT && RValue_IsPropertyObject(target)) {
        RValue_AssignWithSetter(target, source, self, i);
        return;
    }
    if (i == ARRAY_INDEX_NONE) {
        // Once claimed, the shared array is written in place by code with this id and copied by
        // code with another.
        if (ArrayAccess_IsArray(source))
            RefDynamicArrayOfRValue::SetOwnerIfNone(source->arr);
        RValue_Assign(target, source);
        return;
    }
    if (!ArrayAccess_IsArray(target)) {
        // A struct or any other value written with an index is dropped for a new array.
        RefDynamicArrayOfRValue* made = ArrayAccess_NewArray(target, 0);
        GC_WriteBarrier(ArrayAccess_Container(GC_ContextTop()), made);
    } else {
        RefDynamicArrayOfRValue::CopyOnWrite(target);
    }
    // Needed for the array just made with owner 0; CopyOnWrite has already done this on its own
    // path.
    RefDynamicArrayOfRValue::SetOwnerIfNone(target->arr);
    RValue_ArraySetAt(target, source, self, i);
}
