// The per-step sequence update and the evaluation of track trees into evaluation nodes.
#include "anim/sequence_eval.h"

#include <cmath>
#include <cstring>

#include "anim/anim_setup.h"
#include "anim/sequence.h"
#include "anim/sequence_events.h"
#include "anim/sequence_instance.h"
#include "anim/sequence_manager.h"
#include "anim/sequence_track.h"
#include "audio/audio.h"
#include "audio/audio_emitter.h"
#include "core/gc.h"
#include "core/memory_manager.h"
#include "instance/instance.h"
#include "os/timing.h"
#include "room_record/layer.h"
#include "room_record/layer_manager.h"
#include "room_record/room.h"
#include "sprite/sprite.h"
#include "sprite/sprite_table.h"

// Advances a room's sequence elements by one step and evaluates their track trees into nodes,
// moving instances and steering sounds on the way. SequenceManager_Update clears the pending
// events, runs UpdateElement on each element id and dispatches what was collected. UpdateElement
// moves and wraps the head, then enters SequenceEval_EvaluateTracks, which recurses into child
// tracks and, through SequenceEval_SequenceTrack, into nested sequences. This shared path lists
// the objects being walked: it stops a sequence from entering itself, and sound and instance slots
// are looked up while track, key and data are on it, so the order of pushes matters.
SequenceEvalPath g_SequenceEvalPath;

void SequenceEvalPath_Push(const void* object)
{
    SequenceEvalPath& p = g_SequenceEvalPath;
    // The buffer doubles when full, growing 1, 2, 4, 8, and is kept for later walks. Entries are
    // taken off by a SequenceEvalPathScope, so a push needs a scope around it.
    if (p.count == p.capacity) {
        int32_t capacity = p.capacity ? p.capacity * 2 : 1;
        p.values = static_cast<int64_t*>(
            MemoryManager::ReAlloc(p.values, sizeof(int64_t) * size_t(capacity), __FILE__, __LINE__, false));
        p.capacity = capacity;
    }
    // The address is stored as a plain number for comparison; the path neither owns the object nor
    // reads through the entry.
    p.values[p.count++] = int64_t(reinterpret_cast<intptr_t>(object));
}

bool SequenceEvalPath_Contains(const void* object)
{
    int64_t value = int64_t(reinterpret_cast<intptr_t>(object));
    for (int32_t i = 0; i < g_SequenceEvalPath.count; i++)
        if (g_SequenceEvalPath.values[i] == value)
            return true;
    return false;
}

TrackEvalNode* TrackEvalNode_New()
{
    return new TrackEvalNode();
}

// Multiplies its steps onto whatever the matrix already holds, so the caller starts from identity.
// Points are moved by minus the origin, scaled, rotated, then placed. With origin (16, 16), scale
// 2, no rotation and position (100, 50), the point (16, 16) lands on (100, 50) and (20, 16) on
// (108, 50).
void TrackEvalNode::BuildMatrix(Matrix* m, float posx, float posy, float scalex, float scaley, float rotation,
    float xorigin, float yorigin)
{
    Matrix step, product;
    auto apply = [&]() {
        Matrix_Multiply(&product, m, &step);
        *m = product;
    };
    if (xorigin != 0.0f || yorigin != 0.0f) {
        Matrix_BuildTranslation(&step, -xorigin, -yorigin, 0.0f);
        apply();
    }
    Matrix_BuildScaling(&step, scalex, scaley, 1.0f);
    apply();
    Matrix_BuildRotationZ(&step, rotation * DEG_TO_RAD);
    apply();
    Matrix_BuildTranslation(&step, posx, posy, 0.0f);
    apply();
}

