// The dialog's start, its message and error boxes, and hiding a box with its answer.
#include "platform/dialog.h"

#include <X11/Xutil.h>

#include <cstring>

#include "core/console.h"
#include "core/memory_manager.h"
#include "platform/input_query.h"
#include "platform/window_dialog.h"

// Shows one box at a time in a single X11 window that is resized, filled and mapped again for each
// box. A box is built in a fixed order: Dialog_Begin empties and sizes the window's record, the
// Dialog_Add functions append widgets, and Dialog_Open maps the window and, for a modal box, pumps
// events. Dialog_Hide ends the box and hands its result to the callback. CDialogWindow holds all
// the state between these calls, and a null display in it marks dialogs that could not start.
constexpr int32_t ERROR_WIDTH = 800;
constexpr int32_t ERROR_HEIGHT = 640;
constexpr unsigned long DIALOG_BACKGROUND = 0xE0E0E0;
// The error text's first line sits as far down as the message box's, so it can be read.
constexpr int32_t ERROR_LABEL_Y = 40;

// Equal minimum and maximum sizes ask the window manager to keep the user from resizing the box.
static void Dialog_FixSize(CDialogWindow* dialog, int32_t width, int32_t height)
{
    XSizeHints hints = {};
    hints.flags = PMinSize | PMaxSize;
    hints.min_width = hints.max_width = width;
    hints.min_height = hints.max_height = height;
    XSetWMNormalHints(dialog->display, dialog->window, &hints);
}

void Dialog_Init(CDialogWindow* dialog, Display* display, unsigned long window, int32_t width, int32_t height)
{
    dialog->display = display;
    dialog->window = window;
    dialog->width = width;
    dialog->height = height;
    Dialog_FixSize(dialog, width, height);
    dialog->font = XLoadQueryFont(display, "9x15");
    if (dialog->font == nullptr)
        dialog->font = XLoadQueryFont(display, "fixed");
    if (dialog->font == nullptr) {
        g_pLogConsole->Output("Failed to load debug font: dialogs disabled\n");
        // Dialog_Release then stops before its X calls; no GC or font exists yet at this point.
        dialog->display = nullptr;
        return;
    }
    XSetWindowBackground(display, window, DIALOG_BACKGROUND);
    dialog->gc = XCreateGC(display, window, 0, nullptr);
    XSetFont(display, dialog->gc, dialog->font->fid);
    XSetForeground(display, dialog->gc, 0);
    XSetFillStyle(display, dialog->gc, FillSolid);
    // A new window background does not repaint what is already shown, so the window is cleared to
    // it.
    XClearWindow(display, window);
    dialog->visible = false;
    dialog->activeField = nullptr;
}

// Only label texts are owned here. Button captions and field buffers belong to the caller and are
// left alone. Nulling each slot keeps a second clear from freeing a text twice.
static void Dialog_ClearWidgets(CDialogWindow* dialog)
{
    dialog->widgetCount = 0;
    dialog->activeField = nullptr;
    for (char*& text : dialog->labelTexts) {
        MemoryManager::Free(text);
        text = nullptr;
    }
}

void Dialog_Release(CDialogWindow* dialog)
{
    Dialog_ClearWidgets(dialog);
    if (dialog->display == nullptr)
        return;
    if (dialog->gc != nullptr)
        XFreeGC(dialog->display, dialog->gc);
    if (dialog->font != nullptr)
        XFreeFont(dialog->display, dialog->font);
    dialog->gc = nullptr;
    dialog->font = nullptr;
    // The display goes last because freeing the GC and the font needs it. The connection and the
    // window themselves stay open.
    dialog->display = nullptr;
}

// Steps 1 to 3 of every box: false when dialogs are disabled. A modal box nothing could wait for would
// only flash before the start-up that showed it ends, so it is not put up at all.
bool Dialog_Begin(CDialogWindow* dialog, int32_t width, int32_t height, bool modal)
{
    if (!Dialog_IsEnabled(dialog) || (modal && !PumpWindowEvents_CanWait()))
        return false;
    Dialog_ClearWidgets(dialog);
    dialog->textLength = 0;
    if (dialog->width != width || dialog->height != height) {
        dialog->width = width;
        dialog->height = height;
        // The new hints go out before the resize, since the old ones still pin the window to its
        // former size.
        Dialog_FixSize(dialog, width, height);
        XResizeWindow(dialog->display, dialog->window, unsigned(width), unsigned(height));
    }
    return true;
}

// The text pointer is stored as it is, not copied, so it must outlive the box. Null means that all
// DIALOG_MAX_WIDGETS slots are taken.
static DialogWidget* Dialog_Add(CDialogWindow* dialog, int32_t kind, int32_t x, int32_t y, const char* text)
{
    if (dialog->widgetCount >= DIALOG_MAX_WIDGETS)
        return nullptr;
    DialogWidget* widget = &dialog->widgets[dialog->widgetCount++];
    *widget = DialogWidget{};
    widget->kind = kind;
    widget->x = x;
    widget->y = y;
    widget->text = text;
    widget->dirty = true;
    return widget;
}

