// The comparison epsilon.
#include "core/comparison_epsilon.h"

double g_ComparisonEpsilon = 0.00001;
