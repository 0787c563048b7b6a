// The step's timeline pass: the moments each instance's timeline position passes are performed.
#pragma once
#include <cstdint>

class CInstance;

// For every live instance of the room made before the pass that runs a timeline with moments.
void Timeline_Step();
// Runs one moment of a timeline: a script or an event, with event_type 100000.
void TimeLine_PerformMoment(CInstance* self, CInstance* other, int32_t timeline, int32_t moment);
