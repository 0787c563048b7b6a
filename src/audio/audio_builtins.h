// Registration of the audio builtins that scripts call by name.
#pragma once

// Adds the audio rows to the builtin function table in the family's order.
void Audio_RegisterFunctions();
