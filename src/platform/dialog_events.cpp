// The dialog window's events: typing into the active field, pointer on the buttons and fields, focus,
// exposure, mapping and the close request; the caret's blinking.
#include "platform/dialog.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstring>

#include "core/console.h"
#include "platform/window.h"

// Edges belong to the widget.
static bool Dialog_Inside(const DialogWidget* widget, int32_t x, int32_t y)
{
    return x >= widget->x && x <= widget->x + widget->width && y >= widget->y && y <= widget->y + widget->height;
}

static DialogWidget* Dialog_WidgetAt(CDialogWindow* dialog, int32_t x, int32_t y)
{
    // Where widgets overlap, the one added first wins.
    for (int32_t i = 0; i < dialog->widgetCount; i++)
        if (Dialog_Inside(&dialog->widgets[i], x, y))
            return &dialog->widgets[i];
    return nullptr;
}

// The active field edits its caller's buffer, which the widget keeps as its text.
static char* Dialog_FieldBuffer(DialogWidget* field)
{
    return const_cast<char*>(field->text);
}

static bool Dialog_KeyTypes(KeySym symbol)
{
    // Printable Latin-1 symbols equal their ASCII codes; the keypad's have a range of their own,
    // so its digits need the second test.
    return (symbol >= 32 && symbol <= 126) || (symbol >= XK_KP_Space && symbol <= XK_KP_9);
}

static void Dialog_Key(CDialogWindow* dialog, XKeyEvent* key)
{
    // Without an active field, keys are dropped. Editing happens only at the end of the text:
    // typing appends, and Backspace and Delete both take off the last byte.
    DialogWidget* field = dialog->activeField;
    if (field == nullptr)
        return;
    char typed[10];
    KeySym symbol = 0;
    int n = XLookupString(key, typed, sizeof typed, &symbol, nullptr);
    char* text = Dialog_FieldBuffer(field);
    int32_t length = int32_t(std::strlen(text));
    // At 1021 bytes one more still fits; at 1022 the key is ignored.
    if (Dialog_KeyTypes(symbol) && n > 0 && length + n <= DIALOG_FIELD_MAX_TEXT) {
        std::memcpy(text + length, typed, size_t(n));
        length += n;
        // XLookupString does not terminate what it writes, so the end is set by hand.
        text[length] = '\0';
    } else if ((symbol == XK_BackSpace || symbol == XK_Delete) && length > 0) {
        text[--length] = '\0';
    }
    // The caret's place comes from the length and the scroll together, so both are brought up to
    // date before the field is drawn again.
    dialog->textLength = length;
    field->scroll = Dialog_FieldScroll(field, length);
    field->dirty = true;
}

static void Dialog_PointerDown(CDialogWindow* dialog, int32_t x, int32_t y)
{
    DialogWidget* widget = Dialog_WidgetAt(dialog, x, y);
    if (widget == nullptr)
        return;
    // A press only arms the button; the answer waits for the release in Dialog_PointerUp.
    if (widget->kind == DIALOG_BUTTON && !widget->pressed) {
        widget->pressed = true;
        widget->dirty = true;
    } else if (widget->kind == DIALOG_TEXT_FIELD && widget != dialog->activeField) {
        if (DialogWidget* old = dialog->activeField) {
            old->focus = false;
            old->dirty = true;
            // Must come before activeField and textLength change: Dialog_DrawCaret finds the old
            // caret through them.
            Dialog_DrawCaret(dialog, false);
        }
        dialog->activeField = widget;
        widget->focus = true;
        widget->dirty = true;
        dialog->textLength = int32_t(std::strlen(widget->text));
    }
}

// A release ends every press; only one over the pressed button answers. A release elsewhere leaves no
// button held, so coming back onto it later needs a new press.
static void Dialog_PointerUp(CDialogWindow* dialog, int32_t x, int32_t y)
{
    DialogWidget* widget = Dialog_WidgetAt(dialog, x, y);
    bool answer = widget != nullptr && widget->kind == DIALOG_BUTTON && widget->pressed;
    int32_t result = answer ? widget->result : 0;
    for (int32_t i = 0; i < dialog->widgetCount; i++) {
        DialogWidget* button = &dialog->widgets[i];
        if (button->kind == DIALOG_BUTTON && button->pressed) {
            button->pressed = false;
            button->dirty = true;
        }
    }
    // Comes last because hiding runs the callback: by then the result has been taken and no button
    // is left pressed.
    if (answer)
        Dialog_Hide(dialog, result);
}

