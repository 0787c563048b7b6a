// The interaction builtin family: the keyboard and mouse tests and clears that read the input state.
#pragma once

class CInstance;

// Register the family in its order: the splash, show and info rows; then, after the runner's high-score
// rows, the get, keyboard and mouse rows (the virtual-keyboard builtins only for the newer game format).
void Interaction_RegisterFunctions();
void Interaction_RegisterInputFunctions();
// keyboard_check's test: 0 no key down, 1 any key down, 2..255 that key down, others false.
bool Keyboard_Check(int key);
bool Keyboard_CheckPressed(int key);
bool Keyboard_CheckReleased(int key);
// The mouse-button tests of a device: -1 any of the three, 0 none of them, 1..3 that button, others 0.
bool Mouse_CheckButton(int button, int device);
bool Mouse_CheckButtonPressed(int button, int device);
bool Mouse_CheckButtonReleased(int button, int device);
