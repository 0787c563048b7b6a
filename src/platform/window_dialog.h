// The modal dialog window beside the game window, as the rest of the runtime reaches it: its boxes, the
// error form, and the event pump the modal boxes wait in, with the event tests the runner's pump shares.
#pragma once
#include <cstdint>

struct CDialogWindow;
union _XEvent;
typedef void (*DialogCallback)(int result);

// The dialog object, or null while no game window (and so no dialog window) exists.
CDialogWindow* Window_GetDialog();
// False when the dialog has no font to draw with, so every box does nothing.
bool Dialog_IsEnabled(const CDialogWindow* dialog);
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

// Every X event whose window is the dialog window; nothing while no dialog is shown.
void Dialog_HandleEvent(CDialogWindow* dialog, union _XEvent* event);
// Redraws the widgets marked dirty; called once per pass of the event loops while a dialog is shown.
void Dialog_Update(CDialogWindow* dialog);

// The error form: the modal box that shows a runtime error and asks whether to stop.
struct ErrorForm {
    const char* text;
    bool ignoreAllowed;
};

extern ErrorForm g_ErrorForm;

// Shows the form's text; true when the program is to stop (always without "Ignore", or when the box
// cannot be shown).
bool ErrorForm_Show(ErrorForm* form);

// The window manager's close request for the game window.
bool WindowEvent_IsClose(const union _XEvent* event);
// "Window closed" on the log, and the main loop stops.
void WindowEvent_Close();
// The pointer's position in the game window becomes the live mouse position.
void WindowEvent_ReadPointer();
// An event of the dialog window, which the dialog handles.
bool WindowEvent_ForDialog(const union _XEvent* event);
bool WindowEvent_DialogOpen();
// True while PumpWindowEvents would wait for an open dialog: the game runs, the splash shows or a refused
// game file's error form is up, and no fatal error has been shown.
bool PumpWindowEvents_CanWait();
// Drains the queue while PumpWindowEvents_CanWait: one pass, or passes until the open dialog
// is hidden (or the game window is closed, or a fatal error has been shown).
void PumpWindowEvents();
