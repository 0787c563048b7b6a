// Drawing the world's soft-body particles as quads of a sprite frame in the vertex batches.
#pragma once
#include <cstdint>

class CPhysicsWorld;

// The selected particles as quads of the sprite frame: flags 0 or sharing a bit with the type flags,
// of the category unless it is 0. The _Ext form scales, turns (radians) and colours every quad alike.
void PhysicsWorld_DrawParticles(CPhysicsWorld* world, uint32_t typeFlags, int32_t category, int32_t sprite,
                                int32_t frame);
void PhysicsWorld_DrawParticlesExt(CPhysicsWorld* world, uint32_t typeFlags, int32_t category, int32_t sprite,
                                   int32_t frame, float xScale, float yScale, float angle, uint32_t colour,
                                   float alpha);
