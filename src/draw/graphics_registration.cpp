// The graphics builtin family's registration: one straight run of table additions, both spellings of a
// name sharing one native and count.
#include "draw/draw_setup.h"

#include "core/rvalue.h"
#include "draw/display_window_builtins.h"
#include "draw/draw_shape_builtins.h"
#include "draw/draw_text_builtins.h"
#include "draw/skeleton_builtins.h"
#include "draw/surface_builtins.h"
#include "draw/texture_builtins.h"
#include "gpu/batch.h"
#include "script/builtin_table.h"

namespace {

// Registers the graphics builtins by name, native function and argument count.
// Graphics_RegisterFunctions runs the groups in sequence; those defined here read function
// pointers from tables of natives, and their rows end in Add, which calls Code_Function_Add with
// the last argument fixed at true. The pointers are passed as they stand at that moment, so the
// native tables must be filled before this runs. Row order is registration order, so inserting or
// moving a row shifts those after it. A row's count has to agree with what its native reads from
// the argument array.
void Add(const char* name, BuiltinFunction function, int count)
{
    Code_Function_Add(name, function, count, true);
}

// British and American spellings of one builtin.
void AddBoth(const char* first, const char* second, BuiltinFunction function, int count)
{
    // The first name is registered before the second, so swapping the two arguments at a call
    // changes the order of the entries.
    Add(first, function, count);
    Add(second, function, count);
}

void Register_DisplayAndWindow()
{
    const DisplayWindowNatives& n = g_DisplayWindowNatives;
    Add("display_get_width", n.displayGetWidth, 0);
    Add("display_get_height", n.displayGetHeight, 0);
    Add("display_get_colordepth", n.displayGetColourDepth, 0);
    Add("display_get_frequency", n.displayGetFrequency, 0);
    Add("display_get_orientation", n.displayGetOrientation, 0);
    Add("display_set_size", n.displaySetSize, 2);
    Add("display_set_colordepth", n.displaySetColourDepth, 1);
    Add("display_set_frequency", n.displaySetFrequency, 1);
    // The 4 covers the two values of display_set_size plus one each for colour depth and
    // frequency.
    Add("display_set_all", n.displaySetAll, 4);
    Add("display_test_all", n.displayTestAll, 4);
    Add("display_reset", n.displayReset, 1);
    Add("display_mouse_get_x", n.displayMouseGetX, 0);
    Add("display_mouse_get_y", n.displayMouseGetY, 0);
    Add("display_mouse_set", n.displayMouseSet, 2);
    Add("draw_enable_drawevent", n.enableDrawEvent, 1);
    Add("display_set_windows_alternate_sync", n.setAlternateSync, 1);
    Add("display_set_ui_visibility", n.setUiVisibility, 1);
    Add("display_set_timing_method", n.setTimingMethod, 1);
    Add("display_get_timing_method", n.getTimingMethod, 0);
    Add("display_set_sleep_margin", n.setSleepMargin, 1);
    Add("display_get_sleep_margin", n.getSleepMargin, 0);

    // From here to the colour rows, window properties come in pairs, a setter with one argument
    // and a getter with none, so a new property of this kind needs both rows.
    Add("window_set_visible", n.setVisible, 1);
    Add("window_get_visible", n.getVisible, 0);
    Add("window_set_fullscreen", n.setFullscreen, 1);
    Add("window_get_fullscreen", n.getFullscreen, 0);
    Add("window_set_showborder", n.setShowBorder, 1);
    Add("window_get_showborder", n.getShowBorder, 0);
    Add("window_set_showicons", n.setShowIcons, 1);
    Add("window_get_showicons", n.getShowIcons, 0);
    Add("window_set_stayontop", n.setStayOnTop, 1);
    Add("window_get_stayontop", n.getStayOnTop, 0);
    Add("window_set_sizeable", n.setSizeable, 1);
    Add("window_get_sizeable", n.getSizeable, 0);
    Add("window_set_caption", n.setCaption, 1);
    Add("window_get_caption", n.getCaption, 0);
    Add("window_set_cursor", n.setCursor, 1);
    Add("window_get_cursor", n.getCursor, 0);
    AddBoth("window_set_color", "window_set_colour", n.setColour, 1);
    AddBoth("window_get_color", "window_get_colour", n.getColour, 0);
    Add("window_set_min_width", n.setMinWidth, 1);
    Add("window_set_max_width", n.setMaxWidth, 1);
    Add("window_set_min_height", n.setMinHeight, 1);
    Add("window_set_max_height", n.setMaxHeight, 1);
    Add("window_set_position", n.setPosition, 2);
    Add("window_set_size", n.setSize, 2);
    // Four arguments join the two of window_set_position and the two of window_set_size.
    Add("window_set_rectangle", n.setRectangle, 4);
    Add("window_center", n.centre, 0);
    Add("window_default", n.windowDefault, 0);
    Add("window_get_x", n.getX, 0);
    Add("window_get_y", n.getY, 0);
    Add("window_get_width", n.getWidth, 0);
    Add("window_get_height", n.getHeight, 0);
    Add("window_get_visible_rects", n.getVisibleRects, 4);
    Add("window_mouse_get_x", n.mouseGetX, 0);
    Add("window_mouse_get_y", n.mouseGetY, 0);
    Add("window_mouse_set", n.mouseSet, 2);
    // The window_view_ forms name a view first, so they take one argument more than the
    // window_views_ forms below: 1 against 0 to read, 3 against 2 to set.
    Add("window_view_mouse_get_x", n.viewMouseGetX, 1);
    Add("window_view_mouse_get_y", n.viewMouseGetY, 1);
    Add("window_view_mouse_set", n.viewMouseSet, 3);
    Add("window_views_mouse_get_x", n.viewsMouseGetX, 0);
    Add("window_views_mouse_get_y", n.viewsMouseGetY, 0);
    Add("window_views_mouse_set", n.viewsMouseSet, 2);

    // The part form adds the four values of a rectangle to the file name, 1 + 4 = 5. Both pointers
    // come from g_SurfaceNatives, so that table must be ready before this group as well.
    Add("screen_save", g_SurfaceNatives.screenSave, 1);
    Add("screen_save_part", g_SurfaceNatives.screenSavePart, 5);
}

// Here n is the surface table, not the window one. Both have fields such as getWidth and
// getHeight, so a row copied between the groups can compile and yet call another function.
void Register_Surfaces()
{
    const SurfaceNatives& n = g_SurfaceNatives;
    Add("surface_create", n.create, 2);
    Add("surface_create_ext", n.createExt, 3);
    Add("surface_resize", n.resize, 3);
    Add("surface_free", n.free, 1);
    Add("surface_exists", n.exists, 1);
    Add("surface_get_width", n.getWidth, 1);
    Add("surface_get_height", n.getHeight, 1);
    Add("surface_get_texture", n.getTexture, 1);
    Add("surface_get_target", n.getTarget, 0);
    Add("surface_set_target", n.setTarget, 1);
    Add("surface_get_target_ext", n.getTargetExt, 1);
    Add("surface_set_target_ext", n.setTargetExt, 2);
    Add("surface_reset_target", n.resetTarget, 0);
    Add("surface_depth_disable", n.depthDisable, 1);
    Add("surface_get_depth_disable", n.getDepthDisable, 0);
    // The drawing counts build on one another: a plain draw takes 3, a stretched one adds width
    // and height for 5, and its ext form adds colour and alpha for 7.
    Add("draw_surface", n.draw, 3);
    Add("draw_surface_ext", n.drawExt, 8);
    Add("draw_surface_stretched", n.drawStretched, 5);
    Add("draw_surface_stretched_ext", n.drawStretchedExt, 7);
    Add("draw_surface_part", n.drawPart, 7);
    // Four more arguments than draw_surface_part, for two scales, a colour and an alpha: 7 + 4 =
    // 11. The tiled ext row grows from 3 to 7 the same way.
    Add("draw_surface_part_ext", n.drawPartExt, 11);
    Add("draw_surface_general", n.drawGeneral, 15);
    Add("draw_surface_tiled", n.drawTiled, 3);
    Add("draw_surface_tiled_ext", n.drawTiledExt, 7);
    Add("surface_save", n.save, 2);
    // Compared with screen_save and screen_save_part, the two save rows have one argument more,
    // for the surface: 2 against 1 and 6 against 5.
    Add("surface_save_part", n.savePart, 6);
    Add("surface_getpixel", n.getPixel, 3);
    Add("surface_getpixel_ext", n.getPixelExt, 3);
    Add("surface_copy", n.copy, 4);
    // The source rectangle's four values turn the 4 of surface_copy into 8.
    Add("surface_copy_part", n.copyPart, 8);
}

void Register_DrawStateAndShapes()
{
    const DrawShapeNatives& n = g_DrawShapeNatives;
    // Two arguments, x and y; the surface_getpixel rows take 3 because they also name the surface.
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

// Two native tables are used, p for the primitive builder and t for textures, so the letter in a
// row has to match its group.
void Register_PrimitiveBuilderAndTextures()
{
    const PrimitiveNatives& p = g_PrimitiveNatives;
    Add("draw_primitive_begin", p.begin, 1);
    Add("draw_primitive_begin_texture", p.beginTexture, 2);
    Add("draw_primitive_end", p.end, 0);
    Add("draw_vertex", p.vertex, 2);
    AddBoth("draw_vertex_color", "draw_vertex_colour", p.vertexColour, 4);
    Add("draw_vertex_texture", p.vertexTexture, 4);
    // Counts add up by vertex part: position 2, texture coordinates 2, colour and alpha 2, so the
    // full form takes 6.
    AddBoth("draw_vertex_texture_color", "draw_vertex_texture_colour", p.vertexTextureColour, 6);

    const TextureNatives& t = g_TextureNatives;
    Add("sprite_get_uvs", t.spriteGetUVs, 2);
    Add("font_get_uvs", t.fontGetUVs, 2);
    // A sprite needs a frame number besides its index, hence 2, where font_get_texture takes the
    // font alone.
    Add("sprite_get_texture", t.spriteGetTexture, 2);
    Add("font_get_texture", t.fontGetTexture, 1);
    Add("texture_get_width", t.getWidth, 1);
    Add("texture_get_height", t.getHeight, 1);
    Add("texture_preload", t.preload, 1);
    Add("texture_set_priority", t.setPriority, 2);
    Add("texture_global_scale", t.globalScale, 1);
    Add("texture_get_uvs", t.getUVs, 1);
}

void Register_Skeletons()
{
    const SkeletonNatives& k = g_SkeletonNatives;
    Add("skeleton_animation_set", k.animationSet, 1);
    Add("skeleton_animation_get", k.animationGet, 0);
    Add("skeleton_animation_mix", k.animationMix, 3);
    // The ext forms take a track besides what the plain names take, so 2 against 1 to set and 1
    // against 0 to get.
    Add("skeleton_animation_set_ext", k.animationSetExt, 2);
    Add("skeleton_animation_get_ext", k.animationGetExt, 1);
    Add("skeleton_animation_get_duration", k.animationGetDuration, 1);
    Add("skeleton_animation_get_frames", k.animationGetFrames, 1);
    Add("skeleton_animation_clear", k.animationClear, 1);
    Add("skeleton_skin_set", k.skinSet, 2);
    Add("skeleton_skin_get", k.skinGet, 2);
    Add("skeleton_attachment_set", k.attachmentSet, 2);
    Add("skeleton_attachment_get", k.attachmentGet, 2);
    Add("skeleton_attachment_create", k.attachmentCreate, 8);
    // Here the British name comes first, the reverse of the drawing rows. The two added arguments,
    // 8 + 2 = 10, are colour and alpha.
    AddBoth("skeleton_attachment_create_colour", "skeleton_attachment_create_color", k.attachmentCreateColour, 10);
    Add("skeleton_collision_draw_set", k.collisionDrawSet, 1);
    Add("skeleton_bone_data_get", k.boneDataGet, 2);
    Add("skeleton_bone_data_set", k.boneDataSet, 2);
    Add("skeleton_bone_state_get", k.boneStateGet, 2);
    Add("skeleton_bone_state_set", k.boneStateSet, 2);
    Add("draw_skeleton", k.draw, 11);
    Add("draw_skeleton_time", k.drawTime, 11);
    Add("draw_skeleton_instance", k.drawInstance, 4);
    Add("draw_skeleton_collision", k.drawCollision, 9);
    Add("draw_enable_skeleton_blendmodes", k.enableBlendModes, 1);
    Add("draw_get_enable_skeleton_blendmodes", k.getEnableBlendModes, 0);
    Add("skeleton_animation_list", k.animationList, 2);
    Add("skeleton_skin_list", k.skinList, 2);
    Add("skeleton_bone_list", k.boneList, 2);
    Add("skeleton_slot_list", k.slotList, 2);
    Add("skeleton_slot_data", k.slotData, 2);
    Add("skeleton_slot_data_instance", k.slotDataInstance, 1);
    // Setting takes the slot name, a colour and an alpha, while reading takes the slot name alone,
    // hence 3 and 1.
    AddBoth("skeleton_slot_colour_set", "skeleton_slot_color_set", k.slotColourSet, 3);
    AddBoth("skeleton_slot_colour_get", "skeleton_slot_color_get", k.slotColourGet, 1);
    Add("skeleton_slot_alpha_get", k.slotAlphaGet, 1);
    Add("skeleton_animation_get_frame", k.animationGetFrame, 1);
    Add("skeleton_animation_set_frame", k.animationSetFrame, 2);
    Add("skeleton_animation_get_event_frames", k.animationGetEventFrames, 2);
    Add("skeleton_get_minmax", k.getMinMax, 0);
    Add("skeleton_get_num_bounds", k.getNumBounds, 0);
    Add("skeleton_get_bounds", k.getBounds, 1);
    Add("skeleton_find_slot", k.findSlot, 3);
}

}  // namespace

void Graphics_RegisterFunctions()
{
    Register_DisplayAndWindow();
    Register_DrawStateAndShapes();
    Register_PrimitiveBuilderAndTextures();
    // Text and sprite names are added by their own function, called at this point so that they
    // follow the texture rows.
    DrawBuiltins_RegisterTextAndSprite();
    // This row uses the shape natives yet stands alone, because inside Register_DrawStateAndShapes
    // it would come before the primitive rows.
    Add("shader_enable_corner_id", g_DrawShapeNatives.cornerId, 1);
    Register_Surfaces();
    Register_Skeletons();
    // The swf rows use the display natives, but inside Register_DisplayAndWindow they would come
    // near the start instead of last.
    const DisplayWindowNatives& n = g_DisplayWindowNatives;
    Add("draw_enable_swf_aa", n.enableSwfAA, 1);
    Add("draw_set_swf_aa_level", n.setSwfAALevel, 1);
    Add("draw_get_swf_aa_level", n.getSwfAALevel, 0);
}
