// Skeleton state of instances: tracks with animation times, the mix table, skin, slot attachments and
// colours, and custom attachments.
#include "skeleton/skeleton_animation.h"

#include <cmath>
#include <cstring>

#include "core/console.h"
#include "core/memory_manager.h"
#include "data/ds_native.h"
#include "draw/sprite_table.h"
#include "instance/instance.h"
#include "platform/frame_timer.h"
#include "skeleton/skeleton_data.h"
#include "skeleton/skeleton_sprite.h"

constexpr int32_t SKELETON_TRACK_LIMIT = 64;

struct SkeletonTrack {
    int32_t animation;  // −1 for an empty track
    float time;         // seconds
    bool loop;
};

struct SkeletonMix {
    int32_t from, to;
    float duration;
};

// least real: the skeleton runtime's skeleton, animation state and bounds; here names and times only.
struct CSkeletonInstance {
    CSkeletonSprite* sprite;  // borrowed
    const SkeletonData* data;
    int32_t trackCount;
    SkeletonTrack* tracks;
    int32_t mixCount;
    SkeletonMix* mixes;
    int32_t skin;           // −1 none
    char** attachments;     // per slot; null shows nothing
    float* colours;         // four per slot
    int32_t customCount;
    char** customs;
    bool drawCollision;
};

static char* Skeleton_Dup(const char* text)
{
    size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(MemoryManager::Alloc(n, __FILE__, __LINE__, false));
    std::memcpy(copy, text, n);
    return copy;
}

CSkeletonInstance* SkeletonInstance_Create(CSkeletonSprite* sprite)
{
    const SkeletonData* data = SkeletonSprite_Data(sprite);
    if (!data)
        return nullptr;
    auto* s = static_cast<CSkeletonInstance*>(MemoryManager::Alloc(sizeof(CSkeletonInstance), __FILE__, __LINE__, true));
    s->sprite = sprite;
    s->data = data;
    size_t slots = size_t(data->slotCount > 0 ? data->slotCount : 1);
    s->attachments = static_cast<char**>(MemoryManager::Alloc(sizeof(char*) * slots, __FILE__, __LINE__, true));
    s->colours = static_cast<float*>(MemoryManager::Alloc(sizeof(float) * 4 * slots, __FILE__, __LINE__, true));
    for (int32_t i = 0; i < data->slotCount; i++) {
        if (data->slots[i].attachment)
            s->attachments[i] = Skeleton_Dup(data->slots[i].attachment);
        std::memcpy(&s->colours[4 * i], data->slots[i].colour, sizeof(float) * 4);
    }
    s->skin = SkeletonData_FindSkin(data, SkeletonData_DefaultSkin(data));
    if (data->animationCount > 0)
        SkeletonInstance_SetAnimation(s, nullptr);
    return s;
}

void SkeletonInstance_Free(CSkeletonInstance* s)
{
    if (!s)
        return;
    for (int32_t i = 0; i < s->data->slotCount; i++)
        MemoryManager::Free(s->attachments[i]);
    MemoryManager::Free(s->attachments);
    MemoryManager::Free(s->colours);
    for (int32_t i = 0; i < s->customCount; i++)
        MemoryManager::Free(s->customs[i]);
    MemoryManager::Free(s->customs);
    MemoryManager::Free(s->tracks);
    MemoryManager::Free(s->mixes);
    MemoryManager::Free(s);
}

CSkeletonInstance* SkeletonInstance_Of(CInstance* instance)
{
    if (!instance)
        return nullptr;
    auto* state = static_cast<CSkeletonInstance*>(instance->m_skeleton);
    CSprite* sprite = Sprite_Data(instance->i_spriteindex);
    CSkeletonSprite* skeleton = sprite && sprite->m_kind == SPRITE_KIND_SKELETON ? sprite->m_skeleton : nullptr;
    if (state && state->sprite == skeleton)
        return state;
    SkeletonInstance_Free(state);
    state = SkeletonInstance_Create(skeleton);
    instance->m_skeleton = state;
    return state;
}

void SkeletonInstance_Release(CInstance* instance)
{
    SkeletonInstance_Free(static_cast<CSkeletonInstance*>(instance->m_skeleton));
    instance->m_skeleton = nullptr;
}

double SkeletonInstance_FrameRate()
{
    return FrameTimer_GetFPS(&g_GameTimer);
}

static SkeletonTrack* SkeletonInstance_Track(CSkeletonInstance* s, int32_t track)
{
    if (track < 0 || track >= SKELETON_TRACK_LIMIT)
        return nullptr;
    if (track >= s->trackCount) {
        s->tracks = static_cast<SkeletonTrack*>(s->tracks
                ? MemoryManager::ReAlloc(s->tracks, sizeof(SkeletonTrack) * size_t(track + 1), __FILE__, __LINE__)
                : MemoryManager::Alloc(sizeof(SkeletonTrack) * size_t(track + 1), __FILE__, __LINE__, true));
        for (int32_t i = s->trackCount; i <= track; i++)
            s->tracks[i] = SkeletonTrack{-1, 0.0f, false};
        s->trackCount = track + 1;
    }
    return &s->tracks[track];
}

