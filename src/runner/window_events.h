// The X event pump of the main loop, of the splash and of the modal dialogs.
#pragma once

union _XEvent;

// One event of the main display as the main loop treats it; the dialog window's go to the dialog.
void Runner_HandleWindowEvent(union _XEvent* event);
// Every pending event of the main display, in queue order, then the open dialog's redraw; never waits.
void Runner_DrainWindowEvents();
// True while PumpWindowEvents would wait for an open dialog: the game runs or the splash shows, and no
// fatal error has been shown.
bool PumpWindowEvents_CanWait();
// Drains the queue while the game runs or the splash shows: one pass, or passes until the open dialog
// is hidden (or the game window is closed, or a fatal error has been shown).
void PumpWindowEvents();
