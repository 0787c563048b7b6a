// Counting 32-bit code-point strings.
#include "platform/text_code_points.h"

// Steps through the array to its first 0: {65, 66, 0} gives 2.
int32_t Font_CodePointCount(const int32_t* codePoints)
{
    int32_t count = 0;
    if (codePoints)
        while (codePoints[count] != 0)
            count++;
    return count;
}
