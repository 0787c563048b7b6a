// Keyframe data (one channel of one keyframe), keyframes and keyframe stores: the sorted keyframes
// of a track or of a sequence's message and moment events, and the search for the keyframes a move of
// the play head crossed.
#pragma once
#include <cstdint>

#include "anim/sequence_object.h"
#include "core/hash_map.h"

class CAnimCurve;

// Keyframe kinds: the kind numbers of the tracks that hold keyframes, and the two event kinds.
constexpr int32_t KEY_KIND_MESSAGE_EVENT = 15;
constexpr int32_t KEY_KIND_MOMENT_EVENT = 16;

// One channel's data; which fields count depends on the kind.
class CTrackKeyBase : public CSequenceBaseClass {
public:
    explicit CTrackKeyBase(int32_t keyKind);
    ~CTrackKeyBase() override;
    bool Mark(uint32_t* bitmap, int32_t bitCount) override;

    // The asset index a key names: sprite, sound, sequence, object or image; -1 for other kinds.
    int32_t AssetIndex() const;
    // The real or colour key's curve: its own embedded curve, else the registered one it names.
    CAnimCurve* GetCurve() const;

    int32_t keyKind;
    int32_t channel = -1;
    int32_t spriteIndex = -1;  // graphic
    int32_t objectIndex = -1;  // instance
    int32_t sequence = -1;     // sequence
    int32_t imageIndex = 0;    // sprite frames
    int32_t soundIndex = -1;   // audio
    int32_t emitterIndex = -1;
    int32_t playbackMode = 0;
    bool boolValue = false;    // bool
    char* text = nullptr;      // string
    float value = 0.0f;        // real
    uint32_t colour = 0xFFFFFFFF; // colour: red in the low byte, alpha in the high
    bool hasEmbeddedCurve = false;
    int32_t curveIndex = -1;
    CAnimCurve* embeddedCurve = nullptr;
    int32_t messageCount = 0;  // message event
    char** messages = nullptr;
    char* functionName = nullptr; // moment event, until preparation binds it
};

// A keyframe's channels: the runtime's hash map from channel number to data object. Made empty with
// capacity 1 on the first insert (none before: an empty map); walked in slot order, so "the first
// channel" is the one in the first occupied slot. The keyframe owns the map, not the data objects.
using ChannelHashMap = CHashMap<int32_t, CTrackKeyBase*, CHashMapIntKey>;
struct ChannelMap {
    ChannelHashMap* map;
};
// Enters the data under its channel number; a number already present takes the new data.
void ChannelMap_Insert(ChannelMap* map, int32_t channel, CTrackKeyBase* data);
// Drops every entry and keeps the capacity.
void ChannelMap_Empty(ChannelMap* map);
void ChannelMap_Free(ChannelMap* map);
inline int32_t ChannelMap_Count(const ChannelMap& map) { return map.map ? map.map->m_count : 0; }
// The slots to walk, and the data in one of them (null for a free slot).
inline int32_t ChannelMap_Slots(const ChannelMap& map) { return map.map ? map.map->m_capacity : 0; }
inline CTrackKeyBase* ChannelMap_At(const ChannelMap& map, int32_t slot)
{
    const ChannelHashMap::Element& e = map.map->m_entries[slot];
    return e.hash ? e.value : nullptr;
}

class Keyframe : public CSequenceBaseClass {
public:
    explicit Keyframe(int32_t keyKind);
    ~Keyframe() override;
    bool Mark(uint32_t* bitmap, int32_t bitCount) override;
    void Refresh() override;

    CTrackKeyBase* FindChannel(int32_t number) const;
    // The data in the first occupied slot of the map, or null.
    CTrackKeyBase* FirstChannel() const;

    int32_t keyKind;
    float frame = 0.0f;
    float length = 0.0f;
    bool stretch = false;
    bool disabled = false;
    ChannelMap channels{};
};

class CKeyFrameStore : public CSequenceBaseClass {
public:
    explicit CKeyFrameStore(int32_t keyKind);
    ~CKeyFrameStore() override;
    bool Mark(uint32_t* bitmap, int32_t bitCount) override;
    void Refresh() override;

    int32_t GetCount() const { return count; }
    // A new keyframe that takes over the map; false (the map stays with the caller) when a keyframe
    // already sits at exactly that frame, or the frame is NaN.
    bool AddKeyframe(float frame, float length, bool stretch, bool disabled, ChannelMap* map);
    // The keyframes one move of the head crossed under the loop mode: up to two index ranges, each
    // walked from first[r] to last[r]; -1 for an absent range.
    bool FindKeyframes(int32_t mode, int32_t first[2], int32_t last[2], bool includeEnds, bool wrapped, float rate,
        float length, float from, float to, float direction) const;
    bool FindKeyframesInRange(int32_t* first, int32_t* last, bool includeEnds, float from, float to, float direction,
        float length) const;
    // Replaces the keyframes by the list as given (no sorting, no stamps).
    void SetKeyframes(Keyframe* const* list, int32_t listCount);

    int32_t keyKind;
    Keyframe** keyframes = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
};
