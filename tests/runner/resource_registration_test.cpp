/*
 * Checks that Resource_RegisterFunctions fills the global builtin table with exactly the expected
 * rows, in order, with the right argument counts and the right sharing of functions. A static list
 * holds the expectation, and the test filters it by the data format, registers, then compares the
 * two index by index. It runs once for the older format and once for the newer. The builtin table
 * and the format flag are globals, so the fixture empties the table around each run, and the flag
 * has to be set before registration.
 */
#include "runner/resource_registration.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/run_state.h"
#include "script/builtin_table.h"

namespace {

// One expected registration. A row's place in the list matters as much as its fields, because the
// test compares by index: a new function has to be entered at the point where it is registered, or
// every row after it fails too.
struct Row {
    const char* name;
    // Compared as it stands, including the -1 of script_execute and script_execute_ext.
    int argCount;
    // Has to name a row whose own sharesWith is null, since the lookup follows just one step. The
    // named row may come later in the list: sprite_name stands before sprite_get_name.
    const char* sharesWith; // the first row whose function this one is, or null
    // True for rows expected only while GameData_NewFormat is set. Without it they must be missing
    // altogether, and the rows behind them move up.
    bool newerOnly;
};

// The rows of the family built so far, in registration order.
const Row RESOURCE_ROWS[] = {
    {"sprite_name", 1, "sprite_get_name", false},
    {"sprite_exists", 1, nullptr, false},
    {"sprite_get_name", 1, nullptr, false},
    {"sprite_get_number", 1, nullptr, false},
    {"sprite_get_width", 1, nullptr, false},
    {"sprite_get_height", 1, nullptr, false},
    {"sprite_get_xoffset", 1, nullptr, false},
    {"sprite_get_yoffset", 1, nullptr, false},
    {"sprite_get_bbox_mode", 1, nullptr, false},
    {"sprite_get_bbox_left", 1, nullptr, false},
    {"sprite_get_bbox_right", 1, nullptr, false},
    {"sprite_get_bbox_top", 1, nullptr, false},
    {"sprite_get_bbox_bottom", 1, nullptr, false},
    {"sprite_collision_mask", 9, nullptr, false},
    {"sprite_set_cache_size", 2, nullptr, false},
    {"sprite_set_cache_size_ext", 3, "sprite_set_cache_size", false},
    {"font_set_cache_size", 2, "sprite_set_cache_size", false},
    {"sprite_get_tpe", 2, "sprite_set_cache_size", false},
    {"sprite_set_offset", 3, nullptr, false},
    {"sprite_set_bbox_mode", 2, nullptr, false},
    {"sprite_set_bbox", 5, nullptr, false},
    {"sprite_set_alpha_from_sprite", 2, nullptr, false},
    {"sprite_add", 6, nullptr, false},
    {"sprite_create_from_surface", 9, nullptr, false},
    {"sprite_add_from_surface", 8, nullptr, false},
    {"sprite_replace", 7, nullptr, false},
    {"sprite_save_strip", 2, nullptr, false},
    {"sprite_delete", 1, nullptr, false},
    {"sprite_duplicate", 1, nullptr, false},
    {"sprite_assign", 2, nullptr, false},
    {"sprite_merge", 2, nullptr, false},
    {"sprite_save", 3, nullptr, false},
    {"sprite_prefetch", 1, nullptr, false},
    {"sprite_prefetch_multi", 1, nullptr, false},
    {"sprite_flush", 1, nullptr, false},
    {"sprite_flush_multi", 1, nullptr, false},
    {"sprite_set_speed", 3, nullptr, true},
    {"sprite_get_speed_type", 1, nullptr, true},
    {"sprite_get_speed", 1, nullptr, true},
    {"sprite_get_nineslice", 1, nullptr, false},
    {"sprite_set_nineslice", 2, nullptr, false},
    {"sprite_nineslice_create", 0, nullptr, false},
    {"texture_is_ready", 1, nullptr, true},
    {"texture_prefetch", 1, nullptr, true},
    {"texture_flush", 1, nullptr, true},
    {"texturegroup_get_textures", 1, nullptr, true},
    {"texturegroup_get_sprites", 1, nullptr, true},
    {"texturegroup_get_fonts", 1, nullptr, true},
    {"texturegroup_get_tilesets", 1, nullptr, true},
    {"texture_debug_messages", 1, nullptr, true},
    {"font_name", 1, "font_get_name", false},
    {"font_exists", 1, nullptr, false},
    {"font_get_name", 1, nullptr, false},
    {"font_get_fontname", 1, nullptr, false},
    {"font_get_size", 1, nullptr, false},
    {"font_get_bold", 1, nullptr, false},
    {"font_get_italic", 1, nullptr, false},
    {"font_get_first", 1, nullptr, false},
    {"font_get_last", 1, nullptr, false},
    {"font_add_enable_aa", 1, nullptr, false},
    {"font_add_get_enable_aa", 0, nullptr, false},
    {"font_add", 6, nullptr, false},
    {"font_add_sprite", 4, nullptr, false},
    {"font_add_sprite_ext", 4, nullptr, false},
    {"font_replace_sprite", 5, nullptr, false},
    {"font_replace_sprite_ext", 5, nullptr, false},
    {"font_delete", 1, nullptr, false},
    {"script_exists", 1, nullptr, false},
    {"script_get_name", 1, nullptr, false},
    {"script_execute", -1, nullptr, false},
    {"script_execute_ext", -1, nullptr, false},
    {"path_name", 1, "path_get_name", false},
    {"path_exists", 1, nullptr, false},
    {"path_get_name", 1, nullptr, false},
    {"path_get_length", 1, nullptr, false},
    {"path_get_kind", 1, nullptr, false},
    {"path_get_closed", 1, nullptr, false},
    {"path_get_precision", 1, nullptr, false},
    {"path_get_number", 1, nullptr, false},
    {"path_get_point_x", 2, nullptr, false},
    {"path_get_point_y", 2, nullptr, false},
    {"path_get_point_speed", 2, nullptr, false},
    {"path_get_x", 2, nullptr, false},
    {"path_get_y", 2, nullptr, false},
    {"path_get_speed", 2, nullptr, false},
    {"path_set_kind", 2, nullptr, false},
    {"path_set_closed", 2, nullptr, false},
    {"path_set_precision", 2, nullptr, false},
    {"path_add", 0, nullptr, false},
    {"path_duplicate", 1, nullptr, false},
    {"path_assign", 2, nullptr, false},
    {"path_append", 2, nullptr, false},
    {"path_delete", 1, nullptr, false},
    {"path_add_point", 4, nullptr, false},
    {"path_insert_point", 5, nullptr, false},
    {"path_change_point", 5, nullptr, false},
    {"path_delete_point", 2, nullptr, false},
    {"path_clear_points", 1, nullptr, false},
    {"path_reverse", 1, nullptr, false},
    {"path_mirror", 1, nullptr, false},
    {"path_flip", 1, nullptr, false},
    {"path_rotate", 2, nullptr, false},
    {"path_rescale", 3, nullptr, false},
    {"path_shift", 3, nullptr, false},
    {"timeline_name", 1, "timeline_get_name", false},
    {"timeline_exists", 1, nullptr, false},
    {"timeline_get_name", 1, nullptr, false},
    {"timeline_add", 0, nullptr, false},
    {"timeline_delete", 1, nullptr, false},
    {"timeline_moment_clear", 2, nullptr, false},
    {"timeline_clear", 1, nullptr, false},
    {"timeline_moment_add", 3, nullptr, false},
    {"timeline_moment_add_script", 3, nullptr, false},
    {"timeline_size", 1, nullptr, false},
    {"timeline_max_moment", 1, nullptr, false},
    {"object_name", 1, "object_get_name", false},
    {"object_exists", 1, nullptr, false},
    {"object_get_name", 1, nullptr, false},
    {"object_get_sprite", 1, nullptr, false},
    {"object_get_solid", 1, nullptr, false},
    {"object_get_visible", 1, nullptr, false},
    {"object_get_persistent", 1, nullptr, false},
    {"object_get_mask", 1, nullptr, false},
    {"object_get_parent", 1, nullptr, false},
    {"object_get_physics", 1, nullptr, false},
    {"object_is_ancestor", 2, nullptr, false},
    {"object_set_sprite", 2, nullptr, false},
    {"object_set_solid", 2, nullptr, false},
    {"object_set_visible", 2, nullptr, false},
    {"object_set_persistent", 2, nullptr, false},
    {"object_set_mask", 2, nullptr, false},
    {"object_set_parent", 2, nullptr, false},
    {"object_add", 0, nullptr, false},
    {"object_delete", 1, nullptr, false},
    {"object_event_clear", 3, nullptr, false},
    {"object_event_add", 4, nullptr, false},
    {"room_exists", 1, nullptr, false},
    {"room_get_name", 1, nullptr, false},
    {"room_set_width", 2, nullptr, false},
    {"room_set_height", 2, nullptr, false},
    {"room_set_caption", 2, nullptr, false},
    {"room_set_persistent", 2, nullptr, false},
    {"room_set_background_color", 3, nullptr, false},
    {"room_set_background_colour", 3, "room_set_background_color", false},
    {"room_set_viewport", 7, nullptr, true},
    {"room_get_viewport", 2, nullptr, true},
    {"room_set_view_enabled", 2, nullptr, false},
    {"room_add", 0, nullptr, false},
    {"room_duplicate", 1, nullptr, false},
    {"room_assign", 2, nullptr, false},
    {"room_instance_add", 4, nullptr, false},
    {"room_instance_clear", 1, nullptr, false},
    {"room_get_camera", 2, nullptr, true},
    {"room_set_camera", 3, nullptr, true},
    {"asset_get_index", 1, nullptr, false},
    {"asset_get_type", 1, nullptr, false},
    {"sequence_length", 2, nullptr, true},
    {"sequence_fps", 2, nullptr, true},
    {"sequence_loopmode", 2, nullptr, true},
    {"sequence_name", 2, nullptr, true},
    {"sequence_get_length", 1, nullptr, true},
    {"sequence_get_fps", 1, nullptr, true},
    {"sequence_get_loopmode", 1, nullptr, true},
    {"sequence_get_name", 1, nullptr, true},
    {"sequence_get_tracks", 1, nullptr, true},
    {"sequence_track_get_name", 1, nullptr, true},
    {"sequence_track_get_type", 1, nullptr, true},
    {"sequence_track_get_animcurves", 1, nullptr, true},
    {"sequence_track_get_numkeyframes", 1, nullptr, true},
    {"sequence_track_get_keyframe", 2, nullptr, true},
    {"sequence_track_get_tracks", 1, nullptr, true},
    {"animcurve_get", 1, nullptr, true},
    {"animcurve_get_channel", 2, nullptr, true},
    {"animcurve_get_channel_index", 2, nullptr, true},
    {"animcurve_channel_evaluate", 2, nullptr, true},
    {"sequence_create", 0, nullptr, true},
    {"sequence_destroy", 1, nullptr, true},
    {"sequence_get", 1, nullptr, true},
    {"sequence_exists", 1, nullptr, true},
    {"animcurve_create", 0, nullptr, true},
    {"animcurve_destroy", 1, nullptr, true},
    {"animcurve_exists", 1, nullptr, true},
    {"animcurve_channel_new", 0, nullptr, true},
    {"animcurve_point_new", 0, nullptr, true},
    {"sequence_keyframe_new", 1, nullptr, true},
    {"sequence_keyframedata_new", 1, nullptr, true},
    {"sequence_track_new", 1, nullptr, true},
    {"sequence_get_objects", 1, nullptr, true},
    {"sequence_instance_override_object", 3, nullptr, true},
    {"tag_get_asset_ids", 2, nullptr, false},
    {"tag_get_assets", 1, nullptr, false},
    {"asset_get_tags", 1, nullptr, false},
    {"asset_add_tags", 2, nullptr, false},
    {"asset_remove_tags", 2, nullptr, false},
    {"asset_has_tags", 2, nullptr, false},
    {"asset_has_any_tag", 2, nullptr, false},
    {"asset_clear_tags", 1, nullptr, false},
};

// The name of the first row with the row's function.
std::string Root(const Row& row)
{
    // Rows with equal results form one group. font_set_cache_size and sprite_get_tpe both give
    // "sprite_set_cache_size", as does that row itself, so all of them must hold the same
    // function.
    return row.sharesWith ? row.sharesWith : row.name;
}

// The bool parameter is the value given to GameData_NewFormat for the run.
class ResourceRegistration : public ::testing::TestWithParam<bool> {
protected:
    // Starts from an empty table, since the test expects the first registered row at index 0 and
    // an exact total.
    void SetUp() override { Code_Function_Free(); }
    void TearDown() override
    {
        // Leaves neither rows nor the newer format behind for tests that run later in the same
        // process.
        Code_Function_Free();
        GameData_NewFormat = false;
    }
};

// Builds the expected rows for the current format, then checks the total, each row's name and
// count, and for each pair of rows whether they hold the same function.
TEST_P(ResourceRegistration, RowsComeInOrderWithTheirCountsAndSharedFunctions)
{
    // Must come before the registration call, which picks its rows by this flag.
    GameData_NewFormat = GetParam();
    Resource_RegisterFunctions();
    // Pointers into the static list, in list order. Skipping the newer-only rows shifts the rest:
    // sprite_get_nineslice is expected at index 39 in the newer format but at 36 in the older one,
    // where the three speed rows before it drop out.
    std::vector<const Row*> expected;
    for (const Row& row : RESOURCE_ROWS)
        if (GameData_NewFormat || !row.newerOnly)
            expected.push_back(&row);
    // An assertion that stops the test, because the loops below index the registered rows by the
    // expected size. A missing or extra row therefore shows up here as a wrong total, before any
    // names are compared.
    ASSERT_EQ(Code_Function_Count(), static_cast<int32_t>(expected.size()));
    for (size_t i = 0; i < expected.size(); i++) {
        const BuiltinFunctionRecord& record = g_BuiltinFunctions.rows[i];
        // Wrapped in std::string so that the text is compared and not the address.
        EXPECT_EQ(std::string(record.name), expected[i]->name) << i;
        EXPECT_EQ(record.argCount, expected[i]->argCount) << expected[i]->name;
        // Compares row i with all the others, so a function registered under the wrong name is
        // found wherever its rightful row stands. Each pair is visited from both sides, which
        // costs little at this table size.
        for (size_t j = 0; j < expected.size(); j++) {
            if (j == i)
                continue;
            // Works in both directions. sprite_name and sprite_get_name have the same root, so
            // their functions must be equal; sprite_exists and sprite_get_name have different
            // roots, so theirs must differ.
            bool shared = Root(*expected[i]) == Root(*expected[j]);
            // Function addresses are compared, so two unrelated builtins need separate functions
            // even if their bodies are the same. Pointing both at one common function, or letting
            // the linker fold identical ones, would fail here.
            EXPECT_EQ(record.function == g_BuiltinFunctions.rows[j].function, shared)
                << expected[i]->name << " and " << expected[j]->name;
        }
    }
    // Required by the lookup but not examined; only the found or not found result counts.
    int32_t index;
    // Looks up by name one newer-only row each from the camera, viewport, sprite speed, texture
    // and sequence functions. The older format must not find them at all, and the newer one must
    // find all five.
    EXPECT_EQ(Code_Function_Find("room_get_camera", &index), GameData_NewFormat);
    EXPECT_EQ(Code_Function_Find("room_set_viewport", &index), GameData_NewFormat);
    EXPECT_EQ(Code_Function_Find("sprite_get_speed", &index), GameData_NewFormat);
    EXPECT_EQ(Code_Function_Find("texture_is_ready", &index), GameData_NewFormat);
    EXPECT_EQ(Code_Function_Find("sequence_create", &index), GameData_NewFormat);
}

// Makes two tests from the one body: the name ending in /0 is the older format and the one ending
// in /1 the newer.
INSTANTIATE_TEST_SUITE_P(NewerFormat, ResourceRegistration, ::testing::Values(false, true));

}  // namespace
