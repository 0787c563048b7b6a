// Sequence instances: the path maps, pausing, and the game instances and emitters made for tracks.
#include "anim/sequence_instance.h"

#include <cstring>

#include "anim/sequence.h"
#include "anim/sequence_eval.h"
#include "anim/sequence_manager.h"
#include "anim/sequence_properties.h"
#include "anim/sequence_track.h"
#include "audio/audio.h"
#include "audio/audio_emitter.h"
#include "core/gc.h"
#include "core/memory_manager.h"
#include "instance/instance.h"

// Makes and looks after the game instances and audio emitters that a playing sequence needs for
// its tracks. A walk down the track tree pushes each track, keyframe, data object and nested
// sequence onto the shared evaluation path, and the path reached at a channel becomes the key of
// that channel's slot in one of two maps. Lookups borrow the live path, while the maps hold copies
// that are freed by hand together with their slots. Pausing lets instances go but keeps the slots.
// Sounds and emitters must be released before the sound slots holding their ids are freed, which
// is why PreFree comes before the destructor.
uint32_t SequencePathTraits::Hash(const SequencePathKey* key)
{
    // The position sets the shifts, so the same references in another order usually hash
    // differently. Only the low 32 bits of each value take part. An empty path gives 0.
    uint32_t hash = 0;
    for (int32_t i = 1; i <= key->count; i++) {
        uint32_t w = uint32_t(uint64_t(key->values[i - 1]));
        // The added 32 lifts the negative remainder, so the shift stays within 0 .. 31 as a 32-bit
        // shift requires. For i = 1 it is -8 + 32 = 24, with a right shift of 7; for i = 26 it is
        // 31, with a right shift of 0.
        uint32_t left = uint32_t(((-i - 7) % 32 + 32) % 32);
        uint32_t right = uint32_t((i + 6) % 32);
        hash ^= (w << left) | (w >> right);
    }
    return hash & 0x7FFFFFFFu;
}

// Equal counts are settled first, so memcmp reads no further than either array, and two empty
// paths match without their pointers being looked at.
bool SequencePathTraits::Equals(const SequencePathKey* a, const SequencePathKey* b)
{
    return a->count == b->count &&
           (a->count == 0 || std::memcmp(a->values, b->values, sizeof(int64_t) * size_t(a->count)) == 0);
}

namespace {

// A stored key: the header followed by its values, one allocation.
const SequencePathKey* PathKey_Copy(const int64_t* values, int32_t count)
{
    // Header and values share one block, so a single Free of the key releases both. With 8-byte
    // pointers, a path of 3 values takes 16 + 24 = 40 bytes.
    auto* key = static_cast<SequencePathKey*>(MemoryManager::Alloc(
        sizeof(SequencePathKey) + sizeof(int64_t) * size_t(count), __FILE__, __LINE__, false));
    auto* stored = reinterpret_cast<int64_t*>(key + 1);
    if (count > 0)
        std::memcpy(stored, values, sizeof(int64_t) * size_t(count));
    key->values = stored;
    key->count = count;
    return key;
}

// Borrows the evaluation path's own array, so the key holds good just until the path changes. It
// suits a lookup at once; a key to be stored goes through PathKey_Copy.
SequencePathKey PathKey_Current()
{
    return SequencePathKey{g_SequenceEvalPath.values, g_SequenceEvalPath.count};
}

template <typename Map>
void Map_FreeAll(Map& map)
{
    // Hash 0 marks an empty entry. Freeing releases just the key copies and slots: instances,
    // sounds and emitters named in the slots have to be dealt with beforehand.
    for (int32_t i = 0; i < map.m_capacity; i++) {
        auto& e = map.m_entries[i];
        if (e.hash == 0)
            continue;
        MemoryManager::Free(const_cast<SequencePathKey*>(e.key));
        MemoryManager::Free(e.value);
    }
    map.Clear();
}

// Visits in table order, not in track order. The visitor gets the slot and may change its fields,
// but should not insert or delete entries while the walk runs over the table.
template <typename Map, typename Visit>
void Map_ForEach(Map& map, Visit visit)
{
    for (int32_t i = 0; i < map.m_capacity; i++)
        if (map.m_entries[i].hash != 0)
            visit(map.m_entries[i].value);
}

// Resolves the id afresh on each call, since slots hold ids and not pointers. Null covers a
// missing slot, a slot with id -1 and an id that the instance map does not know.
CInstance* Slot_Instance(const SequenceInstanceSlot* slot)
{
    return slot && slot->instanceId >= 0 ? Instance_FindByID(slot->instanceId) : nullptr;
}

void SequenceInstance_LeaveInstance(CInstance* instance)
{
    instance->m_instanceFlags &= ~INSTANCE_FLAG_IN_SEQUENCE;
    instance->m_sequenceOwner = nullptr;
}

// The walks of the track tree shared by the instance and emitter makers: sequence tracks enter the
// sequences their keys name (never one already on the path, nor deeper than the nesting limit), clip
// masks their mask and subject, every track its sub-tracks.
struct TrackWalker {
    // The walker lives for one call. The emitters flag picks which kind of track is acted on;
    // filter, replacement and layer matter to instance tracks alone.
    CSequenceInstance* instance;
    int32_t objectFilter;
    int32_t replacement;
    int32_t layerId;
    bool emitters;
    int32_t depth;

