// Texts read as numbers and bools: a leading number counts, leading blanks and a trailing rest are allowed.
#pragma once
#include <cstdint>

// False, leaving out as it was, when no character could be read as a number (or for a null text).
bool TryParseReal(const char* text, double* out);
bool TryParseInt32(const char* text, int32_t* out); // the long value cut to 32 bits
bool TryParseInt64(const char* text, int64_t* out);
// A leading number is true above 0.5; otherwise "true" or "false" in any letter case.
bool TryParseBool(const char* text, bool* out);

// On failure: *failed = true, result 0, and with `report` a runtime error naming the text.
double StringToReal(const char* text, bool report, bool* failed);
bool StringToBool(const char* text, bool report, bool* failed);
int64_t StringToInt64(const char* text, bool report, bool* failed);

