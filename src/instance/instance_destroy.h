// Destroying the instances a target names.
#pragma once
#include <cstdint>

class CInstance;

// Destroys the live instances the target names (an object, an id, all, self or other): with the
// event, Destroy and Clean Up; without, Clean Up alone. Either way each is marked dead once.
void Instance_DestroyTarget(CInstance* self, CInstance* other, int32_t target, bool withEvent);
