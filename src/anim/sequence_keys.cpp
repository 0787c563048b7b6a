// Keyframe data, keyframes and keyframe stores.
#include "anim/sequence_keys.h"

#include <new>

#include "anim/anim_curve.h"
#include "anim/sequence_properties.h"
#include "core/gc.h"
#include "core/memory_manager.h"
#include "core/support.h"

// Builds the keyframe objects and finds which keyframes a move of the play head crossed.
// AddKeyframe keeps a store in rising frame order, and the searches depend on that order.
// FindKeyframes cuts a move into one or two straight stretches by loop mode, and
// FindKeyframesInRange turns each stretch into a pair of indices by halving. For the collector,
// Mark leads from store to keyframe to channel data to embedded curve, while Refresh carries newer
// change stamps up from channel data or curve to keyframe to store.
CTrackKeyBase::CTrackKeyBase(int32_t kind) : CSequenceBaseClass(SEQUENCE_KIND_KEYFRAME_DATA), keyKind(kind)
{
    if (kind == KEY_KIND_MOMENT_EVENT)
        AddReal("event", -1.0, 0);
    TrackKey_InitPrototype(this);
}

CTrackKeyBase::~CTrackKeyBase()
{
    MemoryManager::Free(text);
    // The strings go before the array that holds their pointers. The embedded curve is not freed
    // here, as it belongs to the collector.
    for (int32_t i = 0; i < messageCount; i++)
        MemoryManager::Free(messages[i]);
    MemoryManager::Free(messages);
    MemoryManager::Free(functionName);
}

bool CTrackKeyBase::Mark(uint32_t* bitmap, int32_t bitCount)
{
    if (!ZyObjectBase::Mark(bitmap, bitCount))
        return false;
    if (embeddedCurve)
        GC_QueueObject(embeddedCurve, false);
    return true;
}

// Kind 13 starts from an imageIndex of 0, so such a key with no image set yields 0 rather than -1.
int32_t CTrackKeyBase::AssetIndex() const
{
    switch (keyKind) {
    case 1: return spriteIndex;
    case 2: return soundIndex;
    case 7: return sequence;
    case 13: return imageIndex;
    case 14: return objectIndex;
    default: return -1;
    }
}

CAnimCurve* CTrackKeyBase::GetCurve() const
{
    // Both the flag and the pointer must be set; a flag with no curve behind it falls through to
    // the registered curve.
    if (hasEmbeddedCurve && embeddedCurve)
        return embeddedCurve;
    return AnimCurveManager_GetCurve(curveIndex);
}

// Until a keyframe takes them, a map's data objects are held only by the map, plain memory: they are
// roots while the keyframe is made.
struct ChannelMapRoots {
    int32_t count = 0;
    explicit ChannelMapRoots(const ChannelMap* map)
    {
        for (int32_t slot = 0; slot < ChannelMap_Slots(*map); slot++) {
            if (map->map->m_entries[slot].hash == 0)
                continue;
            // The root is the address of the entry's value field with its low bit set, not the
            // object's own address, so the map must not grow or be freed while this guard lives.
            GC_PushLocalRoot(reinterpret_cast<uintptr_t>(&map->map->m_entries[slot].value) | 1);
            count++;
        }
    }
    // Popping only lowers the count, so roots pushed after these must already be gone, or the
    // wrong ones are dropped.
    ~ChannelMapRoots() { t_GCLocalRoots.count -= count; }
    // A copy would pop the same roots a second time.
    ChannelMapRoots(const ChannelMapRoots&) = delete;
    ChannelMapRoots& operator=(const ChannelMapRoots&) = delete;
};

void ChannelMap_Insert(ChannelMap* map, int32_t channel, CTrackKeyBase* data)
{
    if (!map->map) {
        void* block = MemoryManager::Alloc(sizeof(ChannelHashMap), __FILE__, __LINE__, false);
        map->map = new (block) ChannelHashMap(1);
    }
    map->map->Insert(channel, data);
}

