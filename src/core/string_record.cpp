// String records: creation, counting, the final release and the string value operations.
#include "core/string_record.h"

#include <cstddef>
#include <cstring>

#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "core/text.h"

// Builds string records in two layouts: RefString_Create gives the text its own block,
// RefString_CreateInline puts it right behind the record, and RefString_ReleaseLast tells them
// apart by address to decide what to free. The value operations store such records in an RValue,
// which then holds one reference. Texts of one byte below 128 can come from a static table that is
// filled on first use.
static char* StringRecord_CopyBytes(const char* text, size_t length)
{
    char* copy = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, false));
    // The extra byte is the NUL, so text must be terminated at exactly this length.
    std::memcpy(copy, text, length + 1);
    return copy;
}

void RefString_Init(RefString* record, const char* text)
{
    record->count = 1;
    // Null and "" stay distinct: "" gets a one-byte block holding just the NUL.
    if (!text) {
        record->text = nullptr;
        record->length = 0;
        return;
    }
    size_t length = std::strlen(text);
    record->text = StringRecord_CopyBytes(text, length);
    record->length = static_cast<int32_t>(length);
}

RefString* RefString_Create(const char* text)
{
    RefString* record = static_cast<RefString*>(MemoryManager::Alloc(sizeof(RefString), __FILE__, __LINE__, false));
    RefString_Init(record, text);
    return record;
}

RefString* RefString_CreateInline(size_t length)
{
    void* block = MemoryManager::Alloc(sizeof(RefString) + length + 1, __FILE__, __LINE__, false);
    if (!block)
        return nullptr;
    RefString* record = static_cast<RefString*>(block);
    record->text = reinterpret_cast<char*>(record + 1);
    record->text[length] = '\0';
    record->count = 1;
    record->length = static_cast<int32_t>(length);
    return record;
}

namespace {

constexpr uint32_t ONE_BYTE_TEXTS = 128;

// The text follows its record, as in a record made by RefString_CreateInline.
struct OneByteString {
    RefString record;
    char text[8];
};

// RefString_IsInline compares the text pointer with record + 1, so padding between the two members
// would make these records look like ones with a separate text block.
static_assert(offsetof(OneByteString, text) == sizeof(RefString), "a shared text reads as an inline one");

OneByteString s_oneByte[ONE_BYTE_TEXTS];
// The table's own hold on each record.
RValue s_oneByteValues[ONE_BYTE_TEXTS];
bool s_oneByteReady;

void OneByte_Fill()
{
    for (uint32_t b = 0; b < ONE_BYTE_TEXTS; b++) {
        OneByteString& one = s_oneByte[b];
        one.text[0] = char(b);
        one.text[1] = '\0';
        one.record.text = one.text;
        // This reference belongs to the s_oneByteValues entry. As long as other holders give back
        // only what they took, the count stays above zero and this static storage never reaches
        // MemoryManager::Free.
        one.record.count = 1;
        // Entry 0 holds the NUL itself, so it reads as the empty text.
        one.record.length = b ? 1 : 0;
        s_oneByteValues[b].str = &one.record;
        s_oneByteValues[b].flags = 0;
        s_oneByteValues[b].kind = VALUE_STRING;
    }
    s_oneByteReady = true;
}

}  // namespace

RefString* RefString_OneByte(uint32_t byte)
{
    const RValue* value = RefString_OneByteValue(byte);
    return value ? value->str : nullptr;
}

const RValue* RefString_OneByteValue(uint32_t byte)
{
    if (byte >= ONE_BYTE_TEXTS)
        return nullptr;
    if (!s_oneByteReady)
        OneByte_Fill();
    return &s_oneByteValues[byte];
}

void RefString_ReleaseLast(RefString* record)
{
    RefString_Lock();
    // RefString_Release comes here without lowering the count, so this is the decrement for the
    // last reference.
    if (--record->count == 0) {
        // An inline text lies inside the record's own block and goes with it; only a separate text
        // is a block to free.
        if (record->text && !RefString_IsInline(record))
            MemoryManager::Free(record->text);
        record->text = nullptr;
        record->length = 0;
        MemoryManager::Free(record);
    }
    RefString_Unlock();
}

void RValue_SetString(RValue* value, const char* text)
{
    // The new record comes first: text may be the value's own current text.
    RefString* record = RefString_Create(text);
    RValue_Release(value);
    value->str = record;
    value->kind = VALUE_STRING;
}

// Unlike RValue_SetString, releases nothing, so a reference the value already held would be lost;
// meant for a value that holds none.
void RValue_InitString(RValue* value, const char* text)
{
    value->str = RefString_Create(text);
    value->kind = VALUE_STRING;
}

// A null record is accepted and leaves a string value without a record.
void RValue_SetStringRecord(RValue* value, RefString* record)
{
    // Raised before the release, so a value that already holds the record keeps it alive.
    if (record)
        RefString_AddRef(record);
    RValue_Release(value);
    value->str = record;
    value->kind = VALUE_STRING;
}

char* String_Concat(const char* a, const char* b)
{
    // One null side counts as empty, so "ab" and null give a new "ab"; two nulls give null.
    if (!a && !b)
        return nullptr;
    size_t la = a ? std::strlen(a) : 0;
    size_t lb = b ? std::strlen(b) : 0;
    char* result = static_cast<char*>(MemoryManager::Alloc(la + lb + 1, __FILE__, __LINE__, false));
    if (la)
        std::memcpy(result, a, la);
    if (lb)
        std::memcpy(result + la, b, lb);
    result[la + lb] = '\0';
    return result;
}

char* ZyStrDup(const char* text)
{
    return text ? StringRecord_CopyBytes(text, std::strlen(text)) : nullptr;
}

int String_BoundedLength(const void* bytes, int limit)
{
    // Stops a negative limit from turning into a huge size_t in the cast below.
    if (limit <= 0)
        return 0;
    // Looks at no more than limit bytes, so they need no NUL: "abc" gives 3 with limit 8 and 2
    // with limit 2.
    const void* nul = std::memchr(bytes, 0, static_cast<size_t>(limit));
    return nul ? static_cast<int>(static_cast<const char*>(nul) - static_cast<const char*>(bytes)) : limit;
}
