// Values read as numbers by the script-object rules.
#include "core/text.h"

#include <utf8proc.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/object_base.h"
#include "core/rvalue.h"

// Turns script values into doubles or int64s. F_JS_ToNumber switches on the value's kind: it
// writes numbers out as reals, sends strings to NumberConvert_TextToNumberValue, and asks an
// object's primitive hook for a value that it then converts in turn. The text reader skips white
// space, picks the hexadecimal, infinity or decimal form, and accepts the result only if nothing
// but white space follows. The two functions that return a double wrap these and turn an int64
// result into a double.
double NumberConvert_NotANumber()
{
    double x;
    uint64_t bits = JS_NOT_A_NUMBER_BITS;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

bool NumberConvert_IsWhiteSpace(int32_t c)
{
    if ((c >= 9 && c <= 13) || c == 32 || c == 0xA0 || c == 0x2028)
        return true;
    // U+00A0 is matched above, so other code points below U+00A1, such as U+0085, are not white
    // space although their category would match.
    if (c < 0xA1 || !utf8proc_codepoint_valid(c))
        return false;
    switch (utf8proc_get_property(c)->category) {
    case UTF8PROC_CATEGORY_ZS:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
    case UTF8PROC_CATEGORY_CC:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_CS:
    case UTF8PROC_CATEGORY_CO:
    case UTF8PROC_CATEGORY_MC: return true;
    default: return false;
    }
}

// Past the white space at p; a malformed sequence is not white space.
static const char* NumberConvert_SkipWhiteSpace(const char* p)
{
    for (;;) {
        utf8proc_int32_t c;
        utf8proc_ssize_t n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(p), -1, &c);
        if (n <= 0 || c == 0 || !NumberConvert_IsWhiteSpace(c))
            return p;
        p += n;
    }
}

static int NumberConvert_HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

static void NumberConvert_SetReal(RValue* out, double x)
{
    out->real = x;
    out->flags = 0;
    out->kind = VALUE_REAL;
}

void NumberConvert_TextToNumberValue(RValue* out, const char* text, bool wide)
{
    // This 0 is the answer for a null, empty or all-white-space text, and it clears the flags for
    // the int64 branch.
    NumberConvert_SetReal(out, 0.0);
    const char* p = NumberConvert_SkipWhiteSpace(text ? text : "");
    if (*p == '\0')
        return;
    const char* end;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        p += 2;
        if (NumberConvert_HexDigit(*p) < 0) {
            NumberConvert_SetReal(out, NumberConvert_NotANumber());
            return;
        }
        uint64_t bits = 0;
        // Past 16 digits the high bits are shifted out, so only the last 16 count; sixteen F
        // digits give -1.
        for (int d; (d = NumberConvert_HexDigit(*p)) >= 0; p++)
            bits = (bits << 4) | uint64_t(d);
        int64_t n = static_cast<int64_t>(bits);
        // 0x10 becomes the real 16, while 0x80000000, 2147483648 and so past INT32_MAX, stays an
        // int64.
        if (!wide && n >= INT32_MIN && n <= INT32_MAX) {
            NumberConvert_SetReal(out, double(n));
        } else {
            out->v64 = n;
            out->kind = VALUE_INT64;
        }
        end = p;
    } else if (std::strncmp(p, "Infinity", 8) == 0 || std::strncmp(p, "+Infinity", 9) == 0) {
        NumberConvert_SetReal(out, INFINITY);
        end = p + (*p == '+' ? 9 : 8);
    } else if (std::strncmp(p, "-Infinity", 9) == 0) {
        NumberConvert_SetReal(out, -INFINITY);
        end = p + 9;
    } else if (*p == '+' || *p == '-' || *p == '.' || (*p >= '0' && *p <= '9')) {
        char* e;
        double x = std::strtod(p, &e);
        // strtod also reads "nan" after a sign, with a bit pattern of its own: scripts know one NaN
        NumberConvert_SetReal(out, x == x ? x : NumberConvert_NotANumber());
        // When strtod reads nothing, as for a lone ".", e equals p and the check below finds text
        // left over, giving NaN.
        end = e;
    } else {
        NumberConvert_SetReal(out, NumberConvert_NotANumber());
        return;
    }
    // "12 " is 12, but "12px" is NaN.
    if (*NumberConvert_SkipWhiteSpace(end) != '\0')
        NumberConvert_SetReal(out, NumberConvert_NotANumber());
}

double NumberConvert_TextToNumber(const char* text)
{
    RValue out;
    NumberConvert_TextToNumberValue(&out, text, false);
    return RValue_Kind(&out) == VALUE_INT64 ? double(out.v64) : out.real;
}

double NumberConvert_ValueToNumber(const RValue* value)
{
    RValue out;
    // F_JS_ToNumber can fail without writing out, so out needs a valid value before it is
    // released.
    NumberConvert_SetReal(&out, NumberConvert_NotANumber());
    if (F_JS_ToNumber(&out, value, 0) != 0) {
        RValue_Release(&out);
        return NumberConvert_NotANumber();
    }
    return RValue_Kind(&out) == VALUE_INT64 ? double(out.v64) : out.real;
}

// The object's own primitive hook, else its nearest prototype's.
static ZyPrimitiveHook NumberConvert_FindPrimitiveHook(const ZyObjectBase* object)
{
    for (const ZyObjectBase* o = object; o; o = o->m_prototype)
        if (o->m_primitiveHook)
            return o->m_primitiveHook;
    return nullptr;
}

int F_JS_ToNumber(RValue* out, const RValue* value, int wide)
{
    switch (RValue_Kind(value)) {
    case VALUE_REAL:
    case VALUE_BOOL: NumberConvert_SetReal(out, value->real); return 0;
    case VALUE_INT32: NumberConvert_SetReal(out, value->v32); return 0;
    case VALUE_INT64: NumberConvert_SetReal(out, double(value->v64)); return 0;
    case VALUE_UNDEFINED: NumberConvert_SetReal(out, NumberConvert_NotANumber()); return 0;
    case VALUE_NULL: NumberConvert_SetReal(out, 0.0); return 0;
    case VALUE_STRING:
        NumberConvert_TextToNumberValue(out, value->str ? value->str->text : nullptr, wide != 0);
        return 0;
    case VALUE_OBJECT: {
        ZyPrimitiveHook hook = value->obj ? NumberConvert_FindPrimitiveHook(value->obj) : nullptr;
        if (!hook)
            return 1;
        // Starts undefined so that the release below has a valid value even if the hook writes
        // nothing.
        RValue primitive = {{0}, 0, VALUE_UNDEFINED};
        int code = hook(value->obj, &primitive, VALUE_REAL);
        // Refusing an object here keeps the recursion one level deep; the hook's own 1 or 2 is
        // returned unchanged.
        if (code == 0 && RValue_Kind(&primitive) != VALUE_OBJECT)
            code = F_JS_ToNumber(out, &primitive, wide) == 0 ? 0 : 1;
        else if (code == 0)
            code = 1;
        // Released only now because the conversion reads the primitive's string text.
        RValue_Release(&primitive);
        return code;
    }
    default:
        // Arrays, pointers, vectors, matrices, accessors and iterators have no number.
        NumberConvert_SetReal(out, NumberConvert_NotANumber());
        return 0;
    }
}
