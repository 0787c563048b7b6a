// Sequence elements drawn from their sequence instance's evaluated track nodes.
#include "draw/sprite_draw.h"
#include "room_draw/room_draw_sequence.h"

#include <algorithm>
#include <cmath>

#include "anim/sequence.h"
#include "anim/sequence_manager.h"
#include "anim/sequence_track.h"
#include "core/memory_manager.h"
#include "core/numbers.h"
#include "draw/nine_slice.h"
#include "gpu/batch.h"
#include "gpu/graphics.h"
#include "instance/instance.h"
#include "os/timing.h"
#include "room_record/layer.h"
#include "sprite/sprite.h"
#include "sprite/sprite_table.h"

namespace {

// The sequence, the tracks, and for nested sequences the key, its data and the nested sequence being
// drawn: the path that names an instance an instance track created.
struct TrackStack {
    int64_t* values;
    int32_t count;
    int32_t capacity;
};
// One stack serves all nested draws. Marks shorten it by resetting count, while the memory is kept
// and reused by later draws.
TrackStack s_trackStack;
// Number of clip masks currently open. It is also the stencil reference of the innermost one, so
// it must be raised and lowered in strict pairs.
int32_t s_clipMaskDepth;
int32_t s_nesting; // nested sequences being drawn

void Push(int64_t value)
{
    TrackStack& s = s_trackStack;
    if (s.count == s.capacity) {
        // The capacity doubles from 1 to 2, 4, 8 and so on, so deep paths cause few reallocations.
        int32_t capacity = s.capacity ? s.capacity * 2 : 1;
        s.values = static_cast<int64_t*>(
            MemoryManager::ReAlloc(s.values, sizeof(int64_t) * size_t(capacity), __FILE__, __LINE__));
        s.capacity = capacity;
    }
    s.values[s.count++] = value;
}

// Addresses serve purely as identities here. They are compared as numbers and not turned back into
// pointers.
int64_t PathValue(const void* pointer)
{
    return int64_t(reinterpret_cast<intptr_t>(pointer));
}

bool OnStack(const void* pointer)
{
    int64_t value = PathValue(pointer);
    for (int32_t i = 0; i < s_trackStack.count; i++)
        if (s_trackStack.values[i] == value)
            return true;
    return false;
}

// Puts the stack back to its depth at construction, on every way out (a script may raise mid-draw).
struct StackMark {
    // Only the count is remembered, so the mark must be created before the pushes it is meant to
    // undo.
    int32_t count = s_trackStack.count;
    ~StackMark() { s_trackStack.count = count; }
};

// Saves the world matrix and restores it on every way out.
struct WorldSave {
    Matrix saved;
    // Stays false until Save is called, so an object that was declared but not needed restores
    // nothing.
    bool active = false;
    void Save()
    {
        Graphics_GetMatrix(MATRIX_WORLD, &saved);
        active = true;
    }
    ~WorldSave()
    {
        if (active) {
            Graphics_SetMatrix(MATRIX_WORLD, &saved);
            // The world matrix has changed, so the visible rectangle must be worked out again;
            // each change of the matrix in this part is paired with this call.
            Graphics_MarkVisibleRectDirty();
        }
    }
};

// world := m × world (m applied first).
void PrependWorld(const Matrix& m)
{
    Matrix world, product;
    Graphics_GetMatrix(MATRIX_WORLD, &world);
    Matrix_Multiply(&product, &m, &world);
    Graphics_SetMatrix(MATRIX_WORLD, &product);
    Graphics_MarkVisibleRectDirty();
}

// A stretched key lasts until the next key starts: keys at 0 and 30 give the first an extent of
// 30. The last one runs to lastEnd, which the caller chooses.
float KeyExtent(const CKeyFrameStore* keys, int32_t index, float lastEnd)
{
    const Keyframe& k = *keys->keyframes[index];
    if (!k.stretch)
        return k.length;
    float next = index + 1 < keys->count ? keys->keyframes[index + 1]->frame : lastEnd;
    return next - k.frame;
}

const CTrackKeyBase* FirstChannel(const Keyframe& key)
{
    return key.FirstChannel();
}

float Clamp01(float v)
{
    return v > 1.0f ? 1.0f : v > 0.0f ? v : 0.0f; // NaN gives 0
}

// Multiply and add are summed before scaling: byte 200 with 1.0 and 0.5 gives 300, capped to 255.
// NaN fails both tests and gives 0.
int32_t ColourComponent(uint32_t byte, float multiply, float add)
{
    float v = float(byte) * (multiply + add);
    return v > 255.0f ? 255 : v > 0.0f ? int32_t(v) : 0;
}

void Sequence_DrawGraphicTrack(CLayer* layer, CLayerSequenceElement* element, const TrackEvalNode* node,
    CSequenceBaseTrack* track, const CSequence* sequence, float head, float previousHead)
{
    const CKeyFrameStore* keys = CSequenceBaseTrack_GetLinkedKeyframeStore(track);
    // A missing or empty key store makes this return -1, so keys can be used without its own null
    // test afterwards.
    int32_t index = SequenceDraw_FindKey(track, sequence, head);
    if (index < 0)
        return;
    const Keyframe& key = *keys->keyframes[index];
    const CTrackKeyBase* channel = FirstChannel(key);
    CSprite* sprite = channel ? Sprite_Data(channel->AssetIndex()) : nullptr;
    if (!sprite)
        return;
    float limit;
    // A stretched key stops one frame before the next begins: a key at 10 followed by one at 40
    // has limit 39. The last such key stops one frame before the sequence's end.
    if (key.stretch)
        limit = (index + 1 < keys->count ? keys->keyframes[index + 1]->frame : sequence->length) - 1.0f;
    else
        limit = key.frame + key.length;
    int32_t frame = SequenceDraw_GraphicFrame(sprite->m_index, node, sequence, key.frame, limit, head, previousHead);

    // The element's blend holds red in its lowest byte, then green, then blue; the result is
    // packed again in the same order.
    uint32_t c = element->blend;
    int32_t red = ColourComponent(c & 0xFF, node->colourMultiply[0], node->colourAdd[0]);
    int32_t green = ColourComponent((c >> 8) & 0xFF, node->colourMultiply[1], node->colourAdd[1]);
    int32_t blue = ColourComponent((c >> 16) & 0xFF, node->colourMultiply[2], node->colourAdd[2]);
    uint32_t colour = uint32_t(red) | uint32_t(green) << 8 | uint32_t(blue) << 16;
    float alpha = Clamp01((node->colourMultiply[3] + node->colourAdd[3]) * element->alpha);

    float sx = 1.0f, sy = 1.0f;
    // These offsets are added to the draw position and must follow every change of scale below: an
    // origin of 16 at scale 2 becomes 32.
    float ox = float(sprite->m_xOrigin), oy = float(sprite->m_yOrigin);
    WorldSave world;
    if (sprite->m_nineSlice && sprite->m_nineSlice->enabled) {
        const float* m = node->matrix.m;
        // The lengths of the matrix's first two rows are the node's horizontal and vertical scale,
        // whatever its rotation.
        float nx = std::sqrt(m[0] * m[0] + m[1] * m[1]), ny = std::sqrt(m[4] * m[4] + m[5] * m[5]);
        // Scales within 0.001 of 1 are treated as unscaled, which avoids changing the matrix over
        // rounding error.
        if (ny > 1.001f || nx < 0.999f || nx > 1.001f || ny < 0.999f) {
            // A nine-slice sprite must receive its scale as a size, or the matrix would stretch
            // its borders too. The scale is divided out of the world matrix and passed to the
            // sprite draw instead.
            world.Save();
            Matrix w = world.saved;
            // A scale of zero is not divided out; that row is already zero and the division would
            // yield NaN.
            if (nx != 0.0f)
                w.m[0] /= nx, w.m[1] /= nx;
            if (ny != 0.0f)
                w.m[4] /= ny, w.m[5] /= ny;
            Graphics_SetMatrix(MATRIX_WORLD, &w);
            sx = nx, sy = ny;
            ox *= nx, oy *= ny;
        }
    }
    // An explicit width replaces the scale found so far, including the nine-slice one: width 64 on
    // a sprite 32 wide gives 2. The max keeps a zero-width sprite from dividing by zero.
    if (node->overrideBits & EVAL_WIDTH) {
        sx = node->width / float(std::max(1, sprite->m_width));
        ox = float(sprite->m_xOrigin) * sx;
    }
    if (node->overrideBits & EVAL_HEIGHT) {
        sy = node->height / float(std::max(1, sprite->m_height));
        oy = float(sprite->m_yOrigin) * sy;
    }
    SpriteDraw_Draw(sprite, colour, float(frame), ox + layer->x, oy + layer->y, sx, sy, 0.0f, alpha);
}

void Sequence_DrawSequenceTrack(const VisibleRect& rect, CLayer* layer, CLayerSequenceElement* element, TrackEvalNode* node,
    CSequenceBaseTrack* track, CSequence* sequence, float head, float previousHead)
{
    int32_t ranges[2][2];
    int32_t rangeCount = CSequenceTrack_FindKeysInRange(sequence, track, head, previousHead, ranges);
    const CKeyFrameStore* keys = CSequenceBaseTrack_GetLinkedKeyframeStore(track);
    for (int32_t r = 0; r < rangeCount && keys; r++) {
        // Each range includes its first key and excludes its last bound; both are held within the
        // key store before indexing.
        for (int32_t i = std::max(0, ranges[r][0]); i < std::min(ranges[r][1], keys->count); i++) {
            const Keyframe& key = *keys->keyframes[i];
            const CTrackKeyBase* channel = FirstChannel(key);
            CSequence* nested = channel ? SequenceManager_GetSequence(channel->AssetIndex()) : nullptr;
            // A sequence already being drawn would nest without end; so would a too deep chain.
            if (!nested || OnStack(nested) || s_nesting >= SEQUENCE_NESTING_LIMIT)
                continue;
            // Created anew for each key, so the three pushes are undone on every continue as well
            // as after the draw.
            StackMark mark;
            // The order key, channel, nested sequence is part of the path later used to look up
            // created instances. It must stay the same as long as that lookup relies on it.
            Push(PathValue(&key));
            Push(PathValue(channel));
            Push(PathValue(nested));
            float extent = KeyExtent(keys, i, sequence->length);
            // The ranges can also hold keys the head has passed, so only a key under the whole
            // frame is drawn. A key at 10 with extent 5 covers head 14.9 but not 15.
            float whole = std::trunc(head);
            if (!(key.frame <= whole && whole < key.frame + extent))
                continue;
            float ratio = 1.0f;
            // Converts outer frames to nested frames. With speed type 0, a nested speed of 30
            // inside a speed of 60 gives 0.5; an outer speed of zero leaves 1 and avoids the
            // division.
            if (sequence->playbackSpeed != 0.0f) {
                ratio = nested->playbackSpeed;
                if (sequence->playbackSpeedType == 0)
                    ratio /= sequence->playbackSpeed;
            }
            if (node->overrideBits & EVAL_IMAGE_SPEED)
                ratio *= node->imageSpeed;
            float last = key.frame + extent - 1.0f;
            // The head is held inside the key, made relative to its start and scaled: head 25 in a
            // key starting at 10 with ratio 0.5 gives 7.5.
            float nestedHead = (std::min(std::max(head, key.frame), last) - key.frame) * ratio;
            // Derived from the movement of the outer head and passed by address, so wrapping the
            // nested head can change it before the tracks receive it.
            float direction = head < previousHead ? -1.0f : 1.0f;
            nestedHead = nested->WrapHeadPosition(nestedHead, &direction);
            float nestedPrevious = (std::min(std::max(previousHead, key.frame), last) - key.frame) * ratio;
            // Counting through a destructor keeps the nesting level right even when a script
            // raises in the middle of the draw.
            struct Nesting {
                Nesting() { s_nesting++; }
                ~Nesting() { s_nesting--; }
            } nesting;
            Sequence_DrawTrackList(rect, layer, element, node->firstChild, nested->tracks, nested, nestedHead,
                nestedPrevious, direction);
        }
    }
}

// The nine render states a clip mask touches, in the order they are applied.
constexpr int32_t CLIP_STATES[9] = {RS_STENCILREF, RS_STENCILENABLE, RS_STENCILFUNC, RS_STENCILPASS,
    RS_COLORWRITEENABLE, RS_ZWRITEENABLE, RS_ALPHATESTENABLE, RS_ALPHAREF, RS_ALPHAFUNC};
// Marks a slot that RoomStencilState_Apply must skip, so one block can change some states and
// leave the others alone.
constexpr uint32_t STATE_UNTOUCHED = 0xCAFEBABE;

struct StencilBlock {
    // Slot i belongs to CLIP_STATES[i], so the order of the two must agree. The clip mask code
    // reads slots 4 to 8 by number.
    uint32_t values[9];
};

void RoomStencilState_Apply(const StencilBlock& block)
{
    for (int32_t i = 0; i < 9; i++)
        if (block.values[i] != STATE_UNTOUCHED)
            GPUState_SetRenderState(CLIP_STATES[i], block.values[i]);
}

// Finds the mask and subject among the clip mask's sub-tracks, with their nodes walked in step.
void FindClipParts(CSequenceBaseTrack* track, TrackEvalNode* node, CSequenceBaseTrack** mask, TrackEvalNode** maskNode,
    CSequenceBaseTrack** subject, TrackEvalNode** subjectNode)
{
    // Parameter and disabled tracks have no node, so child moves on only for the others. Breaking
    // this step would pair tracks with the wrong nodes.
    TrackEvalNode* child = node ? node->firstChild : nullptr;
    for (CSequenceBaseTrack* t = track->tracks; t; t = t->nextTrack) {
        if (Track_IsParameter(t->type) || !t->IsEnabled())
            continue;
        // The first mask and the first subject win; later ones are passed over but still use up a
        // node.
        if (t->type == TRACK_CLIP_MASK_MASK && !*mask)
            *mask = t, *maskNode = child;
        else if (t->type == TRACK_CLIP_MASK_SUBJECT && !*subject)
            *subject = t, *subjectNode = child;
        if (child)
            child = child->next;
    }
}

void DrawClipPart(const VisibleRect& rect, CLayer* layer, CLayerSequenceElement* element, CSequenceBaseTrack* part,
    TrackEvalNode* partNode, CSequence* sequence, float head, float previousHead, float direction)
{
    if (!part)
        return;
    // The part's own track belongs in the path of anything it contains, and the list drawer pushes
    // only the children it walks.
    StackMark mark;
    Push(PathValue(part));
    Sequence_DrawTrackList(rect, layer, element, partNode ? partNode->firstChild : nullptr, part->tracks, sequence,
        head, previousHead, direction);
}

// Restores the states a clip mask found on entry, on every way out.
struct ClipMaskScope {
    StencilBlock saved;
    ClipMaskScope()
    {
        // The states are read before the depth is raised and before the caller changes any, so the
        // destructor can restore exactly what was found.
        for (int32_t i = 0; i < 9; i++)
            saved.values[i] = GPUState_GetRenderState(CLIP_STATES[i]);
        s_clipMaskDepth++;
    }
    ~ClipMaskScope()
    {
        s_clipMaskDepth--;
        RoomStencilState_Apply(saved);
    }
};

void Sequence_DrawClipMask(const VisibleRect& rect, CLayer* layer, CLayerSequenceElement* element, TrackEvalNode* node,
    CSequenceBaseTrack* track, CSequence* sequence, float head, float previousHead, float direction)
{
    CSequenceBaseTrack *mask = nullptr, *subject = nullptr;
    TrackEvalNode *maskNode = nullptr, *subjectNode = nullptr;
    FindClipParts(track, node, &mask, &maskNode, &subject, &subjectNode);
    // Must come before the first state change below, as its constructor takes the snapshot used
    // for restoring.
    ClipMaskScope scope;
    const StencilBlock& saved = scope.saved;
    bool alphaTestWasOff = saved.values[6] == 0;
    GPUState_SetRenderState(RS_STENCILENABLE, 1);
    // The constructor has already raised the depth, so an outermost mask uses reference 1 and one
    // nested in it uses 2.
    uint32_t count = uint32_t(s_clipMaskDepth);
    // Colour and depth writes are off for this pass, so drawing the mask shape changes only the
    // stencil. The alpha test slots are left for the branch below.
    StencilBlock block = {{count, STATE_UNTOUCHED, 5, 3, 0, 0, STATE_UNTOUCHED, STATE_UNTOUCHED, STATE_UNTOUCHED}};
    RoomStencilState_Apply(block);

    // The alpha test is changed only if it was off. One already set by the game stays in force for
    // all three passes.
    if (alphaTestWasOff) {
        GPUState_SetRenderState(RS_ALPHATESTENABLE, 1);
        GPUState_SetRenderState(RS_ALPHAREF, 0);
        GPUState_SetRenderState(RS_ALPHAFUNC, 5);
    }
    DrawClipPart(rect, layer, element, mask, maskNode, sequence, head, previousHead, direction);

    GPUState_SetRenderState(RS_STENCILPASS, 7);
    GPUState_SetRenderState(RS_STENCILFUNC, count < 2 ? 4 : 3);
    // Only the outermost mask gives the subject back the colour and depth writes found on entry.
    // At count 2 or more they stay off.
    GPUState_SetRenderState(RS_COLORWRITEENABLE, count <= 1 ? saved.values[4] : 0);
    GPUState_SetRenderState(RS_ZWRITEENABLE, count <= 1 ? saved.values[5] : 0);
    if (alphaTestWasOff) {
        GPUState_SetRenderState(RS_ALPHATESTENABLE, 0);
        GPUState_SetRenderState(RS_ALPHAREF, saved.values[7]);
        GPUState_SetRenderState(RS_ALPHAFUNC, saved.values[8]);
    }
    DrawClipPart(rect, layer, element, subject, subjectNode, sequence, head, previousHead, direction);

    if (alphaTestWasOff) {
        GPUState_SetRenderState(RS_ALPHATESTENABLE, 1);
        GPUState_SetRenderState(RS_ALPHAREF, 0);
        GPUState_SetRenderState(RS_ALPHAFUNC, 5);
    }
    GPUState_SetRenderState(RS_STENCILPASS, 2);
    GPUState_SetRenderState(RS_STENCILFUNC, 3);
    GPUState_SetRenderState(RS_COLORWRITEENABLE, 0);
    GPUState_SetRenderState(RS_ZWRITEENABLE, 0);
    // The mask is drawn a second time with writes off, so instances inside it run their Draw
    // events twice for each draw of the clip mask.
    DrawClipPart(rect, layer, element, mask, maskNode, sequence, head, previousHead, direction);
}

void Sequence_DrawInstanceTrack(CLayerSequenceElement* element, CSequenceBaseTrack* track, const CSequence* sequence,
    float head)
{
    const CKeyFrameStore* keys = CSequenceBaseTrack_GetLinkedKeyframeStore(track);
    int32_t index = SequenceDraw_FindKey(track, sequence, head);
    if (index < 0)
        return;
    const Keyframe& key = *keys->keyframes[index];
    StackMark mark;
    Push(PathValue(&key));
    // The owner is the element's top sequence instance, even inside nested sequences; the path
    // tells apart what each nested track created.
    CSequenceInstance* owner = SequenceManager_GetInstance(element->instanceIndex);
    if (!owner)
        return;
    WorldSave world;
    // An instance draws at its own room position, so the track's transforms are removed for the
    // event and restored by the destructor.
    world.Save();
    Matrix identity;
    Matrix_Identity(&identity);
    Graphics_SetMatrix(MATRIX_WORLD, &identity);
    Graphics_MarkVisibleRectDirty();
    for (int32_t c = 0; c < ChannelMap_Slots(key.channels); c++) {
        CTrackKeyBase* data = ChannelMap_At(key.channels, c);
        if (!data)
            continue;
        // Each channel gets its own mark, so its entry is gone before the next channel builds its
        // path.
        StackMark channelMark;
        Push(PathValue(data));
        // By now the stack holds the full path, from the element's sequence through tracks and
        // nested keys to this channel. A changed push anywhere above would make the lookup miss.
        int32_t id = SequenceInstance_FindCreated(owner, s_trackStack.values, s_trackStack.count);
        CInstance* instance = id >= 0 ? InstanceIdMap_Find(id) : nullptr;
        if (instance && (instance->m_instanceFlags & DRAW_FLAGS_TEST) == INSTANCE_FLAG_VISIBLE && instance->m_object)
            RoomDraw_Instance(instance);
    }
}

} // namespace

