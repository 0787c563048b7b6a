// The ds_priority builtins.
#include "core/builtin_record.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "data/ds_builtin_results.h"
#include "data/ds_builtins.h"
#include "data/ds_native.h"
#include "data/ds_priority.h"

// Exposes the priority queue to scripts: argument 0 is a handle, which DsPriorityArg turns into a
// CDS_Priority for one method call. A bad handle raises there and gives null, so callers test the
// pointer before using it. Create and destroy work on the handle table instead. Numbers go out
// through BuiltinResult_Real and found values through DsResult_Copy, while the delete builtins let
// the container write into result itself. When the handle is bad or a search finds nothing, result
// is left as it came.
static CDS_Priority* DsPriorityArg(RValue* args)
{
    return DsPriority_GetOrError(DsArg_Index(args, 0));
}

void F_DsPriorityCreate(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    BuiltinResult_Real(result, DsPriority_Create());
}

// An empty slot raises as well as an index outside the table.
void F_DsPriorityDestroy(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DsTable_Destroy(DS_KIND_PRIORITY, ZyGetInt32(args, 0));
}

void F_DsPriorityClear(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Priority* priority = DsPriorityArg(args))
        priority->Clear();
}

void F_DsPriorityCopy(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // The destination is resolved first, and a bad one returns before the source is looked up, so
    // at most one error is raised.
    CDS_Priority* destination = DsPriorityArg(args);
    if (!destination)
        return;
    if (CDS_Priority* source = DsPriority_GetOrError(ZyGetInt32(args, 1)))
        destination->Copy(source);
}

void F_DsPrioritySize(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Priority* priority = DsPriorityArg(args))
        BuiltinResult_Real(result, priority->Size());
}

void F_DsPriorityEmpty(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Priority* priority = DsPriorityArg(args))
        BuiltinResult_Real(result, priority->Empty() ? 1 : 0);
}

void F_DsPriorityAdd(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Priority* priority = DsPriorityArg(args))
        priority->Add(&args[1], &args[2]);
}

void F_DsPriorityChangePriority(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // A value that is not in the queue changes nothing; no entry is added for it.
    if (CDS_Priority* priority = DsPriorityArg(args))
        priority->ChangePriority(&args[1], &args[2]);
}

void F_DsPriorityFindPriority(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // The conditional keeps a null queue from being searched, so a bad handle and an absent value
    // both end with no copy made.
    CDS_Priority* priority = DsPriorityArg(args);
    if (RValue* found = priority ? priority->FindPriority(&args[1]) : nullptr)
        DsResult_Copy(result, found);
}

void F_DsPriorityDeleteValue(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Priority* priority = DsPriorityArg(args))
        priority->DeleteValue(&args[1]);
}

// The value removed; the number 0 when empty.
static void DsPriority_Delete(RValue& result, RValue* args, bool max)
{
    // The container releases result and sets it to 0 before it checks for entries. That is why
    // deleting from an empty queue gives 0, whereas finding in one leaves result untouched.
    CDS_Priority* priority = DsPriorityArg(args);
    if (!priority)
        return;
    if (max)
        priority->DeleteMax(&result);
    else
        priority->DeleteMin(&result);
}

void F_DsPriorityDeleteMin(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DsPriority_Delete(result, args, false);
}

void F_DsPriorityFindMin(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    CDS_Priority* priority = DsPriorityArg(args);
    if (RValue* found = priority ? priority->FindMin() : nullptr)
        DsResult_Copy(result, found);
}

void F_DsPriorityDeleteMax(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DsPriority_Delete(result, args, true);
}

void F_DsPriorityFindMax(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    CDS_Priority* priority = DsPriorityArg(args);
    if (RValue* found = priority ? priority->FindMax() : nullptr)
        DsResult_Copy(result, found);
}

void F_DsPriorityWrite(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    CDS_Priority* priority = DsPriorityArg(args);
    if (!priority)
        return;
    // Write allocates the text for its caller, so it is freed here, after the result string has
    // been set from it. A null text gives an empty string.
    char* text = nullptr;
    priority->Write(&text);
    RValue_SetString(&result, text ? text : "");
    MemoryManager::Free(text);
}

// The legacy flag is read as a bool here, not as a positive integer.
void F_DsPriorityRead(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    CDS_Priority* priority = DsPriorityArg(args);
    // The kind is tested before str is touched, since the field is only a string for that kind.
    // Anything but a string with text leaves the queue as it was.
    if (!priority || RValue_Kind(&args[1]) != VALUE_STRING || !args[1].str || !args[1].str->text)
        return;
    // argc is tested first, so args[2] is not read in a two-argument call, where legacy is false.
    priority->Read(args[1].str->text, argc == 3 && ZyGetBool(args, 2));
}
