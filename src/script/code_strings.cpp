// The text tables of string pushes.
#include "script/code_tables.h"

#include <cstring>

#include "core/text.h"

// Makes new RefStrings from string numbers, using either the game file's image or the debugger's
// texts, and finds the number of a given text. Until CodeStrings_SetTable has supplied an image,
// the game-string lookups find nothing.
VMStringTable g_VMStrings;
VMDebugStrings g_VMDebugStrings;

void CodeStrings_SetTable(const uint8_t* image, int64_t table, uint32_t count)
{
    g_VMStrings = VMStringTable{image, table, count};
}

RefString* CodeStrings_NewGameString(int32_t n)
{
    const VMStringTable& t = g_VMStrings;
    if (!t.image || n < 0 || uint32_t(n) >= t.count)
        return nullptr;
    uint32_t record;
    // The 4 skips the table's count, so string 2 has its offset at table + 12. Copying the bytes
    // avoids relying on their alignment.
    std::memcpy(&record, t.image + t.table + 4 + 4 * int64_t(n), 4);
    if (record == 0)
        return nullptr;
    // The offset leads to a 4-byte length, with the characters right behind it.
    return RefString_Create(reinterpret_cast<const char*>(t.image + record + 4));
}

int32_t CodeStrings_FindGameString(const char* text)
{
    const VMStringTable& t = g_VMStrings;
    if (!t.image || !text)
        return -1;
    for (uint32_t n = 0; n < t.count; n++) {
        uint32_t record;
        std::memcpy(&record, t.image + t.table + 4 + 4 * int64_t(n), 4);
        if (record != 0 && std::strcmp(reinterpret_cast<const char*>(t.image + record + 4), text) == 0)
            return int32_t(n);
    }
    return -1;
}

RefString* CodeStrings_NewDebugString(int32_t n)
{
    const VMDebugStrings& d = g_VMDebugStrings;
    if (n < 0 || n >= d.count || !d.texts || !d.texts[n])
        return RefString_Create("");
    return RefString_Create(d.texts[n]);
}
