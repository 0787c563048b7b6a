// The texture-page and texture-group builtins.

#include "core/builtin_record.h"
#include "core/console.h"
#include "core/rvalue.h"
#include "data/builtin_result.h"
#include "gpu/gpu_setup.h"
#include "gpu/texture_messages.h"
#include "gpu/texture_page.h"
#include "script/runtime_error.h"

namespace {

// The page's GL texture; null for an id that names no page (nothing is uploaded or released for it).
GLTexture* PageTexture(int32_t page)
{
    // A valid page can still give null here: a chunk record without an image gets a page that
    // holds no GL texture. Callers therefore test the pointer, not the id.
    return Texture_Exists(page) ? Texture_GetGLTexture(page) : nullptr;
}

bool PageResident(int32_t page)
{
    const GLTexture* t = PageTexture(page);
    // Only the resident flag is read, so asking never causes an upload. A page without a GL
    // texture counts as not resident.
    return t != nullptr && (t->flags & GLTEX_RESIDENT) != 0;
}

// The group a string argument names; null, with the builtin's line printed, when none has the name.
// A value that is no string is a page id and gives null without a line.
const TextureGroup* GroupArgument(RValue* args, const char* builtin, bool* isName)
{
    *isName = RValue_Kind(&args[0]) == VALUE_STRING;
    // The null returned here means "treat the argument as a page id", while the null further down
    // means "no such group". Callers must look at isName to tell the two apart.
    if (!*isName)
        return nullptr;
    const char* name = ZyGetString(args, 0);
    const TextureGroup* group = TextureGroup_FindByName(name);
    if (group == nullptr)
        g_pLogConsole->Output("%s(): Texture group %s not found\n", builtin, name);
    return group;
}

// Upload (true) or release of the page or of every page of the group.
void PrefetchOrFlush(RValue* args, const char* builtin, bool upload)
{
    bool isName = false;
    const TextureGroup* group = GroupArgument(args, builtin, &isName);
    // Shared by the page path and the group path. Ids that give no GL texture are skipped, so one
    // bad entry in a group does not stop the rest.
    auto apply = [upload](int32_t page) {
        GLTexture* t = PageTexture(page);
        if (t == nullptr)
            return;
        if (upload)
            GLTexture_Prefetch(t);
        else
            GLTexture_ReleaseGL(t);
    };
    if (!isName) {
        apply(ZyGetInt32(args, 0));
        return;
    }
    // The list also holds the atlas pages of skeleton sprites, so these are loaded or released
    // with the group. For an unknown name the line is already printed and nothing else happens.
    if (group != nullptr)
        for (int32_t i = 0; i < group->textureCount; i++)
            apply(group->textures[i]);
}

// The values index both the lists and counts arrays in GroupListBuiltin, so the order here and
// there must change together.
enum GroupList { LIST_TEXTURES, LIST_SPRITES, LIST_FONTS, LIST_TILESETS };

// Common body of the four list builtins. A wrong argument count raises an error and gives -1,
// while an unknown group name quietly gives an empty array.
void GroupListBuiltin(RValue& result, int argc, RValue* args, const char* builtin, GroupList which)
{
    if (argc != 1) {
        RaiseError("%s() - needs the name of the texture group", builtin);
        BuiltinResult_Real(result, -1.0);
        return;
    }
    RefDynamicArrayOfRValue* array = RefDynamicArrayOfRValue::Create();
    array->m_owner = g_CurrentArrayOwner;
    // The old value is released before the fields are overwritten, since its pointer would be lost
    // afterwards. The array is in the result before the group is looked up, so both early returns
    // below leave a valid empty array.
    RValue_Release(&result);
    result.arr = array;
    result.flags = 0;
    result.kind = VALUE_ARRAY;
    const TextureGroup* group = TextureGroup_FindByName(ZyGetString(args, 0));
    if (group == nullptr)
        return;
    // The first slot is null because the textures are an ordinary int32 array read directly; the
    // other three are in-place lists that go through TextureGroup_ListAt.
    const uint8_t* lists[] = {nullptr, group->sprites, group->fonts, group->tilesets};
    const int32_t counts[] = {group->textureCount, group->spriteCount, group->fontCount, group->tilesetCount};
    int32_t count = counts[which];
    if (count <= 0 || !RefDynamicArrayOfRValue::Grow(array, count))
        return;
    for (int32_t i = 0; i < count; i++)
        array->m_items[i].real =
            which == LIST_TEXTURES ? group->textures[i] : TextureGroup_ListAt(lists[which], i);
}

} // namespace

void F_TextureIsReady(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    bool isName = false;
    const TextureGroup* group = GroupArgument(args, "texture_is_ready", &isName);
    bool ready = false;
    if (!isName) {
        ready = PageResident(ZyGetInt32(args, 0));
    } else if (group != nullptr) {
        // Starts true, so a group without textures is ready, and the first page that is not
        // resident ends the loop. With three pages of which the second is not resident, the third
        // is never looked at and the result is 0.
        ready = true;
        for (int32_t i = 0; i < group->textureCount && ready; i++)
            ready = PageResident(group->textures[i]);
    }
    BuiltinResult_Real(result, ready ? 1.0 : 0.0);
}

void F_TexturePrefetch(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    PrefetchOrFlush(args, "texture_prefetch", true);
    BuiltinResult_Real(result, -1.0);
}

void F_TextureFlush(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    PrefetchOrFlush(args, "texture_flush", false);
    BuiltinResult_Real(result, -1.0);
}

void F_TextureGroupGetTextures(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    GroupListBuiltin(result, argc, args, "texturegroup_get_textures", LIST_TEXTURES);
}

void F_TextureGroupGetSprites(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    GroupListBuiltin(result, argc, args, "texturegroup_get_sprites", LIST_SPRITES);
}

void F_TextureGroupGetFonts(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    GroupListBuiltin(result, argc, args, "texturegroup_get_fonts", LIST_FONTS);
}

void F_TextureGroupGetTilesets(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    GroupListBuiltin(result, argc, args, "texturegroup_get_tilesets", LIST_TILESETS);
}

void F_TextureDebugMessages(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Stored without a range check. Texture_Log is silent only at 0, names grouped pages at any
    // other value and adds ungrouped pages from 2.
    g_TextureDebugLevel = ZyGetInt32(args, 0);
    BuiltinResult_Real(result, -1.0);
}
