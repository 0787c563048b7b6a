// Playing animations: timelines applied at a time with their curves, tracks that advance, mix and loop,
// and the keyed events a track passes.
#include <cmath>
#include <cstring>

#include "core/memory_manager.h"
#include "skeleton/skeleton_curve.h"
#include "skeleton/skeleton_pose.h"
#include "skeleton/skeleton_text.h"

namespace {

// Turns track times into poses and event calls. SetAnimation puts an animation on a track, Update
// only moves the clocks, and Apply writes the timelines into the pose, track 0 first, so a higher
// track changes what the lower ones left. A timeline finds the key at its time, interpolates
// towards the next one through the key's curve and blends the result in by alpha. Event keys
// passed since the last Apply gather in one queue, which goes to the listener once the tracks are
// done. SkeletonAnimation_Apply poses a single animation without this state.
constexpr int32_t SKELETON_TRACK_LIMIT = 1000;

// The angle difference brought into [−180, 180), so blends go the short way.
float Angle_Short(float degrees)
{
    if (degrees >= -180.0f && degrees < 180.0f)
        return degrees;
    // 270 gives 270 − 360 · floor(450 / 360) = −90, and 180 itself gives −180.
    return degrees - 360.0f * std::floor((degrees + 180.0f) / 360.0f);
}

// The last key at or before the time; −1 before the first key. A track's hint, the key its last apply
// found, is tried first with the key after it, as time mostly moves on by less than a key.
[[gnu::always_inline]] inline int32_t AnimState_TimelineKey(const SkeletonTimeline* t, float time, int32_t* hint)
{
    // A key is its time followed by its values, so with two values key 3 has its time at frames[9]
    // and its values at 10 and 11.
    int32_t stride = 1 + t->values;
    const float* frames = t->frames;
    int32_t n = t->keyCount;
    // Written as a negated comparison so that a NaN time also counts as before the first key.
    if (n == 0 || !(time >= frames[0]))
        return -1;
    if (hint) {
        int32_t k = *hint;
        // The hint is checked against this timeline before use, so one left by another animation
        // or by a time that has since wrapped back only costs the full search.
        if (k >= 0 && k < n && frames[k * stride] <= time) {
            if (k + 1 == n || time < frames[(k + 1) * stride])
                return k;
            if (k + 2 == n || time < frames[(k + 2) * stride])
                return *hint = k + 1;
        }
    }
    int32_t lo = 0, hi = n - 1;
    while (lo < hi) {
        // Rounding up makes lo = mid advance even when hi is lo + 1. frames[lo] ≤ time holds
        // throughout, and of several keys at the same time the last one wins.
        int32_t mid = (lo + hi + 1) / 2;
        if (frames[mid * stride] <= time)
            lo = mid;
        else
            hi = mid - 1;
    }
    if (hint)
        *hint = lo;
    return lo;
}

// The curve's share at fraction p of the key's span.
inline float AnimState_CurvePercent(const SkeletonTimeline* t, int32_t key, float p)
{
    // The first test also turns a NaN fraction into 0.
    p = !(p > 0) ? 0 : p > 1 ? 1 : p;
    switch (t->curves[key]) {
    case SKELETON_CURVE_STEPPED:
        // No share of the next key: the value stays at this key's until the next key is reached.
        return 0;
    case SKELETON_CURVE_BEZIER:
        return SkeletonCurve_Lookup(&t->bezierTables[SKELETON_CURVE_TABLE * key], p);
    case SKELETON_CURVE_BEZIER_SOLVED:
        return SkeletonCurve_Solve(&t->bezier[4 * key], p);
    default:
        return p;
    }
}

// The keys around a time: the values of the key at or before it, those of the next key (the same key
// past the last one) and the curve's share of the way between them.
struct KeySpan {
    const float* a;
    const float* b;
    float percent;
};

// False before the first key.
[[gnu::always_inline]] inline bool AnimState_TimelineSpan(const SkeletonTimeline* t, float time, KeySpan* span, int32_t* hint)
{
    int32_t key = AnimState_TimelineKey(t, time, hint);
    if (key < 0)
        return false;
    int32_t stride = 1 + t->values;
    const float* a = &t->frames[key * stride];
    span->a = a + 1;
    // The last key has no successor, so both ends are the same values and neither a following key
    // nor a span scale is read.
    if (key == t->keyCount - 1) {
        span->b = a + 1;
        span->percent = 0;
        return true;
    }
    span->b = a + stride + 1;
    // spanScales[key] turns the time since the key into a fraction, so it has to be the reciprocal
    // of the distance to the next key: 0.5 for keys 2 apart, which puts a time 1 past the key at
    // 0.5.
    span->percent = AnimState_CurvePercent(t, key, (time - a[0]) * t->spanScales[key]);
    return true;
}

inline float Span_Value(const KeySpan& s, int32_t i)
{
    return s.a[i] + (s.b[i] - s.a[i]) * s.percent;
}

// Values of the timeline at the time into out (values floats); false before the first key.
bool AnimState_TimelineValues(const SkeletonTimeline* t, float time, float* out, int32_t* hint)
{
    KeySpan span;
    if (!AnimState_TimelineSpan(t, time, &span, hint))
        return false;
    for (int32_t i = 0; i < t->values; i++)
        out[i] = Span_Value(span, i);
    return true;
}

// The index of the key whose value holds at the time (no blending between keys).
int32_t AnimState_TimelineHeldKey(const SkeletonTimeline* t, float time)
{
    return AnimState_TimelineKey(t, time, nullptr);
}

// Blends the slot's deform towards the keyed vertices by alpha. Nothing happens when the slot
// shows another attachment than the one the timeline was keyed for, as the vertex counts need not
// agree.
void AnimState_SlotDeform(SkeletonSlot* slot, const SkeletonTimeline* t, float time, float alpha)
{
    int32_t key = AnimState_TimelineKey(t, time, nullptr);
    if (key < 0 || slot->attachment != t->attachment)
        return;
    const SkeletonAttachment* at = t->attachment;
    // With bones, two of every three counted floats can be deformed, so a vertexCount of 12 gives
    // 8; without bones each float can.
    int32_t length = at->bones ? at->vertexCount / 3 * 2 : at->vertexCount;
    if (slot->deformCapacity < length) {
        MemoryManager::Free(slot->deform);
        slot->deform = SkeletonText_Array<float>(size_t(length));
        slot->deformCapacity = length;
    }
    // A count that differs from the length marks the contents as unusable for blending. With bones
    // the deform holds offsets and starts at 0; without, it holds the positions themselves.
    if (slot->deformCount != length) {  // a fresh deform starts from the attachment's own vertices
        for (int32_t i = 0; i < length; i++)
            slot->deform[i] = at->bones ? 0.0f : at->vertices[i];
        slot->deformCount = length;
    }
    const float* a = t->deforms[key];
    float percent = 0;
    const float* b = a;
    if (key + 1 < t->keyCount) {
        // Times are read as frames[key] without a stride, so a deform timeline must have values at
        // 0; its vertices are in deforms instead.
        float t0 = t->frames[key], t1 = t->frames[key + 1];
        percent = AnimState_CurvePercent(t, key, t1 > t0 ? (time - t0) / (t1 - t0) : 0.0f);
        b = t->deforms[key + 1];
    }
    for (int32_t i = 0; i < length; i++) {
        float v = a[i] + (b[i] - a[i]) * percent;
        slot->deform[i] += (v - slot->deform[i]) * alpha;
    }
}

// Writes one timeline into the pose. An alpha of 1 replaces what is there and a smaller one moves
// the present value that share of the way, so the order of calls matters. Before a timeline's
// first key the pose is left as it was.
void AnimState_TimelineApply(const SkeletonData* data, const SkeletonTimeline* t, SkeletonPose* pose, float time, float alpha,
    int32_t* hint)
{
    // Sized for the two-colour keys, four floats for colour and three for dark.
    // AnimState_TimelineValues writes t->values floats here, so no timeline that reaches it may
    // have more than 7.
    float v[7];
    switch (t->kind) {
    case SKELETON_TIMELINE_ROTATE: {
        KeySpan span;
        if (!AnimState_TimelineSpan(t, time, &span, hint))
            return;
        SkeletonBone& bone = pose->bones[t->target];
        // Keys at 170 and −170 differ by −340, which becomes 20, so halfway between them the angle
        // is 180 and not 0.
        float angle = span.a[0] + Angle_Short(span.b[0] - span.a[0]) * span.percent;
        float target = data->bones[t->target].rotation + angle;
        // Full alpha assigns the target directly, since going the short way could end a whole turn
        // away from it.
        bone.rotation = alpha == 1.0f ? target : bone.rotation + Angle_Short(target - bone.rotation) * alpha;
        return;
    }
    case SKELETON_TIMELINE_TRANSLATE: {
        KeySpan span;
        if (!AnimState_TimelineSpan(t, time, &span, hint))
            return;
        SkeletonBone& bone = pose->bones[t->target];
        const SkeletonBoneData& setup = data->bones[t->target];
        float tx = setup.x + Span_Value(span, 0), ty = setup.y + Span_Value(span, 1);
        bone.x = alpha == 1.0f ? tx : bone.x + (tx - bone.x) * alpha;
        bone.y = alpha == 1.0f ? ty : bone.y + (ty - bone.y) * alpha;
        return;
    }
    case SKELETON_TIMELINE_SCALE:
    case SKELETON_TIMELINE_SHEAR: {
        if (!AnimState_TimelineValues(t, time, v, hint))
            return;
        SkeletonBone& bone = pose->bones[t->target];
        const SkeletonBoneData& setup = data->bones[t->target];
        bool scale = t->kind == SKELETON_TIMELINE_SCALE;
        float* x = scale ? &bone.scaleX : &bone.shearX;
        float* y = scale ? &bone.scaleY : &bone.shearY;
        // Scale keys are factors of the setup scale while shear keys are added: a setup scale of 2
        // with a key of 1.5 gives 3, a setup shear of 10 with a key of 5 gives 15.
        float tx = scale ? setup.scaleX * v[0] : setup.shearX + v[0];
        float ty = scale ? setup.scaleY * v[1] : setup.shearY + v[1];
        *x += (tx - *x) * alpha;
        *y += (ty - *y) * alpha;
        return;
    }
    case SKELETON_TIMELINE_ATTACHMENT: {
        int32_t key = AnimState_TimelineHeldKey(t, time);
        if (key < 0)
            return;
        const char* name = t->names[key];
        // A null name empties the slot. Alpha is not consulted, so an animation being mixed in
        // shows its attachments from the first moment, unlike its draw order.
        SkeletonPose_SetAttachment(pose, t->target, name ? SkeletonPose_GetAttachment(pose, t->target, name) : nullptr);
        return;
    }
    case SKELETON_TIMELINE_COLOUR:
    case SKELETON_TIMELINE_TWO_COLOUR: {
        if (!AnimState_TimelineValues(t, time, v, hint))
            return;
        SkeletonSlot& slot = pose->slots[t->target];
        for (int i = 0; i < 4; i++)
            slot.colour[i] += (v[i] - slot.colour[i]) * alpha;
        for (int i = 0; t->kind == SKELETON_TIMELINE_TWO_COLOUR && i < 3; i++)
            slot.dark[i] += (v[4 + i] - slot.dark[i]) * alpha;
        return;
    }
    case SKELETON_TIMELINE_IK:
    case SKELETON_TIMELINE_TRANSFORM:
    case SKELETON_TIMELINE_PATH_POSITION:
    case SKELETON_TIMELINE_PATH_SPACING:
    case SKELETON_TIMELINE_PATH_MIX: {
        KeySpan span;
        if (!AnimState_TimelineSpan(t, time, &span, hint))
            return;
        SkeletonConstraint& c = pose->constraints[t->target];
        // Which of the constraint's values the keys hold, and how many blend.
        int32_t first = t->kind == SKELETON_TIMELINE_PATH_SPACING ? 1 : t->kind == SKELETON_TIMELINE_PATH_MIX ? 2 : 0;
        int32_t count = t->kind == SKELETON_TIMELINE_IK || t->kind == SKELETON_TIMELINE_PATH_MIX ? 2
                        : t->kind == SKELETON_TIMELINE_TRANSFORM                                  ? 4
                                                                                                   : 1;
        // Path position uses value 0, spacing value 1 and mix values 2 and 3, so the three kinds
        // can drive one constraint without overwriting each other. These keys are absolute and not
        // relative to a setup value.
        for (int32_t i = 0; i < count; i++)
            c.values[first + i] += (Span_Value(span, i) - c.values[first + i]) * alpha;
        // The switches cannot be blended, so they change over once the mix is half done. They
        // follow the two blended values in the key, which means an IK timeline needs five values.
        if (t->kind == SKELETON_TIMELINE_IK && alpha >= 0.5f) {  // switches hold from their key
            c.bendDirection = span.a[2] < 0 ? -1 : 1;
            c.compress = span.a[3] != 0;
            c.stretch = span.a[4] != 0;
        }
        return;
    }
    case SKELETON_TIMELINE_DEFORM:
        AnimState_SlotDeform(&pose->slots[t->target], t, time, alpha);
        return;
    case SKELETON_TIMELINE_DRAW_ORDER: {
        int32_t key = AnimState_TimelineHeldKey(t, time);
        if (key < 0 || alpha < 0.5f)
            return;
        // A key without an order of its own stands for the setup order, each slot at its own
        // index.
        for (int32_t i = 0; i < data->slotCount; i++)
            pose->drawOrder[i] = t->orders[key] ? t->orders[key][i] : i;
        return;
    }
    default:
        return;
    }
}

// Animation time of a track time: wrapped when looping, held at the end otherwise.
float Anim_Time(float trackTime, float duration, bool loop)
{
    if (duration <= 0)
        return 0;
    if (loop) {
        double wrapped = std::fmod(double(trackTime), double(duration));
        // With a duration of 2, a time of −0.5 wraps to 1.5. For a tiny negative remainder the sum
        // can round to the duration itself, and 0 is taken instead.
        if (wrapped < 0)
            wrapped = wrapped + duration < duration ? wrapped + duration : 0;
        return float(wrapped);
    }
    return trackTime < duration ? trackTime : duration;
}

// The animation's timelines at the time; hints, when given, hold a key per timeline for the searches.
void Animation_Apply(const SkeletonData* data, const SkeletonAnimationData* a, SkeletonPose* pose, float time,
    bool loop, float alpha, int32_t* hints)
{
    float t = Anim_Time(time, a->duration, loop);
    for (int32_t i = 0; i < a->timelineCount; i++)
        AnimState_TimelineApply(data, &a->timelines[i], pose, t, alpha, hints ? &hints[i] : nullptr);
}

// Appends key number key of an event timeline, with the track it came from at the same index of
// queuedTracks. Both arrays grow together, 8 entries at first and then doubling. The queued event
// points into s->data, which has to outlive it.
void State_Queue(SkeletonAnimState* s, int32_t track, const SkeletonTimeline* t, int32_t key)
{
    if (s->queuedCount == s->queuedCapacity) {
        int32_t capacity = s->queuedCapacity ? 2 * s->queuedCapacity : 8;
        auto* events = SkeletonText_Array<SkeletonEvent>(size_t(capacity));
        auto* tracks = SkeletonText_Array<int32_t>(size_t(capacity));
        if (s->queuedCount) {
            std::memcpy(events, s->queued, sizeof(SkeletonEvent) * size_t(s->queuedCount));
            std::memcpy(tracks, s->queuedTracks, sizeof(int32_t) * size_t(s->queuedCount));
        }
        MemoryManager::Free(s->queued);
        MemoryManager::Free(s->queuedTracks);
        s->queued = events;
        s->queuedTracks = tracks;
        s->queuedCapacity = capacity;
    }
    s->queued[s->queuedCount] = SkeletonEvent{&s->data->events[t->events[key]], t->eventInts[key],
        t->eventFloats[key], t->eventStrings[key], t->frames[key]};
    s->queuedTracks[s->queuedCount++] = track;
}

// Keys with lo < time ≤ hi (lo < 0 takes a key at 0 too).
void State_QueueRange(SkeletonAnimState* s, int32_t track, const SkeletonTimeline* t, float lo, float hi)
{
    for (int32_t i = 0; i < t->keyCount; i++) {
        float time = t->frames[i];
        if ((time > lo || (lo < 0 && time >= 0)) && time <= hi)
            State_Queue(s, track, t, i);
    }
}

// The event keys of the animation a track passed since its last apply: (last, now], across the loop's end.
void State_Events(SkeletonAnimState* s, int32_t track, int32_t animation, float lastTime, float trackTime, bool loop)
{
    const SkeletonAnimationData& a = s->data->animations[animation];
    const SkeletonTimeline* events = a.events;
    if (!events)
        return;
    float d = a.duration;
    // Nothing was applied yet, so the range has to include a key at 0, which a plain (0, now]
    // would leave out.
    if (lastTime < 0) {
        State_QueueRange(s, track, events, -1, Anim_Time(trackTime, d, loop));
        return;
    }
    // A track that stands still or was moved back raises nothing.
    if (trackTime <= lastTime)
        return;
    if (!loop || d <= 0) {
        // Both ends are held at the duration, so a finished track raises its last keys once. With
        // a duration of 2, going from 1.8 to 2.5 takes (1.8, 2], and from 2.5 to 3 both ends are 2
        // and nothing is left.
        float lo = lastTime < d ? lastTime : d, hi = trackTime < d ? trackTime : d;
        if (hi > lo)
            State_QueueRange(s, track, events, lo, hi);
        return;
    }
    // Loop numbers tell how often the end was crossed. With a duration of 2, going from 1.5 to 6.5
    // runs from loop 0 to loop 3: the tail (1.5, 2] is queued, then one whole pass for loops 1 and
    // 2 together, then the keys from 0 to 0.5.
    double lastLoop = std::floor(double(lastTime) / d), nowLoop = std::floor(double(trackTime) / d);
    float lo = Anim_Time(lastTime, d, true), hi = Anim_Time(trackTime, d, true);
    if (nowLoop == lastLoop) {
        State_QueueRange(s, track, events, lo, hi);
        return;
    }
    State_QueueRange(s, track, events, lo, d);
    if (nowLoop - lastLoop > 1)  // whole loops skipped raise their keys once
        State_QueueRange(s, track, events, -1, d);
    State_QueueRange(s, track, events, -1, hi);
}

} // namespace

