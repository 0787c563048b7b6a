// Builtin variables over an instance's physics body, handed to the builtin variable table by name.
#pragma once

void Physics_ProvideVariables();
