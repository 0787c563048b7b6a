// The modal dialog beside the game window, as the rest of the runtime reaches it.
#include "platform/window_dialog.h"

#include "platform/dialog.h"
#include "platform/window.h"

CDialogWindow* Window_GetDialog()
{
    return g_Window.dialog;
}

bool Dialog_IsEnabled(const CDialogWindow* dialog)
{
    return dialog != nullptr && dialog->display != nullptr;
}

const char* Window_GetCaption()
{
    return g_Window.caption ? g_Window.caption : "";
}
