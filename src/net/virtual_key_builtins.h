// Builtins that claim, free, show and hide virtual keys; handles are slot numbers plus one.
#pragma once

void VirtualKeyBuiltins_Register();
