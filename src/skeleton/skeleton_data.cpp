// Reading skeleton JSON (through json-c) and atlas texts into the names and timings the skeleton
// sprites and instances use.
#include "skeleton/skeleton_data.h"

#include <json-c/json.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/memory_manager.h"

static char* Skeleton_CopyText(const char* text, size_t length)
{
    char* copy = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, false));
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

static char* Skeleton_Copy(const char* text)
{
    return text ? Skeleton_CopyText(text, std::strlen(text)) : nullptr;
}

template <typename T>
static T* Skeleton_Array(size_t count)
{
    return static_cast<T*>(MemoryManager::Alloc(sizeof(T) * (count ? count : 1), __FILE__, __LINE__, true));
}

static const char* Json_String(json_object* object, const char* key)
{
    json_object* value;
    if (!object || !json_object_is_type(object, json_type_object) || !json_object_object_get_ex(object, key, &value))
        return nullptr;
    return json_object_is_type(value, json_type_string) ? json_object_get_string(value) : nullptr;
}

// "rrggbbaa" into four floats; anything else leaves white.
static void Skeleton_ReadColour(const char* text, float* colour)
{
    colour[0] = colour[1] = colour[2] = colour[3] = 1.0f;
    if (!text || std::strlen(text) != 8)
        return;
    for (int i = 0; i < 4; i++) {
        char pair[3] = {text[2 * i], text[2 * i + 1], 0};
        char* end;
        long v = std::strtol(pair, &end, 16);
        if (*end == '\0')
            colour[i] = float(v) / 255.0f;
    }
}

// The largest "time" anywhere inside the value (timelines nest keys in arrays and objects).
static float Skeleton_LastTime(json_object* value, int depth)
{
    float last = 0.0f;
    if (!value || depth > 16)
        return last;
    if (json_object_is_type(value, json_type_array)) {
        for (size_t i = 0; i < json_object_array_length(value); i++) {
            float t = Skeleton_LastTime(json_object_array_get_idx(value, i), depth + 1);
            last = t > last ? t : last;
        }
    } else if (json_object_is_type(value, json_type_object)) {
        json_object_object_foreach(value, key, child) {
            float t = std::strcmp(key, "time") == 0
                              && (json_object_is_type(child, json_type_double) || json_object_is_type(child, json_type_int))
                          ? float(json_object_get_double(child))
                          : Skeleton_LastTime(child, depth + 1);
            last = t > last ? t : last;
        }
    }
    return last;
}

static void Skeleton_ReadSkin(SkeletonSkinData* skin, const char* name, json_object* attachments)
{
    skin->name = Skeleton_Copy(name);
    size_t count = 0;
    if (attachments && json_object_is_type(attachments, json_type_object)) {
        json_object_object_foreach(attachments, slot, entries) {
            (void)slot;
            if (json_object_is_type(entries, json_type_object))
                count += size_t(json_object_object_length(entries));
        }
    }
    skin->attachmentSlots = Skeleton_Array<char*>(count);
    skin->attachmentNames = Skeleton_Array<char*>(count);
    if (!count)
        return;
    json_object_object_foreach(attachments, slot, entries) {
        if (!json_object_is_type(entries, json_type_object))
            continue;
        json_object_object_foreach(entries, attachment, body) {
            (void)body;
            skin->attachmentSlots[skin->attachmentCount] = Skeleton_Copy(slot);
            skin->attachmentNames[skin->attachmentCount++] = Skeleton_Copy(attachment);
        }
    }
}