void ChannelMap_Empty(ChannelMap* map)
{
    if (map->map)
        map->map->Clear();
}

void ChannelMap_Free(ChannelMap* map)
{
    if (map->map) {
        // The map was built by placement new in a block from the memory manager, so its destructor
        // is run by hand before the block goes back. The pointer is then cleared, which makes a
        // second call do nothing.
        map->map->~ChannelHashMap();
        MemoryManager::Free(map->map);
    }
    *map = ChannelMap{};
}

Keyframe::Keyframe(int32_t kind) : CSequenceBaseClass(SEQUENCE_KIND_KEYFRAME), keyKind(kind)
{
    Keyframe_InitPrototype(this);
}

Keyframe::~Keyframe()
{
    ChannelMap_Free(&channels);
}

bool Keyframe::Mark(uint32_t* bitmap, int32_t bitCount)
{
    if (!ZyObjectBase::Mark(bitmap, bitCount))
        return false;
    for (int32_t slot = 0; slot < ChannelMap_Slots(channels); slot++)
        if (CTrackKeyBase* data = ChannelMap_At(channels, slot))
            GC_QueueObject(data, false);
    return true;
}

void Keyframe::Refresh()
{
    // Each source is tested against the stamp held on entry, while the second comparison keeps the
    // largest. Starting at 5, newer sources stamped 9 and 7 leave 9 in either order.
    int64_t stamp = changeStamp;
    for (int32_t slot = 0; slot < ChannelMap_Slots(channels); slot++) {
        CTrackKeyBase* data = ChannelMap_At(channels, slot);
        if (!data)
            continue;
        // A real key follows the registered curve it names, not its own data.
        CSequenceBaseClass* source = data;
        if (keyKind == 3)
            source = AnimCurveManager_GetCurve(data->curveIndex);
        if (source && source->IsNewerThan(stamp) && source->changeStamp > changeStamp)
            changeStamp = source->changeStamp;
    }
}

CTrackKeyBase* Keyframe::FindChannel(int32_t number) const
{
    if (!channels.map)
        return nullptr;
    const ChannelHashMap::Element* e = channels.map->Find(number);
    return e ? e->value : nullptr;
}

// Slot order comes from the hash map, so this need not be the lowest channel number.
CTrackKeyBase* Keyframe::FirstChannel() const
{
    for (int32_t slot = 0; slot < ChannelMap_Slots(channels); slot++)
        if (CTrackKeyBase* data = ChannelMap_At(channels, slot))
            return data;
    return nullptr;
}

CKeyFrameStore::CKeyFrameStore(int32_t kind) : CSequenceBaseClass(SEQUENCE_KIND_KEYFRAME_STORE), keyKind(kind)
{
    KeyframeStore_InitPrototype(this);
}

CKeyFrameStore::~CKeyFrameStore()
{
    // Only the array of pointers is freed; the keyframes themselves are the collector's.
    MemoryManager::Free(keyframes);
    count = 0;
}

bool CKeyFrameStore::Mark(uint32_t* bitmap, int32_t bitCount)
{
    if (!ZyObjectBase::Mark(bitmap, bitCount))
        return false;
    for (int32_t i = 0; i < count; i++)
        if (keyframes[i])
            GC_QueueObject(keyframes[i], false);
    return true;
}

void CKeyFrameStore::Refresh()
{
    int64_t stamp = changeStamp;
    for (int32_t i = 0; i < count; i++)
        if (keyframes[i] && keyframes[i]->IsNewerThan(stamp) && keyframes[i]->changeStamp > changeStamp)
            changeStamp = keyframes[i]->changeStamp;
}

