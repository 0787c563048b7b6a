// The skeleton behind a skeleton sprite: descrambling and reading its texts, its page textures from the
// block or from files beside the atlas, and the name lists.
#include "skeleton/skeleton_sprite.h"

#include <cstdio>
#include <cstring>

#include "core/console.h"
#include "core/memory_manager.h"
#include "data/ds_native.h"
#include "gpu/png_decode.h"
#include "gpu/texture_page.h"
#include "platform/load_save.h"
#include "skeleton/skeleton_data.h"
#include "skeleton/skeleton_errors.h"

// least real: the skeleton runtime's reader, skeleton data and atlas hold names and timings only (no
// bone transforms, meshes or clipping), enough for the sprite and instance queries.
struct CSkeletonSprite {
    bool reader;  // a parse was attempted over the atlas
    SkeletonData* data;
    SkeletonAtlas* atlas;
    bool premultipliedAlpha;
};

// Embedded page images handed to the atlas's pages in order while one block loads.
struct PendingAtlasPage {
    const uint8_t* bytes;
    int64_t length;
};

CSkeletonSprite* SkeletonSprite_Create()
{
    return static_cast<CSkeletonSprite*>(MemoryManager::Alloc(sizeof(CSkeletonSprite), __FILE__, __LINE__, true));
}

void SkeletonSprite_Descramble(uint8_t* text, int64_t length)
{
    uint8_t key = SKELETON_TEXT_SEED;
    for (int64_t i = 0; i < length; i++) {
        text[i] = uint8_t(text[i] - key);
        key = uint8_t(key * (key + 1));
    }
}

static void SkeletonSprite_Clear(CSkeletonSprite* s)
{
    SkeletonData_Free(s->data);
    if (s->atlas)
        for (int32_t i = 0; i < s->atlas->pageCount; i++)
            if (s->atlas->pages[i].texture >= 0)
                Texture_Free(s->atlas->pages[i].texture);
    SkeletonAtlas_Free(s->atlas);
    *s = CSkeletonSprite{};
}

// A page image file beside the atlas: decoded and uploaded; a missing or bad file leaves no texture.
static void SkeletonSprite_PageFromFile(SkeletonAtlasPage* page, const char* directory)
{
    char name[LOADSAVE_PATH_SIZE];
    std::snprintf(name, sizeof name, "%s%s", directory, page->name);
    int64_t length = 0;
    uint8_t* bytes = LoadSave_SaveFileExists(name) ? LoadSave_ReadSaveFile(name, &length)
                     : LoadSave_BundleFileExists(name) ? LoadSave_ReadBundleFile(name, &length)
                                                       : nullptr;
    if (!bytes)
        return;
    int32_t w = 0, h = 0;
    if (uint8_t* texels = PNG_Decode(bytes, length, &w, &h, false)) {
        page->width = w;
        page->height = h;
        page->texture = Texture_CreateFromData(w, h, texels, int64_t(w) * h * 4);
        PNG_FreeDecoded();
    }
    MemoryManager::Free(bytes);
}

// The atlas and then the data from the (plain) texts; pages take the pending images in order, the last
// one again when the atlas names more, or files from the directory when there are none.
static bool SkeletonSprite_Read(CSkeletonSprite* s, const char* json, int64_t jsonLength, const char* atlasText,
    int64_t atlasLength, const PendingAtlasPage* pending, int32_t pendingCount, const char* directory, char* error)
{
    s->atlas = SkeletonAtlas_Read(atlasText, atlasLength);
    if (!s->atlas) {
        std::snprintf(error, 256, "Atlas names no page");
        return false;
    }
    for (int32_t i = 0; i < s->atlas->pageCount; i++) {
        SkeletonAtlasPage* page = &s->atlas->pages[i];
        if (pendingCount > 0) {
            const PendingAtlasPage& p = pending[i < pendingCount ? i : pendingCount - 1];
            page->texture = Texture_CreateFromData(0, 0, p.bytes, p.length);
        } else {
            SkeletonSprite_PageFromFile(page, directory);
        }
    }
    s->reader = true;
    s->data = SkeletonData_Read(json, jsonLength, error);
    return s->data != nullptr;
}

