// The UTF-16 copy of a string that the index-based string methods count positions in.
#include "object/js_utf16_string.h"

#include <cstring>

#include "core/memory_manager.h"
#include "core/text.h"
#include "object/js_utf8.h"

C_UTF16String::C_UTF16String(const char* text) : data(nullptr), length(0), characters(nullptr)
{
    size_t bytes = text ? std::strlen(text) : 0;
    uint32_t units = 0;
    for (size_t at = 0; at < bytes;) {
        uint32_t code = JS_Utf8_Next(text, bytes, &at);
        if (code == 0)
            break;
        units += code > 0xFFFF ? 2 : 1;
    }
    if (units == 0)
        return;
    data = static_cast<uint16_t*>(MemoryManager::Alloc(size_t{units} * 2, __FILE__, __LINE__, true));
    length = units;
    uint32_t out = 0;
    for (size_t at = 0; at < bytes && out < units;) {
        uint32_t code = JS_Utf8_Next(text, bytes, &at);
        if (code == 0)
            break;
        if (code > 0xFFFF) {
            data[out++] = static_cast<uint16_t>(0xD800 | (((code - 0x10000) >> 10) & 0x3FF));
            data[out++] = static_cast<uint16_t>(0xDC00 | (code & 0x3FF));
        } else {
            data[out++] = static_cast<uint16_t>(code);
        }
    }
}

void* C_UTF16String::operator new(size_t size)
{
    return MemoryManager::Alloc(size, __FILE__, __LINE__, false);
}

void C_UTF16String::operator delete(void* block)
{
    MemoryManager::Free(block);
}

C_UTF16String::~C_UTF16String()
{
    if (characters) {
        for (uint32_t i = 0; i < length; i++)
            if (characters[i])
                RefString_Release(characters[i]);
        MemoryManager::Free(characters);
    }
    MemoryManager::Free(data);
}

RefString* C_UTF16String::CharacterAt(uint32_t i)
{
    if (i >= length)
        return nullptr;
    if (!characters)
        characters = static_cast<RefString**>(MemoryManager::Alloc(size_t{length} * sizeof(RefString*), __FILE__, __LINE__, true));
    if (!characters[i]) {
        RValue text = {{0}, 0, VALUE_UNDEFINED};
        SubstringToValue(&text, i, 1);
        characters[i] = text.str; // the value's reference passes to the table
    }
    return characters[i];
}

void C_UTF16String::SubstringToValue(RValue* out, uint32_t start, uint32_t count) const
{
    // The range is kept inside the copy, so a caller's clamping slip cannot read past it.
    if (start > length)
        start = length;
    if (count > length - start)
        count = length - start;
    uint32_t end = start + count;
    // Three bytes per unit at most (a pair of two units gives four), plus the NUL.
    char* buffer = static_cast<char*>(MemoryManager::Alloc(size_t{count} * 3 + 1, __FILE__, __LINE__, true));
    size_t used = 0;
    for (uint32_t i = start; i < end; i++) {
        uint32_t code = data[i];
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < end) {
            uint32_t low = data[i + 1];
            if (low < 0xDC00 || low > 0xDFFF)
                continue; // a high surrogate without its low half is dropped
            code = ((code - 0xD800) << 10) + 0x10000 + (low - 0xDC00);
            i++;
        }
        {
            char* at = buffer + used;
            Utf8_Encode(&at, code);
            used = size_t(at - buffer);
        }
    }
    buffer[used] = 0;
    RValue_SetString(out, buffer);
    MemoryManager::Free(buffer);
}