bool SkeletonInstance_SetAnimationOnTrack(CSkeletonInstance* s, const char* name, int32_t track)
{
    if (!s)
        return false;
    int32_t animation = name ? SkeletonData_FindAnimation(s->data, name) : (s->data->animationCount > 0 ? 0 : -1);
    SkeletonTrack* t = animation >= 0 ? SkeletonInstance_Track(s, track) : nullptr;
    if (!t)
        return false;
    *t = SkeletonTrack{animation, 0.0f, true};
    return true;
}

bool SkeletonInstance_SetAnimation(CSkeletonInstance* s, const char* name)
{
    return SkeletonInstance_SetAnimationOnTrack(s, name, 0);
}

static const SkeletonTrack* SkeletonInstance_Playing(const CSkeletonInstance* s, int32_t track)
{
    if (!s || track < 0 || track >= s->trackCount || s->tracks[track].animation < 0)
        return nullptr;
    return &s->tracks[track];
}

const char* SkeletonInstance_GetAnimationName(const CSkeletonInstance* s, int32_t track)
{
    const SkeletonTrack* t = SkeletonInstance_Playing(s, track);
    return t ? s->data->animations[t->animation].name : "";
}

void SkeletonInstance_SetFrame(CSkeletonInstance* s, int32_t track, float frame)
{
    const SkeletonTrack* playing = SkeletonInstance_Playing(s, track);
    if (!playing)
        return;
    SkeletonTrack* t = &s->tracks[track];
    float duration = s->data->animations[t->animation].duration;
    double rate = std::trunc(SkeletonInstance_FrameRate());
    double time = rate > 0 ? double(frame) / rate : 0.0;
    t->time = duration > 0 ? float(std::fmod(std::fmod(time, duration) + duration, duration)) : 0.0f;
}

float SkeletonInstance_GetFrame(const CSkeletonInstance* s, int32_t track)
{
    const SkeletonTrack* t = SkeletonInstance_Playing(s, track);
    return t ? float(double(t->time) * std::trunc(SkeletonInstance_FrameRate())) : -1.0f;
}

int32_t SkeletonInstance_TrackCount(const CSkeletonInstance* s)
{
    return s ? s->trackCount : 0;
}

void SkeletonInstance_ClearTrack(CSkeletonInstance* s, int32_t track)
{
    if (s && track >= 0 && track < s->trackCount)
        s->tracks[track] = SkeletonTrack{-1, 0.0f, false};
}

bool SkeletonInstance_SetMix(CSkeletonInstance* s, const char* from, const char* to, float duration)
{
    int32_t a = s ? SkeletonData_FindAnimation(s->data, from) : -1;
    int32_t b = s ? SkeletonData_FindAnimation(s->data, to) : -1;
    if (a < 0 || b < 0)
        return false;
    for (int32_t i = 0; i < s->mixCount; i++)
        if (s->mixes[i].from == a && s->mixes[i].to == b) {
            s->mixes[i].duration = duration;
            return true;
        }
    s->mixes = static_cast<SkeletonMix*>(s->mixes
            ? MemoryManager::ReAlloc(s->mixes, sizeof(SkeletonMix) * size_t(s->mixCount + 1), __FILE__, __LINE__)
            : MemoryManager::Alloc(sizeof(SkeletonMix), __FILE__, __LINE__, true));
    s->mixes[s->mixCount++] = SkeletonMix{a, b, duration};
    return true;
}

float SkeletonInstance_GetMix(const CSkeletonInstance* s, const char* from, const char* to)
{
    int32_t a = s ? SkeletonData_FindAnimation(s->data, from) : -1;
    int32_t b = s ? SkeletonData_FindAnimation(s->data, to) : -1;
    for (int32_t i = 0; a >= 0 && b >= 0 && i < s->mixCount; i++)
        if (s->mixes[i].from == a && s->mixes[i].to == b)
            return s->mixes[i].duration;
    return 0.0f;
}

static const SkeletonAnimationData* SkeletonInstance_Named(const CSkeletonInstance* s, const char* name)
{
    int32_t a = s ? SkeletonData_FindAnimation(s->data, name) : -1;
    if (a < 0) {
        g_pLogConsole->Output("WARNING: Could not find animation \"%s\"\n", name ? name : "");
        return nullptr;
    }
    return &s->data->animations[a];
}

float SkeletonInstance_GetAnimationDuration(const CSkeletonInstance* s, const char* name)
{
    const SkeletonAnimationData* a = SkeletonInstance_Named(s, name);
    return a ? a->duration : 0.0f;
}

int32_t SkeletonInstance_GetAnimationFrames(const CSkeletonInstance* s, const char* name)
{
    const SkeletonAnimationData* a = SkeletonInstance_Named(s, name);
    return a ? int32_t(std::lround(double(a->duration) * std::trunc(SkeletonInstance_FrameRate()))) : 0;
}

