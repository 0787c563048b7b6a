// Destroying the instances a target names.
#pragma once
#include <cstdint>

class CInstance;

// Destroys the live instances that the target (an instance id here) names, with their Destroy event
// when asked.
void Instance_DestroyTarget(CInstance* self, CInstance* other, int32_t target, bool withEvent);
