// The question, login and get-string boxes, and the blocking prompts the builtins wait in.
#include <cstring>

#include "core/memory_manager.h"
#include "platform/dialog.h"

// Builds the question, login and get-string boxes from labels, fields and buttons, and offers two
// prompts that wait for the answer. A box is begun, filled and then opened; the blocking prompts
// open it as modal with Dialog_StoreResult as callback and read the static result afterwards. The
// text buffer and the result are single and shared, so each prompt overwrites what the last one
// left.
static char s_DialogText[DIALOG_TEXT_SIZE];
static int32_t s_DialogResult;

char* Dialog_SharedText()
{
    return s_DialogText;
}

void Dialog_CopyDefault(char* buffer, int32_t size, const char* text)
{
    // The size must be at least 1, to leave room for the terminator. With size 4, "hello" becomes
    // "hel".
    size_t length = text != nullptr ? std::strlen(text) : 0;
    if (length > size_t(size - 1))
        length = size_t(size - 1);
    if (length > 0)
        std::memcpy(buffer, text, length);
    buffer[length] = '\0';
}

// The two answer buttons of the question, login and get-string boxes: a quarter and three quarters across.
static void Dialog_AddAnswerButtons(CDialogWindow* dialog, const char* yes, const char* no)
{
    // At 480 by 240 the buttons start at 120 - 50 = 70 and 360 - 50 = 310, with their tops at 180
    // and 20 pixels free below them.
    int32_t w = dialog->width, h = dialog->height;
    Dialog_AddButton(dialog, int32_t(float(w) * 0.25f) - DIALOG_BUTTON_WIDTH / 2, h - 60, yes, 1);
    Dialog_AddButton(dialog, int32_t(float(w) * 0.75f) - DIALOG_BUTTON_WIDTH / 2, h - 60, no, 0);
}

bool Dialog_ShowQuestion(CDialogWindow* dialog, const char* title, const char* text, DialogCallback callback, bool modal)
{
    if (!Dialog_Begin(dialog, DIALOG_WIDTH, DIALOG_HEIGHT, modal))
        return false;
    Dialog_AddLabel(dialog, dialog->width / 2, 40, text ? text : "", true);
    Dialog_AddAnswerButtons(dialog, "YES", "NO");
    Dialog_Open(dialog, title ? title : "", callback, modal);
    // For a modal box, true means it has been answered and hidden; otherwise, true only means it
    // was opened.
    return !modal || !dialog->visible;
}

bool Dialog_ShowLogin(CDialogWindow* dialog, char* userBuffer, char* passwordBuffer, DialogCallback callback)
{
    // The box is not modal, so this returns while it is still on screen. Both buffers are edited
    // in place and must live until the callback has run.
    if (!Dialog_Begin(dialog, DIALOG_WIDTH, DIALOG_HEIGHT, false))
        return false;
    int32_t w = dialog->width;
    Dialog_AddLabel(dialog, 20, 60, "Username", false);
    Dialog_AddLabel(dialog, 20, 100, "Password", false);
    Dialog_AddTextField(dialog, 110, 40, w - 130, userBuffer, false);
    Dialog_AddTextField(dialog, 110, 80, w - 130, passwordBuffer, true);
    Dialog_AddAnswerButtons(dialog, "OK", "Cancel");
    Dialog_Open(dialog, "Login", callback, false);
    return true;
}

bool Dialog_ShowGetString(CDialogWindow* dialog, const char* title, const char* prompt, char* buffer,
    DialogCallback callback, bool modal)
{
    if (!Dialog_Begin(dialog, DIALOG_WIDTH, DIALOG_HEIGHT, modal))
        return false;
    int32_t w = dialog->width, h = dialog->height;
    Dialog_AddLabel(dialog, 20, int32_t(float(h) * 0.25f), prompt ? prompt : "", false);
    Dialog_AddTextField(dialog, 20, int32_t(float(h) * 0.35f), w - 40, buffer, false);
    Dialog_AddAnswerButtons(dialog, "OK", "Cancel");
    Dialog_Open(dialog, title ? title : "", callback, modal);
    return !modal || !dialog->visible;
}

static void Dialog_StoreResult(int result)
{
    s_DialogResult = result;
}

bool Dialog_GetString(const char* title, const char* prompt, const char* text, char** answer)
{
    // The default goes in first because the field edits this buffer directly.
    Dialog_CopyDefault(s_DialogText, DIALOG_TEXT_SIZE, text);
    Dialog_ShowGetString(Window_GetDialog(), title, prompt, s_DialogText, Dialog_StoreResult, true);
    size_t length = std::strlen(s_DialogText);
    *answer = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, false));
    // The answer is a new copy for the caller to free, made after Cancel too; only the return
    // value tells the two apart.
    std::memcpy(*answer, s_DialogText, length + 1);
    return s_DialogResult != 0;
}

int32_t Dialog_Question(const char* title, const char* text)
{
    Dialog_ShowQuestion(Window_GetDialog(), title, text, Dialog_StoreResult, true);
    return s_DialogResult;
}