namespace {

float Math_WrapFloat(float value, float length)
{
    // Written as a negated > so that a NaN length is caught with zero and negative ones; the value
    // then comes back unchanged.
    if (!(length > 0.0f))
        return value;
    float r = std::fmod(value, length);
    // fmod keeps the sign of the value, so -3 in a length of 10 gives -3 here and becomes 7.
    if (r < 0.0f)
        r += length;
    // Adding the length to a tiny negative remainder can round up to the length itself; that case
    // returns 0 to keep the result below the length.
    return r < length ? r : 0.0f;
}

// A key's span: its length, or up to the next key (the given end for the last) when stretched.
float KeySpan(const CKeyFrameStore* store, int32_t index, float lastEnd)
{
    const Keyframe* key = store->keyframes[index];
    if (!key->stretch)
        return key->length;
    // A stretched key at 10 followed by one at 25 spans 15. For the last key the caller chooses
    // the end: the sequence length, or a huge number for a key that is to have no end.
    float next = index + 1 < store->count ? store->keyframes[index + 1]->frame : lastEnd;
    return next - key->frame;
}

// Shared by the whole walk of one element. Nested sequences use the same element and instance, so
// pausing or the instance volume reaches them as well.
struct EvalContext {
    CLayerSequenceElement* element;
    CSequenceInstance* instance;
    int32_t depth; // nested sequences entered
};

// Declared ahead because SequenceEval_SequenceTrack calls it for a nested sequence, which makes
// the two mutually recursive.
void SequenceEval_EvaluateTracks(EvalContext& c, CSequence* sequence, TrackEvalNode** slot, TrackEvalNode* owner, float head,
    float lastHead, float direction, const Matrix& parentWorld, CSequenceBaseTrack* parentTrack,
    CSequenceBaseTrack* first, bool force);
void SequenceEval_CollectSpriteMessages(EvalContext& c, const CSequence* sequence, const TrackEvalNode* node,
    const CKeyFrameStore* store, int32_t active, const CSprite* sprite, float head, float lastHead, float direction);

void SequenceEval_GraphicTrack(EvalContext& c, CSequence* sequence, CSequenceBaseTrack* track, TrackEvalNode* node, float head,
    float lastHead, float direction, bool evaluated)
{
    // Nodes last from step to step, so the sprite is cleared first; otherwise a gap between keys
    // would go on showing the previous one.
    node->spriteIndex = -1;
    const CKeyFrameStore* store = track->GetLinkedKeyframeStore();
    int32_t active = KeyframeStore_ActiveKey(store, head, sequence->length);
    if (active < 0)
        return;
    const Keyframe* key = store->keyframes[active];
    const CTrackKeyBase* data = key->FirstChannel();
    int32_t spriteIndex = data ? data->spriteIndex : -1;
    CSprite* sprite = Sprite_Exists(spriteIndex) ? Sprite_Data(spriteIndex) : nullptr;
    if (!sprite)
        return;
    node->spriteIndex = spriteIndex;
    // The sprite's origin is added, not assigned, so this runs only on a step that applied the
    // parameters. Repeating it while the head stands still would turn an origin of 16 into 32,
    // then 48. Override bits 0x01 and 0x02 leave x and y alone.
    if (evaluated) {
        if (!(node->overrideBits & 0x01))
            node->xorigin += float(sprite->m_xOrigin);
        if (!(node->overrideBits & 0x02))
            node->yorigin += float(sprite->m_yOrigin);
    }
    SequenceEval_CollectSpriteMessages(c, sequence, node, store, active, sprite, head, lastHead, direction);
}

// The message keys of the active key's sprite's own sequence that its local animation passed.
void SequenceEval_CollectSpriteMessages(EvalContext& c, const CSequence* sequence, const TrackEvalNode* node,
    const CKeyFrameStore* store, int32_t active, const CSprite* sprite, float head, float lastHead, float direction)
{
    const Keyframe* key = store->keyframes[active];
    // Messages are collected only if the sprite's own sequence begins with a sprite-frame track,
    // there are at least two frames, and the head has moved.
    const CSequence* own = sprite->m_sequence;
    if (!own || !own->tracks || own->tracks->type != TRACK_SPRITE_FRAMES || sprite->m_frameCount < 2 ||
        head == lastHead)
        return;
    float span = KeySpan(store, active, sequence->length);
    float lastFrame = key->frame + span - 1.0f;
    double gameSpeed = FrameTimer_GetFPS(&g_GameTimer);
    float rate = own->playbackSpeedType == 0 ? 1.0f : float(gameSpeed);
    if (node->overrideBits & EVAL_IMAGE_SPEED)
        rate *= node->imageSpeed;
    // Turns a head of the outer sequence into one of the sprite's: clamped into the key, counted
    // from its start, scaled, then wrapped. For a key at 10 with span 20, a head of 35 is clamped
    // to 29 and gives 19 at rate 1. The direction is a local copy, so a ping-pong turn does not
    // leak out.
    auto local = [&](float h) {
        float p = (std::fmin(std::fmax(h, key->frame), lastFrame) - key->frame) * rate;
        float d = direction;
        return own->WrapHeadPosition(p, &d);
    };
    own->CollectMessageEvents(c.instance->index, gameSpeed, own->playbackSpeed, direction, local(lastHead),
        local(head));
}

// The nested sequence's head for a local position under its loop mode; a length <= 0 holds it at 0.
float NestedHead(const CSequence* nested, float local, float* direction)
{
    float length = nested->length;
    switch (nested->loopMode) {
    case SEQUENCE_LOOP_ONCE:
        // The upper bound is included, so a nested sequence that plays once comes to rest exactly
        // on its length.
        return length > 0.0f ? std::fmin(std::fmax(local, 0.0f), length) : 0.0f;
    case SEQUENCE_LOOP_REPEAT:
        if (!(length > 0.0f))
            return 0.0f;
        return local >= 0.0f && local < length ? local : Math_WrapFloat(local, length);
    case SEQUENCE_LOOP_PINGPONG: {
        if (!(length > 0.0f))
            return 0.0f;
        if (local >= 0.0f && local < length)
            return local;
        float a = std::fabs(local);
        // An odd number of lengths means the way back. With length 10, local 13 gives n = 1,
        // remainder 3, head 7 and direction -1; local 23 gives n = 2, head 3 and direction 1. The
        // cap keeps the quotient within the range of int64_t, beyond which the conversion is
        // undefined.
        int64_t n = int64_t(std::fmin(a / length, 4e18f));
        float r = Math_WrapFloat(a, length);
        if (n % 2 != 0) {
            *direction = -1.0f;
            return length - r;
        }
        *direction = 1.0f;
        return r;
    }
    default:
        return local;
    }
}

// Runs twice per track. Pass 0 comes before the node's matrix is built and only adds the nested
// origin, which that matrix needs; pass 1 comes after and evaluates the nested tracks under the
// finished world matrix.
void SequenceEval_SequenceTrack(EvalContext& c, CSequence* sequence, CSequenceBaseTrack* track, TrackEvalNode* node, float head,
    float lastHead, float direction, const Matrix& world, bool evaluated, int32_t pass)
{
    node->sequenceID = -1;
    node->nestedSequence = nullptr;
    const CKeyFrameStore* store = track->GetLinkedKeyframeStore();
    if (!store)
        return;
    // FindKeyframes receives the speed without its sign, so a negative speed has to be expressed
    // by turning the direction.
    float searchDirection = sequence->playbackSpeed < 0.0f ? -direction : direction;
    int32_t first[2], last[2];
    if (!store->FindKeyframes(sequence->loopMode, first, last, false, false, std::fabs(sequence->playbackSpeed),
            sequence->length, lastHead, head, searchDirection))
        return;
    float headFrame = std::trunc(head);
    float dirSign = lastHead > head ? -1.0f : 1.0f;
    for (int32_t r = 0; r < 2; r++) {
        // The search fills up to two key ranges; a start of -1 marks one as unused.
        if (first[r] == -1)
            continue;
        // A range may run backward. Its last index belongs to it, which is why the loop tests for
        // the end at the bottom and a range of one key still runs once.
        int32_t step = first[r] <= last[r] ? 1 : -1;
        for (int32_t j = first[r];; j += step) {
            const Keyframe* key = store->keyframes[j];
            const CTrackKeyBase* data = key->FirstChannel();
            CSequence* nested = data ? SequenceManager_GetSequence(data->sequence) : nullptr;
            // A sequence that shows itself, or a chain too deep, is not entered.
            if (nested && !SequenceEvalPath_Contains(nested) && c.depth < SEQUENCE_EVAL_DEPTH_LIMIT) {
                SequenceEvalPathScope scope;
                // With the key and its data on the path before the nested sequence, two keys that
                // show the same sequence have different paths below them.
                SequenceEvalPath_Push(key);
                SequenceEvalPath_Push(data);
                SequenceEvalPath_Push(nested);
                float span = KeySpan(store, j, sequence->length);
                // The ranges can include keys the head merely passed; only one covering the
                // current whole frame is shown. A key at 10 with span 20 covers frames 10 to 29.
                if (key->frame <= headFrame && headFrame < key->frame + span) {
                    if (pass == 0) {
                        if (evaluated && !(node->overrideBits & 0x01))
                            node->xorigin += nested->xorigin;
                        if (evaluated && !(node->overrideBits & 0x02))
                            node->yorigin += nested->yorigin;
                    } else {
                        node->sequenceID = nested->index;
                        node->nestedSequence = nested;
                        // The node now refers to a collected object, and the collector has to be
                        // told of the new reference.
                        GC_WriteBarrier(node, nested);
                        float lastFrame = key->frame + span - 1.0f;
                        float ratio = 1.0f;
                        // Converts outer frames to nested ones. If the outer speed type is 0, a
                        // nested speed of 60 inside an outer 30 gives 2, so five frames into the
                        // key the nested head is at 10. An outer speed of 0 keeps the ratio at 1
                        // and avoids the division.
                        if (sequence->playbackSpeed != 0.0f)
                            ratio = sequence->playbackSpeedType != 0 ? nested->playbackSpeed
                                                                     : nested->playbackSpeed / sequence->playbackSpeed;
                        float local = (std::fmin(std::fmax(head, key->frame), lastFrame) - key->frame) * ratio;
                        float localLast = (std::fmin(std::fmax(lastHead, key->frame), lastFrame) - key->frame) * ratio;
                        float nestedDirection = dirSign;
                        local = NestedHead(nested, local, &nestedDirection);
                        c.depth++;
                        // Passing evaluated as the force flag makes the nested tracks follow when
                        // this node's values were renewed, even if their own head is unchanged.
                        SequenceEval_EvaluateTracks(c, nested, &node->firstChild, node, local, localLast, nestedDirection, world,
                            track, nested->tracks, evaluated);
                        c.depth--;
                    }
                }
            }
            if (j == last[r])
                break;
        }
    }
}

void SequenceEval_AudioTrack(EvalContext& c, CSequence* sequence, CSequenceBaseTrack* track, TrackEvalNode* node, float head,
    float lastHead, const Matrix& world)
{
    node->emitter = node->soundInstance = -1;
    const CKeyFrameStore* store = track->GetLinkedKeyframeStore();
    if (!store)
        return;
    CSequenceInstance* instance = c.instance;
    float wx = world.m[12], wy = world.m[13];
    float gain = node->gain * instance->volume * sequence->volume;
    float pitch = node->pitch;
    // With no active key the loop below stops each sound it finds playing, which is how pausing,
    // finishing or hiding the track silences it.
    int32_t active = instance->finished || instance->paused || !track->IsVisible()
        ? -1
        : KeyframeStore_ActiveKey(store, head, sequence->length);
    // All keys are visited, not just the active one, because a sound started by a key the head has
    // left must still be found and stopped.
    for (int32_t i = 0; i < store->count; i++) {
        Keyframe* key = store->keyframes[i];
        SequenceEvalPathScope keyScope;
        SequenceEvalPath_Push(key);
        for (int32_t k = 0; k < ChannelMap_Slots(key->channels); k++) {
            CTrackKeyBase* data = ChannelMap_At(key->channels, k);
            if (!data)
                continue;
            SequenceEvalPathScope dataScope;
            SequenceEvalPath_Push(data);
            SequenceSoundSlot* slot = instance->FindSoundSlot();
            if (!slot || !data)
                continue;
            if (i != active) {
                if (slot->soundInstance != -1) {
                    Audio_StopSound(slot->soundInstance);
                    slot->soundInstance = -1;
                }
                continue;
            }
            // The sound goes on only while the head moves on in the direction it started with.
            if (slot->soundInstance != -1
                && !(float(slot->startDirection) * instance->headDirection > 0.0f
                     && float(slot->startDirection) * (head - lastHead) > 0.0f)) {
                Audio_StopSound(slot->soundInstance);
                // Clearing the slot lets the next block start the sound again in this same step. A
                // loop from frame 59 to 1 moves the head by -58, so the sound restarts at the
                // offset of its new place.
                slot->soundInstance = -1;
            }
            if (slot->soundInstance == -1) {
                slot->startDirection = int32_t(instance->headDirection);
                slot->soundInstance = Audio_PlaySoundOn(slot->emitter, data->soundIndex, data->playbackMode == 0, 1.0f);
                // Frames already played within the key: for a key at 10 of length 20, head 14
                // going forward gives 4, and head 25 going backward gives 10 + 20 - 1 - 25 = 4.
                // Dividing by a rate of 30 then gives about 0.13.
                float offset = slot->startDirection > 0 ? head - key->frame
                                                        : std::fmax(0.0f, key->frame + key->length - 1.0f - head);
                float rate = sequence->playbackSpeed * instance->speedScale;
                if (rate > 0.0f)
                    offset /= rate;
                // Starting a sound can fail with -1. The slot then stays empty, and the next step
                // tries again while the key is active.
                if (slot->soundInstance != -1)
                    Audio_SetTrackPos(slot->soundInstance, offset);
            }
            if (slot->soundInstance != -1) {
                Audio_EmitterSetGain(slot->emitter, gain);
                Audio_EmitterSetPitch(slot->emitter, pitch);
                Audio_EmitterSetPosition(slot->emitter, wx, wy, 0.0f);
            }
            // The node has room for one sound, so with several channels in the active key the last
            // one visited is reported.
            node->emitter = slot->emitter;
            node->soundInstance = slot->soundInstance;
        }
    }
}

uint32_t BlendByte(float value)
{
    // The value is cut to its low byte, not clamped: 300 becomes 44. Going through int64_t gives a
    // negative value a defined conversion before the mask.
    return uint32_t(int64_t(value)) & 0xFF;
}

// Writes a property only if a track wrote it or the element calls for it, so whatever the sequence
// does not animate keeps the value the instance has. The element's changed bits hold until
// UpdateElement clears them at the end of the step.
void DriveInstance(EvalContext& c, CInstance* driven, const TrackEvalNode* node, float x, float y, float angle,
    float xs, float ys)
{
    const CLayerSequenceElement* e = c.element;
    uint32_t changed = e->modifiedMask;
    uint32_t written = node->writtenBits;
    const CLayer* layer = e->layer;
    // A shifted layer moves the instance even when no track writes a position, so the offset alone
    // is reason enough to set it.
    bool layerOffset = layer && (layer->x != 0.0f || layer->y != 0.0f);
    if ((written & 0x4000) || (changed & 0x4000) || layerOffset)
        driven->SetPosition(x, y);
    if ((written & 0x80100) || (changed & 0x80000))
        driven->SetImageAngle(angle);
    if ((written & 0x8000) || (changed & 0x8000)) {
        driven->SetImageScaleX(xs);
        driven->SetImageScaleY(ys);
    }
    if ((written & 0x100400) || (e->blend & 0xFFFFFF) != 0xFFFFFF || e->alpha != 1.0f) {
        const float* m = node->colourMultiply;
        uint32_t channels[3];
        for (int32_t k = 0; k < 3; k++) {
            uint32_t component = (e->blend >> (8 * k)) & 0xFF;
            // A white blend leaves the track colour as it is; otherwise the two are multiplied per
            // channel, so 128 with a factor of 0.5 gives about 64.
            channels[k] = (e->blend & 0xFFFFFF) == 0xFFFFFF ? BlendByte(m[k] * 255.0f)
                                                             : BlendByte(float(component) / 255.0f * m[k] * 255.0f);
        }
        driven->i_imageblend = channels[0] | channels[1] << 8 | channels[2] << 16;
        driven->i_imagealpha = m[3] * e->alpha;
        driven->UpdateSimpleDraw();
    }
    if (written & 0x20000)
        driven->i_imagespeed = node->imageSpeed;
    if (written & 0x40000)
        driven->SetImageIndex(node->imageIndex);
}

void SequenceEval_InstanceTrack(EvalContext& c, CSequence* sequence, CSequenceBaseTrack* track, TrackEvalNode* node, float head,
    const Matrix& world)
{
    node->instanceId = -4;
    const CKeyFrameStore* store = track->GetLinkedKeyframeStore();
    if (!store)
        return;
    const float* m = world.m;
    // The world matrix is taken apart again, since an instance stores angle and scales separately.
    // The negative factor turns radians into degrees with the opposite sense of rotation.
    float angle = std::atan2(m[1], m[0]) * -57.2957763671875f;
    float xs = std::sqrt(m[0] * m[0] + m[1] * m[1]);
    float ys = std::sqrt(m[4] * m[4] + m[5] * m[5]);
    float x = m[12], y = m[13];
    // Row lengths are never negative, so a mirrored matrix shows only in its determinant. If the
    // angle found matches the node's rotation, the y scale was flipped. Otherwise x was: scale
    // (-1, 1) without rotation reads as 180 degrees off, so x is negated and the angle turned back
    // by a half turn.
    if (m[0] * m[5] - m[1] * m[4] < 0.0f) {
        if (std::fabs(angle - node->rotation) > 0.0001f) {
            xs = -xs;
            angle -= 180.0f;
        } else {
            ys = -ys;
        }
    }
    int32_t active = KeyframeStore_ActiveKey(store, head, sequence->length);
    CSequenceInstance* instance = c.instance;
    for (int32_t i = 0; i < store->count; i++) {
        Keyframe* key = store->keyframes[i];
        SequenceEvalPathScope keyScope;
        SequenceEvalPath_Push(key);
        for (int32_t k = 0; k < ChannelMap_Slots(key->channels); k++) {
            CTrackKeyBase* data = ChannelMap_At(key->channels, k);
            if (!data)
                continue;
            SequenceEvalPathScope dataScope;
            SequenceEvalPath_Push(data);
            SequenceInstanceSlot* slot = instance->FindInstanceSlot();
            // The instance is looked up by id each step, so one that no longer exists is skipped.
            CInstance* driven = slot && slot->instanceId >= 0 ? Instance_FindByID(slot->instanceId) : nullptr;
            if (!driven)
                continue;
            driven->m_instanceFlags |= INSTANCE_FLAG_IN_SEQUENCE;
            GC_WriteBarrier(driven, instance);
            driven->m_sequenceOwner = instance;
            if (i == active) {
                node->instanceId = driven->i_id;
                driven->m_instanceFlags |= INSTANCE_FLAG_VISIBLE;
                DriveInstance(c, driven, node, x, y, angle, xs, ys);
            } else {
                // Instances of the other keys are hidden, not removed, so they can be shown again
                // when the head returns to their key.
                driven->m_instanceFlags &= ~INSTANCE_FLAG_VISIBLE;
            }
        }
    }
}

void InheritFromParent(TrackEvalNode* node, const TrackEvalNode* parent)
{
    uint32_t p = parent->writtenBits, n = node->writtenBits;
    // A value only the parent wrote is copied; otherwise the two are combined. If only the child
    // wrote it, its value survives unchanged as long as the parent's field holds the neutral 1 or
    // 0.
    uint32_t onlyParent = p & ~n, any = p | n;
    // The merged bits are stored back so that this node's own children also inherit what came from
    // above.
    node->writtenBits = any;
    auto group = [&](uint32_t bits, auto copy, auto combine) {
        if (!(any & bits))
            return;
        if (onlyParent & bits)
            copy();
        else
            combine();
    };
    group(COLOUR_MULTIPLY_BITS,
        [&] { std::memcpy(node->colourMultiply, parent->colourMultiply, sizeof node->colourMultiply); },
        [&] {
            for (int32_t k = 0; k < 4; k++)
                node->colourMultiply[k] *= parent->colourMultiply[k];
        });
    group(0x200, [&] { std::memcpy(node->colourAdd, parent->colourAdd, sizeof node->colourAdd); },
        [&] {
            for (int32_t k = 0; k < 4; k++)
                node->colourAdd[k] += parent->colourAdd[k];
        });
    struct Scalar {
        uint32_t bit;
        float TrackEvalNode::*field;
        bool add;
    };
    // Factors multiply and the image index adds: a parent gain of 0.5 over a child's 0.5 gives
    // 0.25, while indices 2 and 3 give 5.
    static constexpr Scalar SCALARS[] = {{0x20, &TrackEvalNode::gain, false}, {0x40, &TrackEvalNode::pitch, false},
        {0x80, &TrackEvalNode::falloff, false}, {0x20000, &TrackEvalNode::imageSpeed, false},
        {0x40000, &TrackEvalNode::imageIndex, true}};
    for (const Scalar& s : SCALARS) {
        group(s.bit, [&] { node->*s.field = parent->*s.field; },
            [&] {
                if (s.add)
                    node->*s.field += parent->*s.field;
                else
                    node->*s.field *= parent->*s.field;
            });
    }
}

// The node at the slot, made (and held by the owner) when the slot is empty; the slot moves on to the
// node's next sibling.
TrackEvalNode* SequenceEval_AcquireNode(EvalContext& c, TrackEvalNode* owner, TrackEvalNode*** slot)
{
    // Nodes are reused by position in the list, not by track, so the caller sets the node's track
    // again after each call.
    TrackEvalNode* node = **slot;
    if (!node) {
        node = TrackEvalNode_New();
        node->parent = owner;
        **slot = node;
        // A top-level node has no owner, so the instance is named as its holder.
        GC_WriteBarrier(owner ? static_cast<ZyObjectBase*>(owner) : c.instance, node);
    }
    *slot = &node->next;
    return node;
}

void SequenceEval_EvaluateTracks(EvalContext& c, CSequence* sequence, TrackEvalNode** slot, TrackEvalNode* owner, float head,
    float lastHead, float direction, const Matrix& parentWorld, CSequenceBaseTrack* parentTrack,
    CSequenceBaseTrack* first, bool force)
{
    // The list may end in null or lead back to its first track; both stop the walk.
    for (CSequenceBaseTrack* track = first; track; track = track->nextTrack == first ? nullptr : track->nextTrack) {
        // Parameter tracks get no node, because ApplyParameterTracks applies them to the track
        // they belong to. A track already on the path would recurse without end.
        if (Track_IsParameter(track->type) || !track->IsEnabled() || SequenceEvalPath_Contains(track))
            continue;
        SequenceEvalPathScope scope;
        SequenceEvalPath_Push(track);
        TrackEvalNode* node = SequenceEval_AcquireNode(c, owner, &slot);
        node->track = track;
        // With an unchanged head the node keeps its values. Force overrides that when the parent
        // was renewed, because children combine its values into their own.
        bool evaluated = force || !(head == node->lastEvaluatedHead);
        if (evaluated) {
            // Masks out what the owner has written unless its fillBits ask for it: with 0x200
            // written and nothing to fill, all bits but 0x200 remain. Without an owner all bits
            // are set.
            uint32_t mask = owner ? (~owner->writtenBits | owner->fillBits) : 0xFFFFFFFFu;
            track->ApplyParameterTracks(node, mask, head, sequence->length);
            node->lastEvaluatedHead = head;
        }
        if (track->type == TRACK_SEQUENCE)
            SequenceEval_SequenceTrack(c, sequence, track, node, head, lastHead, direction, parentWorld, evaluated, 0);
        else if (track->type == TRACK_GRAPHIC)
            SequenceEval_GraphicTrack(c, sequence, track, node, head, lastHead, direction, evaluated);
        if (evaluated) {
            Matrix_Identity(&node->matrix);
            TrackEvalNode::BuildMatrix(&node->matrix, node->posx, node->posy, node->scalex, node->scaley,
                node->rotation, node->xorigin, node->yorigin);
            if (owner) {
                // The owner's matrix begins by moving everything by minus its origin. Adding the
                // origin back here cancels that, so a child at (0, 0) sits on the owner's position
                // and not off by the origin.
                if (!(parentTrack && (parentTrack->traits & 1))) {
                    Matrix origin, product;
                    Matrix_BuildTranslation(&origin, owner->xorigin, owner->yorigin, 0.0f);
                    Matrix_Multiply(&product, &node->matrix, &origin);
                    node->matrix = product;
                }
                InheritFromParent(node, owner);
            }
        }
        Matrix world;
        // Computed on every step, even for a node that was not renewed, because the element or a
        // parent may have moved while the head stood still.
        Matrix_Multiply(&world, &node->matrix, &parentWorld);
        switch (track->type) {
        case TRACK_AUDIO: SequenceEval_AudioTrack(c, sequence, track, node, head, lastHead, world); break;
        case TRACK_SEQUENCE:
            SequenceEval_SequenceTrack(c, sequence, track, node, head, lastHead, direction, world, evaluated, 1);
            break;
        case TRACK_INSTANCE: SequenceEval_InstanceTrack(c, sequence, track, node, head, world); break;
        default: break;
        }
        if (track->tracks)
            SequenceEval_EvaluateTracks(c, sequence, &node->firstChild, node, head, lastHead, direction, world, track,
                track->tracks, evaluated);
    }
}

CLayerSequenceElement* SequenceElement(CRoom* room, int32_t id)
{
    CLayerElementBase* element = CLayerManager::GetElementFromID(room, id);
    // Element ids are shared by several kinds, so the kind is checked before the downcast; a
    // missing id gives null as well.
    return element && element->kind == LAYER_ELEMENT_SEQUENCE ? static_cast<CLayerSequenceElement*>(element)
                                                              : nullptr;
}

void UpdateElement(CRoom* room, int32_t id, double gameSpeed)
{
    CLayerSequenceElement* element = SequenceElement(room, id);
    CSequenceInstance* instance = element ? SequenceManager_GetInstance(element->instanceIndex) : nullptr;
    if (!instance)
        return;
    // An idle element costs nothing more, but one changed since its last update is still evaluated
    // while paused or finished, so the change becomes visible.
    if (element->modifiedMask == 0 && ((instance->paused && instance->started) || instance->finished))
        return;
    instance->wrapped = false;
    if (!instance->started) {
        if (CSequence* sequence = SequenceManager_GetSequence(instance->sequence)) {
            // This scope ends with the block, so the path is unwound before the sequence is pushed
            // again for the evaluation.
            SequenceEvalPathScope scope;
            SequenceEvalPath_Push(sequence);
            instance->CreateTrackInstances(sequence->tracks, -1, -1, element->layer ? element->layer->id : -1);
            instance->CreateTrackEmitters(sequence->tracks);
        }
        instance->started = true;
        // Create events of the made instances may have removed the element or its instance.
        element = SequenceElement(room, id);
        if (!element || SequenceManager_GetInstance(element->instanceIndex) != instance)
            return;
    }
    CSequence* sequence = SequenceManager_GetSequence(instance->sequence);
    if (!sequence)
        return;
    SequenceEvalPathScope scope;
    SequenceEvalPath_Push(sequence);
    // Taken before the move and also while paused, so a standing head equals its last position and
    // passes no keys.
    instance->lastHeadPosition = instance->headPosition;
    bool moving = !instance->paused && !instance->finished;
    if (moving) {
        float speed = sequence->playbackSpeed;
        // Speed type 0 counts per second: 30 in a game running at 60 moves the head by 0.5 each
        // step. Any other type is used per step as it stands.
        if (sequence->playbackSpeedType == 0)
            speed = float(double(speed) / gameSpeed);
        instance->headPosition += (instance->headDirection * instance->speedScale) * speed;
    }
    bool finishedNow = false, wrappedNow = false;
    CSequence::WrapHeadPosition(sequence, &instance->headPosition, &instance->headDirection, &finishedNow,
        &wrappedNow);
    instance->wrapped = wrappedNow;
    Matrix world;
    SequenceEval_ElementMatrix(&world, sequence, element);
    EvalContext c{element, instance, 0};
    SequenceEval_EvaluateTracks(c, sequence, &instance->activeTracks, nullptr, instance->headPosition,
        instance->lastHeadPosition, instance->headDirection, world, nullptr, sequence->tracks, false);
    // Events are only collected here and only for a head that played; their handlers run once all
    // elements have been updated.
    if (moving) {
        instance->CollectMessageEvents(sequence, element->id, gameSpeed);
        instance->CollectMomentEvents(sequence, gameSpeed);
    }
    // The tracks have been evaluated at the final head by now. Releasing the instances or setting
    // finished earlier would take away that last step.
    if (finishedNow)
        instance->ReleaseTrackInstances();
    instance->finished = finishedNow;
    // Cleared last because DriveInstance reads these bits during the evaluation.
    element->modifiedMask = 0;
}

} // namespace

