// Applying the instance changes a step queued, at the points of the step that apply them.
#pragma once

#include "instance/room_entry.h"

// Applies what a pass queued: activation changes, finished object changes and depth moves.
void UpdateActiveLists();
