// What the runner calls to register the physics builtins and hand over the physics builtin variables.
#pragma once

// Adds every physics builtin to the builtin function table.
void Physics_RegisterFunctions();
// Builtin variables over an instance's physics body, handed to the builtin variable table by name.
void PhysicsBuiltin_ProvideVariables();