int32_t SequenceDraw_TrackStackCount()
{
    return s_trackStack.count;
}

int32_t SequenceDraw_ClipMaskDepth()
{
    return s_clipMaskDepth;
}

// Returns the index of the key under the head, or -1 for none. The binary search needs the keys in
// rising order of frame.
int32_t SequenceDraw_FindKey(CSequenceBaseTrack* track, const CSequence* sequence, float head)
{
    const CKeyFrameStore* keys = CSequenceBaseTrack_GetLinkedKeyframeStore(track);
    if (!keys || keys->count <= 0 || !keys->keyframes)
        return -1;
    // Stands for no end, so a stretched last key covers every later head position.
    const float lastEnd = 2147483648.0f;
    // The last key starting at or before the head.
    int32_t low = 0, high = keys->count - 1, found = -1;
    while (low <= high) {
        int32_t mid = low + (high - low) / 2;
        // Equal frames move the search to the right, so the last of several keys on one frame is
        // found. Keys at 0, 10 and 20 with head 12 give index 1.
        if (keys->keyframes[mid]->frame <= head) {
            found = mid;
            low = mid + 1;
        } else {
            high = mid - 1;
        }
    }
    if (found >= 0 && head < keys->keyframes[found]->frame + KeyExtent(keys, found, lastEnd))
        return found;
    int32_t last = keys->count - 1;
    // A key's range excludes its end, which would blank the last picture when the head rests on
    // the sequence's end. A last key at 50 with length 10 is therefore still found at 60.
    if (sequence && head == sequence->length && keys->keyframes[last]->frame + KeyExtent(keys, last, lastEnd) == head)
        return last;
    return -1;
}

