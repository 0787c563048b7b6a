// The modal dialog window beside the game window, as the rest of the runtime reaches it.
#pragma once

struct CDialogWindow;
typedef void (*DialogCallback)(int result);

// The dialog object, or null while no game window (and so no dialog window) exists.
CDialogWindow* Window_GetDialog();
// The text last given to the window caption.
const char* Window_GetCaption();
void Dialog_ShowMessage(CDialogWindow* dialog, const char* title, const char* text, DialogCallback callback, bool modal);
