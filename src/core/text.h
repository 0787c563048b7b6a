// Text: the string record, the shared one-byte strings and the string lock; UTF-8; values and
// numbers as text, and texts read as numbers.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/string_record.h"

// The shared string records of the one-byte texts, which text shown a letter at a time asks for every frame.

struct RefString;
struct RValue;

// The shared record of the one-byte text `byte` (below 128; 0 gives the empty text), or null above.
// The table holds a reference of its own that it never gives back, so a shared record's count stays
// above every holder's: no holder sees itself alone with it to write its text, and none frees it.
RefString* RefString_OneByte(uint32_t byte);
// A string value holding that shared record, for code that shows text a letter at a time; it is read
// or copied, never set. Null above 127.
const RValue* RefString_OneByteValue(uint32_t byte);

// The string lock: a second "MemoryManagerMutex", taken around the final release of a string record.

void RefString_InitLock();
void RefString_Lock();
void RefString_Unlock();

// Zero-ended UTF-8 text, one code point at a time: decode, encode, count, compare, search.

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

// Value to text: the one routine every printer of values uses, and the growable texts built on it.

class CInstance;

// Deeper containers print their recursion warning instead of their content.
constexpr int VALUE_TEXT_MAX_NESTING = 256;

// Raised by one while an array or a struct is being written; nested strings print in double quotes.
extern int32_t g_ValueTextNesting;

// A text buffer: cursor at the terminating NUL of the memory-manager block base of capacity bytes
// (base may start null). Appends bytes, growing the block to max(2 x capacity, used + n + 2).
void TextBuffer_Append(char** cursor, char** base, int32_t* capacity, const char* text, size_t n);
// A number's text ("NaN", a whole number without fraction, else two decimals) in text, which holds
// every double's; answers its length.
constexpr size_t VALUE_TEXT_NUMBER_SIZE = 400;
size_t ValueText_FormatNumber(char (&text)[VALUE_TEXT_NUMBER_SIZE], double x);
// Appends the value's text.
void RValue_AppendText(char** cursor, char** base, int32_t* capacity, const RValue* value);
// The value's text in a new memory-manager block of at least `capacity` bytes, which the caller frees;
// never null. capacityOut, when given, receives the block's final size.
char* RValue_ToNewText(const RValue* value, int32_t capacity = 16, int32_t* capacityOut = nullptr);

struct StringBuilder {
    char* text; // memory-manager block, null while empty
    int32_t capacity;
    int32_t length;
};

// Appends text (null appends nothing). When it does not fit with its NUL, the capacity grows to
// 3/2 of itself, or of (length + n + 1) when that is larger; a text past 2^31 - 1 bytes ends the
// process through the memory manager's out-of-memory report.
void StringBuilder_AppendText(StringBuilder* builder, const char* text);
// An undefined value raises "unable to add undefined to a string" and appends nothing.
void StringBuilder_AppendValue(StringBuilder* builder, const RValue* value);
// The text so far ("" while empty).
const char* StringBuilder_Text(const StringBuilder* builder);
void StringBuilder_Free(StringBuilder* builder);

// The "toString" of function values: "function", then a space and the name when the function has one.
void Method_ToString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Doubles as decimal text: correctly rounded digits (shortest or n significant) and their layout.

// Digits of 0.d1d2...dk x 10^decpt for significand x 2^exponent (significand non-zero, below 2^53).
// Mode 0: the shortest digits that read back to the same double; mode 2: ndigits significant digits,
// nearest. No leading or trailing zeros. Returns the digit string, which lives inside work.
enum { DTOA_DIGITS_SIZE = 808 };
const char* Dtoa_Digits(uint64_t significand, int exponent, int mode, int ndigits, char* work, int* k, int* decpt);

// Writes the text of the digits (decimal point or exponent form); returns the NUL written,
// or null, writing nothing, when the text does not fit in size bytes.
char* Dtoa_Layout(char* buffer, const char* digits, int k, int decpt, bool negative, int size);

// Shortest round-trip text when ndigits <= 0, else ndigits significant digits. Returns the NUL
// written, or null when size is below max(ndigits, 0) + 10 or the text does not fit.
char* Dtoa_Format(char* buffer, const double* x, int ndigits, int size);

// Values read as numbers by the script-object rules: texts with white space, hexadecimal and the infinities.

// The NaN that conversions produce.
constexpr uint64_t JS_NOT_A_NUMBER_BITS = 0x7fffffffffffffffULL;

double NumberConvert_NotANumber();
// White space of number texts: 9-13, 32, U+00A0, U+2028, and from U+00A1 every code point of
// category Zs, Zl, Zp, Cc, Cf, Cs, Co or Mc.
bool NumberConvert_IsWhiteSpace(int32_t codePoint);
// out (holding nothing) becomes the number the text spells: a real, or an int64 for hexadecimal
// texts outside the int32 range or when wide is set. Never fails.
void NumberConvert_TextToNumberValue(RValue* out, const char* text, bool wide);
// The same as a double (an int64 result converted).
double NumberConvert_TextToNumber(const char* text);
// F_JS_ToNumber as a double: NaN when the conversion fails or an exception propagates.
double NumberConvert_ValueToNumber(const RValue* value);
// out becomes a real (or an int64 for some hexadecimal texts); 0 done, 1 failed, 2 an exception
// propagates. Objects go through their primitive hook (their own, else their nearest prototype's:
// instances give their id); an object without one fails.
int F_JS_ToNumber(RValue* out, const RValue* value, int wide);
