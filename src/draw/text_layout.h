// Text layout: the text state (font, alignments) and line breaking.
#pragma once
#include <cstdint>

class CFontQM;

struct TextState {
    int32_t font;   // -1: the default font
    int32_t halign; // 0 left, 1 centre, 2 right
    int32_t valign; // 0 top, 1 middle, 2 bottom
    CFontQM* active;
};

extern TextState g_TextState;

// Lines of one text: pointers into one owned code-point buffer, each line ended by a 0 written into it.
// A short text's lines and code points stay in the record itself, so a text drawn a character at a time
// allocates nothing; the record is not copied while it holds lines. The inline arrays start unset
// (filled before they are read): clearing them cost more than laying out a one-letter text.
constexpr int32_t TEXT_INLINE_LINES = 4;
constexpr int32_t TEXT_INLINE_CODES = 64;
struct TextLines {
    int32_t count = 0;
    int32_t capacity = 0;
    uint32_t** lines = nullptr;
    uint32_t* buffer = nullptr;
    uint32_t* inlineLines[TEXT_INLINE_LINES];
    uint32_t inlineCodes[TEXT_INLINE_CODES];
};

void Text_SetFont(int32_t index);
int32_t Text_GetFont();
void Text_SetHAlign(int32_t align);
void Text_SetVAlign(int32_t align);
int32_t Text_GetHAlign();
int32_t Text_GetVAlign();
// The active font: the current one when it exists, else the default font.
CFontQM* Text_SelectFont();
// Back to the default font and left/top alignment.
void Text_Reset();

bool Text_IsWhitespace(uint32_t codePoint);
// The number of code points before the terminating 0; 0 for null.
int32_t Font_CodePointCount(const uint32_t* text);

// Breaks text (rewritten in place: '#' handling of older game files, so callers pass a copy) into lines,
// measuring with the active font; width < 0 does not wrap. A null text leaves the list as it was.
void Text_BreakLines(char* text, int32_t width, TextLines* list);
void TextLines_Clear(TextLines* list);
