// The registration of the resource family: scripts, paths, timelines, objects, rooms and asset lookup.
// The sprite, texture, font, sequence, curve and tag groups take their places around these as they come.
#include "runner/resource_registration.h"

#include <cstddef>

#include "anim/anim_setup.h"
#include "anim/timeline_builtins.h"
#include "core/run_state.h"
#include "draw/draw_builtins.h"
#include "gpu/gpu_setup.h"
#include "instance/instance_setup.h"
#include "room/room_builtins.h"
#include "runner/asset_lookup.h"
#include "runner/script_builtins.h"
#include "runner/tag_builtins.h"
#include "script/builtin_table.h"

// Fills the script function table from static arrays of name, handler and argument count, so a new
// builtin needs a row rather than a call. Resource_RegisterFunctions passes the arrays one after
// another to the Resource_Add template, which takes the length from the array's type and hands
// both to the loop over Code_Function_Add. Whole groups, not single rows, depend on
// GameData_NewFormat, so that flag must hold its final value before registration runs.
struct ResourceRow {
    // Points at a string literal in every row here, so the text stays valid for the whole run.
    const char* name;
    BuiltinFunction function;
    // The declared count passed to Code_Function_Add: 0 for a builtin without arguments, -1 where
    // no fixed count is declared, as for script_execute.
    int argCount;
};

// Registers the rows in array order, so moving a row within a table moves its registration too.
// The closing false is the same for every row; a builtin that needs another value there cannot go
// through these tables.
static void Resource_Add(const ResourceRow* rows, size_t count)
{
    for (size_t i = 0; i < count; i++)
        Code_Function_Add(rows[i].name, rows[i].function, rows[i].argCount, false);
}

// Deduces N from the array's type, so a row added to a table is registered with no count to
// update. It accepts only real arrays: a plain pointer has no length to deduce and needs the
// two-argument form.
template <size_t N>
static void Resource_Add(const ResourceRow (&rows)[N])
{
    // Two arguments select the loop above, so this is not a recursive call.
    Resource_Add(rows, N);
}

// sprite_name and sprite_get_name share one handler, a pairing that the font, path, timeline and
// object tables repeat. The four rows on F_SpriteNoEffect differ only in name and declared count,
// which are 2, 3, 2 and 2.
static const ResourceRow SPRITE_ROWS[] = {
    {"sprite_name", F_SpriteGetName, 1},
    {"sprite_exists", F_SpriteExists, 1},
    {"sprite_get_name", F_SpriteGetName, 1},
    {"sprite_get_number", F_SpriteGetNumber, 1},
    {"sprite_get_width", F_SpriteGetWidth, 1},
    {"sprite_get_height", F_SpriteGetHeight, 1},
    {"sprite_get_xoffset", F_SpriteGetXOffset, 1},
    {"sprite_get_yoffset", F_SpriteGetYOffset, 1},
    {"sprite_get_bbox_mode", F_SpriteGetBboxMode, 1},
    {"sprite_get_bbox_left", F_SpriteGetBboxLeft, 1},
    {"sprite_get_bbox_right", F_SpriteGetBboxRight, 1},
    {"sprite_get_bbox_top", F_SpriteGetBboxTop, 1},
    {"sprite_get_bbox_bottom", F_SpriteGetBboxBottom, 1},
    {"sprite_collision_mask", F_SpriteCollisionMask, 9},
    {"sprite_set_cache_size", F_SpriteNoEffect, 2},
    {"sprite_set_cache_size_ext", F_SpriteNoEffect, 3},
    {"font_set_cache_size", F_SpriteNoEffect, 2},
    {"sprite_get_tpe", F_SpriteNoEffect, 2},
    {"sprite_set_offset", F_SpriteSetOffset, 3},
    {"sprite_set_bbox_mode", F_SpriteSetBboxMode, 2},
    {"sprite_set_bbox", F_SpriteSetBbox, 5},
    {"sprite_set_alpha_from_sprite", F_SpriteSetAlphaFromSprite, 2},
};

// Registered with their short layouts; each builtin picks its layout by the count it is called with.
static const ResourceRow SPRITE_MAKING_ROWS[] = {
    {"sprite_add", F_SpriteAdd, 6},
    {"sprite_create_from_surface", F_SpriteCreateFromSurface, 9},
    {"sprite_add_from_surface", F_SpriteAddFromSurface, 8},
    {"sprite_replace", F_SpriteReplace, 7},
    {"sprite_save_strip", F_SpriteSaveStrip, 2},
};

