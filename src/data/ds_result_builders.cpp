// Result maps and lists for native producers: each map adder is the ds_map builtin called with a filled
// argument array, so it locks, validates and never replaces as the script call would.
#include <cstdarg>

#include "core/rvalue.h"
#include "data/ds_builtins.h"
#include "data/ds_list.h"
#include "data/ds_native.h"

// Lets native code fill maps and lists from plain C++ values by wrapping them in temporary
// RValues. Map adders end in DsResult_CallWithKey, which builds the argument array, calls a
// builtin of this signature and releases the key and value afterwards. List functions use CDS_List
// directly, with DsList_Append adding a temporary and then releasing it. Clearing, adding to or
// sizing a list raises for a bad index, while the two item readers quietly give null or 0.
typedef void (*DsBuiltin)(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// args[2] is the caller's and released here, with the key made from the text.
static void DsResult_CallWithKey(DsBuiltin builtin, int32_t handle, const char* key, RValue* value)
{
    RValue args[3];
    args[0] = RValue{};
    args[0].real = handle;
    args[1] = RValue{};
    RValue_InitString(&args[1], key);
    // A plain struct copy, so args[2] and value share one payload; only value is released, or the
    // payload would be released twice.
    args[2] = *value;
    RValue result{};
    result.kind = VALUE_UNDEFINED;
    try {
        builtin(result, nullptr, nullptr, 3, args);
    } catch (...) {
        // A script error thrown by the builtin passes through here, so the temporaries are
        // released before it goes on to the caller.
        RValue_Release(&args[1]);
        RValue_Release(value);
        throw;
    }
    RValue_Release(&result);
    RValue_Release(&args[1]);
    RValue_Release(value);
}

// Takes over the value: the call below releases it, so the adders must not release what they pass.
static void DsResult_Add(int32_t handle, const char* key, RValue value)
{
    DsResult_CallWithKey(F_DsMapAdd, handle, key, &value);
}

void DsMap_Clear(int32_t handle)
{
    RValue args[1];
    args[0] = RValue{};
    args[0].real = handle;
    RValue result{};
    result.kind = VALUE_UNDEFINED;
    F_DsMapClear(result, nullptr, nullptr, 1, args);
}

void DsMap_AddInt(int32_t handle, const char* key, int32_t number)
{
    RValue v{};
    // The kind is left as initialised, which is a real; a double holds every int32 exactly.
    v.real = number;
    DsResult_Add(handle, key, v);
}

void DsMap_AddReal(int32_t handle, const char* key, double number)
{
    RValue v{};
    v.real = number;
    DsResult_Add(handle, key, v);
}

void DsMap_AddInt64(int32_t handle, const char* key, int64_t number)
{
    RValue v{};
    v.v64 = number;
    // Kept as an int64 because a double is exact only up to 2 to the 53rd: 9007199254740993 would
    // turn into 9007199254740992.
    v.kind = VALUE_INT64;
    DsResult_Add(handle, key, v);
}

void DsMap_AddString(int32_t handle, const char* key, const char* text)
{
    RValue v{};
    RValue_InitString(&v, text);
    DsResult_Add(handle, key, v);
}

// The map never deletes the pointer.
void DsMap_AddPtr(int32_t handle, const char* key, void* pointer)
{
    RValue v{};
    v.ptr = pointer;
    v.kind = VALUE_PTR;
    DsResult_Add(handle, key, v);
}

// The list is owned by the map from then on.
void DsMap_AddList(int32_t handle, const char* key, int32_t list)
{
    RValue v{};
    v.real = list;
    // Calls the list-adding builtin rather than F_DsMapAdd, which is why it bypasses DsResult_Add.
    DsResult_CallWithKey(F_DsMapAddList, handle, key, &v);
}

void DsMap_AddValue(int32_t handle, const char* key, const RValue* value)
{
    RValue copy{};
    // The helper releases the value it is given, so it gets a copy and the caller's const value is
    // left alone.
    RValue_InitCopy(&copy, value);
    if (RValue_Kind(&copy) == VALUE_PTR)
        copy.flags &= ~RVALUE_FLAG_OWNED; // the original keeps the pointer
    DsResult_Add(handle, key, copy);
}

void DsList_Clear(int32_t handle)
{
    if (CDS_List* list = DsList_GetOrError(handle))
        list->Clear();
}

// The value is the caller's temporary, passed by value and released here after the add, so callers
// do not release it themselves.
static void DsList_Append(int32_t handle, RValue value)
{
    if (CDS_List* list = DsList_GetOrError(handle))
        list->Add(&value);
    RValue_Release(&value);
}

void DsList_AddInt(int32_t handle, int32_t number)
{
    RValue v{};
    v.real = number;
    DsList_Append(handle, v);
}

void DsList_AddInt64(int32_t handle, int64_t number)
{
    RValue v{};
    v.v64 = number;
    v.kind = VALUE_INT64;
    DsList_Append(handle, v);
}

void DsList_AddReal(int32_t handle, double number)
{
    RValue v{};
    v.real = number;
    DsList_Append(handle, v);
}

void DsList_AddString(int32_t handle, const char* text)
{
    RValue v{};
    RValue_InitString(&v, text);
    DsList_Append(handle, v);
}

// The map is owned by the list from then on.
void DsList_AddMap(int32_t handle, int32_t map)
{
    CDS_List* list = DsList_GetOrError(handle);
    if (!list)
        return;
    RValue v{};
    v.real = map;
    list->Add(&v);
    // The mark goes on the stored item, found as the last position: a list of 3 becomes 4 and item
    // 3 is marked. It is ORed in, so the number's kind stays, and DsNested_DestroyMarked reads
    // both the mark and the index.
    list->GetItem(list->Size() - 1)->kind |= DS_MARK_MAP;
}

const char* DsList_GetString(int32_t handle, int32_t position)
{
    // Uses the lookup that does not raise, so a bad handle gives null just as a bad position does.
    CDS_List* list = DsList_Get(handle);
    const RValue* item = list ? list->GetItem(position) : nullptr;
    if (!item || RValue_Kind(item) != VALUE_STRING || !item->str)
        return nullptr;
    return item->str->text;
}

double DsList_GetReal(int32_t handle, int32_t position)
{
    // A bad handle also reads as 0 without raising, so a 0 alone does not prove that the item
    // exists.
    CDS_List* list = DsList_Get(handle);
    const RValue* item = list ? list->GetItem(position) : nullptr;
    return item ? item->real : 0.0;
}

int32_t DsList_Size(int32_t handle)
{
    // Unlike the item readers, this raises for a bad handle; the 0 covers the null that follows.
    CDS_List* list = DsList_GetOrError(handle);
    return list ? list->Size() : 0;
}

int32_t F_DsListSize(int32_t handle)
{
    return DsList_Size(handle);
}