float SkeletonTimeline_CurvePercent(const SkeletonTimeline* t, int32_t key, float p)
{
    return AnimState_CurvePercent(t, key, p);
}

void SkeletonAnimation_Apply(const SkeletonData* data, const SkeletonAnimationData* a, SkeletonPose* pose, float time,
    bool loop, float alpha)
{
    Animation_Apply(data, a, pose, time, loop, alpha, nullptr);
}

SkeletonAnimState* SkeletonAnimState_Create(const SkeletonData* data)
{
    if (!data)
        return nullptr;
    // Only data is set here, so the counts, capacities and pointers must come zeroed from the
    // allocation; SetAnimation, Apply and Free read them as they are.
    auto* s = SkeletonText_Array<SkeletonAnimState>(1);
    s->data = data;
    return s;
}

// Releases the state and the arrays it owns, including each track's key hints. The skeleton data
// is only borrowed and stays.
void SkeletonAnimState_Free(SkeletonAnimState* s)
{
    if (!s)
        return;
    for (int32_t i = 0; i < s->trackCount; i++)
        MemoryManager::Free(s->tracks[i].keyHints);
    MemoryManager::Free(s->tracks);
    MemoryManager::Free(s->mixes);
    MemoryManager::Free(s->queued);
    MemoryManager::Free(s->queuedTracks);
    MemoryManager::Free(s);
}

