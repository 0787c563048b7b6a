// Zero-ended UTF-8 text, one code point at a time: decode, encode, count, compare, search.
#pragma once
#include <cstdint>

// The lead byte alone decides a character's length and nothing is validated, so any bytes decode to
// some code point. Every function stops at the terminator: a sequence cut short by it is one
// character, decoded from the bytes present (the missing ones count as zero bits).

// The character at *text; *text moves past it (not past the terminator, which decodes as 0).
uint32_t Utf8_Decode(const char** text);
uint32_t Utf8_DecodeAt(const char* text);
// Writes 1-4 bytes (no terminator) at *out and moves *out past them.
void Utf8_Encode(char** out, uint32_t codePoint);
int32_t Utf8_EncodedLength(uint32_t codePoint);
// Characters before the terminator.
int32_t Utf8_Length(const char* text);
// The difference of the first unequal code points (an ended text reads 0); 0 when equal.
int32_t Utf8_Compare(const char* a, const char* b);
// As Utf8_Compare, but characters tolower folds together are equal; the result is still the
// difference of the unfolded code points.
int32_t Utf8_CompareNoCase(const char* a, const char* b);
// Compares at most n characters: 0 once n agree.
int32_t Utf8_CompareN(const char* a, const char* b, int32_t n);
// The first position in text where sub occurs, or null; an empty sub is at the first position of a
// non-empty text.
const char* Utf8_Find(const char* text, const char* sub);
// The last position holding c1 or c2, the terminator included, or null.
const char* Utf8_FindLastOf(const char* text, char c1, char c2);
// A new memory-manager copy keeping only the characters below 128; null for a null or empty text.
char* Utf8_ToAscii(const char* text);
// A new memory-manager byte copy of the text with its terminator; null for null.
char* Utf8_Copy(const char* text);
