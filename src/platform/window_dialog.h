// The modal dialog window beside the game window, as the rest of the runtime reaches it.
#pragma once

struct CDialogWindow;
typedef void (*DialogCallback)(int result);

// The dialog object, or null while no game window (and so no dialog window) exists.
CDialogWindow* Window_GetDialog();
// The text last given to the window caption.
const char* Window_GetCaption();
void Dialog_ShowMessage(CDialogWindow* dialog, const char* title, const char* text, DialogCallback callback, bool modal);
// The modal "Code Error..." box: "Abort" answers 1, "Ignore" (only when allowed) answers 0.
void Dialog_ShowError(CDialogWindow* dialog, const char* text, DialogCallback callback, bool ignoreAllowed);
