// CSequence: the sequence asset.
#include "anim/sequence.h"

#include <cmath>
#include <cstring>

#include "anim/sequence_manager.h"
#include "anim/sequence_properties.h"
#include "anim/sequence_track.h"
#include "core/gc.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"

// The constructor passes each entry to AddReal, so raising SEQUENCE_EVENT_NUMBER_COUNT without
// adding a name here would hand it a null pointer.
const char* const SEQUENCE_EVENT_PROPERTY_NAMES[SEQUENCE_EVENT_NUMBER_COUNT] = {"event_create", "event_destroy",
    "event_clean_up", "event_step", "event_step_begin", "event_step_end", "event_async_system"};

CSequence::CSequence() : CSequenceBaseClass(SEQUENCE_KIND_SEQUENCE)
{
    // Registered already, held by nothing yet: a collection while the stores are made must not end it.
    CSequence* self = this;
    GCLocalRoot keepSelf(&self);
    messageEventKeyframes = new CKeyFrameStore(KEY_KIND_MESSAGE_EVENT);
    momentKeyframes = new CKeyFrameStore(KEY_KIND_MOMENT_EVENT);
    GC_WriteBarrier(this, messageEventKeyframes);
    GC_WriteBarrier(this, momentKeyframes);
    for (const char* property : SEQUENCE_EVENT_PROPERTY_NAMES)
        AddReal(property, -1.0, 0);
    AddReal("event_broadcast_message", -1.0, 0);
    Sequence_InitPrototype(this);
}

// Only the name is freed here. The key stores and tracks are collected objects, kept alive through
// Mark.
CSequence::~CSequence()
{
    MemoryManager::Free(name);
}

// When the base call returns false, the children are not queued and the result is passed on.
bool CSequence::Mark(uint32_t* bitmap, int32_t bitCount)
{
    if (!ZyObjectBase::Mark(bitmap, bitCount))
        return false;
    GC_QueueObject(messageEventKeyframes, false);
    GC_QueueObject(momentKeyframes, false);
    if (tracks)
        GC_QueueObject(tracks, false); // each track queues the tracks after it
    return true;
}

// Puts the track at the front, so the last one added becomes the one that HeadAtImage and FrameAt
// read. Its nextTrack is overwritten, so it must not still be part of another list.
void CSequence::AddTrack(CSequenceBaseTrack* track)
{
    if (!track)
        return;
    track->nextTrack = tracks;
    track->parent = nullptr;
    tracks = track;
    GC_WriteBarrier(this, track);
}

// Keeps one entry per event: a repeated event replaces its function in place. A new event is
// dropped once the table is full.
void CSequence::SetEventBinding(int32_t event, int32_t function)
{
    for (int32_t i = 0; i < eventFunctionsUsed; i++) {
        if (eventFunctions[i].event == event) {
            eventFunctions[i].function = function;
            return;
        }
    }
    if (eventFunctionsUsed < SEQUENCE_EVENT_NUMBER_COUNT)
        eventFunctions[eventFunctionsUsed++] = SequenceEventBinding{event, function};
}

namespace {

// Brings value into 0 up to but not including length, which must be above 0. fmod keeps the sign,
// so -3 with length 10 gives -3 and then 7.
float WrapInto(float value, float length)
{
    float r = std::fmod(value, length);
    if (r < 0.0f)
        r += length;
    // A tiny negative remainder plus length can round to length itself, which would be out of
    // range, so it becomes 0.
    return r < length ? r : 0.0f;
}

} // namespace

