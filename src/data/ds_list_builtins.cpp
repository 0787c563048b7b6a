// The ds_list builtins: each validates its list, converts its arguments and calls one list operation.
#include "core/builtin_record.h"
#include "core/console.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "data/ds_builtin_results.h"
#include "data/ds_builtins.h"
#include "data/ds_container.h"
#include "data/ds_list.h"
#include "data/ds_native.h"
#include "script/runtime_error.h"

static CDS_List* DsListArg(RValue* args)
{
    return DsList_GetOrError(DsArg_Index(args, 0));
}

void F_DsListCreate(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    BuiltinResult_Real(result, DsList_Create());
}

// An empty slot inside the table does nothing; the table raises for an index outside it.
void F_DsListDestroy(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DsTable_Destroy(DS_KIND_LIST, ZyGetInt32(args, 0));
}

void F_DsListClear(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_List* list = DsListArg(args))
        list->Clear();
}

void F_DsListCopy(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    CDS_List* destination = DsListArg(args);
    if (!destination)
        return;
    if (CDS_List* source = DsList_GetOrError(ZyGetInt32(args, 1)))
        destination->Copy(source);
}

void F_DsListSize(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    BuiltinResult_Real(result, 0);
    if (CDS_List* list = DsListArg(args))
        BuiltinResult_Real(result, list->Size());
}

void F_DsListEmpty(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_List* list = DsListArg(args))
        BuiltinResult_Real(result, list->Size() == 0 ? 1 : 0);
}

// At least one value: the index alone is refused like a bad index.
void F_DsListAdd(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    CDS_List* list = argc >= 2 ? DsListArg(args) : nullptr;
    if (argc < 2) {
        RaiseError("Data structure with index does not exist.");
        return;
    }
    for (int i = 1; list && i < argc; ++i)
        list->Add(&args[i]);
}

void F_DsListInsert(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_List* list = DsListArg(args))
        list->Insert(ZyGetInt32(args, 1), &args[2]);
}

void F_DsListReplace(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_List* list = DsListArg(args))
        list->Replace(ZyGetInt32(args, 1), &args[2]);
}

void F_DsListDelete(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_List* list = DsListArg(args))
        list->Delete(ZyGetInt32(args, 1));
}

void F_DsListFindIndex(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_List* list = DsListArg(args))
        BuiltinResult_Real(result, list->FindIndex(&args[1]));
}

void F_DsListFindValue(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    CDS_List* list = DsListArg(args);
    if (RValue* item = list ? list->GetItem(ZyGetInt32(args, 1)) : nullptr)
        DsResult_Copy(result, item);
}

static void DsList_IsMarked(RValue& result, RValue* args, uint32_t mark)
{
    CDS_List* list = DsListArg(args);
    if (RValue* item = list ? list->GetItem(ZyGetInt32(args, 1)) : nullptr)
        BuiltinResult_Bool(result, DsValue_HasMark(item, mark));
}

void F_DsListIsMap(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DsList_IsMarked(result, args, DS_MARK_MAP);
}

void F_DsListIsList(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DsList_IsMarked(result, args, DS_MARK_LIST);
}

// A mark already on the item stays; outside the list the result is -1, without an error.
static void DsList_Mark(RValue& result, RValue* args, uint32_t mark)
{
    BuiltinResult_Real(result, -1);
    CDS_List* list = DsListArg(args);
    RValue* item = list ? list->GetItem(ZyGetInt32(args, 1)) : nullptr;
    if (!item)
        return;
    item->kind |= mark;
    DsResult_Copy(result, item);
}

void F_DsListMarkAsList(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DsList_Mark(result, args, DS_MARK_LIST);
}

void F_DsListMarkAsMap(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DsList_Mark(result, args, DS_MARK_MAP);
}

void F_DsListSort(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_List* list = DsListArg(args))
        list->Sort(ZyGetBool(args, 1));
}

void F_DsListShuffle(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_List* list = DsListArg(args))
        list->Shuffle();
}

void F_DsListWrite(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    CDS_List* list = DsListArg(args);
    if (!list)
        return;
    char* text = nullptr;
    list->Write(&text);
    RValue_SetString(&result, text ? text : "");
    MemoryManager::Free(text);
}

void F_DsListRead(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    CDS_List* list = DsListArg(args);
    if (!list || RValue_Kind(&args[1]) != VALUE_STRING || !args[1].str || !args[1].str->text)
        return;
    bool legacy = argc == 3 && ZyGetInt32(args, 2) > 0;
    list->Read(args[1].str->text, legacy);
}

// The one test of a set position: true when it may be stored. ds_list_set only logs a refused
// position; its pre and post forms raise. Positions of 2^26 or more would need gigabytes of slots.
static bool DsList_SetPositionOk(int32_t list, int32_t position, bool raise)
{
    if (position < 0) {
        if (raise)
            RaiseError("DS_LIST index is negative (%d)\n", position);
        else
            g_pLogConsole->Output("LIST %d index is negative (%d)\n", list, position);
        return false;
    }
    if (position >= DS_LIST_MAX_POSITION) {
        if (raise)
            RaiseError("DS_LIST index is too large (%d)\n", position);
        else
            g_pLogConsole->Output("LIST %d index is too large (%d)\n", list, position);
        return false;
    }
    return true;
}

// Stores argument 2 at the position when the list exists and the position passes (the previous
// item into `previous` when given); false when there is no such list.
static bool DsList_SetFromArgs(RValue* args, bool raise, RValue* previous)
{
    int32_t index = ZyGetInt32(args, 0);
    CDS_List* list = DsList_GetOrError(index);
    if (!list)
        return false;
    int32_t position = ZyGetInt32(args, 1);
    if (DsList_SetPositionOk(index, position, raise))
        list->Set(position, &args[2], previous);
    return true;
}

void F_DsListSet(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DsList_SetFromArgs(args, false, nullptr);
}

// The previous item, marks and all.
void F_DsListSetPost(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DsList_SetFromArgs(args, true, &result);
}

// Argument 2 comes back even when the position was refused and error catching let it go on.
void F_DsListSetPre(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (DsList_SetFromArgs(args, true, nullptr))
        RValue_Assign(&result, &args[2]);
}
