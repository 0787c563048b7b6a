// Sequence tracks: the common track record with its kind, tags, owned curves, sub-tracks and keyframe
// store; the registry of tracks by id; and the evaluation nodes a playing sequence instance keeps.
#pragma once
#include <cstdint>

#include "anim/anim_curve.h"
#include "anim/sequence_keys.h"
#include "gpu/batch.h"

class CAnimCurve;
struct TrackEvalNode;

// One channel's baked (frame, value) samples of a parameter track; count -1 until first prepared.
struct ParameterRow {
    int32_t count;
    int32_t capacity;
    CurveSample* samples;
};

enum SequenceTrackType : int32_t {
    TRACK_GRAPHIC = 1,
    TRACK_AUDIO = 2,
    TRACK_REAL = 3,
    TRACK_COLOUR = 4,
    TRACK_BOOL = 5,
    TRACK_STRING = 6,
    TRACK_SEQUENCE = 7,
    TRACK_CLIP_MASK = 8,
    TRACK_CLIP_MASK_MASK = 9,
    TRACK_CLIP_MASK_SUBJECT = 10,
    TRACK_GROUP = 11,
    TRACK_SPRITE_FRAMES = 13,
    TRACK_INSTANCE = 14,
};
constexpr int32_t SEQUENCE_TRACK_SPRITE_FRAMES = TRACK_SPRITE_FRAMES;

enum TrackTagKind : int32_t {
    TRACK_TAG_LINK = 0,
    TRACK_TAG_INVISIBLE = 1,
    TRACK_TAG_DISABLE = 2,
};

// Ends of a link chain are never searched deeper than this.
constexpr int32_t TRACK_LINK_LIMIT = 64;

// The kind number of a stored type name ("GraphicTrack", ...); -1 for none.
int32_t SequenceTrack_KindFromName(const char* name);
bool SequenceTrack_IsKind(int32_t type);
inline bool Track_IsParameter(int32_t type)
{
    return type >= TRACK_REAL && type <= TRACK_STRING;
}
// Kinds whose tracks keep a keyframe store.
bool SequenceTrack_HasKeyframes(int32_t type);

class CSequenceBaseTrack : public CSequenceBaseClass {
public:
    // Takes the next id and enters the track under it; makes the kind's keyframe store.
    explicit CSequenceBaseTrack(int32_t type);
    ~CSequenceBaseTrack() override;
    bool Mark(uint32_t* bitmap, int32_t bitCount) override;
    // Every release path takes the id out of the registry and releases the owned curves on the main
    // thread: Free there directly, the collector's worker only after PreFree did it.
    void Free(bool keepSmallMap) override;
    void PreFree() override;

    // The track a link tag names, looked up by id each time; null when unlinked, when the id is not
    // registered, or when the chain from here comes back to a track already passed.
    CSequenceBaseTrack* GetLinkedTrack();
    // The store of the last track of the link chain; own store when the chain loops.
    CKeyFrameStore* GetLinkedKeyframeStore();
    int32_t GetLinkedKeyframeCount();
    void AddTag(int32_t kind, int32_t linkedTrackId = -1);
    bool IsVisible() const { return !invisible; }
    bool IsEnabled() const { return !disabled; }
    // Puts the child first in this track's list.
    void AddTrack(CSequenceBaseTrack* child);
    void AddCurve(CAnimCurve* curve);
    // Writes the node's parameters from the track's parameter sub-tracks at the position; `inherited`
    // is the parent's unwritten-or-claimed bits (all bits for a node without a parent).
    void ApplyParameterTracks(TrackEvalNode* node, uint32_t inherited, float position, float length);
    // The first owned curve whose index is `index`; null when none is.
    CAnimCurve* FindOwnedCurve(int32_t index) const;

    int32_t id;
    int32_t type;
    char* name = nullptr;
    int32_t subType = 0;
    int32_t traits = 0;
    bool applyOnce = false;
    int32_t curveCount = 0;
    int32_t curveCapacity = 0;
    CAnimCurve** curves = nullptr;
    CSequenceBaseTrack* parent = nullptr;
    CSequenceBaseTrack* tracks = nullptr;    // first sub-track
    CSequenceBaseTrack* nextTrack = nullptr; // following track of the owner's list
    bool hasLink = false;
    int32_t linkedTrackId = -1;
    bool invisible = false;
    bool disabled = false;
    CKeyFrameStore* keyframes = nullptr;     // null for kinds without keyframes
    CSequenceBaseTrack* mask = nullptr;      // clip-mask tracks
    CSequenceBaseTrack* subject = nullptr;
    int32_t interpolation = 0;               // real and colour tracks
    int32_t rowCount = 0;                    // real and colour tracks: rows by channel number
    ParameterRow* rows = nullptr;

