// Assets by name and names by asset, over the tables of their owners.
#include "runner/asset_lookup.h"

#include <cstring>

#include "anim/asset_names.h"
#include "anim/timeline_table.h"
#include "audio/sound_entry.h"
#include "core/builtin_record.h"
#include "core/rvalue.h"
#include "draw/font.h"
#include "gpu/graphics.h"
#include "instance/object_table.h"
#include "instance/path_table.h"
#include "object/object_setup.h"
#include "room/background.h"
#include "room/room_table.h"
#include "script/builtin_table.h"
#include "script/code_constant.h"
#include "script/script.h"
#include "sprite/sprite_table.h"

// Answers which asset has a name and which name an asset has, across the tables of many owners. A
// name search runs a fixed list of finder functions, and the first one to answer zero or more
// settles both index and kind. The reverse lookup switches on the kind and gives null for empty or
// unnamed slots, which the filling of the resource object uses to skip them. Two script builtins
// wrap the name search: one returns the index and falls back to constants, the other returns the
// kind.
static const char SCRIPT_NAME_PREFIX[] = "qsl_Script_";
// sizeof counts the closing NUL, so the 12-byte array gives a length of 11.
static constexpr size_t SCRIPT_NAME_PREFIX_LENGTH = sizeof(SCRIPT_NAME_PREFIX) - 1;

// The first slot stored as the prefix followed by exactly `name`, compared in place.
static int32_t Asset_FindScript(const char* name)
{
    for (int32_t slot = 0; slot < g_Scripts.count; slot++) {
        // A slot without a script is skipped even when its name entry is filled.
        const char* stored = g_Scripts.scripts[slot] ? g_Scripts.names[slot] : nullptr;
        // The prefix test must come first: only after it passes is the stored name known to be at
        // least 11 characters long, so that stepping over the prefix stays inside the string.
        // "qsl_Script_jump" matches "jump", while a stored "jump" does not.
        if (stored && std::strncmp(stored, SCRIPT_NAME_PREFIX, SCRIPT_NAME_PREFIX_LENGTH) == 0
            && std::strcmp(stored + SCRIPT_NAME_PREFIX_LENGTH, name) == 0)
            return FUNCTION_INDEX_SCRIPT + slot;
    }
    return -1;
}

struct AssetSearch {
    int32_t kind;
    int32_t (*find)(const char* name);
};

// The order decides who wins a shared name and is not that of the kind numbers: rooms are kind 3
// but are asked after scripts, kind 6. Sorting these rows by kind would change results.
static const AssetSearch ASSET_SEARCH_ORDER[] = {
    {ASSET_OBJECT, Object_Find},
    {ASSET_SPRITE, Sprite_Find},
    {ASSET_SOUND, Audio_FindSoundByName},
    {ASSET_BACKGROUND, Background_Find},
    {ASSET_PATH, Path_Find},
    {ASSET_FONT, Font_Find},
    {ASSET_TIMELINE, TimeLine_Find},
    {ASSET_SCRIPT, Asset_FindScript},
    {ASSET_ROOM, Room_Find},
    {ASSET_SHADER, Shader_Find},
    {ASSET_SEQUENCE, SequenceManager_FindIndex},
    {ASSET_ANIMCURVE, AnimCurveManager_FindCurveIndex},
};

int32_t Asset_FindByName(const char* name, int32_t* kind)
{
    *kind = ASSET_NONE;
    // The kind is already ASSET_NONE here, so callers may read it after any failure.
    if (!name)
        return -1;
    for (const AssetSearch& search : ASSET_SEARCH_ORDER) {
        int32_t index = search.find(name);
        if (index >= 0) {
            *kind = search.kind;
            return index;
        }
    }
    return -1;
}

// A table's own answer for a filled slot without a name is "<undefined>": that is no name either.
static const char* Asset_NameOrNone(bool exists, const char* name)
{
    return exists && name && std::strcmp(name, "<undefined>") != 0 ? name : nullptr;
}