    void Walk(CSequenceBaseTrack* first)
    {
        // The sibling list may end in null or lead back to its first track; both end the loop.
        for (CSequenceBaseTrack* track = first; track; track = track->nextTrack == first ? nullptr : track->nextTrack) {
            if (SequenceEvalPath_Contains(track))
                continue; // a track list that holds its own ancestor
            // Lasts for one turn of the loop, so siblings branch from the parent's path rather
            // than piling up on one another.
            SequenceEvalPathScope scope;
            SequenceEvalPath_Push(track);
            switch (track->type) {
            case TRACK_SEQUENCE: Nested(track); break;
            case TRACK_CLIP_MASK:
                Walk(track->mask);
                Walk(track->subject);
                break;
            case TRACK_INSTANCE:
                if (!emitters)
                    Channels(track, [this](CTrackKeyBase* data) { InstanceChannel(data); });
                break;
            case TRACK_AUDIO:
                if (emitters)
                    Channels(track, [this](CTrackKeyBase* data) { EmitterChannel(data); });
                break;
            default: break;
            }
            // Sub-tracks are walked while their parent is still on the path, so the parent is part
            // of their keys.
            Walk(track->tracks);
        }
    }

    // Calls the visitor with the path ending in track, keyframe, data object. Two keyframes on one
    // track thus give two different paths, and each channel gets a slot of its own.
    template <typename Visit>
    void Channels(CSequenceBaseTrack* track, Visit visit)
    {
        CKeyFrameStore* store = track->keyframes;
        for (int32_t k = 0; store && k < store->count; k++) {
            Keyframe* key = store->keyframes[k];
            SequenceEvalPathScope keyScope;
            SequenceEvalPath_Push(key);
            for (int32_t c = 0; c < ChannelMap_Slots(key->channels); c++) {
                CTrackKeyBase* data = ChannelMap_At(key->channels, c);
                if (!data)
                    continue;
                SequenceEvalPathScope dataScope;
                SequenceEvalPath_Push(data);
                visit(data);
            }
        }
    }

    void Nested(CSequenceBaseTrack* track)
    {
        if (depth >= SEQUENCE_EVAL_DEPTH_LIMIT)
            return;
        // The data object is already on the path when the sequence is pushed, so one sequence
        // named by two channels is walked twice, with separate instances for each. A channel one
        // level down ends in track, key, data, sequence, track, key, data.
        Channels(track, [this](CTrackKeyBase* data) {
            CSequence* nested = data->sequence != -1 ? SequenceManager_GetSequence(data->sequence) : nullptr;
            if (!nested || SequenceEvalPath_Contains(nested))
                return;
            SequenceEvalPathScope scope;
            SequenceEvalPath_Push(nested);
            depth++;
            Walk(nested->tracks);
            depth--;
        });
    }

    // Layer -1 means creation by depth, at depth 0. The position is 0, 0 in both cases, and -1
    // reports that nothing was made.
    int32_t MakeInstance(int32_t objectIndex)
    {
        CInstance* made = layerId != -1
            ? Run_InstanceCreateLayer(objectIndex, layerId, instance, 0.0f, 0.0f)
            : Run_InstanceCreateDepth(objectIndex, 0, instance, 0.0f, 0.0f);
        return made ? made->i_id : -1;
    }

