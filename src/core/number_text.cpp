// Number to text: correctly rounded digits from the standard library, laid out in the script form.
#include "core/text.h"

#include <charconv>
#include <cmath>
#include <cstring>

// A double has at most 767 significant decimal digits; asking for more only adds zeros.
static const int kDtoaMaxDigits = 800;

// The digits are converted in place in work: the standard library writes d[.ddd]e[+-]xx, and moving
// the first digit onto the point makes the digits contiguous.
const char* Dtoa_Digits(uint64_t significand, int exponent, int mode, int ndigits, char* work, int* k, int* decpt)
{
    double v = std::ldexp(static_cast<double>(significand), exponent);  // exact: 53 bits at most
    char* end;
    // A count of 0 or less gets the shortest digits even in mode 2.
    if (mode == 0 || ndigits <= 0) {
        end = std::to_chars(work, work + DTOA_DIGITS_SIZE, v, std::chars_format::scientific).ptr;
    } else {
        // to_chars counts digits after the point, one fewer than the significant digits.
        int precision = (ndigits > kDtoaMaxDigits ? kDtoaMaxDigits : ndigits) - 1;
        end = std::to_chars(work, work + DTOA_DIGITS_SIZE, v, std::chars_format::scientific, precision).ptr;
    }
    int exp10 = 0, scale = 1;
    // Reads the exponent backwards up to its sign: 1234.5 is written 1.2345e+03, giving 3, and
    // decpt is 4 since the digits stand for 0.12345 x 10^4.
    char* p = end - 1;
    for (; *p >= '0' && *p <= '9'; p--, scale *= 10)
        exp10 += (*p - '0') * scale;
    *decpt = (*p == '-' ? -exp10 : exp10) + 1;
    char* e = p - 1;
    char* digits = work;
    // A single digit comes without a point, as in 5e+00, and then already starts at work.
    if (work[1] == '.') {
        work[1] = work[0];
        digits = work + 1;
    }
    while (e - digits > 1 && e[-1] == '0')  // exact digits of mode 2 may end in zeros
        e--;
    *e = '\0';
    *k = static_cast<int>(e - digits);
    return digits;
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
    // With one digit, 1e-6 (decpt -5) and 1e20 (decpt 21) are still written plainly, while 1e-7
    // and 1e21 take the exponent form; the upper limit grows with k.
    bool exponentForm = n < -5 || n > k + 20;
    int exponent = n <= 0 ? 1 - n : n - 1;
    int length = negative ? 1 : 0;
    if (exponentForm)
        length += k + (k > 1 ? 1 : 0) + 2 + Dtoa_DecimalWidth(exponent);
    else if (n <= 0)
        length += 2 - n + k;
    else
        length += n < k ? k + 1 : n;
    // The length is worked out for each form above so that this one test, with a byte for the NUL,
    // covers the unchecked writes below.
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
    // This minimum lets the fixed texts below be copied unchecked: the longest, -Infinity, takes
    // 10 bytes with its NUL.
    if (size < (ndigits > 0 ? ndigits : 0) + 10)
        return nullptr;
    double v = *x;
    // signbit also sees the sign of -0, which a comparison with 0 would miss.
    bool negative = std::signbit(v);
    if (std::isnan(v))
        return Dtoa_Copy(buffer, "NaN");
    if (std::isinf(v))
        return Dtoa_Copy(buffer, negative ? "-Infinity" : "Infinity");
    if (v == 0)
        return Dtoa_Copy(buffer, negative ? "-0" : "0");

    int exponent;
    // frexp gives a fraction in [0.5, 1), so scaling by 2^53 yields a whole number from 2^52 up to
    // below 2^53; 1.0 becomes 2^52 with exponent 1 - 53 = -52.
    uint64_t significand = static_cast<uint64_t>(std::ldexp(std::frexp(std::fabs(v), &exponent), 53));
    char work[DTOA_DIGITS_SIZE];
    int k, decpt;
    const char* digits = Dtoa_Digits(significand, exponent - 53, ndigits > 0 ? 2 : 0, ndigits, work, &k, &decpt);
    return Dtoa_Layout(buffer, digits, k, decpt, negative, size);
}
