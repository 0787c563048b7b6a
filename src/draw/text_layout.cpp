// Text layout: the text state, line breaking with its CR/LF pairs and word wrap, and measuring.
#include "draw/text_layout.h"

#include <cstring>

#include "core/console.h"
#include "core/memory_manager.h"
#include "core/support.h"
#include "core/text.h"
#include "draw/font.h"
#include "draw/text_draw.h"
#include "script/script.h"

// Holds the text state and turns a string into the lines that drawing and measuring share.
// Text_SelectFont resolves the stored index into the active font; Text_BreakLines then decodes the
// string into one buffer of code points and cuts it in place, writing zeros and recording where
// each line starts. The lines are pointers into that buffer and end with TextLines_Clear.
// Text_Width and Text_Height run the same breaking on a copy.
TextState g_TextState = {-1, 0, 0, nullptr};

namespace {

constexpr int32_t NO_WRAP_LIMIT = 10000000;
constexpr uint32_t LF = 10, CR = 13;

bool Text_IsBreak(uint32_t c)
{
    return c == LF || c == CR;
}

// CR LF and LF CR each count as one break; two equal codes are two breaks.
bool Text_IsPair(uint32_t first, uint32_t second)
{
    return (first == CR && second == LF) || (first == LF && second == CR);
}

// Starts in the inline array and doubles on the heap from there. The inline array is part of the
// list and must not be freed.
void TextLines_Append(TextLines* list, uint32_t* line)
{
    if (list->count == list->capacity) {
        if (list->capacity == 0) {
            list->lines = list->inlineLines;
            list->capacity = TEXT_INLINE_LINES;
        } else {
            const int32_t capacity = list->capacity * 2;
            uint32_t** grown = static_cast<uint32_t**>(
                MemoryManager::Alloc(sizeof(uint32_t*) * size_t(capacity), __FILE__, __LINE__, false));
            memcpy(grown, list->lines, sizeof(uint32_t*) * size_t(list->count));
            if (list->lines != list->inlineLines)
                MemoryManager::Free(list->lines);
            list->lines = grown;
            list->capacity = capacity;
        }
    }
    list->lines[list->count++] = line;
}

// A copy of the text for measuring: the line breaker writes into what it is given.
char* Text_Copy(const char* text)
{
    const size_t length = strlen(text) + 1;
    char* copy = static_cast<char*>(MemoryManager::Alloc(length, __FILE__, __LINE__, false));
    memcpy(copy, text, length);
    return copy;
}

} // namespace

void Text_SetFont(int32_t index)
{
    if (!Font_Exists(index)) {
        Font_Default();
        g_TextState.font = -1;
        return;
    }
    g_TextState.font = index;
}

int32_t Text_GetFont() { return g_TextState.font; }

// The unsigned cast makes a negative huge, so one comparison sends both -1 and 3 to 0.
void Text_SetHAlign(int32_t align) { g_TextState.halign = uint32_t(align) <= 2 ? align : 0; }
void Text_SetVAlign(int32_t align) { g_TextState.valign = uint32_t(align) <= 2 ? align : 0; }
int32_t Text_GetHAlign() { return g_TextState.halign; }
int32_t Text_GetVAlign() { return g_TextState.valign; }

// Looks the index up on each call, so a font gone since Text_SetFont falls back to the default.
CFontQM* Text_SelectFont()
{
    g_TextState.active = Font_Exists(g_TextState.font) ? Font_Data(g_TextState.font) : Font_Default();
    return g_TextState.active;
}

void Text_Reset()
{
    g_TextState.font = -1;
    g_TextState.halign = g_TextState.valign = 0;
}

