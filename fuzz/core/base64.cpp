// Fuzz target over Base64_Decode: the first byte is the output capacity, the second's low bit the
// terminate switch, the rest the text. The output block is exactly the capacity, so AddressSanitizer
// sees any write past it; the count must not pass the capacity nor Base64_DecodedLength, and a
// terminated output that leaves room has its NUL.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/digest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > (1u << 16))
        return 0;
    int32_t capacity = data[0];
    bool terminate = (data[1] & 1) != 0;
    char* text = static_cast<char*>(std::malloc(size - 1));
    std::memcpy(text, data + 2, size - 2);
    text[size - 2] = '\0';
    auto* out = static_cast<uint8_t*>(std::malloc(capacity ? size_t(capacity) : 1));
    int32_t count = Base64_Decode(text, capacity, out, terminate);
    if (count < 0 || count > capacity || count > Base64_DecodedLength(text))
        std::abort();
    if (terminate && count < capacity - 1 && out[count] != '\0')
        std::abort();
    // What the coder writes, it reads back the same.
    if (count > 0 && !terminate && capacity >= Base64_DecodedLength(text)) {
        char* again = static_cast<char*>(std::malloc(size_t(count + 2) / 3 * 4 + 1));
        Base64_Encode(out, count, again);
        auto* back = static_cast<uint8_t*>(std::malloc(size_t(count)));
        if (Base64_Decode(again, count, back, false) != count || std::memcmp(back, out, size_t(count)) != 0)
            std::abort();
        std::free(back);
        std::free(again);
    }
    std::free(out);
    std::free(text);
    return 0;
}
