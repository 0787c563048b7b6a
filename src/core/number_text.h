// Doubles as decimal text: correctly rounded digits (shortest or n significant) and their layout.
#pragma once
#include <cstdint>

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