// The single and multi forms of prefetch and flush each declare one argument, so the count cannot
// tell them apart; the separate handlers do.
static const ResourceRow SPRITE_TABLE_ROWS[] = {
    {"sprite_delete", F_SpriteDelete, 1},
    {"sprite_duplicate", F_SpriteDuplicate, 1},
    {"sprite_assign", F_SpriteAssign, 2},
    {"sprite_merge", F_SpriteMerge, 2},
    {"sprite_save", F_SpriteSave, 3},
    {"sprite_prefetch", F_SpritePrefetch, 1},
    {"sprite_prefetch_multi", F_SpritePrefetchMulti, 1},
    {"sprite_flush", F_SpriteFlush, 1},
    {"sprite_flush_multi", F_SpriteFlushMulti, 1},
};

// Kept out of the other sprite tables because the group is registered only under
// GameData_NewFormat. A row moved here disappears when that flag is clear.
static const ResourceRow SPRITE_SPEED_ROWS[] = {
    {"sprite_set_speed", F_SpriteSetSpeed, 3},
    {"sprite_get_speed_type", F_SpriteGetSpeedType, 1},
    {"sprite_get_speed", F_SpriteGetSpeed, 1},
};

// Registered whatever the format, although its neighbours in the order, the speed and texture
// rows, are conditional. It needs a table of its own to keep that place.
static const ResourceRow SPRITE_NINESLICE_ROWS[] = {
    {"sprite_get_nineslice", F_SpriteGetNineSlice, 1},
    {"sprite_set_nineslice", F_SpriteSetNineSlice, 2},
    {"sprite_nineslice_create", F_SpriteNineSliceCreate, 0},
};

// With GameData_NewFormat clear, none of these names is registered from here, including the
// texturegroup lookups.
static const ResourceRow TEXTURE_ROWS[] = {
    {"texture_is_ready", F_TextureIsReady, 1},
    {"texture_prefetch", F_TexturePrefetch, 1},
    {"texture_flush", F_TextureFlush, 1},
    {"texturegroup_get_textures", F_TextureGroupGetTextures, 1},
    {"texturegroup_get_sprites", F_TextureGroupGetSprites, 1},
    {"texturegroup_get_fonts", F_TextureGroupGetFonts, 1},
    {"texturegroup_get_tilesets", F_TextureGroupGetTilesets, 1},
    {"texture_debug_messages", F_TextureDebugMessages, 1},
};

// The plain and _ext sprite forms declare equal counts, 4 for adding and 5 for replacing, so the
// handler is the only difference between their rows.
static const ResourceRow FONT_ROWS[] = {
    {"font_name", F_FontGetName, 1},
    {"font_exists", F_FontExists, 1},
    {"font_get_name", F_FontGetName, 1},
    {"font_get_fontname", F_FontGetFontName, 1},
    {"font_get_size", F_FontGetSize, 1},
    {"font_get_bold", F_FontGetBold, 1},
    {"font_get_italic", F_FontGetItalic, 1},
    {"font_get_first", F_FontGetFirst, 1},
    {"font_get_last", F_FontGetLast, 1},
    {"font_add_enable_aa", F_FontAddEnableAA, 1},
    {"font_add_get_enable_aa", F_FontAddGetEnableAA, 0},
    {"font_add", F_FontAdd, 6},
    {"font_add_sprite", F_FontAddSprite, 4},
    {"font_add_sprite_ext", F_FontAddSpriteExt, 4},
    {"font_replace_sprite", F_FontReplaceSprite, 5},
    {"font_replace_sprite_ext", F_FontReplaceSpriteExt, 5},
    {"font_delete", F_FontDelete, 1},
};

// Both execute forms declare -1 instead of a fixed count. The text "script_execute" is used again
// in Resource_RegisterFunctions to attach a second handler, so renaming the row means changing
// that call as well.
static const ResourceRow SCRIPT_ROWS[] = {
    {"script_exists", F_ScriptExists, 1},
    {"script_get_name", F_ScriptGetName, 1},
    {"script_execute", F_ScriptExecute, -1},
    {"script_execute_ext", F_ScriptExecuteExt, -1},
};