// Gives null for an empty track as well as for a bad index. The pointer lasts until SetAnimation
// grows the track array.
SkeletonTrackEntry* SkeletonAnimState_Track(SkeletonAnimState* s, int32_t track)
{
    if (!s || track < 0 || track >= s->trackCount || s->tracks[track].animation < 0)
        return nullptr;
    return &s->tracks[track];
}

SkeletonTrackEntry* SkeletonAnimState_SetAnimation(SkeletonAnimState* s, int32_t track, int32_t animation, bool loop)
{
    // The limit bounds the growth below, as the array is extended to whatever track number is
    // asked for.
    if (!s || track < 0 || track >= SKELETON_TRACK_LIMIT || animation < 0 || animation >= s->data->animationCount)
        return nullptr;
    if (track >= s->trackCount) {
        auto* tracks = SkeletonText_Array<SkeletonTrackEntry>(size_t(track + 1));
        if (s->trackCount)
            std::memcpy(tracks, s->tracks, sizeof(SkeletonTrackEntry) * size_t(s->trackCount));
        // Index 0 is a valid animation, so the tracks skipped over need −1 to count as empty.
        for (int32_t i = s->trackCount; i <= track; i++)
            tracks[i].animation = -1, tracks[i].from = -1;
        MemoryManager::Free(s->tracks);
        s->tracks = tracks;
        s->trackCount = track + 1;
    }
    SkeletonTrackEntry& e = s->tracks[track];
    // Built apart from e because the mix setup below still reads the old entry. A lastTime of −1
    // makes the first apply raise keys at 0, and the hint array is carried over so that it is
    // reused or freed further down.
    SkeletonTrackEntry entry{animation, loop, 0.0f, -1.0f, 0.0f, 0.0f, -1, 0.0f, 0.0f, false, e.keyHints, e.hintCount};
    if (e.animation >= 0) {
        entry.mixDuration = SkeletonAnimState_GetMix(s, e.animation, animation);
        // Only the animation that was current becomes the outgoing one; if it was itself still
        // mixing, the older one is dropped at once.
        if (entry.mixDuration > 0)
            entry.from = e.animation, entry.fromTime = e.trackTime, entry.fromLastTime = e.lastTime,
            entry.fromLoop = e.loop;
    }
    int32_t timelines = s->data->animations[animation].timelineCount;
    if (entry.hintCount != timelines) {
        MemoryManager::Free(entry.keyHints);
        entry.keyHints = timelines > 0 ? SkeletonText_Array<int32_t>(size_t(timelines)) : nullptr;
        entry.hintCount = timelines;
    }
    e = entry;
    return &e;
}

