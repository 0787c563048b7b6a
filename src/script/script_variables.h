// Builtin variables over script execution's own state, handed to the builtin variable table by name.
#pragma once
#include <cstdint>

// The size of the texture pages made for fonts created at run time.
extern int32_t g_FontTexturePageSize;

void Script_ProvideVariables();
