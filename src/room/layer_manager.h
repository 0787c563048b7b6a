// The layer manager: pooled layer and element records, their ids, the room's depth-ordered layer list
// and its three maps, and the operations that add, find, move and remove layers and elements.
#pragma once
#include <cstdint>

#include "room_record/layer_manager.h"

// The layer ids counters back to the start, for tests that load one game after another.
void LayerManager_ResetLayerIds();
