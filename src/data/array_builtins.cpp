// Array builtins that make, measure, read, write and compare arrays, and the array owner of copy-on-write.
#include <cstring>

#include "core/builtin_record.h"
#include "core/gc.h"
#include "core/rvalue.h"
#include "data/array_args.h"
#include "data/builtin_result.h"
#include "data/math_builtins.h"
#include "script/runtime_error.h"

// Deeper nesting compares unequal: arrays that hold themselves end there rather than on the stack.
constexpr int ARRAY_COMPARE_MAX_DEPTH = 1024;

// A negative want skips the count test, so argc is then ignored. An array value whose array object
// is null gets the count text even when the count is right, which is why callers without a count
// rule pass the same text twice.
bool ArrayArg_Check(const RValue* value, int argc, int want, const char* countText, const char* notArrayText)
{
    bool isArray = value->kind == VALUE_ARRAY;
    if (isArray && value->arr && (want < 0 || argc == want))
        return true;
    // The text goes through "%s" so that a percent sign in it is printed rather than read as a
    // format.
    RaiseError("%s", isArray ? countText : notArrayText);
    return false;
}

bool ArrayArg_ReportIndex(const char* format)
{
    if (!g_ArrayIndexError.pending)
        return false;
    // Cleared before the raise, which may leave by a script error; otherwise the next access would
    // report this error again.
    g_ArrayIndexError.pending = false;
    RaiseError(format, g_ArrayIndexError.index, g_ArrayIndexError.length);
    return true;
}

bool ArrayArg_LengthAllowed(int64_t length)
{
    if (length <= ARRAY_MAX_LENGTH)
        return true;
    // Reports the last index the length would need, held within 32 bits: a length of 3000000000 is
    // reported as index 2147483647.
    int32_t index = int32_t(length > INT32_MAX ? INT32_MAX : length - 1);
    RaiseError("index out of bounds request %d maximum size is %d", index, ARRAY_MAX_LENGTH);
    return false;
}

// Releases a held value on every exit, script errors included.
struct HeldValue {
    RValue value{{0}, 0, VALUE_UNDEFINED};
    ~HeldValue() { RValue_Release(&value); }
};

static void Array_NewResult(RValue& result, RefDynamicArrayOfRValue* array)
{
    // The old content is released before the fields are overwritten, since its pointer is lost
    // afterwards. The new array pointer is stored as it is, with no count changed here.
    RValue_Release(&result);
    result.arr = array;
    result.flags = 0;
    result.kind = VALUE_ARRAY;
}

void F_ArraySetOwner(int64_t owner)
{
    // F_ArrayCreate stamps this owner on new arrays, and Array_Row replaces it for the length of
    // one read.
    g_CurrentArrayOwner = owner;
}

void F_ArraySetOwnerBuiltin(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // Read as 64 bits, so an owner id is not cut to an int32_t.
    F_ArraySetOwner(ZyGetInt64(args, 0));
}

// A value that is not an array raises nothing and leaves result as the caller set it, unlike the
// two size builtins below, which answer 0.
void F_ArrayLength(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (RValue_Kind(&args[0]) == VALUE_ARRAY && args[0].arr)
        MathResult_Real(result, args[0].arr->m_length);
}

// Bad input answers 0 instead of raising. For [[1, 2, 3], 5], row 0 gives 3, row 1 gives 0 because
// it is a number, and row 2 or -1 gives 0 because it is outside the array.
void F_ArrayLength2D(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    int32_t i = ZyGetInt32(args, 1);
    double length = 0;
    const RValue* a = &args[0];
    if (RValue_Kind(a) == VALUE_ARRAY && a->arr && i >= 0 && i < a->arr->m_length) {
        const RValue* row = &a->arr->m_items[i];
        if (RValue_Kind(row) == VALUE_ARRAY && row->arr)
            length = row->arr->m_length;
    }
    MathResult_Real(result, length);
}

void F_ArrayHeight2D(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // Any argument count but one also answers 0.
    bool ok = argc == 1 && RValue_Kind(&args[0]) == VALUE_ARRAY && args[0].arr;
    MathResult_Real(result, ok ? args[0].arr->m_length : 0);
}

