// The modal dialog drawn with plain Xlib in the hidden dialog window: its record, widgets and events.
#pragma once
#include <X11/Xlib.h>

#include <cstdint>

#include "platform/window_dialog.h"

enum DialogWidgetKind : int32_t { DIALOG_BUTTON = 0, DIALOG_TEXT_FIELD = 1, DIALOG_LABEL = 2 };

struct DialogWidget {
    int32_t x, y, width, height;
    int32_t kind;
    int32_t result;   // a button's answer to the callback
    const char* text; // a label's own copy; a button's fixed name; a text field's caller buffer
    int32_t scroll;
    bool focus;
    bool hover;
    bool pressed;
    bool dirty;
    bool centred;
    bool masked;
};

// The dialog window's size as made, and that of every box but the error box.
constexpr int32_t DIALOG_WIDTH = 480;
constexpr int32_t DIALOG_HEIGHT = 240;
constexpr int32_t DIALOG_MAX_WIDGETS = 10;
// Every width the layout counts in characters takes 9 pixels a character.
constexpr int32_t DIALOG_CHAR_WIDTH = 9;
// Typing stops where a field's text would pass this many bytes.
constexpr int32_t DIALOG_FIELD_MAX_TEXT = 1022;
constexpr int32_t DIALOG_FIELD_HEIGHT = 30;
constexpr int32_t DIALOG_BUTTON_WIDTH = 100;
constexpr int32_t DIALOG_BUTTON_HEIGHT = 40;
// The caret blinks every this many passes of the event loops.
constexpr int32_t DIALOG_BLINK_PASSES = 15;

struct CDialogWindow {
    Display* display; // null when no dialog font loads: every operation then does nothing
    unsigned long window;
    GC gc;
    XFontStruct* font;
    DialogWidget widgets[DIALOG_MAX_WIDGETS];
    int32_t widgetCount;
    DialogCallback callback;
    DialogWidget* activeField;
    int32_t textLength;
    bool caretOn;
    int32_t blinkCounter;
    bool focused;
    bool visible;
    int32_t width, height;
    // The labels' copies of their texts: a box a modal call could not wait for stays on screen after
    // its caller's text is gone.
    char* labelTexts[DIALOG_MAX_WIDGETS];
};

// Sizes the window's hints, loads "9x15" else "fixed" (without either, logs and disables dialogs),
// and prepares the background and the drawing context.
void Dialog_Init(CDialogWindow* dialog, Display* display, unsigned long window, int32_t width, int32_t height);
// Releases the font, the drawing context and the labels' texts; the window itself belongs to the
// window module.
void Dialog_Release(CDialogWindow* dialog);
// The text buffer shared by the blocking prompts and the asynchronous requests (results too).
constexpr int32_t DIALOG_TEXT_SIZE = 8194;
char* Dialog_SharedText();
// Copies text (null gives "") into buffer, cut to size - 1 bytes and terminated.
void Dialog_CopyDefault(char* buffer, int32_t size, const char* text);

// The common start of every box: false when dialogs are disabled, or for a modal box nothing could wait
// for. Clears the widgets and sizes the window.
bool Dialog_Begin(CDialogWindow* dialog, int32_t width, int32_t height, bool modal);
void Dialog_AddLabel(CDialogWindow* dialog, int32_t x, int32_t y, const char* text, bool centred);
void Dialog_AddButton(CDialogWindow* dialog, int32_t x, int32_t y, const char* text, int32_t result);
// A text field editing buffer in place; the first one added takes the keyboard.
void Dialog_AddTextField(CDialogWindow* dialog, int32_t x, int32_t y, int32_t width, char* buffer, bool masked);
// Titles, maps and raises the box; a modal one pumps the events until it is hidden. A modal box shown
// over an asynchronous one gives the screen back to that one's request when it closes.
void Dialog_Open(CDialogWindow* dialog, const char* title, DialogCallback callback, bool modal);
// A field's first visible character once its text is length bytes long.
int32_t Dialog_FieldScroll(const DialogWidget* field, int32_t length);
// The caret line of the active field, drawn in black or erased in the field's white.
void Dialog_DrawCaret(CDialogWindow* dialog, bool on);
// Unmaps the window and answers the callback, once per shown dialog.
void Dialog_Hide(CDialogWindow* dialog, int32_t result);
// Draws one widget, or all of them on a cleared window.
void Dialog_DrawWidget(CDialogWindow* dialog, DialogWidget* widget);
void Dialog_DrawAll(CDialogWindow* dialog);

// One line of a wrapped label: the bytes [start, start + length) of its text.
struct DialogLine {
    int32_t start;
    int32_t length;
};
// The next line of text from *position for perLine characters a line, false at the end; a text that
// fits in one line is one line whatever it holds. Moves *position past the line and its line breaks.
bool Dialog_NextLabelLine(const char* text, int32_t perLine, int32_t* position, DialogLine* line);
// The characters a line of this label holds in the dialog's current width.
int32_t Dialog_LabelCharsPerLine(const CDialogWindow* dialog, const DialogWidget* label);