int32_t SequenceDraw_GraphicFrame(int32_t spriteIndex, const TrackEvalNode* node, const CSequence* sequence,
    float keyFrame, float keyEnd, float head, float previousHead)
{
    CSprite* sprite = Sprite_Data(spriteIndex);
    if (!sprite)
        return 0;
    int32_t frames = sprite->m_frameCount;
    // With one frame or none there is nothing to choose, and the modulo at the end needs a
    // positive count.
    if (frames < 2)
        return 0;
    // Time since the key began, held within the key so the picture stops changing outside it.
    float t = std::min(std::max(head, keyFrame), keyEnd) - keyFrame;
    float p = sequence->playbackSpeed;
    float rate;
    const CSequence* own = sprite->m_sequence;
    if (own) {
        float s = own->playbackSpeed;
        rate = own->playbackSpeedType == 0 ? s / p : float(FrameTimer_GetFPS(&g_GameTimer)) / p * s;
    } else {
        float s = sprite->m_playbackSpeed;
        // Sprite speed 15 in a sequence at 60 gives 0.25, so 20 frames after the key starts, frame
        // 5 is shown. A sprite speed of zero advances one image per sequence frame.
        rate = s == 0.0f ? 1.0f : sprite->m_playbackSpeedType == 0 ? s / p : s;
    }
    // A sequence speed of zero makes the division infinite or NaN; the rate then becomes 0 and the
    // position stays at the start.
    if (!std::isfinite(rate))
        rate = 0.0f;
    float position = rate * t;
    if (node->overrideBits & EVAL_IMAGE_SPEED)
        position *= node->imageSpeed;
    // An explicit image index overrides the computed position and is clamped, not wrapped: index 9
    // of 8 frames shows frame 7.
    if (node->overrideBits & EVAL_IMAGE_INDEX)
        return std::clamp(Float_ToInt32Clamped(node->imageIndex), 0, frames - 1);
    if (own) {
        float direction = head < previousHead ? -1.0f : 1.0f;
        position = own->WrapHeadPosition(position, &direction);
        CSequenceBaseTrack* first = own->tracks;
        if (!first || first->type != TRACK_SPRITE_FRAMES)
            return 0;
        const CKeyFrameStore* keys = CSequenceBaseTrack_GetLinkedKeyframeStore(first);
        if (!keys || keys->count <= 0)
            return 0;
        int32_t index = SequenceDraw_FindKey(first, own, position);
        // No key covers this position, which gives -1 and not frame 0 as the other empty cases do.
        if (index < 0)
            return -1;
        const CTrackKeyBase* channel = FirstChannel(*keys->keyframes[index]);
        // For a sprite's own sequence, the key's asset index is the frame number.
        return channel ? channel->AssetIndex() : 0;
    }
    int32_t m = Float_ToInt32Clamped(position);
    if (m < 0) {
        // Wraps backwards from the end: with 8 frames, -1 gives 7 and -8 gives 0. The 64-bit
        // negation is needed because the smallest 32-bit integer has no positive counterpart.
        int32_t d = int32_t((-int64_t(m)) % frames);
        return d == 0 ? d : frames - d;
    }
    return m >= frames ? m % frames : m;
}

