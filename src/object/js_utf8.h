// The bounded UTF-8 walk that the string comparisons and the UTF-16 view share.
#pragma once
#include <cstddef>
#include <cstdint>

// The code point replacing a sequence that cannot be decoded.
inline constexpr uint32_t JS_UTF8_REPLACEMENT = 0xFFFD;

// Decodes the code point at *position of text (length bytes) and moves *position past it; never
// reads at or beyond length. A lead byte below 0x80 is one byte; 0xC0-0xDF, 0xE0-0xEF and 0xF0-0xF7
// start sequences of two, three and four bytes whose following bytes give their low six bits. A
// following byte as a lead (0x80-0xBF), a lead from 0xF8, or a sequence the end cuts short gives
// U+FFFD and moves one byte. The caller keeps *position below length.
uint32_t JS_Utf8_Next(const char* text, size_t length, size_t* position);
