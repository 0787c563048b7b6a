// The ds_stack builtins and the direct push and pop entries of compiled code.
#include "core/builtin_record.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "data/ds_builtin_results.h"
#include "data/ds_builtins.h"
#include "data/ds_native.h"
#include "data/ds_stack.h"
#include "script/runtime_error.h"

// Lets scripts create, change, read and destroy stacks by index. Apart from create and destroy,
// the entries look the stack up through DsStack_GetOrError, which raises the error and gives null,
// so a bad index changes nothing. The overloads without a result argument serve direct calls: push
// takes value pointers, and pop hands back a pointer.
static CDS_Stack* DsStackArg(RValue* args)
{
    return DsStack_GetOrError(DsArg_Index(args, 0));
}

void F_DsStackCreate(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    BuiltinResult_Real(result, DsStack_Create());
}

// An empty slot raises as well as an index outside the table.
void F_DsStackDestroy(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DsTable_Destroy(DS_KIND_STACK, ZyGetInt32(args, 0));
}

void F_DsStackClear(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Stack* stack = DsStackArg(args))
        stack->Clear();
}

void F_DsStackCopy(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // The destination is looked up first, so two bad indexes raise one error, for the destination.
    CDS_Stack* destination = DsStackArg(args);
    if (!destination)
        return;
    if (CDS_Stack* source = DsStack_GetOrError(ZyGetInt32(args, 1)))
        destination->Copy(source);
}

void F_DsStackSize(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Stack* stack = DsStackArg(args))
        BuiltinResult_Real(result, stack->Size());
}

void F_DsStackEmpty(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Stack* stack = DsStackArg(args))
        BuiltinResult_Real(result, stack->Empty() ? 1 : 0);
}

// The values go on in argument order, the last on top; the index alone is refused like a bad index.
void F_DsStackPush(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc < 2) {
        RaiseError("Data structure with index does not exist.");
        return;
    }
    CDS_Stack* stack = DsStackArg(args);
    // A missing stack ends the loop before the first push. With argc 3, args[1] goes on first and
    // args[2] ends on top.
    for (int i = 1; stack && i < argc; ++i)
        stack->Push(&args[i]);
}

void F_DsStackPush(int argc, RValue** values)
{
    if (argc < 2) {
        RaiseError("Data structure with index does not exist.");
        return;
    }
    CDS_Stack* stack = DsStack_GetOrError(DsArg_Index(values[0], 0));
    for (int i = 1; stack && i < argc; ++i)
        stack->Push(values[i]);
}

// The value leaving; its slot keeps any pointer it owns. Undefined when empty.
void F_DsStackPop(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    CDS_Stack* stack = DsStackArg(args);
    if (RValue* slot = stack ? stack->Pop() : nullptr)
        DsResult_Copy(result, slot);
}

RValue* F_DsStackPop(int32_t index)
{
    static RValue s_undefined = {{0}, 0, VALUE_UNDEFINED};
    CDS_Stack* stack = DsStack_GetOrError(index);
    if (!stack)
        return nullptr;
    // This is the popped slot itself, inside the stack's array, so it must be used before the next
    // push or clear.
    RValue* slot = stack->Pop();
    if (slot)
        return slot;
    // Null means a bad index, this value an empty stack. It is shared and handed out writable, so
    // its kind is set again in case a caller changed it.
    s_undefined.kind = VALUE_UNDEFINED;
    return &s_undefined;
}

void F_DsStackTop(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    CDS_Stack* stack = DsStackArg(args);
    if (RValue* slot = stack ? stack->Top() : nullptr)
        DsResult_Copy(result, slot);
}

void F_DsStackWrite(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    CDS_Stack* stack = DsStackArg(args);
    if (!stack)
        return;
    char* text = nullptr;
    stack->Write(&text);
    RValue_SetString(&result, text ? text : "");
    // Write hands over ownership of the text, so it is freed here once the result is set.
    MemoryManager::Free(text);
}

void F_DsStackRead(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    CDS_Stack* stack = DsStackArg(args);
    if (!stack || RValue_Kind(&args[1]) != VALUE_STRING || !args[1].str || !args[1].str->text)
        return;
    // The legacy form needs exactly three arguments and a third above zero. A refused text leaves
    // the stack as it was.
    stack->Read(args[1].str->text, argc == 3 && ZyGetInt32(args, 2) > 0);
}
