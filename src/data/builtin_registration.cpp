// Registration of the data-structure and miscellaneous builtins built so far.
#include "data/data_setup.h"

#include "core/gc.h"
#include "core/run_state.h"
#include "data/date_builtins.h"
#include "data/ds_builtins.h"
#include "data/misc_builtins.h"
#include "script/builtin_table.h"

// The family's order: precision and ds_exists, stacks, queues, lists, maps, priorities, grids.
void DS_RegisterFunctions()
{
    // Neither of these two belongs to one container. The precision call takes just a number, and
    // ds_exists needs a kind beside the id, because each kind of structure numbers its own ids: a
    // list 0 and a map 0 can exist together.
    Code_Function_Add("ds_set_precision", F_DsSetPrecision, 1, true);
    Code_Function_Add("ds_exists", F_DsExists, 2, true);

    // The six container groups repeat a common pattern: destroy, and the write to a string, take
    // the id alone, while copy takes two ids and read takes an id and a string. A new container
    // kind would follow the same counts.
    Code_Function_Add("ds_stack_create", F_DsStackCreate, 0, true);
    Code_Function_Add("ds_stack_destroy", F_DsStackDestroy, 1, true);
    Code_Function_Add("ds_stack_clear", F_DsStackClear, 1, true);
    Code_Function_Add("ds_stack_copy", F_DsStackCopy, 2, true);
    Code_Function_Add("ds_stack_size", F_DsStackSize, 1, true);
    Code_Function_Add("ds_stack_empty", F_DsStackEmpty, 1, true);
    // The count is -1 in place of a fixed number, since one call may push several values after the
    // id.
    Code_Function_Add("ds_stack_push", F_DsStackPush, -1, true);
    Code_Function_Add("ds_stack_pop", F_DsStackPop, 1, true);
    Code_Function_Add("ds_stack_top", F_DsStackTop, 1, true);
    Code_Function_Add("ds_stack_write", F_DsStackWrite, 1, true);
    Code_Function_Add("ds_stack_read", F_DsStackRead, 2, true);

    // Same shape as the stack rows, except that a queue can be looked at from both ends, through
    // head and tail, where a stack has just its top.
    Code_Function_Add("ds_queue_create", F_DsQueueCreate, 0, true);
    Code_Function_Add("ds_queue_destroy", F_DsQueueDestroy, 1, true);
    Code_Function_Add("ds_queue_clear", F_DsQueueClear, 1, true);
    Code_Function_Add("ds_queue_copy", F_DsQueueCopy, 2, true);
    Code_Function_Add("ds_queue_size", F_DsQueueSize, 1, true);
    Code_Function_Add("ds_queue_empty", F_DsQueueEmpty, 1, true);
    // As with ds_stack_push, -1 leaves the number of values open.
    Code_Function_Add("ds_queue_enqueue", F_DsQueueEnqueue, -1, true);
    Code_Function_Add("ds_queue_dequeue", F_DsQueueDequeue, 1, true);
    Code_Function_Add("ds_queue_head", F_DsQueueHead, 1, true);
    Code_Function_Add("ds_queue_tail", F_DsQueueTail, 1, true);
    Code_Function_Add("ds_queue_write", F_DsQueueWrite, 1, true);
    Code_Function_Add("ds_queue_read", F_DsQueueRead, 2, true);

    // Lists are addressed by position, so their element calls carry an index after the id.
    Code_Function_Add("ds_list_create", F_DsListCreate, 0, true);
    Code_Function_Add("ds_list_destroy", F_DsListDestroy, 1, true);
    Code_Function_Add("ds_list_clear", F_DsListClear, 1, true);
    Code_Function_Add("ds_list_copy", F_DsListCopy, 2, true);
    Code_Function_Add("ds_list_size", F_DsListSize, 1, true);
    Code_Function_Add("ds_list_empty", F_DsListEmpty, 1, true);
    // Add appends any number of values, hence -1; insert and replace below have a fixed count of
    // 3, for id, position and one value.
    Code_Function_Add("ds_list_add", F_DsListAdd, -1, true);
    Code_Function_Add("ds_list_insert", F_DsListInsert, 3, true);
    Code_Function_Add("ds_list_replace", F_DsListReplace, 3, true);
    Code_Function_Add("ds_list_delete", F_DsListDelete, 2, true);
    // The second argument differs between these two: find_index takes a value and gives a
    // position, find_value takes a position and gives a value.
    Code_Function_Add("ds_list_find_index", F_DsListFindIndex, 2, true);
    Code_Function_Add("ds_list_find_value", F_DsListFindValue, 2, true);
    // The is_ pair asks about the entry at a position, and the mark_as_ pair declares what it
    // holds. An entry that refers to another list or map is stored as an id, so the mark is what
    // tells it from an ordinary number.
    Code_Function_Add("ds_list_is_map", F_DsListIsMap, 2, true);
    Code_Function_Add("ds_list_is_list", F_DsListIsList, 2, true);
    Code_Function_Add("ds_list_mark_as_list", F_DsListMarkAsList, 2, true);
    Code_Function_Add("ds_list_mark_as_map", F_DsListMarkAsMap, 2, true);
    Code_Function_Add("ds_list_sort", F_DsListSort, 2, true);
    Code_Function_Add("ds_list_shuffle", F_DsListShuffle, 1, true);
    Code_Function_Add("ds_list_write", F_DsListWrite, 1, true);
    Code_Function_Add("ds_list_read", F_DsListRead, 2, true);
    // The plain, _post and _pre forms take the same three arguments, so a call can move between
    // them without reshaping its arguments. Maps and grids have the same trio.
    Code_Function_Add("ds_list_set", F_DsListSet, 3, true);
    Code_Function_Add("ds_list_set_post", F_DsListSetPost, 3, true);
    Code_Function_Add("ds_list_set_pre", F_DsListSetPre, 3, true);

    // Maps are addressed by key, so the second argument of the element calls is a key where lists
    // have a position.
    Code_Function_Add("ds_map_create", F_DsMapCreate, 0, true);
    Code_Function_Add("ds_map_destroy", F_DsMapDestroy, 1, true);
    Code_Function_Add("ds_map_clear", F_DsMapClear, 1, true);
    Code_Function_Add("ds_map_copy", F_DsMapCopy, 2, true);
    Code_Function_Add("ds_map_size", F_DsMapSize, 1, true);
    Code_Function_Add("ds_map_empty", F_DsMapEmpty, 1, true);
    // Add and set share the shape id, key, value but have separate handlers, because add leaves an
    // existing key alone while set overwrites it.
    Code_Function_Add("ds_map_add", F_DsMapAdd, 3, true);
    Code_Function_Add("ds_map_set", F_DsMapSet, 3, true);
    Code_Function_Add("ds_map_set_pre", F_DsMapSetPre, 3, true);
    Code_Function_Add("ds_map_set_post", F_DsMapSetPost, 3, true);
    // These take the same three arguments as ds_map_add, with the id of a list or map as the
    // value; the separate names carry the kind of the nested structure, which a bare id can't
    // show.
    Code_Function_Add("ds_map_add_list", F_DsMapAddList, 3, true);
    Code_Function_Add("ds_map_add_map", F_DsMapAddMap, 3, true);
    Code_Function_Add("ds_map_replace", F_DsMapReplace, 3, true);
    Code_Function_Add("ds_map_replace_list", F_DsMapReplaceList, 3, true);
    Code_Function_Add("ds_map_replace_map", F_DsMapReplaceMap, 3, true);
    Code_Function_Add("ds_map_delete", F_DsMapDelete, 2, true);
    Code_Function_Add("ds_map_exists", F_DsMapExists, 2, true);
    // The count is open because an array to fill may follow the map id or be left out.
    Code_Function_Add("ds_map_keys_to_array", F_DsMapKeysToArray, -1, true);
    Code_Function_Add("ds_map_values_to_array", F_DsMapValuesToArray, -1, true);
    Code_Function_Add("ds_map_find_value", F_DsMapFindValue, 2, true);
    Code_Function_Add("ds_map_is_map", F_DsMapIsMap, 2, true);
    Code_Function_Add("ds_map_is_list", F_DsMapIsList, 2, true);
    // Previous and next step from a given key and so take two arguments; first and last need just
    // the map.
    Code_Function_Add("ds_map_find_previous", F_DsMapFindPrevious, 2, true);
    Code_Function_Add("ds_map_find_next", F_DsMapFindNext, 2, true);
    Code_Function_Add("ds_map_find_first", F_DsMapFindFirst, 1, true);
    Code_Function_Add("ds_map_find_last", F_DsMapFindLast, 1, true);
    Code_Function_Add("ds_map_write", F_DsMapWrite, 1, true);
    Code_Function_Add("ds_map_read", F_DsMapRead, 2, true);
    // Saving needs a map and a destination, while loading takes only the source and returns a new
    // map. The _buffer pair keeps those counts, with a buffer id in place of the file name.
    Code_Function_Add("ds_map_secure_save", F_DsMapSecureSave, 2, true);
    Code_Function_Add("ds_map_secure_load", F_DsMapSecureLoad, 1, true);
    Code_Function_Add("ds_map_secure_load_buffer", F_DsMapSecureLoadBuffer, 1, true);
    Code_Function_Add("ds_map_secure_save_buffer", F_DsMapSecureSaveBuffer, 2, true);

    // A priority queue holds each value with a priority, which is why the calls below come in
    // versions that start from a value and versions that start from an extreme.
    Code_Function_Add("ds_priority_create", F_DsPriorityCreate, 0, true);
    Code_Function_Add("ds_priority_destroy", F_DsPriorityDestroy, 1, true);
    Code_Function_Add("ds_priority_clear", F_DsPriorityClear, 1, true);
    Code_Function_Add("ds_priority_copy", F_DsPriorityCopy, 2, true);
    Code_Function_Add("ds_priority_size", F_DsPrioritySize, 1, true);
    Code_Function_Add("ds_priority_empty", F_DsPriorityEmpty, 1, true);
    // Both rows take id, value and priority, in that order.
    Code_Function_Add("ds_priority_add", F_DsPriorityAdd, 3, true);
    Code_Function_Add("ds_priority_change_priority", F_DsPriorityChangePriority, 3, true);
    // Here the caller names the value, so two arguments are needed; the min and max rows after
    // them pick the value by its priority and need only the id.
    Code_Function_Add("ds_priority_find_priority", F_DsPriorityFindPriority, 2, true);
    Code_Function_Add("ds_priority_delete_value", F_DsPriorityDeleteValue, 2, true);
    Code_Function_Add("ds_priority_delete_min", F_DsPriorityDeleteMin, 1, true);
    Code_Function_Add("ds_priority_find_min", F_DsPriorityFindMin, 1, true);
    Code_Function_Add("ds_priority_delete_max", F_DsPriorityDeleteMax, 1, true);
    Code_Function_Add("ds_priority_find_max", F_DsPriorityFindMax, 1, true);
    Code_Function_Add("ds_priority_write", F_DsPriorityWrite, 1, true);
    Code_Function_Add("ds_priority_read", F_DsPriorityRead, 2, true);

    // Unlike the other containers, a grid has its size fixed at creation, so create takes a width
    // and a height, and the width and height queries stand where the others have size and empty.
    Code_Function_Add("ds_grid_create", F_DsGridCreate, 2, true);
    Code_Function_Add("ds_grid_destroy", F_DsGridDestroy, 1, true);
    Code_Function_Add("ds_grid_copy", F_DsGridCopy, 2, true);
    Code_Function_Add("ds_grid_resize", F_DsGridResize, 3, true);
    Code_Function_Add("ds_grid_width", F_DsGridWidth, 1, true);
    Code_Function_Add("ds_grid_height", F_DsGridHeight, 1, true);
    // Clearing a grid keeps its cells and fills them, so it needs a value as well as the id, where
    // the other clears take the id alone.
    Code_Function_Add("ds_grid_clear", F_DsGridClear, 2, true);
    // Single-cell writes take id, x, y and value: 4, against 3 for a list or map, because a cell
    // needs two coordinates.
    Code_Function_Add("ds_grid_set", F_DsGridSet, 4, true);
    Code_Function_Add("ds_grid_set_pre", F_DsGridSetPre, 4, true);
    Code_Function_Add("ds_grid_set_post", F_DsGridSetPost, 4, true);
    Code_Function_Add("ds_grid_add", F_DsGridAdd, 4, true);
    Code_Function_Add("ds_grid_multiply", F_DsGridMultiply, 4, true);
    // A region is given by two corners: id, x1, y1, x2, y2 and the value make 6.
    Code_Function_Add("ds_grid_set_region", F_DsGridSetRegion, 6, true);
    Code_Function_Add("ds_grid_add_region", F_DsGridAddRegion, 6, true);
    Code_Function_Add("ds_grid_multiply_region", F_DsGridMultiplyRegion, 6, true);
    // A disk is given by centre and radius: id, x, y, radius and the value make 5, one fewer than
    // a region.
    Code_Function_Add("ds_grid_set_disk", F_DsGridSetDisk, 5, true);
    Code_Function_Add("ds_grid_add_disk", F_DsGridAddDisk, 5, true);
    Code_Function_Add("ds_grid_multiply_disk", F_DsGridMultiplyDisk, 5, true);
    // The operand is a region of another grid: two ids, four corner numbers and the two
    // coordinates of the destination make 8.
    Code_Function_Add("ds_grid_set_grid_region", F_DsGridSetGridRegion, 8, true);
    Code_Function_Add("ds_grid_add_grid_region", F_DsGridAddGridRegion, 8, true);
    Code_Function_Add("ds_grid_multiply_grid_region", F_DsGridMultiplyGridRegion, 8, true);
    Code_Function_Add("ds_grid_get", F_DsGridGet, 3, true);
    // Region queries drop the value from the region shape, leaving the id and four corner numbers:
    // 5.
    Code_Function_Add("ds_grid_get_sum", F_DsGridGetSum, 5, true);
    Code_Function_Add("ds_grid_get_max", F_DsGridGetMax, 5, true);
    Code_Function_Add("ds_grid_get_min", F_DsGridGetMin, 5, true);
    Code_Function_Add("ds_grid_get_mean", F_DsGridGetMean, 5, true);
    // Likewise, the disk shape without its value leaves 4.
    Code_Function_Add("ds_grid_get_disk_sum", F_DsGridGetDiskSum, 4, true);
    Code_Function_Add("ds_grid_get_disk_max", F_DsGridGetDiskMax, 4, true);
    Code_Function_Add("ds_grid_get_disk_min", F_DsGridGetDiskMin, 4, true);
    Code_Function_Add("ds_grid_get_disk_mean", F_DsGridGetDiskMean, 4, true);
    // A search takes the region plus the value sought, 6 again. The position comes back through
    // two calls, one for x and one for y, as each returns a single number.
    Code_Function_Add("ds_grid_value_exists", F_DsGridValueExists, 6, true);
    Code_Function_Add("ds_grid_value_x", F_DsGridValueX, 6, true);
    Code_Function_Add("ds_grid_value_y", F_DsGridValueY, 6, true);
    // The same search within a disk, so 5 arguments.
    Code_Function_Add("ds_grid_value_disk_exists", F_DsGridValueDiskExists, 5, true);
    Code_Function_Add("ds_grid_value_disk_x", F_DsGridValueDiskX, 5, true);
    Code_Function_Add("ds_grid_value_disk_y", F_DsGridValueDiskY, 5, true);
    Code_Function_Add("ds_grid_shuffle", F_DsGridShuffle, 1, true);
    Code_Function_Add("ds_grid_write", F_DsGridWrite, 1, true);
    Code_Function_Add("ds_grid_read", F_DsGridRead, 2, true);
    // Sorting takes the grid, the column to sort by and the direction, one argument more than
    // ds_list_sort, which has no column to choose.
    Code_Function_Add("ds_grid_sort", F_DsGridSort, 3, true);
}

