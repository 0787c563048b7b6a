// Sequence tracks, their tags and links, and the registry of tracks by id.
#include "anim/sequence_track.h"

#include <cstring>

#include "anim/anim_curve.h"
#include "anim/sequence_properties.h"
#include "core/gc.h"
#include "core/memory_manager.h"

namespace {

// Ids only grow, so the registry is an array indexed by id; a released track leaves null.
struct TrackRegistry {
    // Slots from nextId up to capacity are kept null, so a lookup of an id not given out yet finds
    // null and not a stray pointer.
    CSequenceBaseTrack** tracks;
    int32_t capacity;
    int32_t nextId;
};
TrackRegistry s_registry;

struct KindName {
    int32_t kind;
    const char* name;
};
constexpr KindName KIND_NAMES[] = {
    {TRACK_GRAPHIC, "GraphicTrack"},
    {TRACK_AUDIO, "AudioTrack"},
    {TRACK_REAL, "RealTrack"},
    {TRACK_COLOUR, "ColourTrack"},
    {TRACK_BOOL, "BoolTrack"},
    {TRACK_STRING, "StringTrack"},
    {TRACK_SEQUENCE, "SequenceTrack"},
    {TRACK_CLIP_MASK, "ClipMaskTrack"},
    {TRACK_CLIP_MASK_MASK, "ClipMask_Mask"},
    {TRACK_CLIP_MASK_SUBJECT, "ClipMask_Subject"},
    {TRACK_GROUP, "GroupTrack"},
    {TRACK_SPRITE_FRAMES, "SpriteFramesTrack"},
    {TRACK_INSTANCE, "InstanceTrack"},
};

int32_t Registry_Enter(CSequenceBaseTrack* track)
{
    int32_t id = s_registry.nextId++;
    if (id >= s_registry.capacity) {
        // The first growth makes 128 slots, then each doubles: id 128 grows the array to 256. Ids
        // rise by one, so one doubling is enough.
        int32_t capacity = s_registry.capacity ? s_registry.capacity * 2 : 128;
        s_registry.tracks = static_cast<CSequenceBaseTrack**>(MemoryManager::ReAlloc(
            s_registry.tracks, sizeof(CSequenceBaseTrack*) * size_t(capacity), __FILE__, __LINE__, false));
        // SequenceManager_FindTrack tests an id against capacity, not nextId, so the new slots
        // have to read null before they are used.
        for (int32_t i = s_registry.capacity; i < capacity; i++)
            s_registry.tracks[i] = nullptr;
        s_registry.capacity = capacity;
    }
    s_registry.tracks[id] = track;
    return id;
}

} // namespace

// The match is exact and case-sensitive; a null name matches nothing and gives -1.
int32_t SequenceTrack_KindFromName(const char* name)
{
    for (const KindName& k : KIND_NAMES)
        if (name && std::strcmp(k.name, name) == 0)
            return k.kind;
    return -1;
}

bool SequenceTrack_IsKind(int32_t type)
{
    for (const KindName& k : KIND_NAMES)
        if (k.kind == type)
            return true;
    return false;
}

// Kinds 1 to 7, 13 and 14 pass; 8 to 11, the clip-mask and group kinds, do not. The table test is
// still needed because 12 lies above TRACK_GROUP but is no kind.
bool SequenceTrack_HasKeyframes(int32_t type)
{
    return SequenceTrack_IsKind(type) && (type < TRACK_CLIP_MASK || type > TRACK_GROUP);
}

CSequenceBaseTrack* SequenceManager_FindTrack(int32_t id)
{
    return id >= 0 && id < s_registry.capacity ? s_registry.tracks[id] : nullptr;
}

int32_t SequenceTrack_NextId()
{
    return s_registry.nextId;
}

