// The skeleton behind a skeleton sprite: the record, descrambling its texts, its parsed data and atlas
// pages, and the name lists.
#include "skeleton/skeleton_sprite.h"

#include "core/memory_manager.h"
#include "data/ds_native.h"
#include "skeleton/skeleton_clipping.h"
#include "skeleton/skeleton_data.h"

// Keeps the record that ties a sprite's parsed skeleton data to its atlas and clipper, and answers
// questions about it. The record starts zeroed, so until it is filled the queries give null, zero,
// −1 or false. They also accept a null sprite. The parsed data is handed out only when the whole
// record is valid, while the atlas queries and name lists need just the part they read.
SkeletonSprite* SkeletonSprite_Create()
{
    return static_cast<SkeletonSprite*>(MemoryManager::Alloc(sizeof(SkeletonSprite), __FILE__, __LINE__, true));
}

// Takes a running key off each byte, modulo 256. The key depends on the position alone, going
// 0x5B, 0xB4, 0x44 and so on, so each text must be passed whole from its first byte, and once
// only, as a second pass would garble it.
void SkeletonSprite_Descramble(uint8_t* text, int64_t length)
{
    uint8_t key = SKELETON_TEXT_SEED;
    for (int64_t i = 0; i < length; i++) {
        text[i] = uint8_t(text[i] - key);
        key = uint8_t(key * (key + 1));
    }
}

// The reader flag only says that a parse was tried, so the data and atlas pointers are tested as
// well.
bool SkeletonSprite_IsValid(const SkeletonSprite* s)
{
    return s && s->reader && s->data && s->atlas;
}

const SkeletonData* SkeletonSprite_Data(const SkeletonSprite* s)
{
    return SkeletonSprite_IsValid(s) ? s->data : nullptr;
}

const SkeletonAtlas* SkeletonSprite_Atlas(const SkeletonSprite* s)
{
    return s ? s->atlas : nullptr;
}

void SkeletonSprite_SetPremultipliedAlpha(SkeletonSprite* s, bool on)
{
    if (s)
        s->premultipliedAlpha = on;
}

bool SkeletonSprite_GetPremultipliedAlpha(const SkeletonSprite* s)
{
    return s && s->premultipliedAlpha;
}

// May allocate and change the sprite; callers that must not do so use
// SkeletonSprite_ExistingClipper.
SkeletonClipper* SkeletonSprite_Clipper(SkeletonSprite* s)
{
    if (s && !s->clipper)
        s->clipper = SkeletonClipper_Create();
    return s ? s->clipper : nullptr;
}

SkeletonClipper* SkeletonSprite_ExistingClipper(const SkeletonSprite* s)
{
    return s ? s->clipper : nullptr;
}

float SkeletonSprite_FirstAnimationDuration(const SkeletonSprite* s)
{
    const SkeletonData* data = SkeletonSprite_Data(s);
    return data && data->animationCount > 0 ? data->animations[0].duration : 0.0f;
}

int32_t SkeletonSprite_GetAtlasPageCount(const SkeletonSprite* s)
{
    return s && s->atlas ? s->atlas->pageCount : 0;
}

// With three pages, page 2 gives its own texture while 3 and −1 fall back to page 0. The result is
// −1 only when there is no page at all.
int32_t SkeletonSprite_GetAtlasPageTexture(const SkeletonSprite* s, int32_t page)
{
    if (!s || !s->atlas || s->atlas->pageCount < 1)
        return -1;
    return s->atlas->pages[page > 0 && page < s->atlas->pageCount ? page : 0].texture;
}

// Kind 0 is animations, 1 skins, 2 bones and anything else slots. The count and the name are
// chosen by two separate chains that must stay in step, or the loop would run past the shorter
// array.
static void SkeletonSprite_ListTexts(const SkeletonSprite* s, int32_t list, int32_t kind)
{
    const SkeletonData* d = s ? s->data : nullptr;
    if (!d || list < 0)
        return;
    int32_t count = kind == 0 ? d->animationCount : kind == 1 ? d->skinCount : kind == 2 ? d->boneCount : d->slotCount;
    for (int32_t i = 0; i < count; i++)
        DsList_AddString(list, kind == 0 ? d->animations[i].name
                               : kind == 1 ? d->skins[i].name
                               : kind == 2 ? d->bones[i].name
                                           : d->slots[i].name);
}

void SkeletonSprite_ListAnimations(const SkeletonSprite* s, int32_t list)
{
    SkeletonSprite_ListTexts(s, list, 0);
}

void SkeletonSprite_ListSkins(const SkeletonSprite* s, int32_t list)
{
    SkeletonSprite_ListTexts(s, list, 1);
}

void SkeletonSprite_ListBones(const SkeletonSprite* s, int32_t list)
{
    SkeletonSprite_ListTexts(s, list, 2);
}

void SkeletonSprite_ListSlots(const SkeletonSprite* s, int32_t list)
{
    SkeletonSprite_ListTexts(s, list, 3);
}

// Reads the setup attachment's name from the data, so the result does not depend on any instance's
// pose.
void SkeletonSprite_ListSlotData(const SkeletonSprite* s, int32_t list)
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
