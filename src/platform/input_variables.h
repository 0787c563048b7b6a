// Builtin variables over input, the clock and the platform's directories, handed over by name.
#pragma once

void Input_ProvideVariables();
