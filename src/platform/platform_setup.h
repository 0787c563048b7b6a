// What the runner calls to register, start, step and end the platform's part of the game: the window,
// the input state and its passes, the gamepads, the gestures and the error form.
#pragma once
#include <cstdint>

// The interaction family in its order: the splash, show and info rows; then, after the runner's
// high-score rows, the get, keyboard and mouse rows (the virtual-keyboard builtins only for the newer
// game format).
void Interaction_RegisterFunctions();
void Interaction_RegisterInputFunctions();
// Registers the gamepad builtins, loads the mapping database and starts the devices.
void Gamepad_RegisterFunctions();
// window_handle and window_device: the "Misc.." family's rows after the external calls.
void Platform_RegisterWindowFunctions();
// The clipboard rows of the "Misc.." family, after the collector's.
void Platform_RegisterClipboardFunctions();
// Builtin variables over input, the clock and the platform's directories, handed over by name.
void Input_ProvideVariables();

// Forgets any window record; the window module's start.
void Window_InitTable();
// Opens the display (ends the process with "Cannot open X Display" and status 1 without one), clamps
// the size to screen 0, and creates the window titled with options.ini's DisplayName, else the
// header's display name. The header's unclamped size sets the graphics back end's back-buffer size.
void CreateDesktopWindow(int32_t width, int32_t height);
// The start-up step "Create Error Form"; there is nothing to prepare.
void ErrorForm_Init();
// The input state's start-up.
void IO_Init();
// Posts "gamepad discovered" for every connected pad, in index order (the game restarting).
void Gamepad_PostDiscoveredEvents();

// The platform's messages of each frame: nothing to do here.
void ProcessMessages();
// The input state's per-step update: IO_UpdateWithoutRecording, then a recorded frame when recording.
void IO_Update();
// The keyboard and mouse event passes of the step.
void HandleKeyboard();
void HandleMouse();

// The input state's shutdown.
void IO_End();
// Destroys every active gesture, tracked touch and queued event with its map.
void Gesture_Shutdown();
// Releases the context, frees the dialog, destroys both windows and closes the display; nothing
// without a window.
void Window_Destroy();
