// Values read as numbers by the script-object rules.
#include "core/number_convert.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "core/value_text.h"

static double JS_NotANumber()
{
    double x;
    uint64_t bits = JS_NOT_A_NUMBER_BITS;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// Length of the blank at p: ASCII white space, U+00A0 and U+2028 in UTF-8; 0 when none.
static int JS_BlankLength(const char* p)
{
    const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
    if (*u && std::isspace(*u))
        return 1;
    if (u[0] == 0xC2 && u[1] == 0xA0)
        return 2;
    if (u[0] == 0xE2 && u[1] == 0x80 && u[2] == 0xA8)
        return 3;
    return 0;
}

static const char* JS_SkipBlanks(const char* p)
{
    for (int n; (n = JS_BlankLength(p)) > 0;)
        p += n;
    return p;
}

double JS_TextToNumber(const char* text)
{
    const char* p = JS_SkipBlanks(text ? text : "");
    if (*p == '\0')
        return 0.0;
    double value;
    const char* end;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        char* e;
        if (!std::isxdigit(static_cast<unsigned char>(p[2])))
            return JS_NotANumber();
        value = static_cast<double>(std::strtoull(p + 2, &e, 16));
        end = e;
    } else {
        const char* digits = p + (*p == '+' || *p == '-');
        if (std::strncmp(digits, "Infinity", 8) == 0) {
            value = *p == '-' ? -INFINITY : INFINITY;
            end = digits + 8;
        } else {
            // strtod's own "inf", "nan" and hexadecimal forms are not script numbers.
            bool startsNumber = std::isdigit(static_cast<unsigned char>(digits[0]))
                                || (digits[0] == '.' && std::isdigit(static_cast<unsigned char>(digits[1])));
            if (!startsNumber || (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')))
                return JS_NotANumber();
            char* e;
            value = std::strtod(p, &e);
            end = e;
        }
    }
    return *JS_SkipBlanks(end) == '\0' ? value : JS_NotANumber();
}

double JS_ValueToNumber(const RValue* value)
{
    switch (RValue_Kind(value)) {
    case VALUE_REAL:
    case VALUE_BOOL: return value->real;
    case VALUE_INT32: return value->v32;
    case VALUE_INT64: return static_cast<double>(value->v64);
    case VALUE_NULL: return 0.0;
    case VALUE_STRING: return JS_TextToNumber(value->str ? value->str->text : nullptr);
    case VALUE_OBJECT: {
        // The primitive of a struct is its text form.
        char* text = RValue_ToNewText(value);
        double x = text ? JS_TextToNumber(text) : JS_NotANumber();
        MemoryManager::Free(text);
        return x;
    }
    default: return std::nan(""); // undefined and kinds without a number
    }
}

int F_JS_ToNumber(RValue* out, const RValue* value, int flags)
{
    (void)flags;
    out->real = JS_ValueToNumber(value);
    out->flags = 0;
    out->kind = VALUE_REAL;
    return 0;
}
