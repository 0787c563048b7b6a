// Loading the skeleton behind a skeleton sprite: reading its descrambled texts, its page textures from the
// block or from files beside the atlas, and freeing it with its textures.
#include "draw/skeleton_sprite_load.h"

#include <cstdio>
#include <cstring>

#include "core/console.h"
#include "core/memory_manager.h"
#include "gpu/image.h"
#include "gpu/texture_page.h"
#include "os/load_save.h"
#include "skeleton/skeleton_clipping.h"
#include "skeleton/skeleton_errors.h"
#include "skeleton/skeleton_pose.h"
#include "skeleton/skeleton_sprite.h"

// Embedded page images handed to the atlas's pages in order while one block loads.
struct PendingAtlasPage {
    const uint8_t* bytes;
    int64_t length;
    int32_t width, height;
    int32_t texture;  // made on the first page that takes it, −1 before
};

struct PendingAtlasPages {
    PendingAtlasPage* pages;
    int32_t count;
    int32_t next;
};

static void SkeletonSprite_Clear(SkeletonSprite* s)
{
    SkeletonData_Free(s->data);
    // Pages past the block's supply share a texture: each texture is freed once.
    for (int32_t i = 0; s->atlas && i < s->atlas->pageCount; i++) {
        int32_t texture = s->atlas->pages[i].texture;
        bool earlier = false;
        for (int32_t j = 0; j < i && !earlier; j++)
            earlier = s->atlas->pages[j].texture == texture;
        if (texture >= 0 && !earlier)
            Texture_Free(texture);
    }
    SkeletonAtlas_Free(s->atlas);
    SkeletonClipper_Free(s->clipper);
    *s = SkeletonSprite{};
}

static uint8_t* SkeletonSprite_ReadFile(const char* name, int64_t* length)
{
    if (LoadSave_SaveFileExists(name))
        return LoadSave_ReadSaveFile(name, length);
    return LoadSave_BundleFileExists(name) ? LoadSave_ReadBundleFile(name, length) : nullptr;
}

