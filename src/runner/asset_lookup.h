// Assets by name across every asset table, the name of an asset by index and kind, and the two
// builtins over them.
#pragma once
#include <cstdint>

#include "core/builtin_record.h"

enum AssetKind : int32_t {
    ASSET_NONE = -1,
    ASSET_OBJECT = 0,
    ASSET_SPRITE = 1,
    ASSET_SOUND = 2,
    ASSET_ROOM = 3,
    ASSET_BACKGROUND = 4,
    ASSET_PATH = 5,
    ASSET_SCRIPT = 6,
    ASSET_FONT = 7,
    ASSET_TIMELINE = 8,
    ASSET_SHADER = 10,
    ASSET_SEQUENCE = 11,
    ASSET_ANIMCURVE = 12,
};

// The first table, in the order object, sprite, sound, background, path, font, timeline, script,
// room, shader, sequence, animation curve, that holds the exact name. Within a table the first entry
// wins, the last among sounds. A script is found by its name without the "qsl_Script_" prefix and
// answered as its script id (100000 + slot). -1 and ASSET_NONE when no table holds the name.
int32_t Asset_FindByName(const char* name, int32_t* kind);
// Null for sounds, unknown kinds and indices that name no asset of the kind.
const char* Asset_GetName(int32_t index, int32_t kind);

// Fills the global "resource" object: every existing asset of the objects, sprites, sounds, backgrounds,
// paths, fonts, timelines, scripts (as script ids), rooms and shaders, in that order, under its name.
void Asset_SetupResourceObject();

// The asset's index; else a copy of the latest constant of that name; else -1.
void F_AssetGetIndex(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AssetGetType(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
