// The graphics builtin family's registration: one straight run of table additions, both spellings of a
// name sharing one native and count.
#include "draw/graphics_registration.h"

#include "core/rvalue.h"
#include "draw/draw_shape_builtins.h"
#include "draw/draw_text_builtins.h"
#include "script/builtin_table.h"

namespace {

// least real: the primitive builder, texture and skeleton builtins read nothing and leave the result as
// preset; their full versions build primitives, answer texture queries and drive skeleton animation.
template <int Row>
void Graphics_NotYetBuilt(RValue&, CInstance*, CInstance*, int, RValue*)
{
}

void Add(const char* name, BuiltinFunction function, int count)
{
    Code_Function_Add(name, function, count, true);
}

// British and American spellings of one builtin.
void AddBoth(const char* first, const char* second, BuiltinFunction function, int count)
{
    Add(first, function, count);
    Add(second, function, count);
}

void Register_DrawStateAndShapes()
{
    const DrawShapeNatives& n = g_DrawShapeNatives;
    Add("draw_getpixel", n.getPixel, 2);
    Add("draw_getpixel_ext", n.getPixelExt, 2);
    AddBoth("draw_set_color", "draw_set_colour", n.setColour, 1);
    Add("draw_set_alpha", n.setAlpha, 1);
    AddBoth("draw_get_color", "draw_get_colour", n.getColour, 0);
    Add("draw_get_alpha", n.getAlpha, 0);
    AddBoth("make_color_rgb", "make_colour_rgb", n.makeRGB, 3);
    AddBoth("make_color_hsv", "make_colour_hsv", n.makeHSV, 3);
    AddBoth("color_get_red", "colour_get_red", n.getRed, 1);
    AddBoth("color_get_green", "colour_get_green", n.getGreen, 1);
    AddBoth("color_get_blue", "colour_get_blue", n.getBlue, 1);
    AddBoth("color_get_hue", "colour_get_hue", n.getHue, 1);
    AddBoth("color_get_saturation", "colour_get_saturation", n.getSaturation, 1);
    AddBoth("color_get_value", "colour_get_value", n.getValue, 1);
    AddBoth("merge_color", "merge_colour", n.merge, 3);
    Add("draw_clear", n.clear, 1);
    Add("draw_clear_alpha", n.clearAlpha, 2);

    Add("draw_point", n.point, 2);
    Add("draw_line", n.line, 4);
    Add("draw_line_width", n.lineWidth, 5);
    Add("draw_rectangle", n.rectangle, 5);
    Add("draw_roundrect", n.roundRect, 5);
    Add("draw_roundrect_ext", n.roundRectExt, 5);
    Add("draw_triangle", n.triangle, 7);
    Add("draw_circle", n.circle, 4);
    Add("draw_ellipse", n.ellipse, 5);
    Add("draw_arrow", n.arrow, 5);
    Add("draw_button", n.button, 5);
    Add("draw_healthbar", n.healthbar, 11);
    Add("draw_path", n.path, 4);
    AddBoth("draw_point_color", "draw_point_colour", n.pointColour, 3);
    AddBoth("draw_line_color", "draw_line_colour", n.lineColour, 6);
    AddBoth("draw_line_width_color", "draw_line_width_colour", n.lineWidthColour, 7);
    AddBoth("draw_rectangle_color", "draw_rectangle_colour", n.rectangleColour, 9);
    AddBoth("draw_roundrect_color", "draw_roundrect_colour", n.roundRectColour, 7);
    AddBoth("draw_roundrect_color_ext", "draw_roundrect_colour_ext", n.roundRectColourExt, 7);
    AddBoth("draw_triangle_color", "draw_triangle_colour", n.triangleColour, 10);
    AddBoth("draw_circle_color", "draw_circle_colour", n.circleColour, 6);
    AddBoth("draw_ellipse_color", "draw_ellipse_colour", n.ellipseColour, 7);
    Add("draw_get_circle_precision", n.getCirclePrecision, 0);
    Add("draw_set_circle_precision", n.setCirclePrecision, 1);
}

void Register_PrimitiveBuilderAndTextures()
{
    Add("draw_primitive_begin", Graphics_NotYetBuilt<0>, 1);
    Add("draw_primitive_begin_texture", Graphics_NotYetBuilt<1>, 2);
    Add("draw_primitive_end", Graphics_NotYetBuilt<2>, 0);
    Add("draw_vertex", Graphics_NotYetBuilt<3>, 2);
    AddBoth("draw_vertex_color", "draw_vertex_colour", Graphics_NotYetBuilt<4>, 4);
    Add("draw_vertex_texture", Graphics_NotYetBuilt<5>, 4);
    AddBoth("draw_vertex_texture_color", "draw_vertex_texture_colour", Graphics_NotYetBuilt<6>, 6);

    Add("sprite_get_uvs", Graphics_NotYetBuilt<10>, 2);
    Add("font_get_uvs", Graphics_NotYetBuilt<11>, 2);
    Add("sprite_get_texture", Graphics_NotYetBuilt<12>, 2);
    Add("font_get_texture", Graphics_NotYetBuilt<13>, 1);
    Add("texture_get_width", Graphics_NotYetBuilt<14>, 1);
    Add("texture_get_height", Graphics_NotYetBuilt<15>, 1);
    Add("texture_preload", Graphics_NotYetBuilt<16>, 1);
    Add("texture_set_priority", Graphics_NotYetBuilt<17>, 2);
    Add("texture_global_scale", Graphics_NotYetBuilt<18>, 1);
    Add("texture_get_uvs", Graphics_NotYetBuilt<19>, 1);
}

void Register_Skeletons()
{
    Add("skeleton_animation_set", Graphics_NotYetBuilt<30>, 1);
    Add("skeleton_animation_get", Graphics_NotYetBuilt<31>, 0);
    Add("skeleton_animation_mix", Graphics_NotYetBuilt<32>, 3);
    Add("skeleton_animation_set_ext", Graphics_NotYetBuilt<33>, 2);
    Add("skeleton_animation_get_ext", Graphics_NotYetBuilt<31>, 1);
    Add("skeleton_animation_get_duration", Graphics_NotYetBuilt<34>, 1);
    Add("skeleton_animation_get_frames", Graphics_NotYetBuilt<35>, 1);
    Add("skeleton_animation_clear", Graphics_NotYetBuilt<36>, 1);
    Add("skeleton_skin_set", Graphics_NotYetBuilt<37>, 2);
    Add("skeleton_skin_get", Graphics_NotYetBuilt<38>, 2);
    Add("skeleton_attachment_set", Graphics_NotYetBuilt<39>, 2);
    Add("skeleton_attachment_get", Graphics_NotYetBuilt<40>, 2);
    Add("skeleton_attachment_create", Graphics_NotYetBuilt<41>, 8);
    AddBoth("skeleton_attachment_create_colour", "skeleton_attachment_create_color", Graphics_NotYetBuilt<42>, 10);
    Add("skeleton_collision_draw_set", Graphics_NotYetBuilt<43>, 1);
    Add("skeleton_bone_data_get", Graphics_NotYetBuilt<44>, 2);
    Add("skeleton_bone_data_set", Graphics_NotYetBuilt<45>, 2);
    Add("skeleton_bone_state_get", Graphics_NotYetBuilt<46>, 2);
    Add("skeleton_bone_state_set", Graphics_NotYetBuilt<47>, 2);
    Add("draw_skeleton", Graphics_NotYetBuilt<48>, 11);
    Add("draw_skeleton_time", Graphics_NotYetBuilt<49>, 11);
    Add("draw_skeleton_instance", Graphics_NotYetBuilt<50>, 4);
    Add("draw_skeleton_collision", Graphics_NotYetBuilt<51>, 9);
    Add("draw_enable_skeleton_blendmodes", Graphics_NotYetBuilt<52>, 1);
    Add("draw_get_enable_skeleton_blendmodes", Graphics_NotYetBuilt<53>, 0);
    Add("skeleton_animation_list", Graphics_NotYetBuilt<54>, 2);
    Add("skeleton_skin_list", Graphics_NotYetBuilt<55>, 2);
    Add("skeleton_bone_list", Graphics_NotYetBuilt<56>, 2);
    Add("skeleton_slot_list", Graphics_NotYetBuilt<57>, 2);
    Add("skeleton_slot_data", Graphics_NotYetBuilt<58>, 2);
    Add("skeleton_slot_data_instance", Graphics_NotYetBuilt<59>, 1);
    AddBoth("skeleton_slot_colour_set", "skeleton_slot_color_set", Graphics_NotYetBuilt<60>, 3);
    AddBoth("skeleton_slot_colour_get", "skeleton_slot_color_get", Graphics_NotYetBuilt<61>, 1);
    Add("skeleton_slot_alpha_get", Graphics_NotYetBuilt<62>, 1);
    Add("skeleton_animation_get_frame", Graphics_NotYetBuilt<63>, 1);
    Add("skeleton_animation_set_frame", Graphics_NotYetBuilt<64>, 2);
    Add("skeleton_animation_get_event_frames", Graphics_NotYetBuilt<65>, 2);
    Add("skeleton_get_minmax", Graphics_NotYetBuilt<66>, 0);
    Add("skeleton_get_num_bounds", Graphics_NotYetBuilt<67>, 0);
    Add("skeleton_get_bounds", Graphics_NotYetBuilt<68>, 1);
    Add("skeleton_find_slot", Graphics_NotYetBuilt<69>, 3);
}

}  // namespace

void Graphics_RegisterFunctions()
{
    Register_DrawStateAndShapes();
    Register_PrimitiveBuilderAndTextures();
    Graphics_RegisterTextAndSpriteFunctions();
    Add("shader_enable_corner_id", g_DrawShapeNatives.cornerId, 1);
    Register_Skeletons();
}
