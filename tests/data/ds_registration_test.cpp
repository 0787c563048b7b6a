// The order in which the ds and JSON builtins enter the function table, which fixes their indices.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data/data_setup.h"
#include "ds_builtin_call.h"
#include "script/builtin_table.h"

namespace {

// Runs registration functions against an empty builtin table and checks the order of the names
// they add, since a function's row is its index. The helper empties the global table, calls the
// given function, copies the names out row by row and empties the table again, so each call sees
// only its own registrations and leaves none behind. The test then compares expected name lists
// with the positions found, family by family, each one starting where the last ended. Inserting,
// dropping or moving a name shifts the rows after it and shows up as a mismatch.
std::vector<std::string> RegisteredBy(void (*registration)())
{
    Code_Function_Free();
    registration();
    std::vector<std::string> names;
    for (int32_t i = 0; i < g_BuiltinFunctions.count; ++i)
        names.push_back(g_BuiltinFunctions.rows[i].name);
    Code_Function_Free();
    return names;
}

} // namespace

TEST(DsRegistration, FamilyOrder)
{
    std::vector<std::string> names = RegisteredBy(DS_RegisterFunctions);
    // Gives the first row with this name. A missing name records a failure and returns -1 without
    // stopping the test, so the other positions are still checked.
    auto at = [&](const char* name) {
        for (size_t i = 0; i < names.size(); ++i) {
            if (names[i] == name)
                return static_cast<int>(i);
        }
        ADD_FAILURE() << name << " missing";
        return -1;
    };
    EXPECT_EQ(at("ds_set_precision"), 0);
    EXPECT_EQ(at("ds_exists"), 1);
    const char* const stacks[] = {"ds_stack_create", "ds_stack_destroy", "ds_stack_clear", "ds_stack_copy",
                                  "ds_stack_size",   "ds_stack_empty",   "ds_stack_push",  "ds_stack_pop",
                                  "ds_stack_top",    "ds_stack_write",   "ds_stack_read"};
    const char* const queues[] = {"ds_queue_create", "ds_queue_destroy", "ds_queue_clear",   "ds_queue_copy",
                                  "ds_queue_size",   "ds_queue_empty",   "ds_queue_enqueue", "ds_queue_dequeue",
                                  "ds_queue_head",   "ds_queue_tail",    "ds_queue_write",   "ds_queue_read"};
    // The two single functions take rows 0 and 1, so the 11 stack functions fill rows 2 to 12.
    for (size_t i = 0; i < std::size(stacks); ++i)
        EXPECT_EQ(at(stacks[i]), 2 + static_cast<int>(i)) << stacks[i];
    // The 12 queue functions follow the stacks directly, in rows 13 to 24.
    for (size_t i = 0; i < std::size(queues); ++i)
        EXPECT_EQ(at(queues[i]), 2 + static_cast<int>(std::size(stacks) + i)) << queues[i];
    // Ties the list family to an absolute row, 2 + 11 + 12 = 25. The loops below only measure from
    // the first name of a family, so a shift of the whole block would go unnoticed without this.
    EXPECT_EQ(at("ds_list_create"), 2 + static_cast<int>(std::size(stacks) + std::size(queues)));
    // Lists register the post variant of set before the pre variant, while maps and grids have
    // them the other way round. The order here must follow the registration and not be tidied to
    // match.
    const char* const lists[] = {"ds_list_create", "ds_list_destroy", "ds_list_clear", "ds_list_copy", "ds_list_size",
                                 "ds_list_empty", "ds_list_add", "ds_list_insert", "ds_list_replace", "ds_list_delete",
                                 "ds_list_find_index", "ds_list_find_value", "ds_list_is_map", "ds_list_is_list",
                                 "ds_list_mark_as_list", "ds_list_mark_as_map", "ds_list_sort", "ds_list_shuffle",
                                 "ds_list_write", "ds_list_read", "ds_list_set", "ds_list_set_post", "ds_list_set_pre"};
    const char* const maps[] = {
        "ds_map_create", "ds_map_destroy", "ds_map_clear", "ds_map_copy", "ds_map_size", "ds_map_empty", "ds_map_add",
        "ds_map_set", "ds_map_set_pre", "ds_map_set_post", "ds_map_add_list", "ds_map_add_map", "ds_map_replace",
        "ds_map_replace_list", "ds_map_replace_map", "ds_map_delete", "ds_map_exists", "ds_map_keys_to_array",
        "ds_map_values_to_array", "ds_map_find_value", "ds_map_is_map", "ds_map_is_list", "ds_map_find_previous",
        "ds_map_find_next", "ds_map_find_first", "ds_map_find_last", "ds_map_write", "ds_map_read",
        "ds_map_secure_save", "ds_map_secure_load", "ds_map_secure_load_buffer", "ds_map_secure_save_buffer"};
    int first = at(lists[0]);
    for (size_t i = 0; i < std::size(lists); ++i)
        EXPECT_EQ(at(lists[i]), first + static_cast<int>(i)) << lists[i];
    int mapsFirst = at(maps[0]);
    // The 23 list functions end at row 47, so maps begin at 48.
    EXPECT_EQ(mapsFirst, first + static_cast<int>(std::size(lists))) << "maps right after lists";
    for (size_t i = 0; i < std::size(maps); ++i)
        EXPECT_EQ(at(maps[i]), mapsFirst + static_cast<int>(i)) << maps[i];

    const char* const priorities[] = {
        "ds_priority_create",   "ds_priority_destroy",         "ds_priority_clear",         "ds_priority_copy",
        "ds_priority_size",     "ds_priority_empty",           "ds_priority_add",           "ds_priority_change_priority",
        "ds_priority_find_priority", "ds_priority_delete_value", "ds_priority_delete_min",  "ds_priority_find_min",
        "ds_priority_delete_max", "ds_priority_find_max",      "ds_priority_write",         "ds_priority_read"};
    const char* const grids[] = {
        "ds_grid_create", "ds_grid_destroy", "ds_grid_copy", "ds_grid_resize", "ds_grid_width", "ds_grid_height",
        "ds_grid_clear", "ds_grid_set", "ds_grid_set_pre", "ds_grid_set_post", "ds_grid_add", "ds_grid_multiply",
        "ds_grid_set_region", "ds_grid_add_region", "ds_grid_multiply_region", "ds_grid_set_disk", "ds_grid_add_disk",
        "ds_grid_multiply_disk", "ds_grid_set_grid_region", "ds_grid_add_grid_region", "ds_grid_multiply_grid_region",
        "ds_grid_get", "ds_grid_get_sum", "ds_grid_get_max", "ds_grid_get_min", "ds_grid_get_mean",
        "ds_grid_get_disk_sum", "ds_grid_get_disk_max", "ds_grid_get_disk_min", "ds_grid_get_disk_mean",
        "ds_grid_value_exists", "ds_grid_value_x", "ds_grid_value_y", "ds_grid_value_disk_exists",
        "ds_grid_value_disk_x", "ds_grid_value_disk_y", "ds_grid_shuffle", "ds_grid_write", "ds_grid_read",
        "ds_grid_sort"};
    // Computed from the length of the map list, not looked up, so an extra function between maps
    // and priorities fails here. The 32 maps end at row 79, which puts priorities at 80.
    int prioritiesFirst = mapsFirst + static_cast<int>(std::size(maps));
    for (size_t i = 0; i < std::size(priorities); ++i)
        EXPECT_EQ(at(priorities[i]), prioritiesFirst + static_cast<int>(i)) << priorities[i];
    // The 16 priority functions end at row 95, and the 40 grid functions run from 96 to 135.
    int gridsFirst = prioritiesFirst + static_cast<int>(std::size(priorities));
    for (size_t i = 0; i < std::size(grids); ++i)
        EXPECT_EQ(at(grids[i]), gridsFirst + static_cast<int>(i)) << grids[i];
    // The families add up to 2 + 11 + 12 + 23 + 32 + 16 + 40 = 136. Adding a builtin means
    // changing this number together with the list it belongs to.
    EXPECT_EQ(names.size(), 136u);
    EXPECT_EQ(names.back(), "ds_grid_sort");

    // Starts from an empty table again, so the ds names are not part of this result.
    std::vector<std::string> file = RegisteredBy(dstest::RegisterFileFamily);
    // Only the part from the first JSON function onward is compared; names registered before it
    // can change without failing here.
    auto json = std::find(file.begin(), file.end(), "json_encode");
    ASSERT_NE(json, file.end());
    // Compares everything up to the end of the table, so both the order of the six names and the
    // absence of anything after the last one are checked.
    EXPECT_EQ(std::vector<std::string>(json, file.end()),
              (std::vector<std::string>{"json_encode", "json_decode", "json_stringify", "json_parse", "zip_unzip",
                                        "load_csv"}));
}
