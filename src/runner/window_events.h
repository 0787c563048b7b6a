// The X event pump of the main loop and of the splash; the modal dialogs' pump is platform/'s.
#pragma once

#include "platform/window_dialog.h"


// One event of the main display as the main loop treats it; the dialog window's go to the dialog.
void Runner_HandleWindowEvent(union _XEvent* event);
// Every pending event of the main display, in queue order, then the open dialog's redraw; never waits.
void Runner_DrainWindowEvents();