    void InstanceChannel(CTrackKeyBase* data)
    {
        if (data->objectIndex == -1)
            return;
        SequencePathKey key = PathKey_Current();
        auto* entry = instance->instanceMap.Find(&key);
        SequenceInstanceSlot* slot = entry ? entry->value : nullptr;
        // Compares with the object the key names, not with what the slot drives now, so an earlier
        // override can be overridden again with the same filter. A filter such as -1 matches
        // nothing and leads to the creating branches below.
        if (objectFilter == -3 || (objectFilter >= 0 && objectFilter == data->objectIndex)) {
            if (slot) {
                if (CInstance* driven = Slot_Instance(slot)) {
                    if (slot->owned)
                        Run_InstanceDestroy(driven);
                    else
                        SequenceInstance_LeaveInstance(driven); // an instance that only took a channel's place goes free
                }
                // The stored key is remembered before the deletion, as the entry is no longer to
                // be read afterwards and the map does not free the copy itself.
                const SequencePathKey* stored = entry->key;
                instance->instanceMap.Delete(&key);
                MemoryManager::Free(const_cast<SequencePathKey*>(stored));
                MemoryManager::Free(slot);
            }
            bool isObject = replacement < 10000;
            // With replacement 12 the slot becomes object 12, id -1, owned, and a later walk
            // without a matching filter makes the instance. With 100005 it becomes object -1, id
            // 100005, not owned.
            Insert(data, isObject ? replacement : -1, isObject ? -1 : replacement, isObject);
        } else if (slot) {
            if (slot->objectIndex != -1 && slot->instanceId == -1) {
                int32_t id = MakeInstance(slot->objectIndex);
                if (id >= 0)
                    slot->instanceId = id;
            }
        } else {
            // When creation fails no slot is entered, so the next walk tries this channel again.
            int32_t id = MakeInstance(data->objectIndex);
            if (id >= 0)
                Insert(data, -1, id, true);
        }
    }

    // The path must not be in the map yet; InstanceChannel has either deleted the old entry or
    // found none.
    void Insert(CTrackKeyBase* data, int32_t objectIndex, int32_t instanceId, bool owned)
    {
        auto* slot = static_cast<SequenceInstanceSlot*>(
            MemoryManager::Alloc(sizeof(SequenceInstanceSlot), __FILE__, __LINE__, false));
        *slot = SequenceInstanceSlot{data, objectIndex, instanceId, owned};
        instance->instanceMap.Insert(PathKey_Copy(g_SequenceEvalPath.values, g_SequenceEvalPath.count), slot);
    }

    void EmitterChannel(CTrackKeyBase* data)
    {
        // A path that already has a sound slot is left alone, so repeated walks do not pile up
        // emitters. If no emitter can be had, no slot is entered and a later walk tries again.
        if (data->soundIndex == -1 || instance->FindSoundSlot())
            return;
        int32_t emitter = Audio_EmitterCreate();
        if (emitter == -1)
            return;
        auto* slot = static_cast<SequenceSoundSlot*>(
            MemoryManager::Alloc(sizeof(SequenceSoundSlot), __FILE__, __LINE__, false));
        *slot = SequenceSoundSlot{-1, 1, emitter};
        instance->soundMap.Insert(PathKey_Copy(g_SequenceEvalPath.values, g_SequenceEvalPath.count), slot);
    }
};

} // namespace

CSequenceInstance::CSequenceInstance()
    : CSequenceBaseClass(SEQUENCE_KIND_INSTANCE), instanceMap(8), soundMap(8)
{
    SequenceInstance_InitPrototype(this);
}

CSequenceInstance::~CSequenceInstance()
{
    // Frees keys and slots only. After PreFree the sound map is already empty, and driven
    // instances are not touched here.
    Map_FreeAll(instanceMap);
    Map_FreeAll(soundMap);
}

bool CSequenceInstance::Mark(uint32_t* bitmap, int32_t bitCount)
{
    // When the base class returns false nothing further is queued.
    if (!ZyObjectBase::Mark(bitmap, bitCount))
        return false;
    if (CSequence* played = SequenceManager_GetSequence(sequence))
        GC_QueueObject(played, false);
    if (activeTracks)
        GC_QueueObject(activeTracks, false); // each node queues its siblings and children
    Map_ForEach(instanceMap, [](SequenceInstanceSlot* slot) {
        // Driven instances are queued because the slots know them by id alone, which the collector
        // cannot follow by itself.
        if (CInstance* driven = Slot_Instance(slot))
            GC_QueueObject(driven, false);
        if (slot->keyData)
            GC_QueueObject(slot->keyData, false);
    });
    return true;
}

void CSequenceInstance::PreFree()
{
    // Sounds stop before the emitters they play through are freed, and the slots go last because
    // they hold both ids.
    Map_ForEach(soundMap, [](SequenceSoundSlot* slot) {
        Audio_StopSound(slot->soundInstance);
        Audio_EmitterFree(slot->emitter);
    });
    Map_FreeAll(soundMap);
    CSequenceBaseClass::PreFree();
}

void CSequenceInstance::Pause()
{
    if (paused)
        return;
    paused = true;
    Map_ForEach(soundMap, [](SequenceSoundSlot* slot) {
        // Sounds that are paused already are skipped.
        if (slot->soundInstance != -1 && !Audio_IsPaused(slot->soundInstance))
            Audio_PauseSound(slot->soundInstance);
    });
    ReleaseTrackInstances();
}