static bool Differs(float value, float reference)
{
    return !(value == reference);
}

void SequenceEval_ElementMatrix(Matrix* w, const CSequence* sequence, const CLayerSequenceElement* e)
{
    float lx = e->layer ? e->layer->x : 0.0f, ly = e->layer ? e->layer->y : 0.0f;
    Matrix_Identity(w);
    // With everything neutral the identity set above is already the answer, and the four matrix
    // steps are skipped.
    if (!Differs(sequence->xorigin, 0) && !Differs(sequence->yorigin, 0) && !Differs(e->x, 0) && !Differs(e->y, 0) &&
        !Differs(e->angle, 0) && !Differs(e->xscale, 1) && !Differs(e->yscale, 1) && !Differs(lx, 0) &&
        !Differs(ly, 0))
        return;
    Matrix step, product;
    // The sequence origin is the pivot for scale and rotation, and the layer's offset joins the
    // final move. With origin (32, 32), the element at (200, 100) and a layer x of 10, the pivot
    // lands on (210, 100).
    Matrix_BuildTranslation(w, -sequence->xorigin, -sequence->yorigin, 0.0f);
    Matrix_BuildScaling(&step, e->xscale, e->yscale, 1.0f);
    Matrix_Multiply(&product, w, &step);
    Matrix_BuildRotationZ(&step, e->angle * DEG_TO_RAD);
    Matrix_Multiply(w, &product, &step);
    Matrix_BuildTranslation(&step, e->x + lx, e->y + ly, 0.0f);
    Matrix_Multiply(&product, w, &step);
    *w = product;
}

