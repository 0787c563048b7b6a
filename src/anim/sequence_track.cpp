// Linked keyframe stores of sequence tracks.
#include "anim/sequence_track.h"

// Links come from the game data: a chain that loops stops after a bounded walk instead of spinning.
const CSequenceBaseTrack* CSequenceBaseTrack_GetLinkedKeyframeStore(const CSequenceBaseTrack* track)
{
    for (int32_t step = 0; track && track->link && step < 64; step++)
        track = track->link;
    return track;
}