static void Skeleton_ReadSkins(SkeletonData* data, json_object* skins)
{
    if (json_object_is_type(skins, json_type_array)) {  // newer form: [{"name", "attachments"}]
        size_t n = json_object_array_length(skins);
        data->skins = Skeleton_Array<SkeletonSkinData>(n);
        for (size_t i = 0; i < n; i++) {
            json_object* skin = json_object_array_get_idx(skins, i);
            json_object* attachments = nullptr;
            if (json_object_is_type(skin, json_type_object))
                json_object_object_get_ex(skin, "attachments", &attachments);
            const char* name = Json_String(skin, "name");
            Skeleton_ReadSkin(&data->skins[data->skinCount++], name ? name : "", attachments);
        }
    } else if (json_object_is_type(skins, json_type_object)) {  // older form: {name: attachments}
        data->skins = Skeleton_Array<SkeletonSkinData>(size_t(json_object_object_length(skins)));
        json_object_object_foreach(skins, name, attachments)
            Skeleton_ReadSkin(&data->skins[data->skinCount++], name, attachments);
    }
}

static void Skeleton_ReadAnimations(SkeletonData* data, json_object* animations)
{
    if (!json_object_is_type(animations, json_type_object))
        return;
    data->animations = Skeleton_Array<SkeletonAnimationData>(size_t(json_object_object_length(animations)));
    json_object_object_foreach(animations, name, body) {
        SkeletonAnimationData* a = &data->animations[data->animationCount++];
        a->name = Skeleton_Copy(name);
        a->duration = Skeleton_LastTime(body, 0);
        json_object* keys = nullptr;
        if (!json_object_is_type(body, json_type_object) || !json_object_object_get_ex(body, "events", &keys)
            || !json_object_is_type(keys, json_type_array))
            continue;
        size_t n = json_object_array_length(keys);
        a->keys = Skeleton_Array<SkeletonEventKey>(n);
        for (size_t i = 0; i < n; i++) {
            json_object* key = json_object_array_get_idx(keys, i);
            int32_t event = SkeletonData_FindEvent(data, Json_String(key, "name"));
            if (event < 0)
                continue;
            json_object* time = nullptr;
            float t = json_object_object_get_ex(key, "time", &time) ? float(json_object_get_double(time)) : 0.0f;
            a->keys[a->keyCount++] = SkeletonEventKey{t, event};
        }
    }
}

SkeletonData* SkeletonData_Read(const char* text, int64_t length, char* error)
{
    error[0] = '\0';
    if (!text || length <= 0 || length > INT32_MAX) {
        std::snprintf(error, 256, "no skeleton text");
        return nullptr;
    }
    json_tokener* tokener = json_tokener_new();
    json_object* root = json_tokener_parse_ex(tokener, text, int(length));
    enum json_tokener_error parsed = json_tokener_get_error(tokener);
    json_tokener_free(tokener);
    json_object* bones = nullptr;
    if (!root || parsed != json_tokener_success) {
        std::snprintf(error, 256, "Invalid skeleton JSON: %s", json_tokener_error_desc(parsed));
        json_object_put(root);
        return nullptr;
    }
    if (!json_object_is_type(root, json_type_object) || !json_object_object_get_ex(root, "bones", &bones)
        || !json_object_is_type(bones, json_type_array)) {
        std::snprintf(error, 256, "Skeleton has no bones");
        json_object_put(root);
        return nullptr;
    }
    SkeletonData* data = Skeleton_Array<SkeletonData>(1);
    size_t n = json_object_array_length(bones);
    data->bones = Skeleton_Array<char*>(n);
    for (size_t i = 0; i < n; i++) {
        const char* name = Json_String(json_object_array_get_idx(bones, i), "name");
        if (!name) {
            std::snprintf(error, 256, "Bone name must not be null");
            json_object_put(root);
            SkeletonData_Free(data);
            return nullptr;
        }
        data->bones[data->boneCount++] = Skeleton_Copy(name);
    }
    json_object* slots = nullptr;
    if (json_object_object_get_ex(root, "slots", &slots) && json_object_is_type(slots, json_type_array)) {
        n = json_object_array_length(slots);
        data->slots = Skeleton_Array<SkeletonSlotData>(n);
        for (size_t i = 0; i < n; i++) {
            json_object* slot = json_object_array_get_idx(slots, i);
            SkeletonSlotData* s = &data->slots[data->slotCount++];
            const char* name = Json_String(slot, "name");
            const char* bone = Json_String(slot, "bone");
            s->name = Skeleton_Copy(name ? name : "");
            s->bone = Skeleton_Copy(bone ? bone : "");
            s->attachment = Skeleton_Copy(Json_String(slot, "attachment"));
            Skeleton_ReadColour(Json_String(slot, "color"), s->colour);
        }
    }
    json_object* skins = nullptr;
    if (json_object_object_get_ex(root, "skins", &skins))
        Skeleton_ReadSkins(data, skins);
    json_object* events = nullptr;
    if (json_object_object_get_ex(root, "events", &events) && json_object_is_type(events, json_type_object)) {
        data->events = Skeleton_Array<char*>(size_t(json_object_object_length(events)));
        json_object_object_foreach(events, name, body) {
            (void)body;
            data->events[data->eventCount++] = Skeleton_Copy(name);
        }
    }
    json_object* animations = nullptr;
    if (json_object_object_get_ex(root, "animations", &animations))
        Skeleton_ReadAnimations(data, animations);
    json_object_put(root);
    return data;
}

