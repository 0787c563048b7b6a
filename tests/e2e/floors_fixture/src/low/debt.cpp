// Reaches up, listed as not yet moved.
#include "high/high.h"
