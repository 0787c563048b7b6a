// The step's timeline pass: the moments each instance's timeline position passes are performed.
#pragma once
#include <cstdint>

class CInstance;

// Runs one moment of a timeline: a script or an event, with event_type 100000.
void TimeLine_PerformMoment(CInstance* self, CInstance* other, int32_t timeline, int32_t moment);
