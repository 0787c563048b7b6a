// Builtin variables of the graphics back end, handed to the builtin variable table by name.
#pragma once

void Gpu_ProvideVariables();
