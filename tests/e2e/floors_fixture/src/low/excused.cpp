// Reaches up, excused by name.
#include "high/high.h"
