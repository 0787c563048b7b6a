// The comparison epsilon: numbers whose difference lies within it compare equal.
#pragma once

// 0.00001 at start; math_set_epsilon sets it.
extern double Math_Epsilon;