// Game files of major version 1 get no collector controls.
void Misc_RegisterFunctions()
{
    // Tested once, when this function runs, so the flag must be set from the game file beforehand;
    // changing it later neither adds nor removes these names.
    if (GameData_NewFormat) {
        Code_Function_Add("gc_collect", F_GcCollect, 0, true);
        Code_Function_Add("gc_enable", F_GcEnable, 1, true);
        Code_Function_Add("gc_is_enabled", F_GcIsEnabled, 0, true);
        Code_Function_Add("gc_get_stats", F_GcGetStats, 0, true);
        Code_Function_Add("gc_target_frame_time", F_GcTargetFrameTime, 1, true);
        Code_Function_Add("gc_get_target_frame_time", F_GcGetTargetFrameTime, 1, true);
    }
}

// Stands outside the format test of Misc_RegisterFunctions, so the date builtins are registered
// for either kind of game file.
void Misc_RegisterDateFunctions()
{
    Code_Function_Add("date_current_datetime", F_DateCurrentDatetime, 0, true);
    // Create and valid take the same six parts, from year down to second, so a script can check a
    // set of numbers and then build the date from it unchanged.
    Code_Function_Add("date_create_datetime", F_DateCreateDatetime, 6, true);
    Code_Function_Add("date_valid_datetime", F_DateValidDatetime, 6, true);
    // Each increment takes a date and an amount. The unit is in the name because years and months
    // vary in length and can't be added as a fixed number of days.
    Code_Function_Add("date_inc_year", F_DateIncYear, 2, true);
    Code_Function_Add("date_inc_month", F_DateIncMonth, 2, true);
    Code_Function_Add("date_inc_week", F_DateIncWeek, 2, true);
    Code_Function_Add("date_inc_day", F_DateIncDay, 2, true);
    Code_Function_Add("date_inc_hour", F_DateIncHour, 2, true);
    Code_Function_Add("date_inc_minute", F_DateIncMinute, 2, true);
    Code_Function_Add("date_inc_second", F_DateIncSecond, 2, true);
    // The getters take one date value and extract one part of it, so reading a full date and time
    // takes several calls.
    Code_Function_Add("date_get_year", F_DateGetYear, 1, true);
    Code_Function_Add("date_get_month", F_DateGetMonth, 1, true);
    Code_Function_Add("date_get_week", F_DateGetWeek, 1, true);
    Code_Function_Add("date_get_day", F_DateGetDay, 1, true);
    Code_Function_Add("date_get_hour", F_DateGetHour, 1, true);
    Code_Function_Add("date_get_minute", F_DateGetMinute, 1, true);
    Code_Function_Add("date_get_second", F_DateGetSecond, 1, true);
    Code_Function_Add("date_get_weekday", F_DateGetWeekday, 1, true);
    Code_Function_Add("date_get_day_of_year", F_DateGetDayOfYear, 1, true);
    Code_Function_Add("date_get_hour_of_year", F_DateGetHourOfYear, 1, true);
    Code_Function_Add("date_get_minute_of_year", F_DateGetMinuteOfYear, 1, true);
    Code_Function_Add("date_get_second_of_year", F_DateGetSecondOfYear, 1, true);
    // A span takes two dates and is given in the unit of its name.
    Code_Function_Add("date_year_span", F_DateYearSpan, 2, true);
    Code_Function_Add("date_month_span", F_DateMonthSpan, 2, true);
    Code_Function_Add("date_week_span", F_DateWeekSpan, 2, true);
    Code_Function_Add("date_day_span", F_DateDaySpan, 2, true);
    Code_Function_Add("date_hour_span", F_DateHourSpan, 2, true);
    Code_Function_Add("date_minute_span", F_DateMinuteSpan, 2, true);
    Code_Function_Add("date_second_span", F_DateSecondSpan, 2, true);
    // Three comparisons of the same two arguments: the whole value, the day part alone and the
    // time part alone.
    Code_Function_Add("date_compare_datetime", F_DateCompareDatetime, 2, true);
    Code_Function_Add("date_compare_date", F_DateCompareDate, 2, true);
    Code_Function_Add("date_compare_time", F_DateCompareTime, 2, true);
    // These two split a date value into its day part and its time part, each still usable as a
    // date value.
    Code_Function_Add("date_date_of", F_DateDateOf, 1, true);
    Code_Function_Add("date_time_of", F_DateTimeOf, 1, true);
    Code_Function_Add("date_datetime_string", F_DateDatetimeString, 1, true);
    Code_Function_Add("date_date_string", F_DateDateString, 1, true);
    Code_Function_Add("date_time_string", F_DateTimeString, 1, true);
    Code_Function_Add("date_days_in_month", F_DateDaysInMonth, 1, true);
    Code_Function_Add("date_days_in_year", F_DateDaysInYear, 1, true);
    Code_Function_Add("date_leap_year", F_DateLeapYear, 1, true);
    Code_Function_Add("date_is_today", F_DateIsToday, 1, true);
    // The setter changes a setting shared by the date builtins, so it takes no date, and the
    // getter takes nothing at all.
    Code_Function_Add("date_set_timezone", F_DateSetTimezone, 1, true);
    Code_Function_Add("date_get_timezone", F_DateGetTimezone, 0, true);
}

// Registered whatever GameData_NewFormat holds, unlike the collector rows.
void Misc_RegisterExtensionFunctions()
{
    Code_Function_Add("extension_get_string", F_ExtensionGetString, 2, true);
}
