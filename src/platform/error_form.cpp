// The error form.
#include "platform/error_form.h"

#include "platform/window_dialog.h"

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