// The block's texts descrambled in copies (the game file stays as it is) and read.
static bool SkeletonSprite_ReadBlock(CSkeletonSprite* s, const uint8_t* data, int32_t jsonLength,
    int32_t atlasLength, const PendingAtlasPage* pending, int32_t pendingCount)
{
    SkeletonSprite_Clear(s);
    size_t total = size_t(jsonLength) + size_t(atlasLength);
    auto* texts = static_cast<uint8_t*>(MemoryManager::Alloc(total + 1, __FILE__, __LINE__, false));
    std::memcpy(texts, data, total);
    SkeletonSprite_Descramble(texts, jsonLength);
    SkeletonSprite_Descramble(texts + jsonLength, atlasLength);
    char error[256] = "";
    bool valid = SkeletonSprite_Read(s, reinterpret_cast<const char*>(texts), jsonLength,
        reinterpret_cast<const char*>(texts + jsonLength), atlasLength, pending, pendingCount, "", error);
    MemoryManager::Free(texts);
    if (!valid)
        Skeleton_NoteError(error);
    return valid;
}

bool SkeletonSprite_LoadSinglePage(CSkeletonSprite* s, const uint8_t* data, int32_t jsonLength, int32_t atlasLength,
    int32_t imageLength, int32_t, int32_t)
{
    PendingAtlasPage page{data + int64_t(jsonLength) + atlasLength, imageLength};
    return SkeletonSprite_ReadBlock(s, data, jsonLength, atlasLength, &page, 1);
}

bool SkeletonSprite_LoadPages(CSkeletonSprite* s, const uint8_t* data, int32_t jsonLength, int32_t atlasLength,
    int32_t pageCount)
{
    auto* pages = static_cast<PendingAtlasPage*>(MemoryManager::Alloc(
        sizeof(PendingAtlasPage) * size_t(pageCount > 0 ? pageCount : 1), __FILE__, __LINE__, true));
    const uint8_t* at = data + int64_t(jsonLength) + atlasLength;
    for (int32_t i = 0; i < pageCount; i++) {
        uint32_t length;
        std::memcpy(&length, at + 8, 4);
        pages[i] = PendingAtlasPage{at + 12, int64_t(length)};
        at += 12 + int64_t(length);
    }
    bool valid = SkeletonSprite_ReadBlock(s, data, jsonLength, atlasLength, pages, pageCount);
    MemoryManager::Free(pages);
    return valid;
}

static uint8_t* SkeletonSprite_ReadFile(const char* name, int64_t* length)
{
    if (LoadSave_SaveFileExists(name))
        return LoadSave_ReadSaveFile(name, length);
    return LoadSave_BundleFileExists(name) ? LoadSave_ReadBundleFile(name, length) : nullptr;
}

bool SkeletonSprite_LoadFromPath(CSkeletonSprite* s, const char* path)
{
    SkeletonSprite_Clear(s);
    if (!path)
        return false;
    // Directory up to the last separator, name up to the last '.' after it.
    const char* base = path;
    for (const char* c = path; *c; c++)
        if (*c == '/' || *c == '\\')
            base = c + 1;
    const char* dot = std::strrchr(base, '.');
    size_t nameLength = dot ? size_t(dot - base) : std::strlen(base);
    char directory[LOADSAVE_PATH_SIZE], atlasName[LOADSAVE_PATH_SIZE], jsonName[LOADSAVE_PATH_SIZE];
    std::snprintf(directory, sizeof directory, "%.*s", int(base - path), path);
    // A path too long for the save area's names is no skeleton.
    if (std::snprintf(atlasName, sizeof atlasName, "%s%.*s.atlas", directory, int(nameLength), base) >= int(sizeof atlasName)
        || std::snprintf(jsonName, sizeof jsonName, "%s%.*s.json", directory, int(nameLength), base) >= int(sizeof jsonName))
        return false;
    int64_t atlasLength = 0, jsonLength = 0;
    uint8_t* atlas = SkeletonSprite_ReadFile(atlasName, &atlasLength);
    uint8_t* json = SkeletonSprite_ReadFile(jsonName, &jsonLength);
    bool valid = false;
    if (atlas && json) {
        char error[256] = "";
        valid = SkeletonSprite_Read(s, reinterpret_cast<const char*>(json), jsonLength,
            reinterpret_cast<const char*>(atlas), atlasLength, nullptr, 0, directory, error);
        if (s->atlas && s->atlas->regionCount > 0)
            g_pLogConsole->Output("First region name: %s, x: %d, y: %d\n", s->atlas->regions[0],
                s->atlas->firstRegionX, s->atlas->firstRegionY);
        if (s->atlas)
            g_pLogConsole->Output("First page name: %s, size: %d, %d\n", s->atlas->pages[0].name,
                s->atlas->pages[0].width, s->atlas->pages[0].height);
        if (valid && SkeletonData_DefaultSkin(s->data))
            g_pLogConsole->Output("Default skin name: %s\n", SkeletonData_DefaultSkin(s->data));
        else if (!valid)
            g_pLogConsole->Output("Error: %s\n", error);
    }
    MemoryManager::Free(atlas);
    MemoryManager::Free(json);
    return valid;
}

