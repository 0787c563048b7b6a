// The physics builtin families that Physics_RegisterFunctions adds after its own world, fixture and
// body rows.
#pragma once

// The joint builtins; part of Physics_RegisterFunctions.
void PhysicsJoint_RegisterFunctions();
// The soft-body particle builtins; part of Physics_RegisterFunctions.
void PhysicsParticle_RegisterFunctions();
// The particle-group builtins; part of PhysicsParticle_RegisterFunctions.
void PhysicsParticleGroup_RegisterFunctions();
