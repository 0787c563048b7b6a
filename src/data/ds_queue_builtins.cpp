// The ds_queue builtins.
#include "core/builtin_record.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "data/ds_builtin_results.h"
#include "data/ds_builtins.h"
#include "data/ds_native.h"
#include "data/ds_queue.h"

// Exposes the queue to scripts: DsQueueArg resolves the handle in argument 0, raising and giving
// null when it is bad, and the builtin then makes its call on the CDS_Queue. Creating and
// destroying go through the handle table. Dequeue, head and tail receive a pointer to a slot
// inside the queue and copy from it at once into result, which stays as it came when the queue is
// empty.
static CDS_Queue* DsQueueArg(RValue* args)
{
    return DsQueue_GetOrError(DsArg_Index(args, 0));
}

void F_DsQueueCreate(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    BuiltinResult_Real(result, DsQueue_Create());
}

// An empty slot raises as well as an index outside the table.
void F_DsQueueDestroy(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DsTable_Destroy(DS_KIND_QUEUE, ZyGetInt32(args, 0));
}

void F_DsQueueClear(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Queue* queue = DsQueueArg(args))
        queue->Clear();
}

void F_DsQueueCopy(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    CDS_Queue* destination = DsQueueArg(args);
    if (!destination)
        return;
    // Reached only with a good destination, so a bad source raises with the destination still
    // unchanged.
    if (CDS_Queue* source = DsQueue_GetOrError(ZyGetInt32(args, 1)))
        destination->Copy(source);
}

void F_DsQueueSize(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Queue* queue = DsQueueArg(args))
        BuiltinResult_Real(result, queue->Size());
}

void F_DsQueueEmpty(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Queue* queue = DsQueueArg(args))
        BuiltinResult_Real(result, queue->Empty() ? 1 : 0);
}

// Values 1, 2, ... in order; none at all is no error.
void F_DsQueueEnqueue(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    CDS_Queue* queue = DsQueueArg(args);
    // Argument 0 is the handle, so values start at 1: a call with the handle, 5 and 6 enqueues 5
    // and then 6. The queue test in the condition skips the loop for a bad handle.
    for (int i = 1; queue && i < argc; ++i)
        queue->Enqueue(&args[i]);
}

// The value leaving; its slot keeps any pointer it owns. Undefined when empty.
void F_DsQueueDequeue(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // The slot is only good until the next enqueue, which may resize the array, so the value is
    // copied out before returning.
    CDS_Queue* queue = DsQueueArg(args);
    if (RValue* slot = queue ? queue->Dequeue() : nullptr)
        DsResult_Copy(result, slot);
}

void F_DsQueueHead(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    CDS_Queue* queue = DsQueueArg(args);
    if (RValue* slot = queue ? queue->Head() : nullptr)
        DsResult_Copy(result, slot);
}

void F_DsQueueTail(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // This is the newest item, the one that would leave last; it stays in the queue.
    CDS_Queue* queue = DsQueueArg(args);
    if (RValue* slot = queue ? queue->Tail() : nullptr)
        DsResult_Copy(result, slot);
}

void F_DsQueueWrite(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    CDS_Queue* queue = DsQueueArg(args);
    if (!queue)
        return;
    char* text = nullptr;
    // The text is this function's to free, once the result string has been set.
    queue->Write(&text);
    RValue_SetString(&result, text ? text : "");
    MemoryManager::Free(text);
}

void F_DsQueueRead(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    CDS_Queue* queue = DsQueueArg(args);
    if (!queue || RValue_Kind(&args[1]) != VALUE_STRING || !args[1].str || !args[1].str->text)
        return;
    // Legacy needs exactly three arguments and a positive integer: 1 or 2 turns it on, 0 or -1
    // does not.
    queue->Read(args[1].str->text, argc == 3 && ZyGetInt32(args, 2) > 0);
}
