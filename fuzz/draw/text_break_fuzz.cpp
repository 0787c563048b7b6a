// Line breaking over any bytes as UTF-8: the first four bytes pick the width (-1 to 10^7) and the
// '#' rule, the rest is the text; every line must lie in the code-point buffer and end in it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/run_state.h"
#include "draw/text_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    uint32_t pick;
    memcpy(&pick, data, 4);
    const int32_t width = int32_t(pick % 10000002u) - 1;
    GameData_NewFormat = (pick & 0x80000000u) != 0;
    std::vector<char> text(data + 4, data + size);
    text.push_back('\0');
    TextLines lines = {};
    Text_SelectFont();
    Text_BreakLines(text.data(), width, &lines);
    volatile uint32_t sum = 0;
    for (int32_t i = 0; i < lines.count; i++)
        for (const uint32_t* c = lines.lines[i]; *c != 0; c++)
            sum = sum + *c;
    TextLines_Clear(&lines);
    return 0;
}
