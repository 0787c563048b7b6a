// Base64 text coding (RFC 4648, standard alphabet, "=" padding).
#pragma once
#include <cstdint>

// Writes the text and a NUL into out, which holds 4 characters per started group of 3 bytes and the NUL.
void Base64_Encode(const void* bytes, int32_t count, char* out);
// Decodes from the start of the text up to the first "=" or the first character outside the alphabet
// into out (capacity bytes, never passed). With terminate, a NUL follows the bytes when it fits before
// the last byte of the capacity. Answers the number of bytes written, the NUL not counted.
int32_t Base64_Decode(const char* text, int32_t capacity, uint8_t* out, bool terminate);
// The bytes the text decodes to: 3 for each group of 4 before the last, and the valid characters of
// the last group after its first.
int32_t Base64_DecodedLength(const char* text);
