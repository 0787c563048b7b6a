// Registration of the data-structure and miscellaneous builtins built so far.
#include "data/builtin_registration.h"

#include "data/ds_builtins.h"
#include "script/builtin_table.h"
#include "script/call_stack.h"

void DS_RegisterFunctions()
{
    Code_Function_Add("ds_list_destroy", F_DsListDestroy, 1, true);
    Code_Function_Add("ds_map_destroy", F_DsMapDestroy, 1, true);
    Code_Function_Add("ds_queue_create", F_DsQueueCreate, 0, true);
    Code_Function_Add("ds_queue_clear", F_DsQueueClear, 1, true);
    Code_Function_Add("ds_queue_size", F_DsQueueSize, 1, true);
    Code_Function_Add("ds_queue_enqueue", F_DsQueueEnqueue, -1, true);
    Code_Function_Add("ds_queue_dequeue", F_DsQueueDequeue, 1, true);
}

void Misc_RegisterFunctions()
{
    Code_Function_Add("debug_get_callstack", F_DebugGetCallstack, -1, true);
}
