// The order in which the ds and JSON builtins enter the function table, which fixes their indices.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/builtin_registration.h"
#include "script/builtin_table.h"

namespace {

std::vector<std::string> RegisteredBy(void (*registration)())
{
    Code_Function_FreeTable();
    registration();
    std::vector<std::string> names;
    for (int32_t i = 0; i < g_BuiltinFunctions.count; ++i)
        names.push_back(g_BuiltinFunctions.rows[i].name);
    Code_Function_FreeTable();
    return names;
}

} // namespace

TEST(DsRegistration, FamilyOrder)
{
    std::vector<std::string> names = RegisteredBy(DS_RegisterFunctions);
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
    EXPECT_LT(at("ds_queue_dequeue"), at("ds_list_create")) << "queues before lists";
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
    EXPECT_EQ(mapsFirst, first + static_cast<int>(std::size(lists))) << "maps right after lists";
    for (size_t i = 0; i < std::size(maps); ++i)
        EXPECT_EQ(at(maps[i]), mapsFirst + static_cast<int>(i)) << maps[i];

    std::vector<std::string> json = RegisteredBy(File_RegisterFunctions);
    EXPECT_EQ(json, (std::vector<std::string>{"json_encode", "json_decode", "json_stringify", "json_parse"}));
}