bool SkeletonSprite_IsValid(const CSkeletonSprite* s)
{
    return s && s->reader && s->data && s->atlas;
}

void SkeletonSprite_Free(CSkeletonSprite* s)
{
    if (!s)
        return;
    SkeletonSprite_Clear(s);
    MemoryManager::Free(s);
}

const SkeletonData* SkeletonSprite_Data(const CSkeletonSprite* s)
{
    return SkeletonSprite_IsValid(s) ? s->data : nullptr;
}

// least real: draws the skeleton's pose at the frame.
void SkeletonSprite_Draw(CSkeletonSprite*, uint32_t, float, float, float, float, float, float, float) {}

// least real: poses the skeleton and tests the point against each slot's bounding-box attachment; the
// skeleton holds no geometry, so no slot contains any point.
void SkeletonSprite_FindSlots(CSkeletonSprite*, CSkeletonInstance*, int32_t, float, float, float, float, float,
    float, float, float)
{
}

float SkeletonSprite_FirstAnimationDuration(const CSkeletonSprite* s)
{
    const SkeletonData* data = SkeletonSprite_Data(s);
    return data && data->animationCount > 0 ? data->animations[0].duration : 0.0f;
}

int32_t SkeletonSprite_GetAtlasPageCount(const CSkeletonSprite* s)
{
    return s && s->atlas ? s->atlas->pageCount : 0;
}

int32_t SkeletonSprite_GetAtlasPageTexture(const CSkeletonSprite* s, int32_t page)
{
    if (!s || !s->atlas || s->atlas->pageCount < 1)
        return -1;
    return s->atlas->pages[page > 0 && page < s->atlas->pageCount ? page : 0].texture;
}

static void SkeletonSprite_ListTexts(const CSkeletonSprite* s, int32_t list, int32_t kind)
{
    const SkeletonData* d = s ? s->data : nullptr;
    if (!d || list < 0)
        return;
    int32_t count = kind == 0 ? d->animationCount : kind == 1 ? d->skinCount : kind == 2 ? d->boneCount : d->slotCount;
    for (int32_t i = 0; i < count; i++)
        DsList_AddString(list, kind == 0 ? d->animations[i].name
                               : kind == 1 ? d->skins[i].name
                               : kind == 2 ? d->bones[i]
                                           : d->slots[i].name);
}

void SkeletonSprite_ListAnimations(const CSkeletonSprite* s, int32_t list)
{
    SkeletonSprite_ListTexts(s, list, 0);
}

void SkeletonSprite_ListSkins(const CSkeletonSprite* s, int32_t list)
{
    SkeletonSprite_ListTexts(s, list, 1);
}

void SkeletonSprite_ListBones(const CSkeletonSprite* s, int32_t list)
{
    SkeletonSprite_ListTexts(s, list, 2);
}

void SkeletonSprite_ListSlots(const CSkeletonSprite* s, int32_t list)
{
    SkeletonSprite_ListTexts(s, list, 3);
}

void SkeletonSprite_ListSlotData(const CSkeletonSprite* s, int32_t list)
{
    const SkeletonData* d = s ? s->data : nullptr;
    if (!d || list < 0)
        return;
    for (int32_t i = 0; i < d->slotCount; i++) {
        const SkeletonSlotData& slot = d->slots[i];
        int32_t map = CreateDsMap(3, "name", 0.0, slot.name, "bone", 0.0, slot.bone, "attachment", 0.0,
            slot.attachment ? slot.attachment : "(none)");
        DsList_AddReal(list, double(map));
    }
}