// The page-texture hook: the block's next embedded page (the last one again past its supply), else the
// file the atlas names beside it; a missing or bad file leaves no texture.
static void SkeletonSprite_PageTexture(SkeletonAtlasPage* page, const char* path, void* context)
{
    auto* pending = static_cast<PendingAtlasPages*>(context);
    if (pending && pending->count > 0) {
        PendingAtlasPage& p = pending->pages[pending->next];
        page->width = p.width;
        page->height = p.height;
        if (p.texture < 0)
            p.texture = Texture_CreateFromData(0, 0, p.bytes, p.length);
        page->texture = p.texture;
        if (pending->next < pending->count - 1)
            pending->next++;
        return;
    }
    int64_t length = 0;
    uint8_t* bytes = SkeletonSprite_ReadFile(path, &length);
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

// The atlas and then the data from the (plain) texts.
static bool SkeletonSprite_Read(SkeletonSprite* s, const char* json, int64_t jsonLength, const char* atlasText,
    int64_t atlasLength, PendingAtlasPages* pending, const char* directory, char* error)
{
    s->atlas = SkeletonAtlas_Read(atlasText, atlasLength, directory, SkeletonSprite_PageTexture, pending);
    if (!s->atlas) {
        std::snprintf(error, 256, "Atlas text names no page or is malformed");
        return false;
    }
    s->reader = true;
    s->data = SkeletonData_Read(json, jsonLength, s->atlas, error);
    return s->data != nullptr;
}

// The block's texts descrambled in copies (the game file stays as it is) and read.
static bool SkeletonSprite_ReadBlock(SkeletonSprite* s, const uint8_t* data, int32_t jsonLength,
    int32_t atlasLength, PendingAtlasPages* pending)
{
    size_t total = size_t(jsonLength) + size_t(atlasLength);
    auto* texts = static_cast<uint8_t*>(MemoryManager::Alloc(total + 1, __FILE__, __LINE__, false));
    std::memcpy(texts, data, total);
    SkeletonSprite_Descramble(texts, jsonLength);
    SkeletonSprite_Descramble(texts + jsonLength, atlasLength);
    char error[256] = "";
    bool valid = SkeletonSprite_Read(s, reinterpret_cast<const char*>(texts), jsonLength,
        reinterpret_cast<const char*>(texts + jsonLength), atlasLength, pending, "", error);
    MemoryManager::Free(texts);
    if (!valid)
        Skeleton_NoteError(error);
    return valid;
}

// False, with the error naming the field, when `length` bytes at `at` do not fit before `end`.
static bool SkeletonSprite_Fits(const uint8_t* at, const uint8_t* end, int64_t length, const char* field)
{
    if (length >= 0 && at <= end && length <= end - at)
        return true;
    char text[128];
    std::snprintf(text, sizeof text, "Skeleton block %s does not fit the block", field);
    Skeleton_NoteError(text);
    return false;
}

bool SkeletonSprite_LoadSinglePage(SkeletonSprite* s, const uint8_t* data, const uint8_t* end, int32_t jsonLength,
    int32_t atlasLength, int32_t imageLength, int32_t imageWidth, int32_t imageHeight)
{
    SkeletonSprite_Clear(s);
    if (!SkeletonSprite_Fits(data, end, jsonLength, "JSON text length")
        || !SkeletonSprite_Fits(data + jsonLength, end, atlasLength, "atlas text length")
        || !SkeletonSprite_Fits(data + jsonLength + atlasLength, end, imageLength, "texture length"))
        return false;
    PendingAtlasPage page{data + int64_t(jsonLength) + atlasLength, imageLength, imageWidth, imageHeight, -1};
    PendingAtlasPages pending{&page, 1, 0};
    return SkeletonSprite_ReadBlock(s, data, jsonLength, atlasLength, &pending);
}

bool SkeletonSprite_LoadPages(SkeletonSprite* s, const uint8_t* data, const uint8_t* end, int32_t jsonLength,
    int32_t atlasLength, int32_t pageCount)
{
    SkeletonSprite_Clear(s);
    if (!SkeletonSprite_Fits(data, end, jsonLength, "JSON text length")
        || !SkeletonSprite_Fits(data + jsonLength, end, atlasLength, "atlas text length"))
        return false;
    const uint8_t* at = data + int64_t(jsonLength) + atlasLength;
    // Each page needs at least its 12-byte header, which bounds the count by the block.
    if (pageCount < 0 || int64_t(pageCount) * 12 > end - at) {
        Skeleton_NoteError("Skeleton block page count does not fit the block");
        return false;
    }
    auto* pages = static_cast<PendingAtlasPage*>(MemoryManager::Alloc(
        sizeof(PendingAtlasPage) * size_t(pageCount > 0 ? pageCount : 1), __FILE__, __LINE__, true));
    bool fits = true;
    for (int32_t i = 0; i < pageCount && fits; i++) {
        uint32_t words[3];
        fits = SkeletonSprite_Fits(at, end, 12, "page header");
        if (!fits)
            break;
        std::memcpy(words, at, 12);
        fits = SkeletonSprite_Fits(at + 12, end, int64_t(words[2]), "page length");
        pages[i] = PendingAtlasPage{at + 12, int64_t(words[2]), int32_t(words[0]), int32_t(words[1]), -1};
        if (fits)
            at += 12 + int64_t(words[2]);
    }
    PendingAtlasPages pending{pages, pageCount, 0};
    bool valid = fits && SkeletonSprite_ReadBlock(s, data, jsonLength, atlasLength, &pending);
    MemoryManager::Free(pages);
    return valid;
}

bool SkeletonSprite_LoadFiles(SkeletonSprite* s, const char* name, const char* directory)
{
    char atlasName[LOADSAVE_PATH_SIZE], jsonName[LOADSAVE_PATH_SIZE];
    // A path too long for the save area's names is no skeleton.
    if (std::snprintf(atlasName, sizeof atlasName, "%s%s.atlas", directory, name) >= int(sizeof atlasName)
        || std::snprintf(jsonName, sizeof jsonName, "%s%s.json", directory, name) >= int(sizeof jsonName))
        return false;
    int64_t atlasLength = 0, jsonLength = 0;
    uint8_t* atlas = SkeletonSprite_ReadFile(atlasName, &atlasLength);
    uint8_t* json = SkeletonSprite_ReadFile(jsonName, &jsonLength);
    bool valid = false;
    if (atlas && json) {
        char error[256] = "";
        PendingAtlasPages none{nullptr, 0, 0};
        s->atlas = SkeletonAtlas_Read(reinterpret_cast<const char*>(atlas), atlasLength, directory,
            SkeletonSprite_PageTexture, &none);
        if (s->atlas) {
            if (s->atlas->regionCount > 0)
                g_pLogConsole->Output("First region name: %s, x: %d, y: %d\n", s->atlas->regions[0].name,
                    s->atlas->regions[0].x, s->atlas->regions[0].y);
            g_pLogConsole->Output("First page name: %s, size: %d, %d\n", s->atlas->pages[0].name,
                s->atlas->pages[0].width, s->atlas->pages[0].height);
            s->reader = true;
            s->data = SkeletonData_Read(reinterpret_cast<const char*>(json), jsonLength, s->atlas, error);
            valid = s->data != nullptr;
        } else {
            std::snprintf(error, sizeof error, "Atlas text names no page or is malformed");
        }
        if (valid && SkeletonData_DefaultSkin(s->data))
            g_pLogConsole->Output("Default skin name: %s\n", SkeletonData_DefaultSkin(s->data));
        else if (!valid)
            g_pLogConsole->Output("Error: %s\n", error);
    }
    // Both texts go on every path, whichever of them was missing.
    MemoryManager::Free(atlas);
    MemoryManager::Free(json);
    return valid;
}

bool SkeletonSprite_LoadFromPath(SkeletonSprite* s, const char* path)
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
    char directory[LOADSAVE_PATH_SIZE], name[LOADSAVE_PATH_SIZE];
    if (std::snprintf(directory, sizeof directory, "%.*s", int(base - path), path) >= int(sizeof directory)
        || std::snprintf(name, sizeof name, "%.*s", int(nameLength), base) >= int(sizeof name))
        return false;
    return SkeletonSprite_LoadFiles(s, name, directory);
}

void SkeletonSprite_Free(SkeletonSprite* s)
{
    if (!s)
        return;
    SkeletonSprite_Clear(s);
    MemoryManager::Free(s);
}