void CSequenceInstance::Play()
{
    if (!paused)
        return;
    paused = false;
    // Resumes whatever is paused in the slots, whether or not Pause was what paused it.
    Map_ForEach(soundMap, [](SequenceSoundSlot* slot) {
        if (slot->soundInstance != -1 && Audio_IsPaused(slot->soundInstance))
            Audio_ResumeSound(slot->soundInstance);
    });
}

void CSequenceInstance::ReleaseTrackInstances()
{
    // The slots keep their instance ids, so the same instances can be found again under their
    // paths.
    Map_ForEach(instanceMap, [](SequenceInstanceSlot* slot) {
        if (CInstance* driven = Slot_Instance(slot))
            SequenceInstance_LeaveInstance(driven);
    });
}

void CSequenceInstance::CreateTrackInstances(CSequenceBaseTrack* tracks, int32_t objectFilter, int32_t replacement,
    int32_t layerId)
{
    // Keys are built on top of what the evaluation path holds at the call, so later lookups need
    // the same starting path.
    TrackWalker walker{this, objectFilter, replacement, layerId, false, 0};
    walker.Walk(tracks);
}

void CSequenceInstance::CreateTrackEmitters(CSequenceBaseTrack* tracks)
{
    TrackWalker walker{this, -1, -1, -1, true, 0};
    walker.Walk(tracks);
}

void CSequenceInstance::DestroyTrackInstances()
{
    // Destroy events may reach the map; the ids are gathered first.
    int32_t count = 0;
    Map_ForEach(instanceMap, [&count](SequenceInstanceSlot*) { count++; });
    if (count == 0)
        return;
    auto* slots = static_cast<SequenceInstanceSlot**>(
        MemoryManager::Alloc(sizeof(SequenceInstanceSlot*) * size_t(count), __FILE__, __LINE__, false));
    int32_t n = 0;
    Map_ForEach(instanceMap, [slots, &n](SequenceInstanceSlot* slot) { slots[n++] = slot; });
    // Each id is resolved again at its turn, because destroying one instance may have removed
    // another.
    for (int32_t i = 0; i < n; i++) {
        SequenceInstanceSlot* slot = slots[i];
        CInstance* driven = Slot_Instance(slot);
        if (!driven)
            continue;
        SequenceInstance_LeaveInstance(driven);
        // Cleared before the destruction, so a destroy event that looks at the map finds no
        // instance here. The slot itself stays, and one with an override object can be filled
        // again by a later walk.
        slot->instanceId = -1;
        if (slot->owned)
            Run_InstanceDestroy(driven);
    }
    MemoryManager::Free(slots);
}

void CSequenceInstance::FreeSounds()
{
    Map_ForEach(soundMap, [](SequenceSoundSlot* slot) {
        // Emitter -1 marks a slot that was released before, so a second call does nothing to it.
        if (slot->emitter < 0)
            return;
        Audio_StopSound(slot->soundInstance);
        Audio_EmitterFree(slot->emitter);
        slot->soundInstance = -1;
        slot->emitter = -1;
    });
}

SequenceInstanceSlot* CSequenceInstance::FindInstanceSlot() const
{
    SequencePathKey key = PathKey_Current();
    auto* entry = instanceMap.Find(&key);
    return entry ? entry->value : nullptr;
}

SequenceSoundSlot* CSequenceInstance::FindSoundSlot() const
{
    SequencePathKey key = PathKey_Current();
    auto* entry = soundMap.Find(&key);
    return entry ? entry->value : nullptr;
}

CInstance* Instance_FindByID(int32_t id)
{
    return InstanceIdMap_Find(id);
}

int32_t SequenceInstance_FindCreated(const CSequenceInstance* instance, const int64_t* path, int32_t length)
{
    if (!instance || !path || length < 0)
        return -1;
    SequencePathKey key{path, length};
    auto* entry = instance->instanceMap.Find(&key);
    // Also -1 when the path has a slot whose instance is still to be made.
    return entry ? entry->value->instanceId : -1;
}

// The slot has no key data, which Mark allows for, and counts as owned, so DestroyTrackInstances
// destroys the instance.
void SequenceInstance_AddCreated(CSequenceInstance* instance, const int64_t* path, int32_t length, int32_t id)
{
    if (!instance || !path || length < 0)
        return;
    auto* slot = static_cast<SequenceInstanceSlot*>(
        MemoryManager::Alloc(sizeof(SequenceInstanceSlot), __FILE__, __LINE__, false));
    *slot = SequenceInstanceSlot{nullptr, -1, id, true};
    SequencePathKey key{path, length};
    // For a path already present the stored key stays and just the slot is exchanged. The instance
    // named by the old slot is not destroyed.
    if (auto* entry = instance->instanceMap.Find(&key)) {
        MemoryManager::Free(entry->value);
        entry->value = slot;
        return;
    }
    instance->instanceMap.Insert(PathKey_Copy(path, length), slot);
}
