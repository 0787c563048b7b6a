// Drawing the dialog's widgets, with the line wrapping of its labels.
#include "platform/dialog.h"

#include <cstring>

// Paints the dialog's widgets with Xlib and breaks label text into lines. Dialog_DrawAll clears
// the window and paints the whole list, while Dialog_DrawWidget repaints one widget through the
// routine for its kind. The routines share one graphics context, so each sets its own foreground
// colour before it draws. Text positions are baselines, as XDrawString expects, and the layout
// reads the dialog's current width and the loaded font.
constexpr unsigned long BUTTON_FACE = 0xC0C0C0;
constexpr unsigned long BUTTON_PRESSED = 0xDD4814;
constexpr unsigned long BUTTON_HOVER_BORDER = 0x40;
constexpr unsigned long TEXT_COLOUR = 0;
constexpr unsigned long FIELD_FACE = 0xFFFFFF;
constexpr unsigned long FIELD_FOCUS_BORDER = 0x80;
// A masked field draws at most this many '*'.
constexpr int32_t MASK_LIMIT = 511;

static bool Dialog_IsLineBreak(char c)
{
    return c == '\r' || c == '\n';
}

static bool Dialog_IsWrapPoint(char c)
{
    return c == ' ' || c == ',' || c == '.';
}

// Looks at a window of perLine characters from the position: a line break inside it ends the line,
// else the last wrap point does. With 10 a line, "Save the file now" gives [0, 9) "Save the " and
// then [9, 17) "file now".
bool Dialog_NextLabelLine(const char* text, int32_t perLine, int32_t* position, DialogLine* line)
{
    int32_t length = int32_t(std::strlen(text));
    int32_t at = *position;
    if (at >= length)
        return false;
    // At least one character a line, so that each call moves the position on and the caller's loop
    // ends.
    if (perLine < 1)
        perLine = 1;
    if (at == 0 && length <= perLine) {
        *line = DialogLine{0, length};
        *position = length;
        return true;
    }
    int32_t take = length - at < perLine ? length - at : perLine;
    for (int32_t i = at; i < at + take; i++) {
        if (Dialog_IsLineBreak(text[i])) {
            *line = DialogLine{at, i - at};
            // A run of breaks counts as one, so blank lines in the text are not drawn. The
            // terminator is no line break and stops the loop.
            while (Dialog_IsLineBreak(text[i]))
                i++;
            *position = i;
            return true;
        }
    }
    int32_t end = at + take;
    // Only a line with more text after it is moved back to a wrap point, which stays at its end. A
    // word longer than the line has none and is cut at perLine.
    if (length - at > take) {
        for (int32_t i = at + take - 1; i >= at; i--) {
            if (Dialog_IsWrapPoint(text[i])) {
                end = i + 1;
                break;
            }
        }
    }
    *line = DialogLine{at, end - at};
    *position = end;
    return true;
}

static int32_t Dialog_LabelStart(const CDialogWindow* dialog, const DialogWidget* label)
{
    if (!label->centred)
        return label->x;
    // In a dialog 480 wide, a label 180 wide starts at 240 - 90 = 150. One 600 wide would start at
    // -60 and is held at 20.
    int32_t start = int32_t(float(dialog->width) * 0.5f - float(label->width / 2));
    return start > 20 ? start : 20;
}

int32_t Dialog_LabelCharsPerLine(const CDialogWindow* dialog, const DialogWidget* label)
{
    // Leaves 20 pixels free at the right, and as many at the left of a centred label: 480 - 40 =
    // 440 pixels hold 48 characters.
    int32_t usable = label->centred ? dialog->width - 40 : dialog->width - (label->x + 20);
    return usable / DIALOG_CHAR_WIDTH;
}

static void Dialog_DrawLabel(CDialogWindow* dialog, const DialogWidget* label)
{
    Display* display = dialog->display;
    XSetForeground(display, dialog->gc, TEXT_COLOUR);
    int32_t start = Dialog_LabelStart(dialog, label);
    int32_t y = label->y;
    int32_t position = 0;
    int32_t perLine = Dialog_LabelCharsPerLine(dialog, label);
    // A text that fits stands at the label's start, measured in the font's own widths; wrapped lines
    // are placed by the fixed 9 pixels a character.
    bool wrapped = int32_t(std::strlen(label->text)) > perLine;
    DialogLine line;
    while (Dialog_NextLabelLine(label->text, perLine, &position, &line)) {
        int32_t x = label->centred && wrapped ? int32_t(float(dialog->width - DIALOG_CHAR_WIDTH * line.length) * 0.5f) : start;
        XDrawString(display, dialog->window, dialog->gc, x, y, label->text + line.start, line.length);
        y += dialog->font->ascent + dialog->font->descent;
    }
}