int32_t SkeletonInstance_GetEventFrames(const CSkeletonInstance* s, const char* animation, const char* event,
    double* frames, int32_t max)
{
    int32_t a = s ? SkeletonData_FindAnimation(s->data, animation) : -1;
    int32_t e = s ? SkeletonData_FindEvent(s->data, event) : -1;
    int32_t count = 0;
    if (a < 0 || e < 0)
        return 0;
    const SkeletonAnimationData& anim = s->data->animations[a];
    for (int32_t i = 0; i < anim.keyCount && count < max; i++)
        if (anim.keys[i].event == e)
            frames[count++] = double(anim.keys[i].time) * SkeletonInstance_FrameRate();
    return count;
}

float SkeletonInstance_GetAnimationFrameCount(const CSkeletonInstance* s, int32_t track)
{
    const SkeletonTrack* t = SkeletonInstance_Playing(s, track);
    return t ? float(SkeletonInstance_FrameRate() * double(s->data->animations[t->animation].duration)) : 0.0f;
}

bool SkeletonInstance_SetSkin(CSkeletonInstance* s, const char* name)
{
    int32_t skin = s ? SkeletonData_FindSkin(s->data, name) : -1;
    if (skin < 0)
        return false;  // a name the data lacks changes nothing
    s->skin = skin;
    return true;
}

const char* SkeletonInstance_GetSkinName(const CSkeletonInstance* s)
{
    return s && s->skin >= 0 ? s->data->skins[s->skin].name : "";
}

// True when some skin, the slot's setup pose or a custom attachment offers the name for the slot.
static bool SkeletonInstance_Offers(const CSkeletonInstance* s, int32_t slot, const char* name)
{
    const SkeletonData* d = s->data;
    if (d->slots[slot].attachment && std::strcmp(d->slots[slot].attachment, name) == 0)
        return true;
    for (int32_t k = 0; k < d->skinCount; k++)
        for (int32_t i = 0; i < d->skins[k].attachmentCount; i++)
            if (std::strcmp(d->skins[k].attachmentSlots[i], d->slots[slot].name) == 0
                && std::strcmp(d->skins[k].attachmentNames[i], name) == 0)
                return true;
    return SkeletonInstance_HasAttachment(s, name);
}

bool SkeletonInstance_SetAttachment(CSkeletonInstance* s, const char* slot, const char* name)
{
    int32_t i = s ? SkeletonData_FindSlot(s->data, slot) : -1;
    if (i < 0 || (name && !SkeletonInstance_Offers(s, i, name)))
        return false;
    MemoryManager::Free(s->attachments[i]);
    s->attachments[i] = name ? Skeleton_Dup(name) : nullptr;
    return true;
}

const char* SkeletonInstance_GetAttachmentName(const CSkeletonInstance* s, const char* slot)
{
    int32_t i = s ? SkeletonData_FindSlot(s->data, slot) : -1;
    return i >= 0 && s->attachments[i] ? s->attachments[i] : "";
}

bool SkeletonInstance_HasAttachment(const CSkeletonInstance* s, const char* name)
{
    for (int32_t i = 0; s && name && i < s->customCount; i++)
        if (std::strcmp(s->customs[i], name) == 0)
            return true;
    return false;
}

// least real: the region attachment over the sprite frame's texture entry, with colour and alpha; here
// its name only.
bool SkeletonInstance_CreateSpriteAttachment(CSkeletonInstance* s, const char* name, int32_t sprite, int32_t frame,
    uint32_t, float)
{
    if (!s || !name || !Sprite_Exists(sprite) || frame < 0 || SkeletonInstance_HasAttachment(s, name))
        return false;
    s->customs = static_cast<char**>(s->customs
            ? MemoryManager::ReAlloc(s->customs, sizeof(char*) * size_t(s->customCount + 1), __FILE__, __LINE__)
            : MemoryManager::Alloc(sizeof(char*), __FILE__, __LINE__, true));
    s->customs[s->customCount++] = Skeleton_Dup(name);
    return true;
}

bool SkeletonInstance_SetSlotColour(CSkeletonInstance* s, const char* slot, const float* colour)
{
    int32_t i = s ? SkeletonData_FindSlot(s->data, slot) : -1;
    if (i < 0)
        return false;
    std::memcpy(&s->colours[4 * i], colour, sizeof(float) * 4);
    return true;
}

bool SkeletonInstance_GetSlotColour(const CSkeletonInstance* s, const char* slot, float* colour)
{
    int32_t i = s ? SkeletonData_FindSlot(s->data, slot) : -1;
    if (i < 0)
        return false;
    std::memcpy(colour, &s->colours[4 * i], sizeof(float) * 4);
    return true;
}

void SkeletonInstance_SetCollisionDraw(CSkeletonInstance* s, bool on)
{
    if (s)
        s->drawCollision = on;
}

void SkeletonInstance_ListSlotData(const CSkeletonInstance* s, int32_t list)
{
    for (int32_t i = 0; s && i < s->data->slotCount; i++) {
        const SkeletonSlotData& slot = s->data->slots[i];
        int32_t map = CreateDsMap(3, "name", 0.0, slot.name, "bone", 0.0, slot.bone, "attachment", 0.0,
            s->attachments[i] ? s->attachments[i] : "(none)");
        DsList_AddReal(list, double(map));
    }
}
