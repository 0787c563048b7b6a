// Names of the sequence and animation-curve tables, as the asset lookup asks for them.
#pragma once
#include <cstdint>

// The first sequence named exactly `name`, or -1.
int32_t SequenceManager_FindIndex(const char* name);
// The sequence's name, or null when the index names no sequence.
const char* SequenceManager_GetName(int32_t index);
// The stored index of the first animation curve named exactly `name`, or -1.
int32_t AnimCurveManager_FindCurveIndex(const char* name);
// The curve's name, or null when the index names no curve or the curve has none.
const char* AnimCurveManager_GetCurveName(int32_t index);
