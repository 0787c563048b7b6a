// Registration of the data-structure and miscellaneous builtins built so far.
#include "data/builtin_registration.h"

#include "data/ds_builtins.h"
#include "script/builtin_table.h"
#include "script/call_stack.h"

// The family's order: precision and ds_exists, stacks, queues, lists, maps, priorities, grids.
void DS_RegisterFunctions()
{
    Code_Function_Add("ds_set_precision", F_DsSetPrecision, 1, true);
    Code_Function_Add("ds_exists", F_DsExists, 2, true);

    Code_Function_Add("ds_queue_create", F_DsQueueCreate, 0, true);
    Code_Function_Add("ds_queue_clear", F_DsQueueClear, 1, true);
    Code_Function_Add("ds_queue_size", F_DsQueueSize, 1, true);
    Code_Function_Add("ds_queue_enqueue", F_DsQueueEnqueue, -1, true);
    Code_Function_Add("ds_queue_dequeue", F_DsQueueDequeue, 1, true);

    Code_Function_Add("ds_list_create", F_DsListCreate, 0, true);
    Code_Function_Add("ds_list_destroy", F_DsListDestroy, 1, true);
    Code_Function_Add("ds_list_clear", F_DsListClear, 1, true);
    Code_Function_Add("ds_list_copy", F_DsListCopy, 2, true);
    Code_Function_Add("ds_list_size", F_DsListSize, 1, true);
    Code_Function_Add("ds_list_empty", F_DsListEmpty, 1, true);
    Code_Function_Add("ds_list_add", F_DsListAdd, -1, true);
    Code_Function_Add("ds_list_insert", F_DsListInsert, 3, true);
    Code_Function_Add("ds_list_replace", F_DsListReplace, 3, true);
    Code_Function_Add("ds_list_delete", F_DsListDelete, 2, true);
    Code_Function_Add("ds_list_find_index", F_DsListFindIndex, 2, true);
    Code_Function_Add("ds_list_find_value", F_DsListFindValue, 2, true);
    Code_Function_Add("ds_list_is_map", F_DsListIsMap, 2, true);
    Code_Function_Add("ds_list_is_list", F_DsListIsList, 2, true);
    Code_Function_Add("ds_list_mark_as_list", F_DsListMarkAsList, 2, true);
    Code_Function_Add("ds_list_mark_as_map", F_DsListMarkAsMap, 2, true);
    Code_Function_Add("ds_list_sort", F_DsListSort, 2, true);
    Code_Function_Add("ds_list_shuffle", F_DsListShuffle, 1, true);
    Code_Function_Add("ds_list_write", F_DsListWrite, 1, true);
    Code_Function_Add("ds_list_read", F_DsListRead, 2, true);
    Code_Function_Add("ds_list_set", F_DsListSet, 3, true);
    Code_Function_Add("ds_list_set_post", F_DsListSetPost, 3, true);
    Code_Function_Add("ds_list_set_pre", F_DsListSetPre, 3, true);

    Code_Function_Add("ds_map_create", F_DsMapCreate, 0, true);
    Code_Function_Add("ds_map_destroy", F_DsMapDestroy, 1, true);
    Code_Function_Add("ds_map_clear", F_DsMapClear, 1, true);
    Code_Function_Add("ds_map_copy", F_DsMapCopy, 2, true);
    Code_Function_Add("ds_map_size", F_DsMapSize, 1, true);
    Code_Function_Add("ds_map_empty", F_DsMapEmpty, 1, true);
    Code_Function_Add("ds_map_add", F_DsMapAdd, 3, true);
    Code_Function_Add("ds_map_set", F_DsMapSet, 3, true);
    Code_Function_Add("ds_map_set_pre", F_DsMapSetPre, 3, true);
    Code_Function_Add("ds_map_set_post", F_DsMapSetPost, 3, true);
    Code_Function_Add("ds_map_add_list", F_DsMapAddList, 3, true);
    Code_Function_Add("ds_map_add_map", F_DsMapAddMap, 3, true);
    Code_Function_Add("ds_map_replace", F_DsMapReplace, 3, true);
    Code_Function_Add("ds_map_replace_list", F_DsMapReplaceList, 3, true);
    Code_Function_Add("ds_map_replace_map", F_DsMapReplaceMap, 3, true);
    Code_Function_Add("ds_map_delete", F_DsMapDelete, 2, true);
    Code_Function_Add("ds_map_exists", F_DsMapExists, 2, true);
    Code_Function_Add("ds_map_keys_to_array", F_DsMapKeysToArray, -1, true);
    Code_Function_Add("ds_map_values_to_array", F_DsMapValuesToArray, -1, true);
    Code_Function_Add("ds_map_find_value", F_DsMapFindValue, 2, true);
    Code_Function_Add("ds_map_is_map", F_DsMapIsMap, 2, true);
    Code_Function_Add("ds_map_is_list", F_DsMapIsList, 2, true);
    Code_Function_Add("ds_map_find_previous", F_DsMapFindPrevious, 2, true);
    Code_Function_Add("ds_map_find_next", F_DsMapFindNext, 2, true);
    Code_Function_Add("ds_map_find_first", F_DsMapFindFirst, 1, true);
    Code_Function_Add("ds_map_find_last", F_DsMapFindLast, 1, true);
    Code_Function_Add("ds_map_write", F_DsMapWrite, 1, true);
    Code_Function_Add("ds_map_read", F_DsMapRead, 2, true);
    Code_Function_Add("ds_map_secure_save", F_DsMapSecureSave, 2, true);
    Code_Function_Add("ds_map_secure_load", F_DsMapSecureLoad, 1, true);
    Code_Function_Add("ds_map_secure_load_buffer", F_DsMapSecureLoadBuffer, 1, true);
    Code_Function_Add("ds_map_secure_save_buffer", F_DsMapSecureSaveBuffer, 2, true);
}

void Misc_RegisterFunctions()
{
    Code_Function_Add("debug_get_callstack", F_DebugGetCallstack, -1, true);
}