// Applies the loop mode to a head that has already been moved. finished is cleared on entry, but
// wrapped is only ever set to true, so the caller must initialise it. Only the ping-pong mode
// changes direction.
void CSequence::WrapHeadPosition(const CSequence* sequence, float* position, float* direction, bool* finished,
                                 bool* wrapped)
{
    if (finished)
        *finished = false;
    if (!sequence || !position)
        return;
    float length = sequence->length;
    float head = *position;
    bool wrappedNow = false;
    switch (sequence->loopMode) {
    case SEQUENCE_LOOP_ONCE:
        // The sequence finishes only when the head is at an end and still moving outwards. Without
        // a direction the head is clamped but finished stays false.
        if (head <= 0.0f) {
            head = 0.0f;
            // The negated test below also catches a NaN head, which is clamped to length.
            if (direction && *direction < 0.0f)
                wrappedNow = true;
        } else if (!(head < length)) {
            head = length;
            if (direction && *direction > 0.0f)
                wrappedNow = true;
        }
        if (finished)
            *finished = wrappedNow;
        break;
    // With length 10, a head of 23 becomes 3 and a head of -2 becomes 8.
    case SEQUENCE_LOOP_REPEAT:
        if (head >= 0.0f && head < length)
            break;
        wrappedNow = true;
        head = length > 0.0f ? WrapInto(head, length) : 0.0f;
        break;
    case SEQUENCE_LOOP_PINGPONG: {
        if (head >= 0.0f && head < length)
            break;
        wrappedNow = true;
        if (!(length > 0.0f)) {
            head = 0.0f; // a division by the length would go nowhere
            break;
        }
        if (head < 0.0f)
            head = -head;
        // An odd number of completed passes means the head is on its way back. With length 10, 13
        // is one pass and 3 over, giving 7 with direction -1; 23 gives 3 with direction 1. A head
        // of exactly 10 stays at 10 and turns round.
        double passes = std::trunc(double(head) / double(length));
        bool odd = std::fmod(passes, 2.0) != 0.0;
        float rest = WrapInto(head, length);
        head = odd ? length - rest : rest;
        if (direction)
            *direction = odd ? -1.0f : 1.0f;
        break;
    }
    default:
        break;
    }
    if (wrappedNow && wrapped)
        *wrapped = true;
    *position = head;
}

float CSequence::WrapHeadPosition(float head, float* direction) const
{
    WrapHeadPosition(this, &head, direction, nullptr, nullptr);
    return head;
}

// Finds the head position that shows a given image, taking key k of the first track as image k.
// With 4 frames, 5.5 wraps to 1.5, halfway through key 1: a key at 10 with length 10 gives 15. On
// false the head is left alone.
bool CSequence::HeadAtImage(float imageIndex, int32_t frameCount, float* head) const
{
    if (!tracks || frameCount <= 0)
        return false;
    const CKeyFrameStore* store = tracks->GetLinkedKeyframeStore();
    float frames = static_cast<float>(frameCount);
    float f = std::fmod(imageIndex, frames);
    if (f < 0)
        f += frames;
    // An infinite or NaN index (a save can hold one) names no frame.
    if (std::isnan(f))
        return false;
    auto k = static_cast<int32_t>(f);
    // The store can hold fewer keys than the sprite has frames, so k is checked against it too.
    if (!store || k >= store->count)
        return false;
    const Keyframe* key = store->keyframes[k];
    *head = key->frame + (f - static_cast<float>(k)) * key->length;
    return true;
}

// Gives the image shown at a position, or -1 when no key covers it. The search needs keys in
// ascending frame order.
float CSequence::FrameAt(float position) const
{
    if (!tracks || tracks->type != TRACK_SPRITE_FRAMES)
        return -1.0f;
    const CKeyFrameStore* store = tracks->GetLinkedKeyframeStore();
    Keyframe* const* keys = store ? store->keyframes : nullptr;
    int32_t count = store ? store->count : 0;
    if (count <= 0 || !keys)
        return -1.0f;
    // The last key starting at or before the position.
    int32_t low = 0, high = count - 1, found = -1;
    // found stays -1 when the position lies before the first key. With keys at 0, 10 and 20,
    // position 15 ends with found at 1.
    while (low <= high) {
        int32_t mid = low + (high - low) / 2;
        if (keys[mid]->frame <= position) {
            found = mid;
            low = mid + 1;
        } else {
            high = mid - 1;
        }
    }
    auto end = [keys, count](int32_t k) {
        if (!keys[k]->stretch)
            return keys[k]->frame + keys[k]->length;
        return k + 1 < count ? keys[k + 1]->frame : 2147483648.0f;
    };
    if (found >= 0 && position < end(found))
        return float(Keyframe_FirstValue(keys[found]));
    // The very end of the sequence still shows the last key when that key ends there.
    int32_t last = count - 1;
    if (position == length && keys[last]->frame <= position && end(last) == length)
        return float(Keyframe_FirstValue(keys[last]));
    return -1.0f;
}

