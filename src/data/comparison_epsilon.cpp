// The comparison epsilon.
#include "data/comparison_epsilon.h"

double g_ComparisonEpsilon = 0.00001;