bool CKeyFrameStore::AddKeyframe(float frame, float length, bool stretch, bool, ChannelMap* map)
{
    // Keys stay ordered by frame, so the place and a key already at the frame are found by halving; a key
    // at no frame (NaN) could never be reached.
    if (frame != frame)
        return false;
    // Finds the first key later than the frame. With keys at 0, 10 and 20, frame 15 tests 10 and
    // then 20 and ends at 2, the place to insert.
    int32_t at = 0, high = count;
    while (at < high) {
        int32_t middle = at + (high - at) / 2;
        if (keyframes[middle]->frame > frame)
            high = middle;
        else
            at = middle + 1;
    }
    // Equal frames move the search to the right, so a key already at this frame can only sit just
    // before the place found.
    if (at > 0 && keyframes[at - 1]->frame == frame)
        return false;
    // Made before the list opens its place: a collection at its making walks the list as it stands.
    Keyframe* key;
    {
        ChannelMapRoots keepData(map);
        key = new Keyframe(keyKind);
    }
    if (count >= capacity) {
        capacity = capacity ? capacity * 2 : 1;
        keyframes = static_cast<Keyframe**>(
            MemoryManager::ReAlloc(keyframes, sizeof(Keyframe*) * size_t(capacity), __FILE__, __LINE__, false));
    }
    // Shifts from the end downwards so that no pointer is overwritten before it has been moved.
    for (int32_t i = count; i > at; i--)
        keyframes[i] = keyframes[i - 1];
    count++;
    key->frame = frame;
    key->length = length;
    key->stretch = stretch;
    // Only the pointer is copied, so the caller's map is emptied next; otherwise both sides would
    // free the same table.
    key->channels = *map;
    *map = ChannelMap{};
    for (int32_t slot = 0; slot < ChannelMap_Slots(key->channels); slot++)
        if (CTrackKeyBase* data = ChannelMap_At(key->channels, slot))
            GC_WriteBarrier(key, data);
    keyframes[at] = key;
    GC_WriteBarrier(this, key);
    key->Touch();
    Touch();
    return true;
}

// The searches need rising frames and read each entry without a null check, so the caller must
// pass a list that meets both. Capacity never shrinks here.
void CKeyFrameStore::SetKeyframes(Keyframe* const* list, int32_t listCount)
{
    if (listCount < 0)
        listCount = 0;
    if (capacity < listCount) {
        // Rounds up so that later additions have room: 5 keyframes get 8 places.
        int32_t grown = int32_t(Support_NextPowerOfTwo(uint32_t(listCount)));
        keyframes = static_cast<Keyframe**>(
            MemoryManager::ReAlloc(keyframes, sizeof(Keyframe*) * size_t(grown), __FILE__, __LINE__, true));
        capacity = grown;
    }
    for (int32_t i = 0; i < listCount; i++) {
        keyframes[i] = list[i];
        GC_WriteBarrier(this, list[i]);
    }
    count = listCount;
}

// The last keyframe passing the test, by the probe order the searches share; 0 when none does.
template <typename Test>
static int32_t LastPassing(Keyframe* const* keys, int32_t count, Test passes)
{
    // Needs keys that pass to come before those that fail. With keys at 0, 10 and 20 and the test
    // "at most 15", it probes 1, then 2, and returns 1. Key 0 is never tested, so a result of 0
    // needs checking by the caller.
    int32_t low = 0, high = count, probe = count / 2;
    while (probe != low) {
        if (passes(keys[probe]->frame))
            low = probe;
        else
            high = probe;
        probe = (low + high) / 2;
    }
    return low;
}

