// Binding a fixture definition to an instance's body in the room's physics world, for the object's
// physics block and the fixture builtins alike.
#pragma once
#include <cstdint>

class CInstance;
class CPhysicsFixture;
class CPhysicsWorld;

// Bound-fixture id (>= 0) or -1. offsetMovesBody: the offset moves a new body away from the instance
// and stays in the physics object; else it moves the shape inside the body, which stays at the instance.
int32_t Instance_BindFixture(CPhysicsWorld* world, CPhysicsFixture* fixture, CInstance* instance,
                             bool offsetMovesBody, float offsetX, float offsetY);
