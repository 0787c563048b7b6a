// Instance against instance: boxes, then rotated boxes, then masks.
#pragma once

class CInstance;
struct InstanceBox;

// False for a = b and for an instance marked for destruction. With refreshBoxes, stale boxes of b
// then a are recomputed first; without it the boxes are taken as they are.
bool Collision_Instance(CInstance* a, CInstance* b, bool precise, bool refreshBoxes);
// The box of the instance's skeleton posed at its image index, position, scales and angle; false when the
// skeleton gives none.
bool Instance_SkeletonBox(CInstance* instance, InstanceBox* box);