static void Skeleton_FreeTexts(char** texts, int32_t count)
{
    for (int32_t i = 0; i < count && texts; i++)
        MemoryManager::Free(texts[i]);
    MemoryManager::Free(texts);
}

void SkeletonData_Free(SkeletonData* data)
{
    if (!data)
        return;
    Skeleton_FreeTexts(data->bones, data->boneCount);
    for (int32_t i = 0; i < data->slotCount; i++) {
        MemoryManager::Free(data->slots[i].name);
        MemoryManager::Free(data->slots[i].bone);
        MemoryManager::Free(data->slots[i].attachment);
    }
    MemoryManager::Free(data->slots);
    for (int32_t i = 0; i < data->skinCount; i++) {
        MemoryManager::Free(data->skins[i].name);
        Skeleton_FreeTexts(data->skins[i].attachmentSlots, data->skins[i].attachmentCount);
        Skeleton_FreeTexts(data->skins[i].attachmentNames, data->skins[i].attachmentCount);
    }
    MemoryManager::Free(data->skins);
    Skeleton_FreeTexts(data->events, data->eventCount);
    for (int32_t i = 0; i < data->animationCount; i++) {
        MemoryManager::Free(data->animations[i].name);
        MemoryManager::Free(data->animations[i].keys);
    }
    MemoryManager::Free(data->animations);
    MemoryManager::Free(data);
}

static int32_t Skeleton_FindText(char* const* texts, int32_t count, const char* name)
{
    for (int32_t i = 0; name && i < count; i++)
        if (std::strcmp(texts[i], name) == 0)
            return i;
    return -1;
}

int32_t SkeletonData_FindAnimation(const SkeletonData* data, const char* name)
{
    for (int32_t i = 0; data && name && i < data->animationCount; i++)
        if (std::strcmp(data->animations[i].name, name) == 0)
            return i;
    return -1;
}

int32_t SkeletonData_FindSlot(const SkeletonData* data, const char* name)
{
    for (int32_t i = 0; data && name && i < data->slotCount; i++)
        if (std::strcmp(data->slots[i].name, name) == 0)
            return i;
    return -1;
}

int32_t SkeletonData_FindSkin(const SkeletonData* data, const char* name)
{
    for (int32_t i = 0; data && name && i < data->skinCount; i++)
        if (std::strcmp(data->skins[i].name, name) == 0)
            return i;
    return -1;
}

int32_t SkeletonData_FindEvent(const SkeletonData* data, const char* name)
{
    return data ? Skeleton_FindText(data->events, data->eventCount, name) : -1;
}

const char* SkeletonData_DefaultSkin(const SkeletonData* data)
{
    int32_t skin = SkeletonData_FindSkin(data, "default");
    return skin >= 0 ? data->skins[skin].name : nullptr;
}

