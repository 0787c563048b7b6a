// The ds_queue builtins.
#include "core/argument_getters.h"
#include "core/rvalue.h"
#include "data/ds_builtins.h"
#include "data/ds_queue.h"
#include "data/ds_tables.h"

static void DsBuiltin_SetReal(RValue& result, double value)
{
    RValue_Release(&result);
    result.real = value;
    result.kind = VALUE_REAL;
}

void F_DsQueueCreate(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    DsBuiltin_SetReal(result, DsQueue_Create());
}

void F_DsQueueClear(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Queue* queue = DsQueue_GetOrError(ZyGetInt32(args, 0)))
        queue->Clear();
}

void F_DsQueueSize(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Queue* queue = DsQueue_GetOrError(ZyGetInt32(args, 0)))
        DsBuiltin_SetReal(result, queue->Size());
}

// Values 1, 2, ... in order; none at all is no error.
void F_DsQueueEnqueue(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    CDS_Queue* queue = DsQueue_GetOrError(ZyGetInt32(args, 0));
    for (int i = 1; queue && i < argc; ++i)
        queue->Enqueue(&args[i]);
}

// The value leaving; its slot keeps any pointer it owns. Undefined when empty.
void F_DsQueueDequeue(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    CDS_Queue* queue = DsQueue_GetOrError(ZyGetInt32(args, 0));
    RValue* slot = queue ? queue->Dequeue() : nullptr;
    if (!slot)
        return;
    RValue_Assign(&result, slot);
    if (RValue_Kind(&result) == VALUE_PTR)
        result.flags &= ~RVALUE_FLAG_OWNED;
}
