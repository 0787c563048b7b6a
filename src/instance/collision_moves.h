// Moving the caller one pixel at a time until it meets something or gets free of it, and bouncing it
// off what it meets. The all flag chooses the obstacles: every instance, or solid ones only.
#pragma once
#include <cstdint>

class CInstance;

// 1000 steps for a maximum of 0 or less (or NaN); else the maximum rounded half to even, at most
// 1,000,000.
int32_t Motion_StepCount(float maxDistance);
void Motion_MoveContact(CInstance* caller, bool all, float direction, float maxDistance);
// True when the caller ends in a free place.
bool Motion_MoveOutside(CInstance* caller, bool all, float direction, float maxDistance);
void Motion_MoveBounce(CInstance* caller, bool advanced, bool all);
