// The per-step sequence update: play heads, the evaluation of every playing instance's track tree
// into its evaluation nodes, and what the nodes drive (game instances, sounds, nested sequences).
#pragma once
#include <cstdint>

#include "gpu/batch.h"

class CRoom;
class CSequence;
class CSequenceBaseTrack;
class CKeyFrameStore;
struct CLayerSequenceElement;
struct TrackEvalNode;

// Nested sequences deeper than this are not entered (room drawing stops at the same depth).
constexpr int32_t SEQUENCE_EVAL_DEPTH_LIMIT = 32;

// The references from the played sequence down to the track, key and channel being walked; copies of
// it key what an instance made for a channel. Empty between updates.
struct SequenceEvalPath {
    int64_t* values;
    int32_t count;
    int32_t capacity;
};
extern SequenceEvalPath g_SequenceEvalPath;

void SequenceEvalPath_Push(const void* object);
bool SequenceEvalPath_Contains(const void* object);
// Puts the path back to its depth at construction on every way out, a raised script error included.
struct SequenceEvalPathScope {
    int32_t count = g_SequenceEvalPath.count;
    ~SequenceEvalPathScope() { g_SequenceEvalPath.count = count; }
};

// A node with its starting values (unit scale and colour multiply, image speed 1, no asset).
TrackEvalNode* TrackEvalNode_New();

// The element's world matrix: the identity when nothing moves it, else
// T(-sequence origin) × S(element scale) × Rz(element angle) × T(element place + layer offset).
void SequenceEval_ElementMatrix(Matrix* w, const CSequence* sequence, const CLayerSequenceElement* element);

// Lets the node prototype go with the game; the next node makes a new one.
void EvalNode_ResetPrototype();

// The key of the store active at the position in a sequence of that length; -1 for none.
int32_t KeyframeStore_ActiveKey(const CKeyFrameStore* store, float position, float length);

// The keys of the track a head move crossed, for drawing; false when none or when track or sequence
// is missing.
bool SequenceEval_FindTrackKeys(CSequenceBaseTrack* track, const CSequence* sequence, int32_t first[2],
    int32_t last[2], float head, float lastHead, float direction, float scale);