static void Dialog_Motion(CDialogWindow* dialog, int32_t x, int32_t y)
{
    for (int32_t i = 0; i < dialog->widgetCount; i++) {
        DialogWidget* button = &dialog->widgets[i];
        if (button->kind != DIALOG_BUTTON)
            continue;
        bool inside = Dialog_Inside(button, x, y);
        if (inside != button->hover) {
            button->hover = inside;
            button->dirty = true;
        }
        // Leaving a held button drops the press, so dragging back onto it and letting go answers
        // nothing.
        if (button->pressed && !inside) {
            button->pressed = false;
            button->dirty = true;
        }
    }
}

static void Dialog_Focus(CDialogWindow* dialog, bool focused)
{
    dialog->focused = focused;
    if (dialog->activeField != nullptr && dialog->activeField->focus != focused) {
        dialog->activeField->focus = focused;
        dialog->activeField->dirty = true;
    }
    // Updates at once, so that the caret and the field's border follow the focus without waiting
    // for the next pass of the loop.
    Dialog_Update(dialog);
}

void Dialog_HandleEvent(CDialogWindow* dialog, XEvent* event)
{
    // Events still queued for a box already hidden (its map, its exposure, a late close request) must
    // neither draw it again nor answer a second time.
    if (!Dialog_IsEnabled(dialog) || !dialog->visible)
        return;
    switch (event->type) {
    case KeyPress:
        Dialog_Key(dialog, &event->xkey);
        break;
    case ButtonPress:
        Dialog_PointerDown(dialog, event->xbutton.x, event->xbutton.y);
        break;
    case ButtonRelease:
        Dialog_PointerUp(dialog, event->xbutton.x, event->xbutton.y);
        break;
    case MotionNotify:
        Dialog_Motion(dialog, event->xmotion.x, event->xmotion.y);
        break;
    case FocusIn:
    case FocusOut:
        Dialog_Focus(dialog, event->type == FocusIn);
        break;
    case Expose:
        // A count above zero means more exposures follow; painting waits for the last and then
        // covers them all.
        if (event->xexpose.count == 0)
            Dialog_DrawAll(dialog);
        break;
    case MapNotify:
        // The X server refuses the focus to a window that is not viewable, so this waits until the
        // window is mapped.
        XSetInputFocus(dialog->display, dialog->window, RevertToParent, CurrentTime);
        break;
    case ClientMessage:
        // A window manager's close request names its protocol in the first data item, so both
        // atoms must match. Closing answers 0, the same as NO and Cancel.
        if (event->xclient.message_type == g_Window.protocolsAtom
            && static_cast<unsigned long>(event->xclient.data.l[0]) == g_Window.deleteAtom) {
            g_pLogConsole->Output("Dialog Window closed\n");
            Dialog_Hide(dialog, 0);
        }
        break;
    default:
        break;
    }
}

void Dialog_Update(CDialogWindow* dialog)
{
    if (!Dialog_IsEnabled(dialog) || !dialog->visible)
        return;
    // Without the focus the caret is erased once and stays off.
    if (!dialog->focused) {
        if (dialog->caretOn)
            Dialog_DrawCaret(dialog, false);
        // The counter runs only while the window has the focus and a field is active. Set to 15,
        // it flips the caret on the fifteenth pass, when it reads 1.
        dialog->caretOn = false;
    } else if (dialog->activeField != nullptr && dialog->blinkCounter-- <= 1) {
        dialog->blinkCounter = DIALOG_BLINK_PASSES;
        dialog->caretOn = !dialog->caretOn;
        Dialog_DrawCaret(dialog, dialog->caretOn);
    }
    // Comes after the caret's state is settled, because a repainted text field draws its caret
    // from caretOn.
    for (int32_t i = 0; i < dialog->widgetCount; i++) {
        DialogWidget* widget = &dialog->widgets[i];
        if (widget->dirty) {
            Dialog_DrawWidget(dialog, widget);
            widget->dirty = false;
        }
    }
}