namespace {

// Nested sequences deeper than this are neither drawn nor walked.
constexpr int32_t SEQUENCE_WALK_LIMIT = 32;

struct ObjectList {
    int32_t* items;
    int32_t count;
    int32_t capacity;
    const CSequence* path[SEQUENCE_WALK_LIMIT]; // the sequences being walked, outermost first
    int32_t depth;
    int32_t trackDepth; // sub-track levels, bounded like nested sequences
};

// Keeps each object once, in the order first met.
void ObjectList_Add(ObjectList* list, int32_t object)
{
    for (int32_t i = 0; i < list->count; i++)
        if (list->items[i] == object)
            return;
    if (list->count == list->capacity) {
        list->capacity = list->capacity ? list->capacity * 2 : 4;
        list->items = static_cast<int32_t*>(
            MemoryManager::ReAlloc(list->items, sizeof(int32_t) * size_t(list->capacity), __FILE__, __LINE__, false));
    }
    list->items[list->count++] = object;
}

// Declared ahead because tracks and sequences call each other in turn.
void Objects_OfSequence(ObjectList* list, const CSequence* sequence);

void Objects_OfTracks(ObjectList* list, CSequenceBaseTrack* track)
{
    // A list that comes back on itself is walked once around at most.
    for (CSequenceBaseTrack* first = track; track; track = track->nextTrack == first ? nullptr : track->nextTrack) {
        CKeyFrameStore* store = track->keyframes;
        if (store && (track->type == TRACK_SEQUENCE || track->type == TRACK_INSTANCE)) {
            for (int32_t k = 0; k < store->count; k++) {
                const ChannelMap& map = store->keyframes[k]->channels;
                for (int32_t slot = 0; slot < ChannelMap_Slots(map); slot++) {
                    const CTrackKeyBase* data = ChannelMap_At(map, slot);
                    if (!data)
                        continue;
                    // An instance key with object -1 names no object and adds nothing.
                    if (track->type == TRACK_INSTANCE && data->objectIndex != -1)
                        ObjectList_Add(list, data->objectIndex);
                    else if (track->type == TRACK_SEQUENCE)
                        Objects_OfSequence(list, SequenceManager_GetSequence(data->sequence));
                }
            }
        }
        if (track->type == TRACK_CLIP_MASK) {
            if (track->mask)
                Objects_OfTracks(list, track->mask);
            if (track->subject)
                Objects_OfTracks(list, track->subject);
        }
        // trackDepth is not reset on entering a nested sequence, so the limit covers the sub-track
        // levels of the whole chain together.
        if (track->tracks && list->trackDepth < SEQUENCE_WALK_LIMIT) {
            list->trackDepth++;
            Objects_OfTracks(list, track->tracks);
            list->trackDepth--;
        }
    }
}

void Objects_OfSequence(ObjectList* list, const CSequence* sequence)
{
    if (!sequence || list->depth >= SEQUENCE_WALK_LIMIT)
        return;
    // The path holds only the sequences now open, so this stops a sequence that contains itself,
    // while one nested in two places is walked both times and ObjectList_Add drops the repeats.
    for (int32_t i = 0; i < list->depth; i++)
        if (list->path[i] == sequence)
            return;
    list->path[list->depth++] = sequence;
    Objects_OfTracks(list, sequence->tracks);
    list->depth--;
}

} // namespace

// The returned array belongs to the caller, since nothing here keeps it. It is null with a count
// of 0 when no object is found.
int32_t* CSequence::GetObjectIndices(int32_t* count)
{
    ObjectList list{};
    Objects_OfSequence(&list, this);
    if (count)
        *count = list.count;
    return list.items;
}
