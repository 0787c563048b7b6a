// Builtin variables over an instance's physics body, handed to the builtin variable table by name.
#pragma once

void PhysicsBuiltin_ProvideVariables();