// Answers the result pointer in every case, so it does not tell whether an element was read. A
// value that is not an array leaves the result untouched and raises nothing, where
// F_ArrayGetBuiltin raises.
RValue* F_ArrayGet(RValue* result, RValue* array, int32_t index, bool forWrite)
{
    RValue* a = ArrayArg_Follow(array);
    if (a->kind != VALUE_ARRAY || !a->arr)
        return result;
    if (!RValue_GetArrayElement(result, a, nullptr, index, forWrite, false))
        ArrayArg_ReportIndex("array_get :: Index [%d] out of range [%d]");
    return result;
}

void F_ArrayGetBuiltin(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    RValue* a = ArrayArg_Follow(&args[0]);
    if (a->kind != VALUE_ARRAY) {
        RaiseError("array_get :: argument 0 is not an array %d(%08x)", int32_t(a->kind), a->kind);
        return;
    }
    if (!a->arr) {
        RaiseError("array_get :: takes 2 arguments");
        return;
    }
    int32_t i = ZyGetInt32(args, 1);
    // Only a bool asks for write access; a real 1 as the third argument still gives a plain read.
    bool forWrite = argc > 2 && RValue_Kind(&args[2]) == VALUE_BOOL && args[2].real > 0.5;
    if (!RValue_GetArrayElement(&result, a, self, i, forWrite, false))
        ArrayArg_ReportIndex("array_get :: Index [%d] out of range [%d]");
}

// The store of array_set and its forms: into the array object itself, growing, with no copy-on-write.
static void Array_Store(RValue* a, const RValue* value, CInstance* self, int32_t i, const char* indexText)
{
    // Drops an error left pending by an earlier access, so that the report below speaks of this
    // store only.
    g_ArrayIndexError.pending = false;
    RValue_ArraySetAt(a, value, self, i);
    ArrayArg_ReportIndex(indexText);
}

void F_ArraySet(RValue* array, int32_t index, const RValue* value)
{
    RValue* a = ArrayArg_Follow(array);
    // The count is passed as 3 against 3, so the count text can only appear for an array value
    // without an array object.
    if (ArrayArg_Check(a, 3, 3, "array_set :: takes 3 arguments", "array_set :: argument 0 is not an array"))
        Array_Store(a, value, nullptr, index, "array_set :: variable Index [%d] out of range [%d]");
}

void F_ArraySetBuiltin(RValue&, CInstance* self, CInstance*, int argc, RValue* args)
{
    RValue* a = ArrayArg_Follow(&args[0]);
    if (!ArrayArg_Check(a, argc, 3, "array_set :: takes 3 arguments", "array_set :: argument 0 is not an array"))
        return;
    Array_Store(a, &args[2], self, ZyGetInt32(args, 1), "array_set :: variable Index [%d] out of range [%d]");
}

void F_ArraySetPre(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    RValue* a = ArrayArg_Follow(&args[0]);
    const char* countText = "array_set_pre :: takes 3 arguments";
    if (!ArrayArg_Check(a, argc, 3, countText, "array_set_pre :: argument 0 is not an array"))
        return;
    Array_Store(a, &args[2], self, ZyGetInt32(args, 1), "array_set_pre :: variable Index [%d] out of range [%d]");
    // The result is the value just stored: when 9 replaces 7, this form answers 9 and
    // F_ArraySetPost answers 7.
    RValue_Assign(&result, &args[2]);
}

// Reads the element before storing, so an index at or past the end is reported and cannot append.
void F_ArraySetPost(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    RValue* a = ArrayArg_Follow(&args[0]);
    int32_t i = ZyGetInt32(args, 1);
    g_ArrayIndexError.pending = false;
    // The old element must reach result before the store below replaces it.
    if (!RValue_GetArrayElement(&result, a, self, i, false, false))
        ArrayArg_ReportIndex("array_set_post :: variable Index [%d] out of range [%d]");
    if (RValue_Kind(a) == VALUE_ARRAY && a->arr)
        Array_Store(a, &args[2], self, i, "array_set_post :: variable Index [%d] out of range [%d]");
}