void Dialog_AddLabel(CDialogWindow* dialog, int32_t x, int32_t y, const char* text, bool centred)
{
    size_t length = std::strlen(text);
    char* copy = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, false));
    std::memcpy(copy, text, length + 1);
    DialogWidget* label = Dialog_Add(dialog, DIALOG_LABEL, x, y, copy);
    if (label == nullptr) {
        MemoryManager::Free(copy);
        return;
    }
    // The copy sits at its widget's own index, where Dialog_ClearWidgets finds and frees it.
    dialog->labelTexts[label - dialog->widgets] = copy;
    label->width = XTextWidth(dialog->font, copy, int(length));
    label->height = dialog->font->ascent;
    label->centred = centred;
}

void Dialog_AddButton(CDialogWindow* dialog, int32_t x, int32_t y, const char* text, int32_t result)
{
    if (DialogWidget* button = Dialog_Add(dialog, DIALOG_BUTTON, x, y, text)) {
        button->width = DIALOG_BUTTON_WIDTH;
        button->height = DIALOG_BUTTON_HEIGHT;
        button->result = result;
    }
}

// Counts the leading characters to skip so that the end of the text stays in view. If 20
// characters fit, a length of 25 gives 5, while 12 gives -8, which becomes 0.
int32_t Dialog_FieldScroll(const DialogWidget* field, int32_t length)
{
    int32_t scroll = length - (field->width - 8) / DIALOG_CHAR_WIDTH;
    return scroll > 0 ? scroll : 0;
}

void Dialog_AddTextField(CDialogWindow* dialog, int32_t x, int32_t y, int32_t width, char* buffer, bool masked)
{
    DialogWidget* field = Dialog_Add(dialog, DIALOG_TEXT_FIELD, x, y, buffer);
    if (field == nullptr)
        return;
    field->width = width;
    field->height = DIALOG_FIELD_HEIGHT;
    field->masked = masked;
    int32_t length = int32_t(std::strlen(buffer));
    field->scroll = Dialog_FieldScroll(field, length);
    // The first field added takes the focus, and textLength follows that field only.
    if (dialog->activeField == nullptr) {
        dialog->activeField = field;
        field->focus = true;
        dialog->textLength = length;
    }
}

void Dialog_Open(CDialogWindow* dialog, const char* title, DialogCallback callback, bool modal)
{
    // The box on screen, if any, was an asynchronous one: this box takes its place and its callback.
    bool covers = modal && dialog->visible;
    dialog->caretOn = false;
    dialog->blinkCounter = DIALOG_BLINK_PASSES;
    dialog->callback = callback;
    // Set only after covers has read the old value; otherwise every modal box would seem to cover
    // another.
    dialog->visible = true;
    char* titles[1] = {const_cast<char*>(title)};
    XTextProperty name = {};
    if (XStringListToTextProperty(titles, 1, &name)) {
        XSetWMName(dialog->display, dialog->window, &name);
        XFree(name.value);
    }
    XMapRaised(dialog->display, dialog->window);
    // A non-modal box returns without pumping events, so the queued requests are sent to the
    // server here.
    XFlush(dialog->display);
    if (!modal)
        return;
    PumpWindowEvents();
    if (covers && !dialog->visible)
        InputQuery_ReopenShown();
}

// False means the box was not put up, or a modal one was still visible when the pump ended. A
// non-modal box gives true as soon as it is open.
bool Dialog_ShowMessage(CDialogWindow* dialog, const char* title, const char* text, DialogCallback callback, bool modal)
{
    if (!Dialog_Begin(dialog, DIALOG_WIDTH, DIALOG_HEIGHT, modal))
        return false;
    int32_t w = dialog->width, h = dialog->height;
    Dialog_AddLabel(dialog, 20, 40, text ? text : "", false);
    Dialog_AddButton(dialog, w / 2 - DIALOG_BUTTON_WIDTH / 2, h - 50, "OK", 1);
    Dialog_Open(dialog, title ? title : "", callback, modal);
    return !modal || !dialog->visible;
}

// When Dialog_Begin refuses, the function returns without calling the callback, so a caller cannot
// count on an answer.
void Dialog_ShowError(CDialogWindow* dialog, const char* text, DialogCallback callback, bool ignoreAllowed)
{
    if (!Dialog_Begin(dialog, ERROR_WIDTH, ERROR_HEIGHT, true))
        return;
    int32_t h = dialog->height;
    Dialog_AddLabel(dialog, 20, ERROR_LABEL_Y, text ? text : "", false);
    Dialog_AddButton(dialog, 30, h - 50, "Abort", 1);
    if (ignoreAllowed)
        Dialog_AddButton(dialog, 150, h - 50, "Ignore", 0);
    Dialog_Open(dialog, "Code Error...", callback, true);
}

void Dialog_Hide(CDialogWindow* dialog, int32_t result)
{
    // Dialog_Open and Dialog_ShowMessage read this flag after the pump to learn whether the box
    // was closed.
    dialog->visible = false;
    XUnmapWindow(dialog->display, dialog->window);
    XFlush(dialog->display);
    Dialog_ClearWidgets(dialog);
    DialogCallback callback = dialog->callback;
    // Cleared before the call, so a callback that opens another box keeps the new callback it
    // sets, and hiding twice does not answer twice.
    dialog->callback = nullptr;
    if (callback != nullptr)
        callback(result);
}
