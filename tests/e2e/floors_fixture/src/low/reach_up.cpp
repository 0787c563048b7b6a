// Reaches up: the check names this line.
#include "low/low.h"
#include "high/high.h"
