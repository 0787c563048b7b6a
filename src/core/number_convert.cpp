// Values read as numbers by the script-object rules.
#include "core/number_convert.h"

#include <utf8proc.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/object_base.h"
#include "core/rvalue.h"

double JS_NotANumber()
{
    double x;
    uint64_t bits = JS_NOT_A_NUMBER_BITS;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

bool JS_IsWhiteSpace(int32_t c)
{
    if ((c >= 9 && c <= 13) || c == 32 || c == 0xA0 || c == 0x2028)
        return true;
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
static const char* Number_SkipWhiteSpace(const char* p)
{
    for (;;) {
        utf8proc_int32_t c;
        utf8proc_ssize_t n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(p), -1, &c);
        if (n <= 0 || c == 0 || !JS_IsWhiteSpace(c))
            return p;
        p += n;
    }
}

static int Number_HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

static void Number_SetReal(RValue* out, double x)
{
    out->real = x;
    out->flags = 0;
    out->kind = VALUE_REAL;
}

void JS_TextToNumberValue(RValue* out, const char* text, bool wide)
{
    Number_SetReal(out, 0.0);
    const char* p = Number_SkipWhiteSpace(text ? text : "");
    if (*p == '\0')
        return;
    const char* end;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        p += 2;
        if (Number_HexDigit(*p) < 0) {
            Number_SetReal(out, JS_NotANumber());
            return;
        }
        uint64_t bits = 0;
        for (int d; (d = Number_HexDigit(*p)) >= 0; p++)
            bits = (bits << 4) | uint64_t(d);
        int64_t n = static_cast<int64_t>(bits);
        if (!wide && n >= INT32_MIN && n <= INT32_MAX) {
            Number_SetReal(out, double(n));
        } else {
            out->v64 = n;
            out->kind = VALUE_INT64;
        }
        end = p;
    } else if (std::strncmp(p, "Infinity", 8) == 0 || std::strncmp(p, "+Infinity", 9) == 0) {
        Number_SetReal(out, INFINITY);
        end = p + (*p == '+' ? 9 : 8);
    } else if (std::strncmp(p, "-Infinity", 9) == 0) {
        Number_SetReal(out, -INFINITY);
        end = p + 9;
    } else if (*p == '+' || *p == '-' || *p == '.' || (*p >= '0' && *p <= '9')) {
        char* e;
        double x = std::strtod(p, &e);
        // strtod also reads "nan" after a sign, with a bit pattern of its own: scripts know one NaN
        Number_SetReal(out, x == x ? x : JS_NotANumber());
        end = e;
    } else {
        Number_SetReal(out, JS_NotANumber());
        return;
    }
    if (*Number_SkipWhiteSpace(end) != '\0')
        Number_SetReal(out, JS_NotANumber());
}

double JS_TextToNumber(const char* text)
{
    RValue out;
    JS_TextToNumberValue(&out, text, false);
    return RValue_Kind(&out) == VALUE_INT64 ? double(out.v64) : out.real;
}

double JS_ValueToNumber(const RValue* value)
{
    RValue out;
    Number_SetReal(&out, JS_NotANumber());
    if (F_JS_ToNumber(&out, value, 0) != 0) {
        RValue_Release(&out);
        return JS_NotANumber();
    }
    return RValue_Kind(&out) == VALUE_INT64 ? double(out.v64) : out.real;
}

// The object's own primitive hook, else its nearest prototype's.
static ZyPrimitiveHook Number_FindPrimitiveHook(const ZyObjectBase* object)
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
    case VALUE_BOOL: Number_SetReal(out, value->real); return 0;
    case VALUE_INT32: Number_SetReal(out, value->v32); return 0;
    case VALUE_INT64: Number_SetReal(out, double(value->v64)); return 0;
    case VALUE_UNDEFINED: Number_SetReal(out, JS_NotANumber()); return 0;
    case VALUE_NULL: Number_SetReal(out, 0.0); return 0;
    case VALUE_STRING: JS_TextToNumberValue(out, value->str ? value->str->text : nullptr, wide != 0); return 0;
    case VALUE_OBJECT: {
        ZyPrimitiveHook hook = value->obj ? Number_FindPrimitiveHook(value->obj) : nullptr;
        if (!hook)
            return 1;
        RValue primitive = {{0}, 0, VALUE_UNDEFINED};
        int code = hook(value->obj, &primitive, VALUE_REAL);
        if (code == 0 && RValue_Kind(&primitive) != VALUE_OBJECT)
            code = F_JS_ToNumber(out, &primitive, wide) == 0 ? 0 : 1;
        else if (code == 0)
            code = 1;
        RValue_Release(&primitive);
        return code;
    }
    default:
        // Arrays, pointers, vectors, matrices, accessors and iterators have no number.
        Number_SetReal(out, JS_NotANumber());
        return 0;
    }
}