// path_name and path_get_name lead to the same handler, so a change to F_PathGetName shows under
// both names.
static const ResourceRow PATH_ROWS[] = {
    {"path_name", F_PathGetName, 1},
    {"path_exists", F_PathExists, 1},
    {"path_get_name", F_PathGetName, 1},
    {"path_get_length", F_PathGetLength, 1},
    {"path_get_kind", F_PathGetKind, 1},
    {"path_get_closed", F_PathGetClosed, 1},
    {"path_get_precision", F_PathGetPrecision, 1},
    {"path_get_number", F_PathGetNumber, 1},
    {"path_get_point_x", F_PathGetPointX, 2},
    {"path_get_point_y", F_PathGetPointY, 2},
    {"path_get_point_speed", F_PathGetPointSpeed, 2},
    {"path_get_x", F_PathGetX, 2},
    {"path_get_y", F_PathGetY, 2},
    {"path_get_speed", F_PathGetSpeed, 2},
    {"path_set_kind", F_PathSetKind, 2},
    {"path_set_closed", F_PathSetClosed, 2},
    {"path_set_precision", F_PathSetPrecision, 2},
    {"path_add", F_PathAdd, 0},
    {"path_duplicate", F_PathDuplicate, 1},
    {"path_assign", F_PathAssign, 2},
    {"path_append", F_PathAppend, 2},
    {"path_delete", F_PathDelete, 1},
    {"path_add_point", F_PathAddPoint, 4},
    {"path_insert_point", F_PathInsertPoint, 5},
    {"path_change_point", F_PathChangePoint, 5},
    {"path_delete_point", F_PathDeletePoint, 2},
    {"path_clear_points", F_PathClearPoints, 1},
    {"path_reverse", F_PathReverse, 1},
    {"path_mirror", F_PathMirror, 1},
    {"path_flip", F_PathFlip, 1},
    {"path_rotate", F_PathRotate, 2},
    {"path_rescale", F_PathRescale, 3},
    {"path_shift", F_PathShift, 3},
};

// timeline_moment_add and timeline_moment_add_script both declare three arguments but have
// different handlers, so neither row can stand in for the other.
static const ResourceRow TIMELINE_ROWS[] = {
    {"timeline_name", F_TimelineGetName, 1},
    {"timeline_exists", F_TimelineExists, 1},
    {"timeline_get_name", F_TimelineGetName, 1},
    {"timeline_add", F_TimelineAdd, 0},
    {"timeline_delete", F_TimelineDelete, 1},
    {"timeline_moment_clear", F_TimelineMomentClear, 2},
    {"timeline_clear", F_TimelineClear, 1},
    {"timeline_moment_add", F_TimelineMomentAdd, 3},
    {"timeline_moment_add_script", F_TimelineMomentAddScript, 3},
    {"timeline_size", F_TimelineSize, 1},
    {"timeline_max_moment", F_TimelineMaxMoment, 1},
};

// Each object_set_ row has an object_get_ counterpart with one argument fewer. The reverse does
// not hold: object_get_physics has no setter in this table.
static const ResourceRow OBJECT_ROWS[] = {
    {"object_name", F_ObjectGetName, 1},
    {"object_exists", F_ObjectExists, 1},
    {"object_get_name", F_ObjectGetName, 1},
    {"object_get_sprite", F_ObjectGetSprite, 1},
    {"object_get_solid", F_ObjectGetSolid, 1},
    {"object_get_visible", F_ObjectGetVisible, 1},
    {"object_get_persistent", F_ObjectGetPersistent, 1},
    {"object_get_mask", F_ObjectGetMask, 1},
    {"object_get_parent", F_ObjectGetParent, 1},
    {"object_get_physics", F_ObjectGetPhysics, 1},
    {"object_is_ancestor", F_ObjectIsAncestor, 2},
    {"object_set_sprite", F_ObjectSetSprite, 2},
    {"object_set_solid", F_ObjectSetSolid, 2},
    {"object_set_visible", F_ObjectSetVisible, 2},
    {"object_set_persistent", F_ObjectSetPersistent, 2},
    {"object_set_mask", F_ObjectSetMask, 2},
    {"object_set_parent", F_ObjectSetParent, 2},
    {"object_add", F_ObjectAdd, 0},
    {"object_delete", F_ObjectDelete, 1},
    {"object_event_clear", F_ObjectEventClear, 3},
    {"object_event_add", F_ObjectEventAdd, 4},
};

