// The ds_map builtins; each holds the DsMutex for its whole run.
#include "core/builtin_record.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "data/ds_builtin_results.h"
#include "data/ds_builtins.h"
#include "data/ds_container.h"
#include "data/ds_map.h"
#include "data/ds_native.h"
#include "script/runtime_error.h"

// Every caller holds the DsMutex already, so the table is read without locking again.
static CDS_Map* DsMap_OrError(int32_t index)
{
    // The table holds base CDS_Container pointers, so this downcast relies on g_DsMaps being
    // filled with CDS_Map objects only, as F_DsMapCreate does.
    CDS_Map* map = static_cast<CDS_Map*>(DsTable_Get(&g_DsMaps, index));
    // Null is still returned after the error is raised, so every caller tests the pointer before
    // it touches the map.
    if (!map)
        RaiseError("Data structure with index does not exist.");
    return map;
}

// Resolves argument 0, the handle, to its map. Call it with the DsMutex held and use the pointer
// only under that same hold, because another thread may destroy the map once the lock is released.
static CDS_Map* DsMapArg(RValue* args)
{
    return DsMap_OrError(DsArg_Index(args, 0));
}

// With exactly one argument, that many buckets.
void F_DsMapCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    DsMutexGuard lock;
    // The constructor brings the count into range, so 0 or a negative argument gives one bucket.
    // Two or more arguments are ignored and give the default size.
    CDS_Map* map = argc == 1 ? new CDS_Map(ZyGetInt32(args, 0)) : new CDS_Map();
    // The slot is chosen and filled under one lock, so no other thread can be handed the same
    // index between the two steps.
    int32_t index = DsMap_NewIndex();
    g_DsMaps.items[index] = map;
    BuiltinResult_Real(result, index);
}

// An empty slot inside the table does nothing; the table raises for an index outside it.
void F_DsMapDestroy(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DsMutexGuard lock;
    // The handle skips DsMapArg, which would raise an error for an empty slot. DS_FreeAll depends
    // on this, since it calls this builtin for each index in the table, empty or not.
    DsTable_Destroy(DS_KIND_MAP, ZyGetInt32(args, 0));
}

void F_DsMapClear(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DsMutexGuard lock;
    if (CDS_Map* map = DsMapArg(args))
        map->Clear();
}

void F_DsMapCopy(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DsMutexGuard lock;
    // The destination is resolved first, so a call with two bad handles raises one error and never
    // reads argument 1.
    CDS_Map* destination = DsMapArg(args);
    if (!destination)
        return;
    if (CDS_Map* source = DsMap_OrError(ZyGetInt32(args, 1)))
        destination->Copy(source);
}

void F_DsMapSize(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DsMutexGuard lock;
    // A bad handle leaves result as it was passed in, unlike the add and replace builtins, which
    // store 0 before the lookup.
    if (CDS_Map* map = DsMapArg(args))
        BuiltinResult_Real(result, map->Size());
}

void F_DsMapEmpty(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DsMutexGuard lock;
    if (CDS_Map* map = DsMapArg(args))
        BuiltinResult_Real(result, map->Empty() ? 1 : 0);
}

void F_DsMapAdd(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DsMutexGuard lock;
    BuiltinResult_Real(result, 0);
    if (CDS_Map* map = DsMapArg(args))
        BuiltinResult_Real(result, map->Add(&args[1], &args[2]) ? 1 : 0);
}

void F_DsMapSet(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DsMutexGuard lock;
    if (CDS_Map* map = DsMapArg(args))
        map->Set(&args[1], &args[2], nullptr);
}

// The result is argument 2 even when the index is bad.
void F_DsMapSetPre(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DsMutexGuard lock;
    RValue_Assign(&result, &args[2]);
    if (CDS_Map* map = DsMapArg(args))
        map->Set(&args[1], &args[2], nullptr);
}

// The key's previous value with its marks, or the new value when the key was absent.
void F_DsMapSetPost(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DsMutexGuard lock;
    // Set fills result itself, because the old value has to be taken before the new one overwrites
    // it.
    if (CDS_Map* map = DsMapArg(args))
        map->Set(&args[1], &args[2], &result);
}