static void Dialog_DrawButton(CDialogWindow* dialog, const DialogWidget* button)
{
    Display* display = dialog->display;
    GC gc = dialog->gc;
    XSetForeground(display, gc, button->pressed ? BUTTON_PRESSED : BUTTON_FACE);
    XFillRectangle(display, dialog->window, gc, button->x, button->y, unsigned(button->width), unsigned(button->height));
    XSetForeground(display, gc, button->hover ? BUTTON_HOVER_BORDER : 0);
    // XDrawRectangle reaches one pixel past the filled area at the right and bottom, so the border
    // also covers x + width and y + height.
    XDrawRectangle(display, dialog->window, gc, button->x, button->y, unsigned(button->width), unsigned(button->height));
    int length = int(std::strlen(button->text));
    int32_t textWidth = XTextWidth(dialog->font, button->text, length);
    XSetForeground(display, gc, TEXT_COLOUR);
    XDrawString(display, dialog->window, gc, button->x + (button->width - textWidth) / 2,
        button->y + (button->height + dialog->font->ascent) / 2, button->text, length);
}

void Dialog_DrawCaret(CDialogWindow* dialog, bool on)
{
    const DialogWidget* field = dialog->activeField;
    if (field == nullptr)
        return;
    // Counts from textLength, not from the text itself, so whoever edits or switches the field
    // must update it first. Five characters unscrolled in a field at x 20 put the caret at 20 + 4
    // + 45 = 69.
    int32_t x = field->x + 4 + DIALOG_CHAR_WIDTH * (dialog->textLength - field->scroll);
    XSetForeground(dialog->display, dialog->gc, on ? TEXT_COLOUR : FIELD_FACE);
    XDrawLine(dialog->display, dialog->window, dialog->gc, x, field->y + 2, x, field->y + 27);
}

static void Dialog_DrawTextField(CDialogWindow* dialog, const DialogWidget* field)
{
    Display* display = dialog->display;
    GC gc = dialog->gc;
    XSetForeground(display, gc, FIELD_FACE);
    XFillRectangle(display, dialog->window, gc, field->x, field->y, unsigned(field->width), unsigned(field->height));
    XSetForeground(display, gc, field->focus ? FIELD_FOCUS_BORDER : 0);
    XDrawRectangle(display, dialog->window, gc, field->x, field->y, unsigned(field->width), unsigned(field->height));
    int32_t length = int32_t(std::strlen(field->text));
    // Held within the text, so that the pointer passed to XDrawString never starts past the
    // terminator.
    int32_t scroll = field->scroll < length ? field->scroll : length;
    int32_t shown = (field->width - 8) / DIALOG_CHAR_WIDTH;
    if (length - scroll < shown)
        shown = length - scroll;
    int32_t y = field->y + (field->height + dialog->font->ascent) / 2;
    XSetForeground(display, gc, TEXT_COLOUR);
    if (field->masked) {
        char stars[MASK_LIMIT];
        std::memset(stars, '*', sizeof stars);
        // The count is capped at the size of the array, which has no terminator.
        XDrawString(display, dialog->window, gc, field->x + 4, y, stars, shown < MASK_LIMIT ? shown : MASK_LIMIT);
    } else if (shown > 0) {
        XDrawString(display, dialog->window, gc, field->x + 4, y, field->text + scroll, shown);
    }
    // Filling the field has wiped the caret, so it is put back when it is in its visible phase.
    if (field == dialog->activeField && dialog->caretOn)
        Dialog_DrawCaret(dialog, true);
}

void Dialog_DrawWidget(CDialogWindow* dialog, DialogWidget* widget)
{
    if (widget->kind == DIALOG_BUTTON)
        Dialog_DrawButton(dialog, widget);
    else if (widget->kind == DIALOG_TEXT_FIELD)
        Dialog_DrawTextField(dialog, widget);
    else if (widget->kind == DIALOG_LABEL)
        Dialog_DrawLabel(dialog, widget);
}

void Dialog_DrawAll(CDialogWindow* dialog)
{
    XClearWindow(dialog->display, dialog->window);
    for (int32_t i = 0; i < dialog->widgetCount; i++) {
        Dialog_DrawWidget(dialog, &dialog->widgets[i]);
        // Already painted here, so the next Dialog_Update need not repeat it.
        dialog->widgets[i].dirty = false;
    }
}
