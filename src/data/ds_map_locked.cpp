// Native map adders for other subsystems and native extensions: one entry under the DsMutex, from any thread.
#include "core/rvalue.h"
#include "data/ds_map.h"
#include "data/ds_native.h"
#include "script/runtime_error.h"

// A fresh string is freed whole, with no count change that would trip the main-thread rule.
static void DsLocked_FreeFresh(RValue* value)
{
    if (RValue_Kind(value) == VALUE_STRING && value->str)
        RefString_ReleaseLast(value->str);
}

// The callers own a valid index; a dead one adds nothing rather than touching a freed map.
static bool DsLocked_AddFresh(int32_t handle, RValue* key, RValue* value)
{
    DsMutexGuard lock;
    CDS_Map* map = DsMap_Get(handle);
    if (!map) {
        DsLocked_FreeFresh(key);
        DsLocked_FreeFresh(value);
        return false;
    }
    return map->AddFresh(key, value);
}

static RValue DsLocked_Text(const char* text)
{
    RValue v{};
    RValue_InitString(&v, text);
    return v;
}

static RValue DsLocked_Real(double x)
{
    RValue v{};
    v.real = x;
    return v;
}

bool DsMap_AddRealLocked(int32_t handle, const char* key, double number)
{
    RValue k = DsLocked_Text(key), v = DsLocked_Real(number);
    return DsLocked_AddFresh(handle, &k, &v);
}

bool DsMap_AddStringLocked(int32_t handle, const char* key, const char* text)
{
    RValue k = DsLocked_Text(key), v = DsLocked_Text(text);
    return DsLocked_AddFresh(handle, &k, &v);
}

bool DsMap_AddInt64Locked(int32_t handle, const char* key, int64_t number)
{
    RValue k = DsLocked_Text(key), v{};
    v.v64 = number;
    v.kind = VALUE_INT64;
    return DsLocked_AddFresh(handle, &k, &v);
}

bool DsMap_AddRealRealKeyLocked(int32_t handle, double key, double number)
{
    RValue k = DsLocked_Real(key), v = DsLocked_Real(number);
    return DsLocked_AddFresh(handle, &k, &v);
}

bool DsMap_AddStringRealKeyLocked(int32_t handle, double key, const char* text)
{
    RValue k = DsLocked_Real(key), v = DsLocked_Text(text);
    return DsLocked_AddFresh(handle, &k, &v);
}

// A copy of any value counts it, so this one is for the main thread.
bool DsMap_AddValueLocked(int32_t handle, const char* key, const RValue* value)
{
    DsMutexGuard lock;
    CDS_Map* map = DsMap_Get(handle);
    if (!map)
        return false;
    RValue k = DsLocked_Text(key);
    bool added = map->Add(&k, value);
    RValue_Release(&k);
    return added;
}

bool DsMap_AddByIndex(int32_t handle, const RValue* key, const RValue* value)
{
    DsMutexGuard lock;
    CDS_Map* map = DsMap_Get(handle);
    if (!map) {
        RaiseError("Data structure with index %d, does not exist", handle);
        return false;
    }
    return map->Add(key, value);
}