// Empties the track but keeps its place in the array and its hint buffer for the next
// SetAnimation. The pose is not touched.
void SkeletonAnimState_ClearTrack(SkeletonAnimState* s, int32_t track)
{
    if (!s || track < 0 || track >= s->trackCount)
        return;
    SkeletonTrackEntry& e = s->tracks[track];
    e = SkeletonTrackEntry{-1, false, 0.0f, -1.0f, 0.0f, 0.0f, -1, 0.0f, 0.0f, false, e.keyHints, e.hintCount};
}

// A pair is stored once, a second call replacing its duration, and direction counts: from 1 to 2
// is separate from 2 to 1.
void SkeletonAnimState_SetMix(SkeletonAnimState* s, int32_t from, int32_t to, float duration)
{
    for (int32_t i = 0; i < s->mixCount; i++)
        if (s->mixes[i].from == from && s->mixes[i].to == to) {
            s->mixes[i].duration = duration;
            return;
        }
    auto* mixes = SkeletonText_Array<SkeletonMix>(size_t(s->mixCount + 1));
    if (s->mixCount)
        std::memcpy(mixes, s->mixes, sizeof(SkeletonMix) * size_t(s->mixCount));
    MemoryManager::Free(s->mixes);
    s->mixes = mixes;
    s->mixes[s->mixCount++] = SkeletonMix{from, to, duration};
}

