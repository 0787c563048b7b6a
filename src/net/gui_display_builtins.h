// The GUI-layer, raw-mouse and application-surface builtins, and the device-mouse builtins under both names.
#pragma once

void GuiDisplayBuiltins_Register();
