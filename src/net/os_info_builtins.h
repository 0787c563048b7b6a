// Builtins that tell scripts what they run on: OS, device, language, driver facts, elapsed time.
#pragma once

void OSInfoBuiltins_Register();
