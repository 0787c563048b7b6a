// The step's timeline pass: the moments each instance's timeline position passes are performed.
#pragma once

// For every live instance of the room made before the pass that runs a timeline with moments.
void Timeline_Step();