// Row i of the outer array, read with the outer array's owner as the current one. For a set the row
// slot is made an array (growing the outer array) and the result points to it.
static RValue* Array_Row(RValue* a, CInstance* self, int32_t i, bool forWrite, HeldValue* held, const char* indexText,
                         const char* rowText)
{
    int64_t saved = g_CurrentArrayOwner;
    g_CurrentArrayOwner = a->arr->m_owner;
    g_ArrayIndexError.pending = false;
    bool ok = RValue_GetArrayElement(&held->value, a, self, i, forWrite, forWrite);
    // The owner is put back before the reports below, as these may leave by a script error and
    // would otherwise keep the outer array's owner in force.
    g_CurrentArrayOwner = saved;
    if (!ok) {
        ArrayArg_ReportIndex(indexText);
        return nullptr;
    }
    // For a set, the held value points to the slot inside the outer array, and following it lets
    // the caller's store reach that slot. For a get, the row returned can be the held value
    // itself, so it is valid only as long as held lives.
    RValue* row = ArrayArg_Follow(&held->value);
    if (RValue_Kind(row) != VALUE_ARRAY || !row->arr) {
        RaiseError("%s", rowText);
        return nullptr;
    }
    return row;
}

void F_ArrayGet2D(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    RValue* a = ArrayArg_Follow(&args[0]);
    if (!ArrayArg_Check(a, argc, 3, "array_get_2D :: takes 3 arguments", "array_get_2D :: argument 0 is not an array"))
        return;
    const char* indexText = "array_get_2d :: variable Index [%d] out of range [%d]";
    // Must outlive the inner read, because row may point into it.
    HeldValue held;
    RValue* row = Array_Row(a, self, ZyGetInt32(args, 1), false, &held, indexText,
                            "array_get_2D :: first referenced entry is not an array");
    // A null row means Array_Row has already raised, so nothing more is reported. Both indices
    // share one text, and the numbers in it belong to whichever access failed.
    if (row && !RValue_GetArrayElement(&result, row, self, ZyGetInt32(args, 2), false, false))
        ArrayArg_ReportIndex(indexText);
}

// What the result receives: nothing for the plain form, the new value for the pre form, the old
// element for the post form. The values index s_2DTexts.
enum Array2DForm { ARRAY_2D_PLAIN, ARRAY_2D_PRE, ARRAY_2D_POST };

struct Array2DTexts {
    const char* count;
    const char* notArray;
    const char* row;
    // The one text used as a format: it must take two %d, the index and then the length. The other
    // three are printed as they stand.
    const char* index;
};

// Rows must stay in the order of Array2DForm, or a form would report under another's name.
static const Array2DTexts s_2DTexts[] = {
    {"array_set_2d :: takes 4 arguments", "array_set_2d :: argument 0 is not an array",
     "array_set_2D :: first referenced entry is not an array", "array_set_2d :: variable Index [%d] out of range [%d]"},
    {"array_set_2d_pre :: takes 4 arguments", "array_set_2d_pre :: argument 0 is not an array",
     "array_set_2D_pre :: first referenced entry is not an array",
     "array_set_2d_pre :: variable Index [%d] out of range [%d]"},
    {"array_set_2d_post :: takes 4 arguments", "array_set_2d_post :: argument 0 is not an array",
     "array_set_2D_post :: first referenced entry is not an array",
     "array_set_2d_post :: variable Index [%d] out of range [%d]"},
};

// Shared body of the 2D sets: check the outer array, fetch or make row i, then store at column j
// of that row. The plain form never touches result, so its callers may pass null.
static void Array_Set2D(RValue* result, RValue* array, CInstance* self, int argc, int32_t i, int32_t j,
                        const RValue* value, Array2DForm form)
{
    const Array2DTexts& texts = s_2DTexts[form];
    RValue* a = ArrayArg_Follow(array);
    if (!ArrayArg_Check(a, argc, 4, texts.count, texts.notArray))
        return;
    HeldValue held;
    RValue* row = Array_Row(a, self, i, true, &held, texts.index, texts.row);
    if (!row)
        return;
    // Only the post form reads first, so it cannot extend a row: column 3 of a three-element row
    // is reported here, while the plain and pre forms append there.
    if (form == ARRAY_2D_POST && !RValue_GetArrayElement(result, row, self, j, false, false))
        ArrayArg_ReportIndex(texts.index);
    Array_Store(row, value, self, j, texts.index);
    if (form == ARRAY_2D_PRE)
        RValue_Assign(result, value);
}

