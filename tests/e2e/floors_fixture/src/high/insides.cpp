// Uses the lower folder's insides: the check names this line.
#include "low/low.h"
#include "low/inner.h"