// One line of the text without its line end and surrounding blanks.
static bool Atlas_NextLine(const char*& at, const char* end, const char** line, size_t* length, bool* indented)
{
    if (at >= end)
        return false;
    const char* start = at;
    while (at < end && *at != '\n')
        at++;
    const char* stop = at;
    if (at < end)
        at++;
    *indented = start < stop && (*start == ' ' || *start == '\t');
    while (start < stop && (*start == ' ' || *start == '\t'))
        start++;
    while (stop > start && (stop[-1] == '\r' || stop[-1] == ' ' || stop[-1] == '\t'))
        stop--;
    *line = start;
    *length = size_t(stop - start);
    return true;
}

// "a, b" after the colon into two integers.
static void Atlas_Pair(const char* value, size_t length, int32_t* a, int32_t* b)
{
    char text[64];
    size_t n = length < sizeof text - 1 ? length : sizeof text - 1;
    std::memcpy(text, value, n);
    text[n] = '\0';
    char* end;
    long first = std::strtol(text, &end, 10);
    while (*end == ',' || *end == ' ')
        end++;
    long second = std::strtol(end, nullptr, 10);
    *a = int32_t(first > INT32_MAX || first < INT32_MIN ? 0 : first);
    *b = int32_t(second > INT32_MAX || second < INT32_MIN ? 0 : second);
}

SkeletonAtlas* SkeletonAtlas_Read(const char* text, int64_t length)
{
    if (!text || length <= 0)
        return nullptr;
    // Counts first, so the arrays are made once.
    int32_t pages = 0, regions = 0;
    const char* end = text + length;
    const char* line;
    size_t n;
    bool indented, inPage = false;
    for (const char* at = text; Atlas_NextLine(at, end, &line, &n, &indented);) {
        if (n == 0)
            inPage = false;
        else if (!inPage)
            pages++, inPage = true;
        else if (!std::memchr(line, ':', n))
            regions++;
    }
    if (pages == 0)
        return nullptr;
    SkeletonAtlas* atlas = Skeleton_Array<SkeletonAtlas>(1);
    atlas->pages = Skeleton_Array<SkeletonAtlasPage>(size_t(pages));
    atlas->regions = Skeleton_Array<char*>(size_t(regions));
    SkeletonAtlasPage* page = nullptr;
    bool inRegion = false;
    for (const char* at = text; Atlas_NextLine(at, end, &line, &n, &indented);) {
        if (n == 0) {
            page = nullptr;
            continue;
        }
        const char* colon = static_cast<const char*>(std::memchr(line, ':', n));
        if (!page) {
            page = &atlas->pages[atlas->pageCount++];
            page->name = Skeleton_CopyText(line, n);
            page->texture = -1;
            inRegion = false;
        } else if (!colon) {
            atlas->regions[atlas->regionCount++] = Skeleton_CopyText(line, n);
            inRegion = true;
        } else {
            size_t key = size_t(colon - line);
            const char* value = colon + 1;
            size_t valueLength = n - key - 1;
            if (!inRegion && key == 4 && std::memcmp(line, "size", 4) == 0)
                Atlas_Pair(value, valueLength, &page->width, &page->height);
            else if (inRegion && atlas->regionCount == 1
                     && ((key == 2 && std::memcmp(line, "xy", 2) == 0) || (key == 6 && std::memcmp(line, "bounds", 6) == 0)))
                Atlas_Pair(value, valueLength, &atlas->firstRegionX, &atlas->firstRegionY);
        }
    }
    return atlas;
}

void SkeletonAtlas_Free(SkeletonAtlas* atlas)
{
    if (!atlas)
        return;
    for (int32_t i = 0; i < atlas->pageCount; i++)
        MemoryManager::Free(atlas->pages[i].name);
    MemoryManager::Free(atlas->pages);
    Skeleton_FreeTexts(atlas->regions, atlas->regionCount);
    MemoryManager::Free(atlas);
}
