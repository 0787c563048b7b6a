// The comparison epsilon.
#include "core/rvalue.h"

double Math_Epsilon = 0.00001;