// Argument 2 must be a plain real naming a live container of the table; the marked copy is added.
static void DsMap_AddNested(RValue& result, RValue* args, uint32_t mark)
{
    // One lock spans the validity test and the Add, so the nested container cannot be destroyed by
    // another thread in between.
    DsMutexGuard lock;
    BuiltinResult_Real(result, 0);
    CDS_Map* map = DsMapArg(args);
    if (!map)
        return;
    // Any mark other than DS_MARK_LIST is checked against the map table, so a new kind of mark
    // would need its own case here.
    const DsTable* table = mark == DS_MARK_LIST ? &g_DsLists : &g_DsMaps;
    const RValue* value = &args[2];
    // The raw kind is compared, so a value that already carries a mark is refused. The open bounds
    // keep the cast to int32 defined: 2147483647.9 truncates to 2147483647 and passes,
    // 2147483648.0 fails, and NaN fails both comparisons.
    bool plainIndex = value->kind == VALUE_REAL && value->real > -2147483649.0 && value->real < 2147483648.0;
    if (!plainIndex || !DsTable_IsValid(table, static_cast<int32_t>(value->real))) {
        RaiseError(mark == DS_MARK_LIST ? "Invalid list index for value" : "Invalid map index for value");
        return;
    }
    // The mark goes on a local copy, so the caller's argument stays a plain number.
    RValue marked = *value;
    marked.kind |= mark;
    BuiltinResult_Real(result, map->Add(&args[1], &marked) ? 1 : 0);
}

void F_DsMapAddList(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DsMap_AddNested(result, args, DS_MARK_LIST);
}

void F_DsMapAddMap(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DsMap_AddNested(result, args, DS_MARK_MAP);
}

void F_DsMapReplace(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DsMutexGuard lock;
    // A result of 0 can mean a bad handle or a key that was newly added; 1 means that an existing
    // value was replaced.
    BuiltinResult_Real(result, 0);
    if (CDS_Map* map = DsMapArg(args))
        BuiltinResult_Real(result, map->Replace(&args[1], &args[2]));
}

// Argument 2 is read as an int32 of any numeric kind; its top four kind bits become the mark alone.
static void DsMap_ReplaceNested(RValue& result, RValue* args, uint32_t mark)
{
    DsMutexGuard lock;
    BuiltinResult_Real(result, 0);
    int32_t mapIndex = ZyGetInt32(args, 0);
    CDS_Map* map = DsMap_OrError(mapIndex);
    if (!map)
        return;
    int32_t nested = ZyGetInt32(args, 2);
    // A map nested in itself would be reached again while its own nested containers are being
    // destroyed. Lists need no such test, since list 5 and map 5 are different containers in
    // separate tables.
    if (mark == DS_MARK_MAP && nested == mapIndex) {
        RaiseError("Unable to use same map for replace");
        return;
    }
    if (!DsTable_IsValid(mark == DS_MARK_LIST ? &g_DsLists : &g_DsMaps, nested)) {
        RaiseError(mark == DS_MARK_LIST ? "Invalid list index for value" : "Invalid map index for value");
        return;
    }
    RValue marked = args[2];
    // Clearing the top bits first stops an old mark from combining with the new one: a kind of
    // 0xF0000002 is cut to 0x00000002 before the mark goes in. The low 28 bits keep the value's
    // numeric kind.
    marked.kind = (marked.kind & 0x0FFFFFFFu) | mark;
    BuiltinResult_Real(result, map->Replace(&args[1], &marked));
}

void F_DsMapReplaceList(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DsMap_ReplaceNested(result, args, DS_MARK_LIST);
}

void F_DsMapReplaceMap(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DsMap_ReplaceNested(result, args, DS_MARK_MAP);
}

void F_DsMapDelete(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DsMutexGuard lock;
    if (CDS_Map* map = DsMapArg(args))
        map->Delete(&args[1]);
}

void F_DsMapExists(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DsMutexGuard lock;
    if (CDS_Map* map = DsMapArg(args))
        BuiltinResult_Real(result, map->Exists(&args[1]) ? 1 : 0);
}

