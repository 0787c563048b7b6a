// Number to text: digits from the standard library's correctly rounded conversion, laid out
// in the script runtime's form (plain up to 21 integer digits, exponent form beyond).
#include "core/number_text.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

// A double has at most 767 significant decimal digits; asking for more only adds zeros.
static const int kDtoaMaxDigits = 800;

int Dtoa_Digits(uint64_t significand, int exponent, int mode, int ndigits, char* digits, int* decpt)
{
    double v = std::ldexp(static_cast<double>(significand), exponent);  // exact: 53 bits at most
    char text[kDtoaMaxDigits + 16];
    std::to_chars_result r;
    if (mode == 0 || ndigits <= 0) {
        r = std::to_chars(text, text + sizeof text, v, std::chars_format::scientific);
    } else {
        int precision = (ndigits > kDtoaMaxDigits ? kDtoaMaxDigits : ndigits) - 1;
        r = std::to_chars(text, text + sizeof text, v, std::chars_format::scientific, precision);
    }
    // text is d[.ddd]e[+-]xx
    char* e = static_cast<char*>(std::memchr(text, 'e', static_cast<size_t>(r.ptr - text)));
    int k = 0;
    for (char* p = text; p < e; p++)
        if (*p != '.')
            digits[k++] = *p;
    while (k > 1 && digits[k - 1] == '0')
        k--;
    digits[k] = '\0';
    int exp10 = 0;
    std::from_chars(e + (e[1] == '+' ? 2 : 1), r.ptr, exp10);
    *decpt = exp10 + 1;
    return k;
}

static int Dtoa_DecimalWidth(int n)
{
    int w = 1;
    while (n >= 10) {
        n /= 10;
        w++;
    }
    return w;
}

char* Dtoa_Layout(char* buffer, const char* digits, int k, int decpt, bool negative, int size)
{
    int n = decpt;
    bool exponentForm = n < -5 || n > k + 20;
    int exponent = n <= 0 ? 1 - n : n - 1;
    int length = negative ? 1 : 0;
    if (exponentForm)
        length += k + (k > 1 ? 1 : 0) + 2 + Dtoa_DecimalWidth(exponent);
    else if (n <= 0)
        length += 2 - n + k;
    else
        length += n < k ? k + 1 : n;
    if (length + 1 > size)
        return nullptr;

    char* p = buffer;
    if (negative)
        *p++ = '-';
    if (exponentForm) {
        *p++ = digits[0];
        if (k > 1) {
            *p++ = '.';
            std::memcpy(p, digits + 1, static_cast<size_t>(k - 1));
            p += k - 1;
        }
        *p++ = 'e';
        *p++ = n <= 0 ? '-' : '+';
        p = std::to_chars(p, buffer + size, exponent).ptr;
    } else if (n <= 0) {
        *p++ = '0';
        *p++ = '.';
        std::memset(p, '0', static_cast<size_t>(-n));
        p += -n;
        std::memcpy(p, digits, static_cast<size_t>(k));
        p += k;
    } else if (n < k) {
        std::memcpy(p, digits, static_cast<size_t>(n));
        p += n;
        *p++ = '.';
        std::memcpy(p, digits + n, static_cast<size_t>(k - n));
        p += k - n;
    } else {
        std::memcpy(p, digits, static_cast<size_t>(k));
        p += k;
        std::memset(p, '0', static_cast<size_t>(n - k));
        p += n - k;
    }
    *p = '\0';
    return p;
}

static char* Dtoa_Copy(char* buffer, const char* text)
{
    size_t n = std::strlen(text);
    std::memcpy(buffer, text, n + 1);
    return buffer + n;
}

char* Dtoa_Format(char* buffer, const double* x, int ndigits, int size)
{
    if (size < (ndigits > 0 ? ndigits : 0) + 10)
        return nullptr;
    double v = *x;
    bool negative = std::signbit(v);
    if (std::isnan(v))
        return Dtoa_Copy(buffer, "NaN");
    if (std::isinf(v))
        return Dtoa_Copy(buffer, negative ? "-Infinity" : "Infinity");
    if (v == 0)
        return Dtoa_Copy(buffer, negative ? "-0" : "0");

    uint64_t bits = std::bit_cast<uint64_t>(v);
    int biased = static_cast<int>((bits >> 52) & 0x7FF);
    uint64_t significand = bits & ((uint64_t{1} << 52) - 1);
    int exponent = -1074;  // subnormals keep the smallest exponent
    if (biased != 0) {
        significand |= uint64_t{1} << 52;
        exponent = biased - 1075;
    }
    char digits[DTOA_DIGITS_SIZE];
    int decpt;
    int k = Dtoa_Digits(significand, exponent, ndigits > 0 ? 2 : 0, ndigits, digits, &decpt);
    return Dtoa_Layout(buffer, digits, k, decpt, negative, size);
}