CSequenceBaseTrack::CSequenceBaseTrack(int32_t kind) : CSequenceBaseClass(SEQUENCE_KIND_TRACK), type(kind)
{
    // Registered already, held by nothing yet: a collection while its store is made must not end it.
    CSequenceBaseTrack* self = this;
    GCLocalRoot keepSelf(&self);
    id = Registry_Enter(this);
    if (SequenceTrack_HasKeyframes(kind)) {
        keyframes = new CKeyFrameStore(kind);
        GC_WriteBarrier(this, keyframes);
    }
    SequenceTrack_InitPrototype(this);
}

// Gives back only the raw arrays and the name. The curves that the array points to are ended in
// ReleaseOwned, which has to run while the array still exists.
CSequenceBaseTrack::~CSequenceBaseTrack()
{
    MemoryManager::Free(name);
    MemoryManager::Free(curves);
    for (int32_t i = 0; i < rowCount; i++)
        MemoryManager::Free(rows[i].samples);
    MemoryManager::Free(rows);
}

// Free and PreFree both come here, and one track may go through both; the flag lets only the first
// call destroy the curves.
void CSequenceBaseTrack::ReleaseOwned()
{
    if (m_released)
        return;
    m_released = true;
    for (int32_t i = 0; i < curveCount; i++)
        AnimCurveManager_DestroyCurve(curves[i]);
    // The slot is cleared only while it still holds this track. From then on, link tags that name
    // this id resolve to null and the linking tracks fall back to their own stores.
    if (id >= 0 && id < s_registry.capacity && s_registry.tracks[id] == this)
        s_registry.tracks[id] = nullptr;
}

void CSequenceBaseTrack::Free(bool keepSmallMap)
{
    ReleaseOwned();
    CSequenceBaseClass::Free(keepSmallMap);
}

void CSequenceBaseTrack::PreFree()
{
    ReleaseOwned();
    ZyObjectBase::PreFree();
}

// When the base class returns false, nothing the track holds is queued. Of the sub-tracks only the
// first is queued here; each later one is reached through nextTrack when the one before it is
// marked.
bool CSequenceBaseTrack::Mark(uint32_t* bitmap, int32_t bitCount)
{
    if (!ZyObjectBase::Mark(bitmap, bitCount))
        return false;
    for (int32_t i = 0; i < curveCount; i++)
        if (curves[i])
            GC_QueueObject(curves[i], false);
    ZyObjectBase* held[] = {parent, tracks, nextTrack, keyframes, mask, subject};
    for (ZyObjectBase* object : held)
        if (object)
            GC_QueueObject(object, false);
    // A link is stored as an id and not as a pointer, so the target must be looked up here for
    // this track to keep it alive.
    if (CSequenceBaseTrack* linked = GetLinkedTrack()) {
        GC_QueueObject(linked, false);
        if (CKeyFrameStore* store = GetLinkedKeyframeStore())
            GC_QueueObject(store, false);
    }
    return true;
}

// Returns the next track of the chain, not its end, but walks the whole chain first. With A to B
// to C to B, the call on A passes A, B and C, meets B again and gives null.
CSequenceBaseTrack* CSequenceBaseTrack::GetLinkedTrack()
{
    if (!hasLink)
        return nullptr;
    CSequenceBaseTrack* linked = SequenceManager_FindTrack(linkedTrackId);
    if (!linked)
        return nullptr;
    // A chain that comes back to a track already passed counts as no link at all.
    const CSequenceBaseTrack* passed[TRACK_LINK_LIMIT];
    int32_t count = 0;
    passed[count++] = this;
    for (CSequenceBaseTrack* t = linked; t; t = t->hasLink ? SequenceManager_FindTrack(t->linkedTrackId) : nullptr) {
        for (int32_t i = 0; i < count; i++)
            if (passed[i] == t)
                return nullptr;
        // The array already holds this track, so a chain may have at most 63 tracks after it; a
        // longer one counts as no link.
        if (count == TRACK_LINK_LIMIT)
            return nullptr;
        passed[count++] = t;
    }
    return linked;
}

