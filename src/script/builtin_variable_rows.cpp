// The builtin variables in their registration order, and the accessors handed over for them.
#include <cstring>

#include "script/builtin_variable.h"

namespace {

// Fixes which builtin variables exist and in what order they get their ids, and pairs each with
// the accessors handed over for its name. Accessors are stored first, by position in the two name
// lists; registration then walks the lists and passes name, getter and setter to the builtin
// variable table. The table keeps its own copies, so an accessor handed over after registration
// takes effect at the next one. Registration expects an emptied table and instance rows before
// global rows, so that positions, row ids and the global boundary agree.
struct BuiltinVariableName {
    const char* name;
    // True makes registration drop the setter, whatever was handed over, so the row ends up not
    // settable.
    bool readOnly;
};

// Instance builtins: ids 0 to 88.
constexpr BuiltinVariableName INSTANCE_VARIABLES[] = {
    {"x", false},
    {"y", false},
    {"xprevious", false},
    {"yprevious", false},
    {"xstart", false},
    {"ystart", false},
    {"hspeed", false},
    {"vspeed", false},
    {"direction", false},
    {"speed", false},
    {"friction", false},
    {"gravity", false},
    {"gravity_direction", false},
    {"in_collision_tree", true},
    {"object_index", true},
    {"id", true},
    {"alarm", false},
    {"solid", false},
    {"visible", false},
    {"persistent", false},
    {"depth", false},
    {"bbox_left", true},
    {"bbox_right", true},
    {"bbox_top", true},
    {"bbox_bottom", true},
    {"sprite_index", false},
    {"image_index", false},
    {"image_single", false},
    {"image_number", true},
    {"sprite_width", true},
    {"sprite_height", true},
    {"sprite_xoffset", true},
    {"sprite_yoffset", true},
    {"image_xscale", false},
    {"image_yscale", false},
    {"image_angle", false},
    {"image_alpha", false},
    {"image_blend", false},
    {"image_speed", false},
    {"mask_index", false},
    {"path_index", true},
    {"path_position", false},
    {"path_positionprevious", false},
    {"path_speed", false},
    {"path_scale", false},
    {"path_orientation", false},
    {"path_endaction", false},
    {"timeline_index", false},
    {"timeline_position", false},
    {"timeline_speed", false},
    {"timeline_running", false},
    {"timeline_loop", false},
    {"async_load", true},
    {"event_data", true},
    {"iap_data", true},
    {"phy_rotation", false},
    {"phy_position_x", false},
    {"phy_position_y", false},
    {"phy_angular_velocity", false},
    {"phy_linear_velocity_x", false},
    {"phy_linear_velocity_y", false},
    {"phy_speed_x", false},
    {"phy_speed_y", false},
    {"phy_angular_damping", false},
    {"phy_linear_damping", false},
    {"phy_bullet", false},
    {"phy_fixed_rotation", false},
    {"phy_active", false},
    {"phy_mass", true},
    {"phy_inertia", true},
    {"phy_com_x", true},
    {"phy_com_y", true},
    {"phy_speed", true},
    {"phy_dynamic", true},
    {"phy_kinematic", true},
    {"phy_sleeping", true},
    {"phy_position_xprevious", true},
    {"phy_position_yprevious", true},
    {"phy_collision_points", true},
    {"phy_collision_x", true},
    {"phy_collision_y", true},
    {"phy_col_normal_x", true},
    {"phy_col_normal_y", true},
    {"display_aa", true},
    {"delta_time", true},
    {"webgl_enabled", true},
    {"layer", false},
    {"in_sequence", true},
    {"sequence_instance", true},
};

// Global builtins, from the first-global boundary on; the platform variables close the list.
constexpr BuiltinVariableName GLOBAL_VARIABLES[] = {
    {"argument_relative", true},
    {"argument", false},
    {"argument0", false},
    {"argument1", false},
    {"argument2", false},
    {"argument3", false},
    {"argument4", false},
    {"argument5", false},
    {"argument6", false},
    {"argument7", false},
    {"argument8", false},
    {"argument9", false},
    {"argument10", false},
    {"argument11", false},
    {"argument12", false},
    {"argument13", false},
    {"argument14", false},
    {"argument15", false},
    {"argument_count", true},
    {"debug_mode", true},
    {"pointer_invalid", true},
    {"pointer_null", true},
    {"undefined", true},
    {"NaN", true},
    {"infinity", true},
    {"room", false},
    {"room_first", true},
    {"room_last", true},
    {"transition_kind", false},
    {"transition_steps", false},
    {"score", false},
    {"lives", false},
    {"health", false},
    {"game_id", true},
    {"game_display_name", true},
    {"game_project_name", true},
    {"game_save_id", true},
    {"working_directory", true},
    {"temp_directory", true},
    {"program_directory", true},
    {"instance_count", true},
    {"instance_id", true},
    {"room_width", false},
    {"room_height", false},
    {"room_caption", false},
    {"room_speed", false},
    {"room_persistent", false},
    {"background_color", false},
    {"background_showcolor", false},
    {"background_colour", false},
    {"background_showcolour", false},
    {"background_visible", false},
    {"background_foreground", false},
    {"background_index", false},
    {"background_x", false},
    {"background_y", false},
    {"background_width", true},
    {"background_height", true},
    {"background_htiled", false},
    {"background_vtiled", false},
    {"background_xscale", false},
    {"background_yscale", false},
    {"background_hspeed", false},
    {"background_vspeed", false},
    {"background_blend", false},
    {"background_alpha", false},
    {"view_enabled", false},
    {"view_current", true},
    {"view_visible", false},
    {"view_xview", false},
    {"view_yview", false},
    {"view_wview", false},
    {"view_hview", false},
    {"view_xport", false},
    {"view_yport", false},
    {"view_wport", false},
    {"view_hport", false},
    {"view_angle", false},
    {"view_hborder", false},
    {"view_vborder", false},
    {"view_hspeed", false},
    {"view_vspeed", false},
    {"view_object", false},
    {"view_surface_id", false},
    {"view_camera", false},
    {"mouse_x", true},
    {"mouse_y", true},
    {"mouse_button", false},
    {"mouse_lastbutton", false},
    {"keyboard_key", false},
    {"keyboard_lastkey", false},
    {"keyboard_lastchar", false},
    {"keyboard_string", false},
    {"cursor_sprite", false},
    {"show_score", false},
    {"show_lives", false},
    {"show_health", false},
    {"caption_score", false},
    {"caption_lives", false},
    {"caption_health", false},
    {"fps", true},
    {"fps_real", true},
    {"current_time", true},
    {"current_year", true},
    {"current_month", true},
    {"current_day", true},
    {"current_weekday", true},
    {"current_hour", true},
    {"current_minute", true},
    {"current_second", true},
    {"event_type", true},
    {"event_number", true},
    {"event_object", true},
    {"event_action", true},
    {"error_occurred", false},
    {"error_last", false},
    {"application_surface", true},
    {"font_texture_page_size", false},
    {"os_type", true},
    {"os_device", true},
    {"os_version", true},
    {"os_browser", true},
    {"browser_width", true},
    {"browser_height", true},
};

constexpr int INSTANCE_VARIABLE_COUNT = sizeof(INSTANCE_VARIABLES) / sizeof(INSTANCE_VARIABLES[0]);
constexpr int GLOBAL_VARIABLE_COUNT = sizeof(GLOBAL_VARIABLES) / sizeof(GLOBAL_VARIABLES[0]);
// Ids follow from the list order, so adding or removing an entry shifts the ids after it; this
// stops the build until the counts are changed too. Swapping two entries passes unnoticed. The 213
// rows in total stay below BUILTIN_VARIABLE_MAX_ROWS, which is 500.
static_assert(INSTANCE_VARIABLE_COUNT == 89 && GLOBAL_VARIABLE_COUNT == 124);

// Both pointers start out null, as static storage does, and a null pair is still registered: the
// getter then reads nothing and the variable is not settable.
struct ProvidedAccessors {
    BuiltinVariableGetter getter;
    BuiltinVariableSetter setter;
};

// Indexed like the two lists above, instance rows first.
ProvidedAccessors s_provided[INSTANCE_VARIABLE_COUNT + GLOBAL_VARIABLE_COUNT];

// Maps a position over both lists to its entry: 88 is the last instance entry, sequence_instance,
// and 89 is the first global one, argument_relative. The position is not checked and must lie in 0
// to 212.
const BuiltinVariableName& BuiltinVariable_NameAt(int position)
{
    return position < INSTANCE_VARIABLE_COUNT ? INSTANCE_VARIABLES[position]
                                              : GLOBAL_VARIABLES[position - INSTANCE_VARIABLE_COUNT];
}

// Registers one position. The table appends, so the row id equals the position when registration
// began with no rows: x gets id 0, and room, at index 25 of the global list, gets 89 + 25 = 114.
void BuiltinVariable_AddFrom(int position)
{
    const BuiltinVariableName& entry = BuiltinVariable_NameAt(position);
    const ProvidedAccessors& accessors = s_provided[position];
    // The row's settable flag comes from the setter being non-null, so passing null here is what
    // makes a variable such as id or fps read-only.
    Variable_BuiltIn_Add(entry.name, accessors.getter, entry.readOnly ? nullptr : accessors.setter);
}

} // namespace

