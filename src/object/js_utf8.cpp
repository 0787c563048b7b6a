// The bounded UTF-8 walk that the string comparisons and the UTF-16 view share.
#include "object/js_utf8.h"

// Picks the sequence length from the lead byte, then folds in six bits per following byte. Each
// path moves the caller's position forward, so a loop over the text ends even on broken input.
uint32_t JS_Utf8_Next(const char* text, size_t length, size_t* position)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    size_t at = *position;
    uint32_t lead = bytes[at];
    size_t following;
    uint32_t code;
    if (lead < 0x80) {
        *position = at + 1;
        return lead;
    }
    if (lead >= 0xC0 && lead <= 0xDF) {
        following = 1;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        following = 2;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF7) {
        following = 3;
        code = lead & 0x07;
    } else {
        *position = at + 1;
        return JS_UTF8_REPLACEMENT;
    }
    // The remaining count includes the lead: a three-byte lead (following 2) with 2 bytes left is
    // cut short.
    if (length - at <= following) {
        *position = at + 1;
        return JS_UTF8_REPLACEMENT;
    }
    for (size_t i = 1; i <= following; i++)
        code = (code << 6) | (bytes[at + i] & 0x3F);
    *position = at + 1 + following;
    return code;
}