// Every key (or value) appended, in map order, to argument 1's array from its length on, or to a new one.
static void DsMap_ToArray(RValue& result, int argc, RValue* args, bool keys)
{
    DsMutexGuard lock;
    // Whatever result held is dropped first, so entries are not written into an old array left
    // there.
    RValue_Release(&result);
    CDS_Map* map = DsMapArg(args);
    if (!map)
        return;
    int32_t position = 0;
    if (argc >= 2) {
        if (RValue_Kind(&args[1]) == VALUE_ARRAY && args[1].arr) {
            RValue_Assign(&result, &args[1]);
            // Writing starts just past the existing items: with 3 items in the array and 2 entries
            // in the map, positions 3 and 4 are filled.
            position = RefDynamicArrayOfRValue::Length(result.arr);
        } else {
            RaiseError("expected array got %s\n", RValue_KindName(&args[1]));
        }
    }
    // WalkNext steps from the entry itself, with no key lookup per step, so the loop body must not
    // add or remove entries of this map.
    for (DsMapEntry* entry = map->FindFirst(); entry; entry = map->WalkNext(entry)) {
        const RValue* item = keys ? &entry->key : &entry->value;
        RValue_AssignAt(&result, item, nullptr, position++);
    }
}

void F_DsMapKeysToArray(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    DsMap_ToArray(result, argc, args, true);
}

void F_DsMapValuesToArray(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    DsMap_ToArray(result, argc, args, false);
}

void F_DsMapFindValue(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DsMutexGuard lock;
    CDS_Map* map = DsMapArg(args);
    // A missing key is not an error; result simply stays as it was passed in.
    if (DsMapEntry* entry = map ? map->Find(&args[1]) : nullptr)
        DsResult_Copy(result, &entry->value);
}

static void DsMap_IsMarked(RValue& result, RValue* args, uint32_t mark)
{
    DsMutexGuard lock;
    CDS_Map* map = DsMapArg(args);
    // The mark is what tells a nested container from a plain number: a 7 stored by F_DsMapAddList
    // tests true for the list mark, while an unmarked 7 does not.
    if (DsMapEntry* entry = map ? map->Find(&args[1]) : nullptr)
        BuiltinResult_Bool(result, DsValue_HasMark(&entry->value, mark));
}

void F_DsMapIsMap(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DsMap_IsMarked(result, args, DS_MARK_MAP);
}

void F_DsMapIsList(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DsMap_IsMarked(result, args, DS_MARK_LIST);
}

// Copies an entry's key into result, or leaves result alone for a null entry, as when the map is
// empty. The entry points into the map's own memory, so callers must still hold the lock here.
static void DsMap_KeyResult(RValue& result, const DsMapEntry* entry)
{
    if (entry)
        DsResult_Copy(result, &entry->key);
}

void F_DsMapFindPrevious(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DsMutexGuard lock;
    if (CDS_Map* map = DsMapArg(args))
        DsMap_KeyResult(result, map->FindPrevious(&args[1]));
}

void F_DsMapFindNext(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DsMutexGuard lock;
    // A script keeps only a key between calls, so each step has to find that key again, whereas
    // DsMap_ToArray can walk entries directly under one lock.
    if (CDS_Map* map = DsMapArg(args))
        DsMap_KeyResult(result, map->FindNext(&args[1]));
}

void F_DsMapFindFirst(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DsMutexGuard lock;
    if (CDS_Map* map = DsMapArg(args))
        DsMap_KeyResult(result, map->FindFirst());
}

void F_DsMapFindLast(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DsMutexGuard lock;
    if (CDS_Map* map = DsMapArg(args))
        DsMap_KeyResult(result, map->FindLast());
}

void F_DsMapWrite(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DsMutexGuard lock;
    CDS_Map* map = DsMapArg(args);
    if (!map)
        return;
    char* text = nullptr;
    map->Write(&text);
    // The text is freed on the next line, so result must have its own copy by then. Null text
    // becomes an empty string.
    RValue_SetString(&result, text ? text : "");
    MemoryManager::Free(text);
}

void F_DsMapRead(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    DsMutexGuard lock;
    CDS_Map* map = DsMapArg(args);
    if (!map)
        return;
    const char* text = ZyGetString(args, 1);
    // Returning here keeps the map's contents, whereas a text that Read does not accept leaves the
    // map empty.
    if (!text)
        return;
    // The count is tested first, so argument 2 is read only when it was passed.
    bool legacy = argc == 3 && ZyGetInt32(args, 2) > 0;
    // Read's success flag is dropped, so a script learns of a refused text only by finding the map
    // empty.
    map->Read(text, legacy);
}