// Finds the name by a linear, case-sensitive search of both lists and stores the pair at its
// position. A second call for the same name replaces both pointers, a null one included. Spellings
// are separate entries: accessors for background_color do not reach background_colour. The name
// must not be null, as strcmp reads it.
bool BuiltinVariable_Provide(const char* name, BuiltinVariableGetter getter, BuiltinVariableSetter setter)
{
    for (int i = 0; i < INSTANCE_VARIABLE_COUNT + GLOBAL_VARIABLE_COUNT; i++) {
        if (std::strcmp(BuiltinVariable_NameAt(i).name, name) == 0) {
            // The setter is kept even for a read-only variable and the caller still gets true; it
            // is left out at registration.
            s_provided[i] = ProvidedAccessors{getter, setter};
            return true;
        }
    }
    return false;
}

// Clears the stored pairs but not the table: rows already registered keep their copied pointers
// until the table is emptied.
void BuiltinVariable_ClearProvided()
{
    for (ProvidedAccessors& accessors : s_provided)
        accessors = ProvidedAccessors{};
}

void Variable_BuiltIn_RegisterInstance()
{
    for (int i = 0; i < INSTANCE_VARIABLE_COUNT; i++)
        BuiltinVariable_AddFrom(i);
}

void Variable_BuiltIn_RegisterGlobal()
{
    // Taken before the first global row is added, so the instance rows must already be in place:
    // with those 89 it becomes 89, the id of argument_relative.
    g_BuiltinVariables.firstGlobal = g_BuiltinVariables.count;
    for (int i = 0; i < GLOBAL_VARIABLE_COUNT; i++)
        BuiltinVariable_AddFrom(INSTANCE_VARIABLE_COUNT + i);
}
