// The room's physics world's instance side: the frame's update that moves the instances with their
// bodies and performs their events, and the test of two instances' bodies against each other.
#pragma once
#include <cstdint>

class CInstance;
class CPhysicsWorld;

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
