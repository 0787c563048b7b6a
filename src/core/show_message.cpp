// ShowMessage: a message box over the game window, or a log line while there is none.
#include "core/console.h"
#include "platform/window_dialog.h"

void ShowMessage(const char* text)
{
    if (CDialogWindow* dialog = Window_GetDialog()) {
        Dialog_ShowMessage(dialog, Window_GetCaption(), text, nullptr, true);
        return;
    }
    g_pLogConsole->Output("ShowMessage: %s\n", text);
}
