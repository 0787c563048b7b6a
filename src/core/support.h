// Shared support routines: integer text, path directories, '#' line breaks, ds precision, powers of two.
#pragma once
#include <cstdint>

class ZyObjectBase;

// Writes value in base 2..36 (digits 0-9 then a-z) into buffer (34 bytes at least);
// another base writes the empty text. Returns buffer.
char* Common_IntToText(int32_t value, char* buffer, int base);

// New memory-manager text: path up to its last '/' or '\\', with that separator when keepSeparator
// is 1; empty when there is none. The caller frees it.
char* Path_GetDirectory(const char* path, uint8_t keepSeparator);

// The old '#' line-break rule of drawn text, in place: '#' becomes a line feed and "\#" becomes '#'.
// Left unchanged for a game file of the newer format. Returns the characters of the result (0 for null).
int String_HashToNewline(char* text);

// The epsilon of value comparisons inside data structures: 1e-08 at start, set to |precision|.
void DS_SetPrecision(double precision);
double DS_GetPrecision();

// Smallest power of two not below n; 0 for 0 and for n above 2^31.
uint32_t Support_NextPowerOfTwo(uint32_t n);
bool Support_NeedsByteSwap();

// The shared "[[Object]]" prototype of plain structs: made on first use, forgotten when a game ends.
extern ZyObjectBase* g_StructObjectPrototype;
