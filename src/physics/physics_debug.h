// Debug views of the physics world: one instance's fixtures and joints, and the whole world.
#pragma once
#include <cstdint>

class CPhysicsObject;
class CPhysicsWorld;

// The body's fixtures and joints in the current draw colour, every coordinate times pixelsPerMetre.
void PhysicsObject_DrawDebug(const CPhysicsObject* object, float pixelsPerMetre);
// The whole world once, now, for the phy_debug_render_* flags.
void Physics_DrawWorldDebug(CPhysicsWorld* world, uint32_t renderFlags);
