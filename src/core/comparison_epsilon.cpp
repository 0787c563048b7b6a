// The comparison epsilon.
#include "core/comparison_epsilon.h"

double Math_Epsilon = 0.00001;
