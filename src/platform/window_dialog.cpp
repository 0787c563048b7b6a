// The modal dialog window beside the game window. The X window module does not exist yet, so no
// dialog window is ever created: callers always take their no-dialog path.
#include "platform/window_dialog.h"

CDialogWindow* Window_GetDialog()
{
    return nullptr;
}

const char* Window_GetCaption()
{
    return "";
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
