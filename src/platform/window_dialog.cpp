// The modal dialog beside the game window, as the rest of the runtime reaches it.
#include "platform/window_dialog.h"

#include "platform/window.h"

// least real: Window_Create makes the dialog object, and the boxes draw into the dialog window.
CDialogWindow* Window_GetDialog()
{
    return nullptr;
}

const char* Window_GetCaption()
{
    return g_Window.caption ? g_Window.caption : "";
}

// Every dialog operation does nothing without an open dialog window.
void Dialog_ShowMessage(CDialogWindow* dialog, const char* title, const char* text, DialogCallback callback, bool modal)
{
    (void)dialog;
    (void)title;
    (void)text;
    (void)callback;
    (void)modal;
}

void Dialog_ShowError(CDialogWindow* dialog, const char* text, DialogCallback callback, bool ignoreAllowed)
{
    (void)dialog;
    (void)text;
    (void)callback;
    (void)ignoreAllowed;
}
