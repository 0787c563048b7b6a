// ShowMessage, which every floor calls through the console: a message box over the game window, or a
// log line while no box can be shown.
#include "core/console.h"
#include "platform/window.h"
#include "platform/window_dialog.h"

void ShowMessage(const char* text)
{
    // Before the game or its splash runs nothing could wait for the box, and a box left when the window
    // closes under it was never read: the message then goes to the log.
    if (Dialog_ShowMessage(Window_GetDialog(), Window_GetCaption(), text, nullptr, true))
        return;
    g_pLogConsole->Output("ShowMessage: %s\n", text);
}
