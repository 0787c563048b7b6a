// The table of virtual keys: screen rectangles that press a key while they are touched.
#include "platform/virtual_keys.h"

#include <cstring>

VirtualKey VirtualKeyTable[VIRTUAL_KEY_COUNT];

// least real: the input pass will test each step's touches, in GUI coordinates, against the keys in use.
void VirtualKeys_Init()
{
    std::memset(VirtualKeyTable, 0, sizeof VirtualKeyTable);
    for (int32_t i = 0; i < VIRTUAL_KEY_COUNT; i++)
        VirtualKeyTable[i].slot = static_cast<int16_t>(i);
}
