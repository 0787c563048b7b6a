// The builtin variable table as the start-up fills it: every row served, read-only rows without setters.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/builtin_rows.h"
#include "support/script_values.h"

namespace {

// The expected answer is written out by hand, apart from the table, so a row that gains or loses a
// setter shows up as a mismatch. A set keeps a name once, so its size is the number of distinct
// names that the last check of the first test relies on.
const std::set<std::string> READ_ONLY = {"in_collision_tree", "object_index", "id", "bbox_left", "bbox_right",
    "bbox_top", "bbox_bottom", "image_number", "sprite_width", "sprite_height", "sprite_xoffset", "sprite_yoffset",
    "path_index", "async_load", "event_data", "iap_data", "phy_mass", "phy_inertia", "phy_com_x", "phy_com_y",
    "phy_speed", "phy_dynamic", "phy_kinematic", "phy_sleeping", "phy_position_xprevious", "phy_position_yprevious",
    "phy_collision_points", "phy_collision_x", "phy_collision_y", "phy_col_normal_x", "phy_col_normal_y",
    "display_aa", "delta_time", "webgl_enabled", "in_sequence", "sequence_instance", "argument_relative",
    "argument_count", "debug_mode", "pointer_invalid", "pointer_null", "undefined", "NaN", "infinity", "room_first",
    "room_last", "game_id", "game_display_name", "game_project_name", "game_save_id", "working_directory",
    "temp_directory", "program_directory", "instance_count", "instance_id", "background_width",
    "background_height", "view_current", "mouse_x", "mouse_y", "fps", "fps_real", "current_time", "current_year",
    "current_month", "current_day", "current_weekday", "current_hour", "current_minute", "current_second",
    "event_type", "event_number", "event_object", "event_action", "application_surface", "os_type", "os_device",
    "os_version", "os_browser", "browser_width", "browser_height"};

class BuiltinRows : public ::testing::Test {
protected:
    void SetUp() override { Rows_Init(); }
    // Accessors handed over in one test would otherwise still be there when a later test fills the
    // table.
    void TearDown() override { BuiltinVariable_ClearProvided(); }
};

TEST_F(BuiltinRows, EveryRowReadsAndExactlyTheReadOnlyRowsLackASetter)
{
    ASSERT_EQ(g_BuiltinVariables.count, 213);
    int readOnly = 0;
    for (int32_t id = 0; id < g_BuiltinVariables.count; id++) {
        const BuiltinVariable& row = g_BuiltinVariables.rows[id];
        // Reading with no self: instance rows give undefined, the rest their value; none fails.
        RValue out;
        // The value is filled in by hand so that the release below has something defined to look
        // at even when a getter writes nothing.
        out.v64 = 0;
        out.flags = 0;
        out.kind = VALUE_UNSET;
        CatchingScope catching; // argument[0] outside a script raises
        EXPECT_TRUE(row.getter(nullptr, 0, &out)) << row.name;
        RValue_Release(&out);
        // For "fps" the count is 1, so the setter must be null and settable 0; for "x" it is 0, so
        // both must be set.
        bool expectReadOnly = READ_ONLY.count(row.name) != 0;
        EXPECT_EQ(row.setter == nullptr, expectReadOnly) << row.name;
        EXPECT_EQ(row.settable, !expectReadOnly) << row.name;
        readOnly += expectReadOnly;
    }
    // The loop only visits rows, so a listed name that no row carries is caught here: the sum
    // comes out one short.
    EXPECT_EQ(readOnly, static_cast<int>(READ_ONLY.size()));
}

TEST_F(BuiltinRows, ColourSpellingsShareTheirAccessors)
{
    // The two spellings are separate rows, so equal function pointers are what keeps them reading
    // and writing the same thing.
    EXPECT_EQ(Rows_Row("background_color").getter, Rows_Row("background_colour").getter);
    EXPECT_EQ(Rows_Row("background_color").setter, Rows_Row("background_colour").setter);
    EXPECT_EQ(Rows_Row("background_showcolor").getter, Rows_Row("background_showcolour").getter);
    EXPECT_EQ(Rows_Row("background_showcolor").setter, Rows_Row("background_showcolour").setter);
}

} // namespace
