// Activating and deactivating instances: each change flips the instance's flag at once and is
// queued in Run_PendingActivations, which the step applies to the room's lists after the pass.
#pragma once
#include <cstdint>

#include "instance/collision_query.h"

class CInstance;

// The live instances of the active list (and of the deactivated list while changes are pending).
void Instance_SnapshotActive(CollisionFound* out);
// The deactivated, not destroyed instances of the deactivated list (and of the active list while
// changes are pending).
void Instance_SnapshotInactive(CollisionFound* out);

void Instance_DeactivateAll(CInstance* caller, bool notme);
void Instance_DeactivateTarget(CInstance* self, CInstance* other, int32_t target);
void Instance_DeactivateRegion(CInstance* caller, float left, float top, float width, float height, bool inside,
                               bool notme);
void Instance_ActivateAll();
void Instance_ActivateTarget(CInstance* self, CInstance* other, int32_t target);
void Instance_ActivateRegion(float left, float top, float width, float height, bool inside);

