// Counting 32-bit code-point strings, as the text layout and the keyboard string hold them.
#pragma once
#include <cstdint>

// The number of code points before the terminating 0; 0 for null.
int32_t Font_CodePointCount(const int32_t* codePoints);