void F_ArraySet2D(RValue* array, int32_t row, int32_t column, const RValue* value)
{
    // The fixed count of 4 satisfies the argument check, as a native caller has no argc.
    Array_Set2D(nullptr, array, nullptr, 4, row, column, value, ARRAY_2D_PLAIN);
}

void F_ArraySet2DBuiltin(RValue&, CInstance* self, CInstance*, int argc, RValue* args)
{
    Array_Set2D(nullptr, &args[0], self, argc, ZyGetInt32(args, 1), ZyGetInt32(args, 2), &args[3], ARRAY_2D_PLAIN);
}

void F_ArraySet2DPre(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    Array_Set2D(&result, &args[0], self, argc, ZyGetInt32(args, 1), ZyGetInt32(args, 2), &args[3], ARRAY_2D_PRE);
}

void F_ArraySet2DPost(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    Array_Set2D(&result, &args[0], self, argc, ZyGetInt32(args, 1), ZyGetInt32(args, 2), &args[3], ARRAY_2D_POST);
}

// Elements are stored last first, so the block is sized once; strings share their text.
void F_ArrayCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // A missing, zero or negative size gives an empty array, not an error.
    int32_t n = argc > 0 ? ZyGetInt32(args, 0) : 0;
    // Tested before anything is made, so a size over the limit leaves result as it was.
    if (n > 0 && !ArrayArg_LengthAllowed(n))
        return;
    RefDynamicArrayOfRValue* array = RefDynamicArrayOfRValue::Create();
    array->m_owner = g_CurrentArrayOwner;
    // The result holds the array before it grows, so a failed growth still answers an empty array.
    // With one argument the slots stay as Grow leaves them.
    Array_NewResult(result, array);
    if (n <= 0 || !RefDynamicArrayOfRValue::Grow(array, n) || argc < 2)
        return;
    GCContextScope context(array);
    for (int32_t i = n - 1; i >= 0; i--)
        RValue_InitCopy(&array->m_items[i], &args[1]);
}

// Walks both arrays in step and stops at the first difference. The pointer test makes an array
// that holds itself equal to itself at once; two separate arrays of that shape recurse until depth
// 1025 and come out unequal.
static bool Array_Compare(const RefDynamicArrayOfRValue* a, const RefDynamicArrayOfRValue* b, int depth)
{
    if (a == b)
        return true;
    if (a->m_length != b->m_length || depth > ARRAY_COMPARE_MAX_DEPTH)
        return false;
    for (int32_t i = 0; i < a->m_length; i++) {
        const RValue* x = &a->m_items[i];
        const RValue* y = &b->m_items[i];
        // Recursion needs an array object on both sides. Mixed pairs, such as an array against a
        // number, go to RValue_Compare, which is given Math_Epsilon as its tolerance.
        bool arrays = RValue_Kind(x) == VALUE_ARRAY && RValue_Kind(y) == VALUE_ARRAY && x->arr && y->arr;
        bool same = arrays ? Array_Compare(x->arr, y->arr, depth + 1)
                           : RValue_Compare(x, y, false, Math_Epsilon) == 0;
        if (!same)
            return false;
    }
    return true;
}

void F_ArrayEquals(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    const char* countText = "array_equals :: takes 2 arguments";
    // The second check runs only when the first passes, so a call raises one error at most, and
    // result is written only when both are arrays.
    if (!ArrayArg_Check(&args[0], argc, 2, countText, "array_equals :: argument 0 is not an array")
        || !ArrayArg_Check(&args[1], argc, 2, countText, "array_equals :: argument 1 is not an array"))
        return;
    MathResult_Bool(result, Array_Compare(args[0].arr, args[1].arr, 0));
}
