// Shared support routines: integer text, path directories, '#' line breaks, ds precision, powers of two,
// arrays of numbers and value texts for builtin results.
#pragma once
#include <cstdint>

struct RValue;

// Writes value in base 2..36 (digits 0-9 then a-z) into buffer (34 bytes at least);
// another base writes the empty text. Returns buffer.
char* Common_IntToText(int32_t value, char* buffer, int base);

// New memory-manager text: path up to its last '/' or '\\', with that separator when keepSeparator
// is 1; empty when there is none. The caller frees it.
char* Path_GetDirectory(const char* path, uint8_t keepSeparator);

// The old '#' line-break rule of drawn text, in place: '#' becomes a line feed and "\#" becomes '#'.
// Left unchanged for a game file of the newer format. Returns the characters of the result (0 for null).
int String_HashToNewline(char* text);

// ds_set_precision: the epsilon of value comparisons inside data structures becomes |precision|.
void DS_SetPrecision(double precision);

// Smallest power of two not below n; 0 for 0 and for n above 2^31.
uint32_t Support_NextPowerOfTwo(uint32_t n);
// Vertex data is stored in this platform's own byte order: never swapped.
bool Support_NeedsByteSwap();

// result becomes a new array of the count reals that follow (passed as doubles). Its old content is
// not released: callers pass a fresh result.
void ZyCreateArray(RValue* result, int count, ...);

// The value's text in a new memory-manager block of exactly its length + 1, built from a block of
// startSize bytes; stored in *text, which the caller frees.
void ZyValueToNewString(const RValue* value, int32_t startSize, char** text);
