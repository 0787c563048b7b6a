// Builtin variables over an instance's own fields, handed to the builtin variable table by name.
#pragma once

void Instance_ProvideVariables();
