// The modal dialogs' event pump over the main display, and the event tests the runner's pump shares.
#pragma once

union _XEvent;

// The window manager's close request for the game window.
bool WindowEvent_IsClose(const union _XEvent* event);
// "Window closed" on the log, and the main loop stops.
void WindowEvent_Close();
// The pointer's position in the game window becomes the live mouse position.
void WindowEvent_ReadPointer();
// An event of the dialog window, which the dialog handles.
bool WindowEvent_ForDialog(const union _XEvent* event);
bool WindowEvent_DialogOpen();
// True while PumpWindowEvents would wait for an open dialog: the game runs, the splash shows or a refused
// game file's error form is up, and no fatal error has been shown.
bool PumpWindowEvents_CanWait();
// Drains the queue while PumpWindowEvents_CanWait: one pass, or passes until the open dialog
// is hidden (or the game window is closed, or a fatal error has been shown).
void PumpWindowEvents();
