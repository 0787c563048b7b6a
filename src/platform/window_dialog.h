// The modal dialog window beside the game window, as the rest of the runtime reaches it.
#pragma once
#include <cstdint>

struct CDialogWindow;
typedef void (*DialogCallback)(int result);

// The dialog object, or null while no game window (and so no dialog window) exists.
CDialogWindow* Window_GetDialog();
// False when the dialog has no font to draw with, so every box does nothing.
bool Dialog_IsEnabled(const CDialogWindow* dialog);
// The text last given to the window caption.
const char* Window_GetCaption();
// The message box: the text and an "OK" button answering 1. A modal one returns once it is dismissed.
// A modal box is only put up while the event pump can wait for it (see PumpWindowEvents_CanWait); false
// when no box was put up, or a modal one was left unanswered (the game window was closed under it).
bool Dialog_ShowMessage(CDialogWindow* dialog, const char* title, const char* text, DialogCallback callback, bool modal);
// The modal "Code Error..." box: "Abort" answers 1, "Ignore" (only when allowed) answers 0. Like every
// modal box, nothing is put up while the event pump cannot wait for it.
void Dialog_ShowError(CDialogWindow* dialog, const char* text, DialogCallback callback, bool ignoreAllowed);
// The yes/no question: the centred text, "YES" answering 1 and "NO" 0; returns as the message box does.
bool Dialog_ShowQuestion(CDialogWindow* dialog, const char* title, const char* text, DialogCallback callback, bool modal);
// The "Login" box, never modal, editing the two buffers (the password shown as '*'): "OK" answers 1,
// "Cancel" 0. False when dialogs are disabled.
bool Dialog_ShowLogin(CDialogWindow* dialog, char* userBuffer, char* passwordBuffer, DialogCallback callback);
// The prompt over a text field editing buffer in place: "OK" answers 1, "Cancel" 0.
bool Dialog_ShowGetString(CDialogWindow* dialog, const char* title, const char* prompt, char* buffer,
    DialogCallback callback, bool modal);
// The blocking prompt: *answer is a new memory-manager copy of the field's text when the box closes,
// by OK or Cancel (the default when no box could be shown); true for OK.
bool Dialog_GetString(const char* title, const char* prompt, const char* text, char** answer);
// The blocking question: 1 for YES, 0 for NO or a closed box; the previous answer when no box could be shown.
int32_t Dialog_Question(const char* title, const char* text);
