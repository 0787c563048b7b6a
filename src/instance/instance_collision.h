// Instance against instance: boxes, then rotated boxes, then masks.
#pragma once

class CInstance;

// False for a = b and for an instance marked for destruction. With refreshBoxes, stale boxes of b
// then a are recomputed first; without it the boxes are taken as they are.
bool Collision_Instance(CInstance* a, CInstance* b, bool precise, bool refreshBoxes);
