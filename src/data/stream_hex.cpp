// CStream hex text: each byte as two upper-case digits, and back from a run of digit pairs.
#include <algorithm>

#include "data/stream.h"

#include "core/memory_manager.h"

int Stream_HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

void Stream_ToHex(const CStream* stream, char** out)
{
    static const char DIGITS[] = "0123456789ABCDEF";
    if (stream->position < 1) {
        *out = nullptr;
        return;
    }
    // A position moved past the block covers no bytes: the text ends with the block, so a far seek asks
    // for no more than the data holds.
    const int64_t n = stream->data != nullptr ? std::min(stream->position, stream->size) : 0;
    char* text = static_cast<char*>(MemoryManager::Alloc(static_cast<size_t>(n) * 2 + 1, __FILE__, __LINE__, false));
    for (int64_t i = 0; i < n; ++i) {
        const uint8_t byte = stream->data[i];
        text[2 * i] = DIGITS[byte >> 4];
        text[2 * i + 1] = DIGITS[byte & 15];
    }
    text[2 * n] = '\0';
    *out = text;
}

void Stream_FromHex(CStream* stream, const char* text)
{
    if (!text || !text[0])
        return;
    int64_t pairs = 0;
    while (Stream_HexDigit(text[2 * pairs]) >= 0 && Stream_HexDigit(text[2 * pairs + 1]) >= 0)
        ++pairs;
    Stream_Free(stream);
    Stream_Init(stream, pairs);
    for (int64_t i = 0; i < stream->size; ++i)
        stream->data[i] = static_cast<uint8_t>(Stream_HexDigit(text[2 * i]) << 4 | Stream_HexDigit(text[2 * i + 1]));
}