// A stored duration of 0 still overrides defaultMix, which turns mixing off for that one pair.
float SkeletonAnimState_GetMix(const SkeletonAnimState* s, int32_t from, int32_t to)
{
    for (int32_t i = 0; i < s->mixCount; i++)
        if (s->mixes[i].from == from && s->mixes[i].to == to)
            return s->mixes[i].duration;
    return s->defaultMix;
}

// Moves the clocks and nothing else; poses and events wait for the next Apply. The outgoing
// animation's clock runs on too, so it keeps moving while it fades.
void SkeletonAnimState_Update(SkeletonAnimState* s, float delta)
{
    for (int32_t i = 0; s && i < s->trackCount; i++) {
        SkeletonTrackEntry& e = s->tracks[i];
        if (e.animation < 0)
            continue;
        e.trackTime += delta;
        if (e.from >= 0) {
            e.fromTime += delta;
            e.mixTime += delta;
        }
    }
}

void SkeletonAnimState_Apply(SkeletonAnimState* s, SkeletonPose* pose)
{
    if (!s || !pose)
        return;
    const SkeletonData* data = s->data;
    s->queuedCount = 0;
    for (int32_t i = 0; i < s->trackCount; i++) {
        SkeletonTrackEntry& e = s->tracks[i];
        if (e.animation < 0)
            continue;
        // Higher tracks skip the reset so that they add to track 0. When track 0 is empty no reset
        // takes place at all.
        if (i == 0)  // bones the animations do not key return to the setup pose
            SkeletonPose_SetBonesToSetup(pose);
        float alpha = 1.0f;
        if (e.from >= 0 && e.mixTime < e.mixDuration) {
            // The outgoing animation goes in at full strength and the new one is blended over it:
            // 0.1 into a mix of 0.4, alpha is 0.25, and a bone at 10 heading for 20 lands on 12.5.
            // It gets no hints because the array is sized for the new animation.
            Animation_Apply(data, &data->animations[e.from], pose, e.fromTime, e.fromLoop, 1.0f, nullptr);
            alpha = e.mixTime > 0 ? e.mixTime / e.mixDuration : 0.0f;
            // The outgoing animation still raises the keys it passes while it is mixed out.
            State_Events(s, i, e.from, e.fromLastTime, e.fromTime, e.fromLoop);
            e.fromLastTime = e.fromTime;
        } else {
            e.from = -1;
        }
        const SkeletonAnimationData& animation = data->animations[e.animation];
        Animation_Apply(data, &animation, pose, e.trackTime, e.loop, alpha,
            e.hintCount == animation.timelineCount ? e.keyHints : nullptr);
        State_Events(s, i, e.animation, e.lastTime, e.trackTime, e.loop);
        e.lastTime = e.trackTime;
    }
    // Listeners run after the whole pose is applied; they may start other animations.
    int32_t count = s->queuedCount;
    // A listener may call Apply again, which empties the queue, or remove itself, so both are
    // tested before each call. Calling it inside the track loop would not do, as SetAnimation can
    // replace the array that e refers to.
    for (int32_t i = 0; i < count && i < s->queuedCount && s->listener; i++) {
        // Copied out first, because a nested Apply can overwrite or reallocate the queue while the
        // listener still uses the event.
        SkeletonEvent event = s->queued[i];
        s->listener(s, SKELETON_NOTIFY_EVENT, s->queuedTracks[i], &event);
    }
    s->queuedCount = 0;
}