// The loop must end: GetLinkedTrack gives a track only when the rest of the chain is finite. A
// linked track's own store is passed over, and the result is null when the last track is of a kind
// without keyframes.
CKeyFrameStore* CSequenceBaseTrack::GetLinkedKeyframeStore()
{
    CSequenceBaseTrack* end = this;
    for (CSequenceBaseTrack* next = GetLinkedTrack(); next; next = next->GetLinkedTrack())
        end = next;
    return end->keyframes;
}

int32_t CSequenceBaseTrack::GetLinkedKeyframeCount()
{
    CKeyFrameStore* store = GetLinkedKeyframeStore();
    return store ? store->count : 0;
}

// The id matters for a link tag only, and a second link tag replaces the first. Unknown kinds are
// ignored.
void CSequenceBaseTrack::AddTag(int32_t kind, int32_t linkId)
{
    switch (kind) {
    case TRACK_TAG_LINK:
        hasLink = true;
        linkedTrackId = linkId;
        break;
    case TRACK_TAG_INVISIBLE: invisible = true; break;
    case TRACK_TAG_DISABLE: disabled = true; break;
    default: break;
    }
}

// Adding A, then B, then C leaves the list C, B, A. The child's nextTrack is overwritten, so it
// must not be in another track's list.
void CSequenceBaseTrack::AddTrack(CSequenceBaseTrack* child)
{
    if (!child)
        return;
    child->nextTrack = tracks;
    child->parent = this;
    tracks = child;
    GC_WriteBarrier(this, child);
}

// The track takes the curve over and destroys it in ReleaseOwned. Capacity runs 1, 2, 4, 8; a null
// curve is not stored.
void CSequenceBaseTrack::AddCurve(CAnimCurve* curve)
{
    if (!curve)
        return;
    if (curveCount == curveCapacity) {
        curveCapacity = curveCapacity ? curveCapacity * 2 : 1;
        curves = static_cast<CAnimCurve**>(
            MemoryManager::ReAlloc(curves, sizeof(CAnimCurve*) * size_t(curveCapacity), __FILE__, __LINE__, false));
    }
    curves[curveCount++] = curve;
    GC_WriteBarrier(this, curve);
}

CAnimCurve* CSequenceBaseTrack::FindOwnedCurve(int32_t index) const
{
    for (int32_t i = 0; i < curveCount; i++)
        if (curves[i] && curves[i]->index == index)
            return curves[i];
    return nullptr;
}

CSequenceBaseTrack* SequenceTrack_New(int32_t type)
{
    return SequenceTrack_IsKind(type) ? new CSequenceBaseTrack(type) : nullptr;
}

// The key goes into the store at the end of the link chain, so adding to a linked track changes
// the track it links to. The field is chosen by the store's kind, since the two tracks may differ
// in kind.
void SequenceTrack_AddKeyframe(CSequenceBaseTrack* track, float frame, float length, float value)
{
    CKeyFrameStore* store = track ? track->GetLinkedKeyframeStore() : nullptr;
    if (!store)
        return;
    auto* data = new CTrackKeyBase(store->keyKind);
    data->channel = 0;
    // The cast cuts toward zero, so 3.9 becomes index 3.
    int32_t index = int32_t(value);
    switch (store->keyKind) {
    case TRACK_GRAPHIC: data->spriteIndex = index; break;
    case TRACK_AUDIO: data->soundIndex = index; break;
    case TRACK_SEQUENCE: data->sequence = index; break;
    case TRACK_SPRITE_FRAMES: data->imageIndex = index; break;
    case TRACK_INSTANCE: data->objectIndex = index; break;
    case TRACK_BOOL: data->boolValue = value != 0.0f; break;
    default: data->value = value; break;
    }
    ChannelMap map{};
    ChannelMap_Insert(&map, 0, data);
    // A refused key leaves the map with this function, which then has to free it.
    if (!store->AddKeyframe(frame, length, false, false, &map))
        ChannelMap_Free(&map);
}
