// Drawing sequence elements: the element's transform, the track walk over the evaluated nodes, graphic,
// nested sequence, instance and clip-mask tracks, and the track stack that names created instances.
#pragma once
#include <cstdint>

#include "room_draw/room_draw.h"

class CSequence;
struct CLayer;
struct CLayerSequenceElement;
class CSequenceBaseTrack;
struct TrackEvalNode;

// Nested sequences deeper than this are not drawn.
constexpr int32_t SEQUENCE_NESTING_LIMIT = 32;

void Room_DrawSequenceElement(const VisibleRect& rect, CLayer* layer, CLayerSequenceElement* element);
void Sequence_DrawTracks(const VisibleRect& rect, CLayer* layer, CLayerSequenceElement* element, TrackEvalNode* node,
    CSequence* sequence, bool nested, float head, float previousHead, float direction);
void Sequence_DrawTrackList(const VisibleRect& rect, CLayer* layer, CLayerSequenceElement* element,
    TrackEvalNode* node, CSequenceBaseTrack* track, CSequence* sequence, float head, float previousHead, float direction);

// The key of the track (through its link chain) covering the head; -1 for none.
int32_t SequenceDraw_FindKey(CSequenceBaseTrack* track, const CSequence* sequence, float head);
// The sprite frame a graphic key shows at the head.
int32_t SequenceDraw_GraphicFrame(int32_t spriteIndex, const TrackEvalNode* node, const CSequence* sequence,
    float keyFrame, float keyEnd, float head, float previousHead);

// Entries on the track stack now; 0 between elements.
int32_t SequenceDraw_TrackStackCount();
// Clip masks being drawn now; 0 between elements.
int32_t SequenceDraw_ClipMaskDepth();
