// The ds text of maps: the binary form written and read, and the old colon form read.
#include <cstring>

#include "core/memory_manager.h"
#include "data/ds_map.h"
#include "data/ds_text.h"
#include "data/stream.h"

void CDS_Map::Write(char** out)
{
    CStream stream;
    Stream_Init(&stream, 0);
    Stream_WriteInteger(&stream, 403);
    Stream_WriteInteger(&stream, Size());
    // Key, then value, of every entry in walk order.
    VisitHeld([](RValue* value, void* context) { DsText_WriteValue(static_cast<CStream*>(context), value); }, &stream);
    *out = DsText_Finish(&stream);
}

static bool DsText_EndsField(char c)
{
    return c == '\0' || c == ',' || c == ':';
}

// One field of the colon form, from *p to its end: a text of hex digit pairs, or the double whose
// bytes the first 16 digits give from the most significant down. *p is left on the character after it.
static void DsText_ReadColonField(const char** p, bool isText, RValue* out)
{
    const char* start = *p;
    const char* end = start;
    while (!DsText_EndsField(*end))
        ++end;
    *p = end;
    if (isText) {
        size_t pairs = 0;
        while (start + 2 * pairs + 1 < end && Stream_HexDigit(start[2 * pairs]) >= 0
               && Stream_HexDigit(start[2 * pairs + 1]) >= 0)
            ++pairs;
        char* text = static_cast<char*>(MemoryManager::Alloc(pairs + 1, __FILE__, __LINE__, true));
        for (size_t i = 0; i < pairs; ++i)
            text[i] = static_cast<char>(Stream_HexDigit(start[2 * i]) << 4 | Stream_HexDigit(start[2 * i + 1]));
        RValue_InitString(out, text);
        MemoryManager::Free(text);
        return;
    }
    uint64_t bits = 0;
    for (int i = 0; i < 16 && start + i < end && Stream_HexDigit(start[i]) >= 0; ++i)
        bits |= static_cast<uint64_t>(Stream_HexDigit(start[i])) << (60 - 4 * i);
    out->flags = 0;
    out->kind = VALUE_REAL;
    std::memcpy(&out->real, &bits, 8);
}

// Records of flags, a skipped character, key, separator, value and terminator; equal keys are all kept.
static void DsText_ReadColonMap(CDS_Map* map, const char* p)
{
    while (*p) {
        int flags = *p++;
        if (!*p++)
            return; // cut short before the key
        RValue key{}, value{};
        DsText_ReadColonField(&p, (flags & 1) != 0, &key);
        if (!*p) {
            RValue_Release(&key); // cut short before the value
            return;
        }
        ++p;
        DsText_ReadColonField(&p, (flags & 2) != 0, &value);
        map->AddUnchecked(&key, &value);
        RValue_Release(&key);
        RValue_Release(&value);
        if (!*p)
            return;
        ++p; // the terminator
    }
}

bool CDS_Map::Read(const char* text, bool legacy)
{
    (void)legacy; // maps have no legacy form
    Clear();
    if (!text || !text[0] || !text[1])
        return false;
    if (text[1] == ':') {
        DsStoreContext context(this);
        DsText_ReadColonMap(this, text);
        return true;
    }
    CStream stream;
    int32_t mode = DsText_Open(&stream, text, 400, false);
    int32_t count = Stream_ReadInteger(&stream);
    bool ok = mode >= 0 && DsText_CountFits(&stream, int64_t(count) * 2);
    for (int32_t i = 0; ok && i < count; ++i) {
        RValue key{}, value{};
        ok = DsText_ReadValue(&key, &stream, mode) && DsText_ReadValue(&value, &stream, mode);
        if (ok)
            Add(&key, &value);
        RValue_Release(&key);
        RValue_Release(&value);
    }
    Stream_Free(&stream);
    if (!ok)
        Clear();
    return ok;
}
