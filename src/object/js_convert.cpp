// Conversions of values by the script-object rules, and the throws of native code.
#include "object/js_convert.h"

#include <cmath>
#include <cstring>

#include "core/object_model.h"
#include "core/gc.h"
#include "core/text.h"
#include "core/rvalue.h"
#include "core/run_state.h"
#include "object/js_default_value.h"
#include "object/js_error.h"
#include "object/js_exception.h"
#include "object/js_wrapper.h"
#include "script/runtime_error.h"

// Converts runtime values to primitives, booleans, integers, text and objects, and throws errors
// on behalf of native code. Objects pass through F_JS_ToPrimitive, which may run script methods,
// so most conversions return a completion code that must be checked before out is used. The
// integer conversions get a number first, then share one truncation step and keep its low 32 bits.
// A JS_FAILED code comes without a script exception, leaving the caller to throw one with a
// message that fits.
static bool Convert_IsPrimitiveKind(uint32_t kind)
{
    switch (kind) {
    case VALUE_REAL:
    case VALUE_STRING:
    case VALUE_UNDEFINED:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_NULL:
    case VALUE_BOOL: return true;
    default: return false;
    }
}

int F_JS_ToPrimitive(RValue* out, const RValue* value, int hint)
{
    uint32_t kind = RValue_Kind(value);
    if (Convert_IsPrimitiveKind(kind)) {
        RValue_InitCopy(out, value);
        return JS_DONE;
    }
    if (kind == VALUE_OBJECT) {
        // A null object has no default value to ask for. The caller turns this code into its own
        // TypeError.
        if (!value->obj)
            return JS_FAILED;
        return JS_Object_DefaultValue(value->obj, out, hint);
    }
    RaiseError("unhandled type for F_JS_ToPrimitive (%d)", int(kind));
    return JS_FAILED;
}

bool JS_ToBoolean(const RValue* value)
{
    uint32_t kind = RValue_Kind(value);
    switch (kind) {
    // NaN needs its own test because NaN != 0.0 is true.
    case VALUE_REAL: return value->real != 0.0 && !std::isnan(value->real);
    case VALUE_INT32: return value->v32 != 0;
    case VALUE_INT64: return value->v64 != 0;
    // Only emptiness counts, so "0" is true. A string without text is false.
    case VALUE_STRING: return value->str && value->str->text && value->str->text[0] != '\0';
    case VALUE_UNDEFINED:
    case VALUE_NULL: return false;
    // The object's contents are not looked at, so a wrapper around false is true.
    case VALUE_OBJECT: return true;
    case VALUE_BOOL: return value->real != 0.0;
    default: RaiseError("unhandled type (%d) for JS_ToBoolean", int(kind)); return false;
    }
}

bool JS_IsNonFinite(double x)
{
    uint64_t bits;
    // Copying the bytes avoids reading a double through an integer pointer, which C++ leaves
    // undefined. The eleven exponent bits are all ones just for NaN and the infinities; 1.0 has
    // 0x3FF.
    std::memcpy(&bits, &x, sizeof bits);
    return ((bits >> 52) & 0x7FF) == 0x7FF;
}

// The integer part toward zero as a signed 64-bit integer; 0 for NaN, the infinities and magnitudes
// from 2^63, which have no such integer.
static int64_t Convert_TruncInt64(double x)
{
    // The bound is 2^63. Casting a double outside the int64 range is undefined in C++, so it is
    // ruled out before the cast.
    if (JS_IsNonFinite(x) || !(std::fabs(x) < 9223372036854775808.0))
        return 0;
    return static_cast<int64_t>(x);
}

int32_t JS_DoubleToInt32(double x)
{
    uint32_t u = static_cast<uint32_t>(static_cast<uint64_t>(Convert_TruncInt64(x)));
    // The low 32 bits are read as a signed number: 3000000000.7 truncates to 3000000000, which is
    // at least 2^31, and gives -1294967296. The subtraction is done in 64 bits so that it cannot
    // overflow.
    return u < 0x80000000u ? int32_t(u) : int32_t(int64_t(u) - 4294967296LL);
}

uint32_t JS_DoubleToUint32(double x)
{
    // This wraps modulo 2^32: -1 gives 4294967295 and 4294967301 gives 5.
    return static_cast<uint32_t>(static_cast<uint64_t>(Convert_TruncInt64(x)));
}

static double Convert_NumberOf(const RValue* n)
{
    // Meant for results of F_JS_ToNumber. A raw int32 must not be passed, as its payload would be
    // read as a real.
    return RValue_Kind(n) == VALUE_INT64 ? double(n->v64) : n->real;
}

static void Convert_SetReal(RValue* out, double x)
{
    // Nothing is released here, so out must not own a value.
    out->real = x;
    out->flags = 0;
    out->kind = VALUE_REAL;
}

int F_JS_ToInt32(RValue* out, const RValue* value)
{
    RValue n = {{0}, 0, VALUE_UNDEFINED};
    int code = F_JS_ToNumber(&n, value, 0);
    // On failure out is left untouched. On success n is a number and owns nothing, so only this
    // path releases it.
    if (code != 0) {
        RValue_Release(&n);
        return code;
    }
    Convert_SetReal(out, JS_DoubleToInt32(Convert_NumberOf(&n)));
    return JS_DONE;
}