const char* Asset_GetName(int32_t index, int32_t kind)
{
    // Arguments are evaluated before Asset_NameOrNone runs, so the name getters are also called
    // for indices that do not exist.
    switch (kind) {
    case ASSET_OBJECT: return Asset_NameOrNone(Object_Exists(index), Object_GetName(index));
    case ASSET_SPRITE: return Asset_NameOrNone(Sprite_Exists(index), Sprite_GetName(index));
    case ASSET_ROOM: return Asset_NameOrNone(Room_Exists(index), Room_GetName(index));
    case ASSET_BACKGROUND: return Asset_NameOrNone(Background_Exists(index), Background_GetName(index));
    case ASSET_PATH: return Asset_NameOrNone(Path_Exists(index), Path_GetName(index));
    case ASSET_SCRIPT: return Asset_NameOrNone(index >= 0 && Script_Exists(index), Script_GetName(index));
    case ASSET_FONT: return Asset_NameOrNone(Font_Exists(index), Font_GetName(index));
    case ASSET_TIMELINE: return Asset_NameOrNone(TimeLine_Exists(index), TimeLine_Name(index));
    case ASSET_SHADER: return Asset_NameOrNone(Shader_Exists(index), Shader_GetName(index));
    // Sequences and curves bypass Asset_NameOrNone, so their managers' answers are returned
    // unfiltered.
    case ASSET_SEQUENCE: return SequenceManager_GetName(index);
    case ASSET_ANIMCURVE: return AnimCurveManager_GetCurveName(index);
    default: return nullptr; // sounds have no name by index; kind 9 is unused
    }
}

// The named assets of one kind: indices 0 .. count - 1 that name one.
static void Asset_AddKind(ZyObjectBase* resource, int32_t kind, int32_t count, int32_t base = 0)
{
    // The base turns slots into ids: 3 scripts with base 100000 are asked for, and registered, as
    // 100000 to 100002.
    for (int32_t i = 0; i < count; i++)
        if (const char* name = Asset_GetName(base + i, kind))
            JS_AddResourceName(resource, name, base + i);
}

void Asset_SetupResourceObject()
{
    ZyObjectBase* resource = JS_SetupResourceObject();
    if (!resource)
        return;
    Asset_AddKind(resource, ASSET_OBJECT, Object_Count());
    Asset_AddKind(resource, ASSET_SPRITE, Sprite_Count());
    // Sounds need their own loop because Asset_GetName returns null for them. Without a name table
    // the loop does not run.
    for (int32_t i = 0; g_SoundTables.names && i < Audio_GetSoundCount(); i++)
        if (const char* name = g_SoundTables.names[i])
            JS_AddResourceName(resource, name, i);
    Asset_AddKind(resource, ASSET_BACKGROUND, Background_Count());
    Asset_AddKind(resource, ASSET_PATH, Path_Count());
    Asset_AddKind(resource, ASSET_FONT, Font_Count());
    Asset_AddKind(resource, ASSET_TIMELINE, TimeLine_Number());
    Asset_AddKind(resource, ASSET_SCRIPT, g_Scripts.count, FUNCTION_INDEX_SCRIPT);
    Asset_AddKind(resource, ASSET_ROOM, Room_Count());
    Asset_AddKind(resource, ASSET_SHADER, g_Shaders.count);
}

static void Asset_SetReal(RValue& result, double value)
{
    // The old value is released before its fields are overwritten, or whatever it held would be
    // lost.
    RValue_Release(&result);
    result.real = value;
    result.flags = 0;
    result.kind = VALUE_REAL;
}

void F_AssetGetIndex(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const char* name = ZyGetString(args, 0);
    int32_t kind;
    int32_t index = Asset_FindByName(name, &kind);
    // Index 0 is a valid asset, so only a negative answer leads on to the constants.
    if (index >= 0) {
        Asset_SetReal(result, index);
        return;
    }
    if (const RValue* constant = name ? Code_Constant_Find(name) : nullptr) {
        // The constant is copied before the old result is released, so it is read before anything
        // is let go.
        RValue copy;
        RValue_InitCopy(&copy, constant);
        RValue_Release(&result);
        result = copy;
        return;
    }
    Asset_SetReal(result, -1);
}

void F_AssetGetType(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    int32_t kind;
    // The index is ignored. The kind is written on every path, so an unknown name yields -1 and a
    // sprite yields 1.
    Asset_FindByName(ZyGetString(args, 0), &kind);
    Asset_SetReal(result, kind);
}