    // Real tracks: the channel's value at the position; false (the output untouched) when disabled,
    // without keyframes or without samples.
    bool EvaluateChannel(int32_t channel, float* out, float position, float length);
    // Colour tracks: rows 0 to 3 (alpha, red, green, blue) packed, red in the low byte.
    bool EvaluateColour(uint32_t* out, float position, float length);
    void PrepareChannel(int32_t channel, float length);
    // Sprite-frames tracks: the image index at the position, running from one key's image to the
    // next; -1 when no key contains the position.
    float GetImageIndex(float position);

private:
    bool LookUpRow(int32_t channel, float* out, float position, float length);
    void ReleaseOwned();
    bool m_released = false;
};

// The live track of that id; null for ids never given or released.
CSequenceBaseTrack* SequenceManager_FindTrack(int32_t id);
int32_t SequenceTrack_NextId();

// A new track of a kind of the table; null for any other number.
CSequenceBaseTrack* SequenceTrack_New(int32_t type);
// Adds a key with one channel (0) whose asset index (sprite, sequence, image, object, sound) is `value`;
// keys at a frame already taken are refused.
void SequenceTrack_AddKeyframe(CSequenceBaseTrack* track, float frame, float length, float value);

// The store of the end of the track's link chain.
inline CKeyFrameStore* CSequenceBaseTrack_GetLinkedKeyframeStore(CSequenceBaseTrack* track)
{
    return track ? track->GetLinkedKeyframeStore() : nullptr;
}
inline int32_t CSequenceBaseTrack_GetLinkedKeyframeCount(CSequenceBaseTrack* track)
{
    CKeyFrameStore* store = CSequenceBaseTrack_GetLinkedKeyframeStore(track);
    return store ? store->count : 0;
}
// The asset index of a keyframe's first channel, -1 when it has none.
inline int32_t Keyframe_FirstValue(const Keyframe* key)
{
    const CTrackKeyBase* data = key ? key->FirstChannel() : nullptr;
    return data ? data->AssetIndex() : -1;
}

constexpr uint32_t EVAL_IMAGE_SPEED = 0x4;
constexpr uint32_t EVAL_IMAGE_INDEX = 0x8;
constexpr uint32_t EVAL_WIDTH = 0x10;
constexpr uint32_t EVAL_HEIGHT = 0x20;

class CSequence;

// The values one track produced at the head, its local matrix, and what it drives; one per evaluated
// track, reused by position from one update to the next. A script object ("SequenceEvalNode") that its
// instance keeps through its node list.
struct TrackEvalNode : public CSequenceBaseClass {
    // The starting values: unit scale, colour multiply, gain, pitch and image speed; no asset.
    TrackEvalNode();
    bool Mark(uint32_t* bitmap, int32_t bitCount) override;
    // m := m × T(-origin) × S(scale) × Rz(rotation degrees) × T(position).
    static void BuildMatrix(Matrix* m, float posx, float posy, float scalex, float scaley, float rotation,
        float xorigin, float yorigin);

    TrackEvalNode* next = nullptr;
    TrackEvalNode* firstChild = nullptr;
    TrackEvalNode* parent = nullptr;
    CSequenceBaseTrack* track = nullptr;
    float lastEvaluatedHead = -1.0f;
    int32_t spriteIndex = -1;     // graphic tracks; -1 for none
    int32_t instanceId = -4;      // instance tracks; -4 for none
    int32_t emitter = -1;         // audio tracks; -1 for none
    int32_t soundInstance = -1;
    CSequence* nestedSequence = nullptr; // sequence tracks
    int32_t sequenceID = -1;
    Matrix matrix{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    float colourMultiply[4] = {1, 1, 1, 1}; // red, green, blue, alpha
    float colourAdd[4] = {0, 0, 0, 0};
    float width = 0.0f, height = 0.0f;
    float imageIndex = 0.0f, imageSpeed = 1.0f;
    uint32_t overrideBits = 0; // parameters a script or a parameter track set on the node
    float posx = 0.0f, posy = 0.0f, rotation = 0.0f, scalex = 1.0f, scaley = 1.0f, xorigin = 0.0f, yorigin = 0.0f;
    float gain = 1.0f, pitch = 1.0f, falloff = 0.0f;
    uint32_t writtenBits = 0;
    uint32_t fillBits = 0; // the parameters applyOnce tracks claimed
};

// The written bits of the four colour-multiply parameters.
constexpr uint32_t COLOUR_MULTIPLY_BITS = 0x100400;