// Both spellings of the background colour setter map to one handler, so their declared counts have
// to stay equal, here 3.
static const ResourceRow ROOM_ROWS[] = {
    {"room_exists", F_RoomExists, 1},
    {"room_get_name", F_RoomGetName, 1},
    {"room_set_width", F_RoomSetWidth, 2},
    {"room_set_height", F_RoomSetHeight, 2},
    {"room_set_caption", F_RoomSetCaption, 2},
    {"room_set_persistent", F_RoomSetPersistent, 2},
    {"room_set_background_color", F_RoomSetBackgroundColour, 3},
    {"room_set_background_colour", F_RoomSetBackgroundColour, 3},
};

// Apart from ROOM_ROWS because these two depend on GameData_NewFormat while those rows do not.
static const ResourceRow ROOM_VIEWPORT_ROWS[] = {
    {"room_set_viewport", F_RoomSetViewport, 7},
    {"room_get_viewport", F_RoomGetViewport, 2},
};

// Unconditional rows that sit between two conditional groups, viewports and cameras. Merging them
// with either would drop them when the flag is clear, and merging them into ROOM_ROWS would change
// the order when it is set.
static const ResourceRow ROOM_MAKING_ROWS[] = {
    {"room_set_view_enabled", F_RoomSetViewEnabled, 2},
    {"room_add", F_RoomAdd, 0},
    {"room_duplicate", F_RoomDuplicate, 1},
    {"room_assign", F_RoomAssign, 2},
    {"room_instance_add", F_RoomInstanceAdd, 4},
    {"room_instance_clear", F_RoomInstanceClear, 1},
};

// Needs the newer format, like the viewport rows, but follows the room-making rows in the order.
static const ResourceRow ROOM_CAMERA_ROWS[] = {
    {"room_get_camera", F_RoomGetCamera, 2},
    {"room_set_camera", F_RoomSetCamera, 3},
};

static const ResourceRow ASSET_ROWS[] = {
    {"asset_get_index", F_AssetGetIndex, 1},
    {"asset_get_type", F_AssetGetType, 1},
};

// Registered with their smallest argument counts; the builtins check the counts they accept.
static const ResourceRow TAG_ROWS[] = {
    {"tag_get_asset_ids", F_TagGetAssetIds, 2},
    {"tag_get_assets", F_TagGetAssets, 1},
    {"asset_get_tags", F_AssetGetTags, 1},
    {"asset_add_tags", F_AssetAddTags, 2},
    {"asset_remove_tags", F_AssetRemoveTags, 2},
    {"asset_has_tags", F_AssetHasTags, 2},
    {"asset_has_any_tag", F_AssetHasAnyTag, 2},
    {"asset_clear_tags", F_AssetClearTags, 1},
};

// Of the seventeen tables, thirteen go in unconditionally; the other four and the sequence
// builtins need GameData_NewFormat. The flag is read afresh at five points, so it must not change
// during the call or only part of the newer groups would be registered.
void Resource_RegisterFunctions()
{
    Resource_Add(SPRITE_ROWS);
    Resource_Add(SPRITE_MAKING_ROWS);
    Resource_Add(SPRITE_TABLE_ROWS);
    // A skipped group moves everything after it forward: with the flag clear, sprite_get_nineslice
    // directly follows sprite_flush_multi, three registrations sooner than otherwise.
    if (GameData_NewFormat)
        Resource_Add(SPRITE_SPEED_ROWS);
    Resource_Add(SPRITE_NINESLICE_ROWS);
    if (GameData_NewFormat)
        Resource_Add(TEXTURE_ROWS);
    Resource_Add(FONT_ROWS);
    Resource_Add(SCRIPT_ROWS);
    // Names the builtin by its text, so it comes after SCRIPT_ROWS, which registers script_execute
    // with its ordinary handler.
    Code_Function_SetHandOn("script_execute", F_ScriptExecuteHandOn);
    Resource_Add(PATH_ROWS);
    Resource_Add(TIMELINE_ROWS);
    Resource_Add(OBJECT_ROWS);
    Resource_Add(ROOM_ROWS);
    if (GameData_NewFormat)
        Resource_Add(ROOM_VIEWPORT_ROWS);
    Resource_Add(ROOM_MAKING_ROWS);
    if (GameData_NewFormat)
        Resource_Add(ROOM_CAMERA_ROWS);
    Resource_Add(ASSET_ROWS);
    // The sequence builtins come from their own function rather than a table; calling it here
    // fixes their place between the asset and tag rows.
    if (GameData_NewFormat)
        SequenceBuiltins_Register();
    Resource_Add(TAG_ROWS);
}