// Binary search, so the keys must be sorted by frame. A key covers its start but not its end: with
// keys at 0 and 20, each 10 long, position 9 gives key 0 and position 15 gives -1.
int32_t KeyframeStore_ActiveKey(const CKeyFrameStore* store, float position, float length)
{
    if (!store || store->count <= 0 || !store->keyframes)
        return -1;
    const float lastEnd = 2147483648.0f;
    int32_t low = 0, high = store->count - 1, found = -1;
    while (low <= high) {
        int32_t mid = low + (high - low) / 2;
        const Keyframe* key = store->keyframes[mid];
        if (key->frame <= position) {
            if (position < key->frame + KeySpan(store, mid, lastEnd))
                return mid;
            found = mid;
            low = mid + 1;
        } else {
            high = mid - 1;
        }
    }
    if (found >= 0 && position < store->keyframes[found]->frame + KeySpan(store, found, lastEnd))
        return found;
    int32_t last = store->count - 1;
    // A sequence that plays once stops exactly on its length, where no key with an end reaches. A
    // last key at 40 with span 20 still counts at 60 in a length of 60, so the final picture
    // stays.
    if (position == length && store->keyframes[last]->frame + KeySpan(store, last, lastEnd) == length)
        return last;
    return -1;
}

void SequenceManager_Update(CRoom* room)
{
    // Cleared before the room is checked, so a call without a room leaves no events from the step
    // before.
    SequenceEvents_ResetMessages();
    SequenceEvents_ResetMoments();
    if (!room)
        return;
    double gameSpeed = FrameTimer_GetFPS(&g_GameTimer);
    {
        SequenceEvalPathScope scope;
        // The count and the ids are read afresh on each pass, because create events run by
        // UpdateElement can change the room's elements.
        for (int32_t i = 0; i < room->m_sequenceElementCount; i++)
            UpdateElement(room, room->m_sequenceElementIds[i], gameSpeed);
    }
    // Dispatched after the loop, so that handlers do not run in the middle of a track walk.
    SequenceEvents_DispatchMessages();
    SequenceEvents_DispatchMoments();
}

bool SequenceEval_FindTrackKeys(CSequenceBaseTrack* track, const CSequence* sequence, int32_t first[2],
    int32_t last[2], float head, float lastHead, float direction, float scale)
{
    if (!track || !sequence)
        return false;
    const CKeyFrameStore* store = track->GetLinkedKeyframeStore();
    if (!store)
        return false;
    // The sign of the combined rate becomes a turn of the search direction and only its size is
    // passed on: scale -1 at speed 30 searches at 30 the other way.
    float rate = scale * sequence->playbackSpeed;
    float searchDirection = rate < 0.0f ? -direction : direction;
    return store->FindKeyframes(sequence->loopMode, first, last, false, false, std::fabs(rate), sequence->length,
        lastHead, head, searchDirection);
}
