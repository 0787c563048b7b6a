// The physics builtins: the world, fixture definitions and the calling instance's body.
#pragma once

// Adds every physics builtin to the builtin function table.
void Physics_RegisterFunctions();
// The joint builtins; part of Physics_RegisterFunctions.
void PhysicsJoint_RegisterFunctions();
// The soft-body particle builtins; part of Physics_RegisterFunctions.
void PhysicsParticle_RegisterFunctions();
// The particle-group builtins; part of PhysicsParticle_RegisterFunctions.
void PhysicsParticleGroup_RegisterFunctions();