void Sequence_DrawTrackList(const VisibleRect& rect, CLayer* layer, CLayerSequenceElement* element,
    TrackEvalNode* node, CSequenceBaseTrack* track, CSequence* sequence, float head, float previousHead, float direction)
{
    if (!sequence)
        return;
    for (; track; track = track->nextTrack) {
        // These tracks have no evaluated node, so node must not move here.
        if (Track_IsParameter(track->type) || !track->IsEnabled())
            continue;
        if (!track->IsVisible()) {
            // A hidden track does have a node, which must be skipped along with it to keep the two
            // lists in step.
            node = node ? node->next : nullptr;
            continue;
        }
        StackMark mark;
        Push(PathValue(track));
        // Mask and subject tracks are left out because Sequence_DrawClipMask has already drawn
        // their contents under the right stencil states. A track without a node draws nothing.
        if (track->type != TRACK_CLIP_MASK_MASK && track->type != TRACK_CLIP_MASK_SUBJECT && node) {
            WorldSave world;
            world.Save();
            // The node's matrix is applied inside the parent's and stays set for the child tracks
            // below; the save ends with this block, before the next sibling.
            PrependWorld(node->matrix);
            switch (track->type) {
            case TRACK_GRAPHIC:
                Sequence_DrawGraphicTrack(layer, element, node, track, sequence, head, previousHead);
                break;
            case TRACK_SEQUENCE:
                Sequence_DrawSequenceTrack(rect, layer, element, node, track, sequence, head, previousHead);
                break;
            case TRACK_CLIP_MASK:
                Sequence_DrawClipMask(rect, layer, element, node, track, sequence, head, previousHead, direction);
                break;
            case TRACK_INSTANCE:
                Sequence_DrawInstanceTrack(element, track, sequence, head);
                break;
            default:
                break;
            }
            if (track->tracks)
                Sequence_DrawTrackList(rect, layer, element, node->firstChild, track->tracks, sequence, head,
                    previousHead, direction);
        }
        node = node ? node->next : nullptr;
    }
}

