// The room's physics world's instance side: making and ending a world, the frame's update that moves
// the instances with their bodies and performs their events, and the test of two instances' bodies
// against each other.
#pragma once
#include <cstdint>

class CInstance;
class CPhysicsWorld;

// A new world (gravity (0, 10), 10 iterations, not paused), or one with the other's iterations, update
// speed, scale and gravity and no bodies; each with its debug renderer.
CPhysicsWorld* PhysicsWorld_Create(int32_t updateSpeed, float scale);
CPhysicsWorld* PhysicsWorld_Copy(const CPhysicsWorld* other);
// The instances still holding bodies in the world lose their physics objects, then the world goes.
// Null does nothing.
void PhysicsWorld_Delete(CPhysicsWorld* world);
// One frame of physics at the frame rate; anyPath: some active instance has a path.
void PhysicsWorld_Update(CPhysicsWorld* world, int32_t frameRate, bool anyPath);
// Each body's position and angle into its instance.
void PhysicsWorld_CopyBodiesToInstances(CPhysicsWorld* world);
// The collision events of the contacts the frame's steps collected, in the order they are popped.
void PhysicsWorld_DispatchCollisions(CPhysicsWorld* world);
// Whether the instance's fixtures, placed at (x, y) metres turned by angle radians, overlap the other's
// where its body is now.
bool PhysicsWorld_TestOverlap(CPhysicsWorld* world, CInstance* instance, CInstance* other, float x, float y,
                              float angle);
