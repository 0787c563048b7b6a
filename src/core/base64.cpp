// Base64 text coding (RFC 4648, standard alphabet, "=" padding).
#include "core/digest.h"

#include <climits>
#include <cstring>

// Turns bytes into padded Base64 text and back. Both directions work on 24-bit groups, 3 bytes
// against 4 characters, and decoding stops at the first character that is no digit.
// Base64_DecodedLength works out the byte count from the text length and checks only the last
// group's characters.
static const char BASE64_ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

void Base64_Encode(const void* bytes, int32_t count, char* out)
{
    const uint8_t* in = static_cast<const uint8_t*>(bytes);
    int32_t i = 0;
    for (; i + 2 < count; i += 3) {
        // The bytes of "Man" form 0x4D616E, which splits into 19, 22, 5 and 46 and gives "TWFu".
        uint32_t group = (uint32_t{in[i]} << 16) | (uint32_t{in[i + 1]} << 8) | in[i + 2];
        *out++ = BASE64_ALPHABET[(group >> 18) & 63];
        *out++ = BASE64_ALPHABET[(group >> 12) & 63];
        *out++ = BASE64_ALPHABET[(group >> 6) & 63];
        *out++ = BASE64_ALPHABET[group & 63];
    }
    // One or two bytes are left and the missing bits count as zero: "M" gives "TQ==" and "Ma"
    // gives "TWE=".
    if (i < count) {
        uint32_t group = uint32_t{in[i]} << 16;
        if (i + 1 < count)
            group |= uint32_t{in[i + 1]} << 8;
        *out++ = BASE64_ALPHABET[(group >> 18) & 63];
        *out++ = BASE64_ALPHABET[(group >> 12) & 63];
        *out++ = i + 1 < count ? BASE64_ALPHABET[(group >> 6) & 63] : '=';
        *out++ = '=';
    }
    *out = '\0';
}

static int Base64_Digit(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    // The padding sign ends up here too, which is how it stops a decode.
    return -1;
}

int32_t Base64_Decode(const char* text, int32_t capacity, uint8_t* out, bool terminate)
{
    int32_t written = 0;
    uint32_t group = 0;
    int digits = 0;
    for (const char* p = text; *p; ++p) {
        int digit = Base64_Digit(*p);
        if (digit < 0)
            break;
        group = (group << 6) | static_cast<uint32_t>(digit);
        if (++digits == 4) {
            for (int shift = 16; shift >= 0; shift -= 8) {
                // Bytes past the capacity are dropped while the scan goes on.
                if (written < capacity)
                    out[written++] = static_cast<uint8_t>(group >> shift);
            }
            group = 0;
            digits = 0;
        }
    }
    // A last group of 2 or 3 characters gives 1 or 2 bytes; with terminate they leave room for the NUL.
    int32_t limit = terminate ? capacity - 1 : capacity;
    // A single left-over character holds only 6 bits, less than a byte, and gives nothing.
    if (digits >= 2) {
        // Lines the digits up as in a full group: the three of "TWE=" move up by 6, and shifts 16
        // and 8 give "Ma".
        group <<= 6 * (4 - digits);
        for (int k = 0; k < digits - 1; ++k) {
            if (written < limit)
                out[written++] = static_cast<uint8_t>(group >> (16 - 8 * k));
        }
    }
    if (terminate && written < capacity - 1)
        out[written] = '\0';
    return written;
}

int32_t Base64_DecodedLength(const char* text)
{
    size_t length = text ? std::strlen(text) : 0;
    // Returning here also keeps length - 1 below from wrapping around.
    if (length == 0)
        return 0;
    // The whole groups before the last one give 3 bytes each; the last group gives one byte less than
    // its valid characters, counting from its second.
    size_t last = (length - 1) / 4 * 4;
    // For "TWFuTQ==" this is 3 for the first group; the loop then adds 1 for "Q" and stops at "=",
    // giving 4.
    int64_t bytes = int64_t(3) * int64_t((length - 1) / 4);
    for (size_t i = last + 1; i < length && i < last + 4 && Base64_Digit(text[i]) >= 0; ++i)
        ++bytes;
    return bytes > INT32_MAX ? INT32_MAX : int32_t(bytes);
}