void Sequence_DrawTracks(const VisibleRect& rect, CLayer* layer, CLayerSequenceElement* element, TrackEvalNode* node,
    CSequence* sequence, bool nested, float head, float previousHead, float direction)
{
    WorldSave world;
    // Shifts the top sequence so that its origin lands on the element's position. Nested sequences
    // go directly to the list drawer and get no shift here.
    if (!nested && (sequence->xorigin != 0.0f || sequence->yorigin != 0.0f)) {
        world.Save();
        Matrix origin;
        Matrix_BuildTranslation(&origin, -sequence->xorigin, -sequence->yorigin, 0.0f);
        PrependWorld(origin);
    }
    Sequence_DrawTrackList(rect, layer, element, node, sequence->tracks, sequence, head, previousHead, direction);
}

void Room_DrawSequenceElement(const VisibleRect& rect, CLayer* layer, CLayerSequenceElement* element)
{
    CSequenceInstance* instance = SequenceManager_GetInstance(element->instanceIndex);
    CSequence* sequence = instance ? SequenceManager_GetSequence(instance->sequence) : nullptr;
    // Without evaluated nodes there is nothing to draw, so an instance that has no active tracks
    // yet is skipped.
    if (!instance || !instance->activeTracks || !sequence)
        return;
    StackMark mark;
    WorldSave world;
    const CLayerSequenceElement* e = element;
    // An element at its default placement leaves the world matrix as it is and skips the matrix
    // work.
    if (!(e->x == 0.0f) || !(e->y == 0.0f) || !(e->angle == 0.0f) || !(e->xscale == 1.0f) || !(e->yscale == 1.0f)) {
        world.Save();
        Matrix scale, rotation, translation, scaled, placed;
        Matrix_BuildScaling(&scale, e->xscale, e->yscale, 1.0f);
        Matrix_BuildRotationZ(&rotation, e->angle * DEG_TO_RAD);
        Matrix_BuildTranslation(&translation, e->x, e->y, 0.0f);
        // Scaling comes first, then rotation, then translation, so the element turns and grows
        // around its own position and not around the room's corner.
        Matrix_Multiply(&scaled, &scale, &rotation);
        Matrix_Multiply(&placed, &scaled, &translation);
        PrependWorld(placed);
    }
    // The top sequence is the first entry this element adds to the path. It also lets the nesting
    // test refuse a track that refers back to this sequence.
    Push(PathValue(sequence));
    Sequence_DrawTracks(rect, layer, element, instance->activeTracks, sequence, false, instance->headPosition,
        instance->lastHeadPosition, instance->headDirection);
}
