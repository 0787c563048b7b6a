// The builtins that ask where instances are, count and find them, and the direct entries that compiled
// game code calls with plain arguments.
#pragma once
#include <cstdint>

class CInstance;
struct RValue;

void Collision_RegisterFunctions();

bool F_InstanceExists(CInstance* self, CInstance* other, int32_t target);
int32_t F_InstanceNumber(CInstance* self, CInstance* other, int32_t target);
bool F_PositionMeeting(CInstance* self, CInstance* other, int32_t target, float x, float y);