// Zero counts as whitespace so that the word scan in Text_BreakLines stops at the terminator. The
// no-break spaces 0xA0 and 0x2007 are left out.
bool Text_IsWhitespace(uint32_t c)
{
    return c == 0 || (c >= 0x0A && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0x1680 || c == 0x180E
        || (c >= 0x2000 && c <= 0x2006) || (c >= 0x2008 && c <= 0x200D) || c == 0x2028 || c == 0x2029
        || c == 0x205F || c == 0x3000;
}

int32_t Font_CodePointCount(const uint32_t* text)
{
    int32_t n = 0;
    if (text != nullptr)
        while (text[n] != 0)
            n++;
    return n;
}

// Capacity 0 sends the next append back to the inline array, so a cleared list can be filled
// again.
void TextLines_Clear(TextLines* list)
{
    if (list->lines != list->inlineLines)
        MemoryManager::Free(list->lines);
    if (list->buffer != list->inlineCodes)
        MemoryManager::Free(list->buffer);
    list->count = list->capacity = 0;
    list->lines = nullptr;
    list->buffer = nullptr;
}

// start is the current line's first code, pos is where scanning resumes, and pair is the code last
// reached, kept to recognise the second half of a CR/LF pair.
void Text_BreakLines(char* text, int32_t width, TextLines* list)
{
    if (text == nullptr)
        return;
    TextLines_Clear(list);
    const int32_t n = String_HashToNewline(text);
    const size_t codes = size_t(n > 0 ? n : 0) + 2;
    if (codes <= size_t(TEXT_INLINE_CODES)) {
        // The codes are written below; only the two after them are read unwritten. Clearing the whole
        // buffer of a one-letter text cost more than laying it out.
        list->buffer = list->inlineCodes;
        list->buffer[codes - 2] = list->buffer[codes - 1] = 0;
    } else {
        list->buffer = static_cast<uint32_t*>(MemoryManager::Alloc(sizeof(uint32_t) * codes, __FILE__, __LINE__, true));
    }
    uint32_t* s = list->buffer;
    const char* read = text;
    for (int32_t i = 0; i < n; i++)
        s[i] = Utf8_Decode(&read);
    if (n < 1)
        return;
    s[n] = 0;
    CFontQM* font = g_TextState.active != nullptr ? g_TextState.active : Text_SelectFont();
    int32_t start = 0, pos = 0;
    uint32_t pair = s[0];
    const int32_t limit = width < 0 ? NO_WRAP_LIMIT : width;
    while (start < n) {
        if (limit == NO_WRAP_LIMIT) {
            int32_t i = pos;
            while (i < n && !Text_IsBreak(s[i])) {
                pair = s[i + 1];
                i++;
            }
            // Matches only when the scan took no step, since otherwise pair already equals s[i].
            // In a CR LF b, the CR ends the first line and the LF is then skipped instead of
            // making an empty one.
            if (Text_IsPair(pair, s[i])) {
                start++;
                pos = i + 1;
                continue;
            }
            pair = s[i];
            s[i] = 0;
            TextLines_Append(list, s + start);
            start = pos = i + 1;
            continue;
        }
        int32_t i = pos;
        while (i < n && s[i] == SPACE)
            i++;
        // Leading spaces are not summed, though they stay in the line because start has not moved.
        int64_t sum = 0;
        int32_t brk = i;
        if (i < n && limit > 0) {
            for (int32_t j = i;;) {
                if (Text_IsBreak(s[j])) {
                    brk = j;
                    break;
                }
                sum += font->GlyphAdvance(s[j]);
                pair = s[j + 1];
                j++;
                if (j >= n || sum >= limit) {
                    brk = j;
                    break;
                }
            }
        }
        if (Text_IsPair(pair, s[brk])) {
            start++;
            pos = brk + 1;
            continue;
        }
        // An overshooting code moves to the next line, an exact fit stays: with advances of 10,
        // limit 25 stops at 30 and goes back to two codes, while limit 20 stops at two.
        if (sum > limit)
            brk--;
        if (Text_IsBreak(s[brk])) {
            s[brk] = 0;
            TextLines_Append(list, s + start);
            start = pos = brk + 1;
            continue;
        }
        // Reached, for one, when the first code alone is wider than the limit. Lines already found
        // are kept; the rest of the text gets none.
        if (brk == start) {
            g_pLogConsole->Output("string \"%s\" with width %d - unable to fit\ncallstack - %s\n", text, limit,
                VM_GetCallStackText());
            break;
        }
        // The cut fell inside a word, so it goes back to the last space. With advances of 10 and
        // limit 40, "ab cd" stops before the d and becomes "ab" and "cd".
        if (brk != n && !Text_IsWhitespace(s[brk])) {
            const int32_t inside = brk;
            int32_t k = brk;
            while (k > start) {
                k--;
                if (s[k] == SPACE)
                    break;
            }
            brk = k;
            if (brk == start) {
                // A word wider than the limit stays whole.
                brk = inside;
                while (!Text_IsWhitespace(s[brk]))
                    brk++;
            }
        }
        bool visible = false;
        for (int32_t k = start; k < brk && !visible; k++)
            visible = !Text_IsWhitespace(s[k]);
        // Trailing whitespace is cut so that it does not count in the line's measured width; a
        // line of nothing but whitespace keeps it.
        if (visible) {
            int32_t k = brk;
            while (k > start && Text_IsWhitespace(s[k - 1]))
                k--;
            if (k < brk)
                s[k] = 0;
        }
        if (brk != start) {
            s[brk] = 0;
            TextLines_Append(list, s + start);
            start = pos = brk + 1;
        } else {
            start++;
            pos = start;
        }
    }
}

// The separation has no influence on the width, so that parameter stays unnamed.
int32_t Text_Width(const char* text, int32_t, int32_t width)
{
    if (text == nullptr)
        return 0;
    CFontQM* font = Text_SelectFont();
    char* copy = Text_Copy(text);
    TextLines lines;
    Text_BreakLines(copy, width, &lines);
    int32_t widest = 0;
    for (int32_t i = 0; i < lines.count; i++) {
        const int32_t w = font->TextWidth(lines.lines[i]);
        if (w > widest)
            widest = w;
    }
    TextLines_Clear(&lines);
    MemoryManager::Free(copy);
    return widest;
}

int32_t Text_Height(const char* text, int32_t sep, int32_t width)
{
    if (text == nullptr)
        return 0;
    CFontQM* font = Text_SelectFont();
    char* copy = Text_Copy(text);
    TextLines lines;
    Text_BreakLines(copy, width, &lines);
    const int32_t lineHeight = font->TextHeight(nullptr);
    if (sep < 0)
        sep = lineHeight;
    // The last line adds its own height, not a separation: line height 16, sep 20 and 3 lines give
    // 56. An empty text has no lines and gives 0.
    const int32_t height = lines.count >= 1 ? lineHeight + sep * (lines.count - 1) : 0;
    TextLines_Clear(&lines);
    MemoryManager::Free(copy);
    return height;
}