bool CKeyFrameStore::FindKeyframesInRange(int32_t* first, int32_t* last, bool includeEnds, float from, float to,
    float direction, float length) const
{
    if (count == 0)
        return false;
    float lo = from < to ? from : to;
    float hi = from < to ? to : from;
    bool loIn, hiIn;
    // One end is open so that a key on the border of two moves counts once: going forward, 0 to 10
    // leaves out a key at 10 and 10 to 20 takes it. With includeEnds the far end of the sequence
    // is closed too, as no further move need follow.
    if (direction > 0.0f) {
        loIn = true;
        hiIn = includeEnds && hi == length;
    } else {
        hiIn = true;
        loIn = includeEnds && lo == 0.0f;
    }
    // Besides ending early, this proves that key 0 passes the upper test, which LastPassing does
    // not check itself.
    const Keyframe* firstKey = keyframes[0];
    if (hiIn ? firstKey->frame > hi : !(firstKey->frame < hi))
        return false;
    const Keyframe* lastKey = keyframes[count - 1];
    if (!lastKey->stretch) {
        float end = lastKey->frame + lastKey->length;
        if (end < lo || (end == lo && !loIn))
            return false;
    }
    // The last key starting at or before lo may still reach into the range by its length. If it
    // ends too early, the next key is the first candidate.
    int32_t a = LastPassing(keyframes, count, [lo](float f) { return f <= lo; });
    float aEnd = keyframes[a]->frame + keyframes[a]->length;
    if (aEnd < lo || (aEnd == lo && !loIn))
        a++;
    int32_t b = hiIn ? LastPassing(keyframes, count, [hi](float f) { return f <= hi; })
                     : LastPassing(keyframes, count, [hi](float f) { return f < hi; });
    // The range can fall between two keys. For length 1 keys at 10 and 20, a move from 12 to 18
    // gives a = 1 and b = 0.
    if (b < a)
        return false;
    // Swapped for a backward move, so that walking from first to last meets the keys in the order
    // the head did.
    if (from > to) {
        *first = b;
        *last = a;
    } else {
        *first = a;
        *last = b;
    }
    return true;
}

bool CKeyFrameStore::FindKeyframes(int32_t mode, int32_t first[2], int32_t last[2], bool includeEnds, bool wrapped,
    float rate, float length, float from, float to, float direction) const
{
    // A range that finds nothing keeps its -1, and the second may be filled while the first is
    // not.
    first[0] = first[1] = last[0] = last[1] = -1;
    bool found = false;
    auto search = [&](int32_t r, float a, float b, bool ends, float dir) {
        found |= FindKeyframesInRange(&first[r], &last[r], ends, a, b, dir, length);
    };
    switch (mode) {
    case 0:
        search(0, from, to, includeEnds, direction);
        break;
    case 1:
        // A wrapped move is split at the sequence's edge: with length 60, going from 55 to 5
        // searches 55 to 60 and then 0 to 5.
        if (direction > 0.0f) {
            if (from <= to && !wrapped) {
                search(0, from, to, includeEnds, direction);
            } else {
                if (!(includeEnds && from == length))
                    search(0, from, length, includeEnds, direction);
                search(1, 0.0f, to, includeEnds, direction);
            }
        } else {
            if (to <= from && !wrapped) {
                search(0, from, to, includeEnds, direction);
            } else {
                if (!(includeEnds && from == 0.0f))
                    search(0, from, 0.0f, includeEnds, direction);
                search(1, length, to, includeEnds, direction);
            }
        }
        break;
    case 2: {
        // A move shorter than this is handled as a turn even when it looks straight. At rate 60
        // the limit is about 0.0165, so a forward move from 2 to 2.01 searches 2 to 0 and then 0
        // to 2.01.
        float t = rate > 0.0f ? (1.0f / rate) * 0.99f : 0.0f;
        if (direction > 0.0f) {
            if (from <= to && !wrapped && to - from >= t) {
                search(0, from, to, false, direction);
            } else {
                // Direction is the one after the turn, so the stretch up to the turn runs against
                // it. Ends are left out there because the second stretch already includes its
                // starting edge, so a key at 0 counts once.
                if (!(includeEnds && from <= 0.0f))
                    search(0, from, 0.0f, false, -direction);
                search(1, 0.0f, to, includeEnds, direction);
            }
        } else {
            if (to <= from && !wrapped && from - to >= t) {
                search(0, from, to, false, direction);
            } else {
                if (!(includeEnds && from >= length))
                    search(0, from, length, false, -direction);
                search(1, length, to, includeEnds, direction);
            }
        }
        break;
    }
    default:
        return false;
    }
    return found;
}
