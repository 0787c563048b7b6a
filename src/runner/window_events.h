// The X event pump of the main loop, of the splash and of the modal dialogs.
#pragma once

union _XEvent;

// One event of the main display as the main loop treats it.
void Runner_HandleWindowEvent(union _XEvent* event);
// Every pending event of the main display, in queue order; never waits for one.
void Runner_DrainWindowEvents();
// Drains the queue while the game runs or the splash shows; keeps going while a modal dialog is open.
void PumpWindowEvents();
