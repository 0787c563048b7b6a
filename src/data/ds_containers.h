// The data-structure containers' records, for the floors that read or fill a container in place: the
// base container and its list, map, grid, stack, queue and priority kinds.
#pragma once

#include "data/ds_grid.h"
#include "data/ds_list.h"
#include "data/ds_map.h"
#include "data/ds_priority.h"
#include "data/ds_queue.h"
#include "data/ds_stack.h"