int F_JS_ToUint32(RValue* out, const RValue* value)
{
    RValue n = {{0}, 0, VALUE_UNDEFINED};
    int code = F_JS_ToNumber(&n, value, 0);
    if (code != 0) {
        RValue_Release(&n);
        return code;
    }
    Convert_SetReal(out, JS_DoubleToUint32(Convert_NumberOf(&n)));
    return JS_DONE;
}

const char* JS_NumberText(double x, char* buffer)
{
    // Callers must use the returned pointer, because for zero the buffer is not written.
    if (x == 0.0)
        return "0"; // both zeros; the formatter writes "-0" for the negative one
    Dtoa_Format(buffer, &x, 0, 40);
    return buffer;
}

int F_JS_ToString(RValue* out, const RValue* value)
{
    char buffer[64];
    out->flags = 0;
    switch (RValue_Kind(value)) {
    case VALUE_REAL: RValue_InitString(out, JS_NumberText(value->real, buffer)); return JS_DONE;
    case VALUE_INT32: RValue_InitString(out, JS_NumberText(value->v32, buffer)); return JS_DONE;
    case VALUE_INT64: RValue_InitString(out, JS_NumberText(double(value->v64), buffer)); return JS_DONE;
    case VALUE_BOOL: RValue_InitString(out, value->real != 0.0 ? "true" : "false"); return JS_DONE;
    case VALUE_NULL: RValue_InitString(out, "null"); return JS_DONE;
    case VALUE_UNDEFINED: RValue_InitString(out, "undefined"); return JS_DONE;
    case VALUE_STRING:
        if (value->str) {
            *out = *value;
            // Both values now share the text, so the extra reference lets each be released on its
            // own.
            RefString_AddRef(out->str);
        } else {
            RValue_InitString(out, "");
        }
        return JS_DONE;
    case VALUE_OBJECT: {
        RValue primitive = {{0}, 0, VALUE_UNDEFINED};
        int code = F_JS_ToPrimitive(&primitive, value, VALUE_STRING);
        // A primitive that is still an object is refused, so the nested call goes no deeper than
        // one level.
        if (code == JS_DONE)
            code = RValue_Kind(&primitive) == VALUE_OBJECT ? JS_FAILED : F_JS_ToString(out, &primitive);
        RValue_Release(&primitive);
        return code;
    }
    // An unlisted kind still gives a text and JS_DONE.
    default: RValue_InitString(out, "[[unknown]]"); return JS_DONE;
    }
}

int F_JS_ToObject(RValue* out, const RValue* value)
{
    uint32_t kind = RValue_Kind(value);
    switch (kind) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64: {
        RValue n = {{0}, 0, VALUE_UNDEFINED};
        F_JS_ToNumber(&n, value, 0);
        out->obj = JS_NewNumberObject(Convert_NumberOf(&n));
        break;
    }
    // This case and the numbers set only the pointer and leave flags and kind to the end of the
    // function. The bool and object cases assign a whole value and return early.
    case VALUE_STRING: out->obj = JS_NewStringObject(value); break;
    case VALUE_BOOL: {
        RValue wrapper = {{0}, 0, VALUE_UNDEFINED};
        JS_Boolean_Construct(nullptr, &wrapper, nullptr, 1, const_cast<RValue*>(value));
        *out = wrapper;
        return JS_DONE;
    }
    case VALUE_OBJECT: *out = *value; return JS_DONE;
    case VALUE_UNDEFINED:
    // These have no wrapper. Nothing is thrown here, only the code returned.
    case VALUE_NULL: return JS_FAILED;
    default: RaiseError("unhandled type (%d) for F_JS_ToObject", int(kind)); return JS_FAILED;
    }
    out->flags = 0;
    out->kind = VALUE_OBJECT;
    return JS_DONE;
}

// Builds the error of the kind around the message and throws it.
static void Convert_ThrowError(const char* kindName, ZyObjectBase* prototype, const char* message)
{
    RValue text;
    text.flags = 0;
    RValue_InitString(&text, message);
    RValue error = {{0}, 0, VALUE_UNDEFINED};
    JS_NewErrorObject(kindName, prototype, &error, 1, &text);
    // The error holds its own copy of the message; an uncaught throw unwinds from here.
    RValue_Release(&text);
    // Until it is thrown the error is known only to this local variable, so it is held against
    // collection.
    GCContextScope keep(error.obj);
    JS_Throw(&error);
}

void JS_ThrowTypeError(const char* message)
{
    if (!GameData_ScriptObjects) {
        RaiseError("%s", message); // the message is text, never a format
        return;
    }
    Convert_ThrowError("TypeError", g_JSTypeErrorPrototype, message);
}

// The entry values below this floor raise a TypeError through.
void JSConvert_ThrowTypeError(const char* message)
{
    JS_ThrowTypeError(message);
}

void JS_ThrowReferenceError(const char* message)
{
    Convert_ThrowError("ReferenceError", g_JSReferenceErrorPrototype, message);
}
