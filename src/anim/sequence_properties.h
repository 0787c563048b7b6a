// The script classes of the sequence family: each constructor ends by giving its object the class's
// name and shared prototype, whose accessor rows are the properties scripts read and write.
#pragma once
#include <cstdint>

struct RValue;
class CSequence;
class CSequenceBaseTrack;
class Keyframe;
class CKeyFrameStore;
class CTrackKeyBase;
class CAnimCurve;
class CAnimCurveChannel;
class CCurvePoint;
struct CSequenceInstance;

// "Sequence".
void Sequence_InitPrototype(CSequence* sequence);
// "SequenceInstance".
void SequenceInstance_InitPrototype(CSequenceInstance* instance);
// "SequenceTrack", "SequenceClipMaskTrack", "SequenceRealTrack" or "SequenceColourTrack" by the kind.
void SequenceTrack_InitPrototype(CSequenceBaseTrack* track);
// "SequenceKeyframe".
void Keyframe_InitPrototype(Keyframe* keyframe);
// A plain struct of class "SequenceKeyframeStore" with its own "keyframes" accessor.
void KeyframeStore_InitPrototype(CKeyFrameStore* store);
// The data class of the key kind ("SequenceGraphicKeyframeData", ...).
void TrackKey_InitPrototype(CTrackKeyBase* data);
// "AnimationCurve", "AnimationCurveChannel", "CurvePoint".
void AnimCurve_InitPrototype(CAnimCurve* curve);
void AnimCurveChannel_InitPrototype(CAnimCurveChannel* channel);
void CurvePoint_InitPrototype(CCurvePoint* point);

// Keyframe-list replacement: the store takes the keyframes of the array value in its order (no
// sorting, no stamps). A write with an index, a missing store (raising `missing`) or an element that
// is not a keyframe raises and changes nothing; a value that is not an array is ignored.
void SequenceProperties_ReplaceKeyframes(CKeyFrameStore* store, const RValue* value, int32_t index,
    const char* missing);
