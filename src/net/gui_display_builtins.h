// The GUI-layer, raw-mouse and application-surface builtins, and the device-mouse builtins under both names.
#pragma once

// Raw window coordinates to GUI coordinates through the room drawing's GUI mapping, not floored.
void Display_RawToGUI(float x, float y, float* guiX, float* guiY);
void GuiDisplayBuiltins_Register();
