// Shared support routines: integer text, path directories, '#' line breaks, ds precision, powers of two.
#include "core/support.h"

#include "core/array.h"
#include "core/memory_manager.h"
#include "core/run_state.h"
#include "core/rvalue.h"
#include "core/text.h"

#include <cmath>
#include <cstdarg>
#include <cstring>

char* Common_IntToText(int32_t value, char* buffer, int base)
{
    if (base < 2 || base > 36) {
        buffer[0] = '\0';
        return buffer;
    }
    // Symmetric table: remainders keep the sign of the value, so INT32_MIN never gets negated.
    static const char kDigits[] = "zyxwvutsrqponmlkjihgfedcba9876543210123456789abcdefghijklmnopqrstuvwxyz";
    const char* zero = kDigits + 35;
    int n = 0;
    int32_t v = value;
    do {
        buffer[n++] = zero[v % base];
        v /= base;
    } while (v != 0);
    if (value < 0)
        buffer[n++] = '-';
    buffer[n] = '\0';
    for (int i = 0, j = n - 1; i < j; i++, j--) {
        char c = buffer[i];
        buffer[i] = buffer[j];
        buffer[j] = c;
    }
    return buffer;
}

char* Path_GetDirectory(const char* path, uint8_t keepSeparator)
{
    // '/' and '\\' never occur inside a multi-byte UTF-8 sequence, so a byte scan finds the last one.
    size_t length = 0;
    if (path != nullptr)
        for (size_t i = std::strlen(path); i > 0; i--)
            if (path[i - 1] == '/' || path[i - 1] == '\\') {
                length = i - 1 + (keepSeparator ? 1 : 0);
                break;
            }
    char* text = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, false));
    if (length > 0)
        std::memcpy(text, path, length);
    text[length] = '\0';
    return text;
}

static inline bool Support_IsContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

static int Support_CountCharacters(const char* text)
{
    if (text == nullptr)
        return 0;
    int count = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++)
        count += !Support_IsContinuation(*p);
    return count;
}

// '#' and '\' never occur inside a multi-byte UTF-8 sequence, so the rewrite goes byte by byte
// and leaves malformed sequences as they are.
static int Support_HashToNewlineRewrite(char* text)
{
    if (text == nullptr)
        return 0;
    char* w = text;
    int count = 0;
    for (const char* r = text; *r; r++) {
        char c = *r;
        if (c == '#') {
            if (w > text && w[-1] == '\\') {
                w[-1] = '#';  // "\#" keeps the '#': the backslash was already counted
                continue;
            }
            c = '\n';
        }
        *w++ = c;
        count += !Support_IsContinuation(static_cast<unsigned char>(c));
    }
    *w = '\0';
    return count;
}

int String_HashToNewline(char* text)
{
    if (GameData_NewFormat)
        return Support_CountCharacters(text);
    return Support_HashToNewlineRewrite(text);
}

void DS_SetPrecision(double precision)
{
    g_DsPrecision = std::fabs(precision);  // the containers own the value they compare with
}

uint32_t Support_NextPowerOfTwo(uint32_t n)
{
    n--;
    n |= n >> 1;
    n |= n >> 2;
    n |= n >> 4;
    n |= n >> 8;
    n |= n >> 16;
    return n + 1;
}

bool Support_NeedsByteSwap()
{
    return false;
}

void ZyCreateArray(RValue* result, int count, ...)
{
    RefDynamicArrayOfRValue* array = RefDynamicArrayOfRValue::Create();
    result->arr = array;
    result->flags = 0;
    result->kind = VALUE_ARRAY;
    if (count <= 0 || !RefDynamicArrayOfRValue::Grow(array, count))
        return;
    va_list numbers;
    va_start(numbers, count);
    for (int i = 0; i < count; i++) {
        RValue* item = RefDynamicArrayOfRValue::ElementAt(array, i);
        item->real = va_arg(numbers, double);
        item->flags = 0;
        item->kind = VALUE_REAL;
    }
    va_end(numbers);
}

void ZyValueToNewString(const RValue* value, int32_t startSize, char** text)
{
    int32_t capacity = 0;
    char* block = RValue_ToNewText(value, startSize > 0 ? startSize : 1, &capacity);
    size_t size = std::strlen(block) + 1;
    if (size_t(capacity) > size) {
        // The memory manager never shrinks a block in place.
        char* exact = static_cast<char*>(MemoryManager::Alloc(size, __FILE__, __LINE__, false));
        std::memcpy(exact, block, size);
        MemoryManager::Free(block);
        block = exact;
    }
    *text = block;
}
