// The error form.
#include "platform/window_dialog.h"

#include "platform/platform_setup.h"

ErrorForm g_ErrorForm;

static int s_answer;

static void ErrorForm_Answer(int result)
{
    s_answer = result;
}

void ErrorForm_Init()
{
}

bool ErrorForm_Show(ErrorForm* form)
{
    s_answer = 1; // stays "Abort" when no dialog window can show the box
    Dialog_ShowError(Window_GetDialog(), form->text, ErrorForm_Answer, form->ignoreAllowed);
    return !form->ignoreAllowed || s_answer != 0;
}
