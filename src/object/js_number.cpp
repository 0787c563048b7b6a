// Boolean and Number called as functions, and the methods of their prototypes.
#include "object/js_number.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/memory_manager.h"
#include "core/object_model.h"
#include "core/rvalue.h"
#include "core/text.h"
#include "object/js_convert.h"
#include "object/js_exception.h"

// Converts values to booleans and numbers, and reads and formats the primitive held by Boolean and
// Number objects. A prototype method takes self as a script object, reads its "[[PrimitiveValue]]"
// cell, converts its arguments, checks ranges and only then replaces result. Conversions report a
// code: JS_THROWN means an exception is already raised, while JS_FAILED leaves raising the
// TypeError to the caller. The Number methods share Number_ThisValue for the receiver, and those
// taking a radix or digit count share Number_Integer.
static ZyObjectBase* Number_This(CInstance* self)
{
    return reinterpret_cast<ZyObjectBase*>(self);
}

static bool Number_ClassIs(const ZyObjectBase* object, const char* name)
{
    // Compares the class name by its text, and gives false for a null object or one without a
    // class name.
    return object && object->m_className && std::strcmp(object->m_className, name) == 0;
}

// The object's own "[[PrimitiveValue]]" cell; false when it has none.
static bool Number_Primitive(ZyObjectBase* object, RValue* out)
{
    if (!object)
        return false;
    // An unset kind is how the lookup reports a missing property, so a cell holding undefined
    // still counts as present.
    PropertyHooks_GetOwnProperty(object, out, "[[PrimitiveValue]]");
    return RValue_Kind(out) != VALUE_UNSET;
}

static double Number_Of(const RValue* v)
{
    // Integers are widened to double; a 64-bit integer beyond 2^53 may be rounded. Booleans take
    // the default branch, since they keep 1.0 or 0.0 in real.
    switch (RValue_Kind(v)) {
    case VALUE_INT32: return v->v32;
    case VALUE_INT64: return double(v->v64);
    default: return v->real;
    }
}

static void Number_SetString(RValue& result, const char* text)
{
    // The old value is released before the text is read, so text must not point into the string
    // result holds.
    RValue_Release(&result);
    RValue_InitString(&result, text);
}

static void Number_SetBool(RValue& result, bool b)
{
    RValue_Release(&result);
    result.real = b ? 1.0 : 0.0;
    result.flags = 0;
    result.kind = VALUE_BOOL;
}

void F_JS_Boolean(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // Called without an argument, the answer is false.
    Number_SetBool(result, argc > 0 && JS_ToBoolean(&args[0]));
}

void F_JS_Boolean_toString(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    ZyObjectBase* object = Number_This(self);
    if (!Number_ClassIs(object, "Boolean")) {
        JS_ThrowTypeError("Boolean.toString : object is not a Boolean");
        return;
    }
    // A Boolean object without the primitive cell gets a text of its own here, whereas valueOf
    // leaves result as it was.
    RValue value;
    if (!Number_Primitive(object, &value))
        Number_SetString(result, "unknown-bool");
    else
        Number_SetString(result, Number_Of(&value) != 0.0 ? "true" : "false");
}

void F_JS_Boolean_valueOf(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    ZyObjectBase* object = Number_This(self);
    if (!Number_ClassIs(object, "Boolean")) {
        JS_ThrowTypeError("Boolean.valueOf : object is not a Boolean");
        return;
    }
    RValue value;
    if (Number_Primitive(object, &value))
        Number_SetBool(result, Number_Of(&value) != 0.0);
}

void F_JS_Number(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // Starts as real 0, which is the answer when there is no argument.
    RValue n = {{0}, 0, VALUE_REAL};
    if (argc > 0) {
        int code = F_JS_ToNumber(&n, &args[0], 0);
        // The exception is already raised, so a second one must not replace it; result keeps its
        // old value.
        if (code == JS_THROWN)
            return;
        if (code != JS_DONE) {
            JS_ThrowTypeError("Could not convert to a number");
            return;
        }
    }
    RValue_Release(&result);
    result = n;
}

// The number of a Number object for the methods; false, with the TypeError thrown, otherwise.
static bool Number_ThisValue(CInstance* self, const char* notNumberMessage, double* x)
{
    ZyObjectBase* object = Number_This(self);
    // A null message skips the class test, so toFixed, toExponential and toPrecision need only the
    // primitive cell. A null self is refused either way, since Number_Primitive gives false for
    // it.
    if (notNumberMessage && !Number_ClassIs(object, "Number")) {
        JS_ThrowTypeError(notNumberMessage);
        return false;
    }
    RValue value;
    if (!Number_Primitive(object, &value)) {
        JS_ThrowTypeError("NoMessage");
        return false;
    }
    *x = Number_Of(&value);
    return true;
}

// ToInteger of ToNumber(argument); false when the conversion threw (NaN gives nanResult).
static bool Number_Integer(const RValue* argument, double nanResult, double* out)
{
    RValue n = {{0}, 0, VALUE_REAL};
    int code = F_JS_ToNumber(&n, argument, 0);
    if (code != JS_DONE) {
        RValue_Release(&n);
        // Only JS_FAILED still needs an exception; after JS_THROWN one is already raised.
        if (code == JS_FAILED)
            JS_ThrowTypeError("Could not convert to a number");
        return false;
    }
    double x = Number_Of(&n);
    if (std::isnan(x))
        *out = nanResult;
    else if (x == 0.0 || std::isinf(x))
        *out = x;
    else
        *out = x < 0 ? -std::floor(-x) : std::floor(x);
    return true;
}

static void Number_SetNumberText(RValue& result, double x)
{
    char buffer[64];
    Number_SetString(result, JS_NumberText(x, buffer));
}

// The digits of x (finite, not negative) in the radix; stops at JS_RADIX_TEXT_LIMIT characters.
static void Number_RadixText(double x, int radix, bool negative, char* text)
{
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    // The limit counts the sign and the point too. The caller's buffer has one more character for
    // the terminator.
    int limit = JS_RADIX_TEXT_LIMIT;
    int n = 0;
    if (negative)
        text[n++] = '-';
    double whole = std::floor(x);
    double fraction = x - whole;
    char reversed[JS_RADIX_TEXT_LIMIT];
    int count = 0;
    // The whole part yields its digits from the lowest up, so they are collected in reverse and
    // then turned round. The do loop runs at least once, which gives "0" for a whole part of 0.
    // For 10.5 in radix 2 it collects 0, 1, 0, 1 and the text becomes "1010".
    do {
        reversed[count++] = digits[int(std::fmod(whole, radix))];
        whole = std::floor(whole / radix);
    } while (whole > 0 && count < limit - n);
    while (count > 0)
        text[n++] = reversed[--count];
    // The point is written only if at least one digit still fits behind it.
    if (fraction > 0 && n < limit - 1) {
        text[n++] = '.';
        // Each multiplication moves the next digit in front of the point: 0.5 in radix 2 becomes
        // 1, giving ".1" and leaving 0. A fraction that doesn't end is cut off at the limit, not
        // rounded.
        while (fraction > 0 && n < limit) {
            fraction *= radix;
            double digit = std::floor(fraction);
            text[n++] = digits[int(digit)];
            fraction -= digit;
        }
    }
    text[n] = '\0';
}

void F_JS_Number_toString(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    double x;
    if (!Number_ThisValue(self, "Cannot use Number.prototype.toString on an object which is not of type Number.", &x))
        return;
    int radix = 10;
    // The radix is read only when exactly one argument is passed; undefined keeps 10.
    if (argc == 1 && RValue_Kind(&args[0]) != VALUE_UNDEFINED) {
        double r;
        if (!Number_Integer(&args[0], 0.0, &r))
            return;
        radix = JS_DoubleToInt32(r);
    }
    // Radix 10 goes to the common number text, not to the digit loop, so it agrees with
    // toLocaleString.
    if (radix == 10) {
        Number_SetNumberText(result, x);
        return;
    }
    if (radix < 2 || radix > 36) {
        JS_ThrowRangeError("Number.prototype.toString radix must be between 2 and 36 inclusive.");
        return;
    }
    // Number_RadixText needs a finite value, as its digit loops take remainders and floors.
    if (std::isnan(x) || std::isinf(x)) {
        Number_SetNumberText(result, x);
        return;
    }
    char text[JS_RADIX_TEXT_LIMIT + 1];
    // The sign is passed apart from the magnitude. Negative zero is not below 0 and so gets no
    // sign.
    Number_RadixText(std::fabs(x), radix, x < 0, text);
    Number_SetString(result, text);
}

void F_JS_Number_toLocaleString(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    double x;
    if (Number_ThisValue(self, "NoMessage", &x))
        Number_SetNumberText(result, x);
}

void F_JS_Number_valueOf(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    double x;
    if (!Number_ThisValue(self, "NoMessage", &x))
        return;
    RValue_Release(&result);
    result.real = x;
    result.flags = 0;
    result.kind = VALUE_REAL;
}

// printf of one number with a precision, into a text sized to it.
static void Number_SetFormatted(RValue& result, const char* format, int precision, double x)
{
    // The first call writes nothing and returns the length without the terminator. For 1.5 with
    // "%.*f" and precision 2 that is 4, so 5 bytes are allocated for "1.50".
    int length = std::snprintf(nullptr, 0, format, precision, x);
    char* text = static_cast<char*>(MemoryManager::Alloc(size_t(length) + 1, __FILE__, __LINE__, false));
    std::snprintf(text, size_t(length) + 1, format, precision, x);
    Number_SetString(result, text);
    // Freed only after result has its string, which relies on RValue_InitString copying the
    // characters.
    MemoryManager::Free(text);
}

void F_JS_Number_toFixed(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    double x;
    if (!Number_ThisValue(self, nullptr, &x))
        return;
    double f = 0.0;
    if (argc > 0 && !Number_Integer(&args[0], 0.0, &f))
        return;
    // 0 to 20 digits pass, including a -0 that was cut from -0.5.
    if (f < 0 || f > 20) {
        JS_ThrowRangeError("Number.prototype.toFixed fraction digits should be >= 1 and <= 20");
        return;
    }
    // NaN is tested first because it fails the comparison below and would reach printf, whose
    // spelling of it differs. Positive infinity takes the 1e21 branch.
    if (std::isnan(x))
        Number_SetString(result, "NaN");
    else if (x >= 1e21)
        Number_SetNumberText(result, x);
    else
        Number_SetFormatted(result, "%.*f", int(f), x);
}

void F_JS_Number_toExponential(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    double x;
    if (!Number_ThisValue(self, nullptr, &x))
        return;
    double f = 5.0;
    if (argc > 0 && RValue_Kind(&args[0]) != VALUE_UNDEFINED && !Number_Integer(&args[0], 0.0, &f))
        return;
    if (f < 0 || f > 20) {
        JS_ThrowRangeError("Number.prototype.toExponential fraction digits should be >= 1 and <= 20");
        return;
    }
    if (std::isnan(x))
        Number_SetString(result, "NaN");
    else
        Number_SetFormatted(result, "%.*e", int(f), x);
}

void F_JS_Number_toPrecision(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    double x;
    if (!Number_ThisValue(self, nullptr, &x))
        return;
    if (argc == 0 || RValue_Kind(&args[0]) == VALUE_UNDEFINED) {
        Number_SetNumberText(result, x);
        return;
    }
    const char* rangeMessage = "Number.prototype.toPrecision fraction digits should be > 1 and <= 20";
    double p;
    // NaN is kept as NaN here and refused by the range test below.
    if (!Number_Integer(&args[0], NAN, &p))
        return;
    if (std::isnan(p) || p < 1 || p > 20) {
        JS_ThrowRangeError(rangeMessage);
        return;
    }
    if (std::isnan(x)) {
        Number_SetString(result, "NaN");
        return;
    }
    int precision = int(p);
    // With at most 20 significant digits, the sign, point and exponent included, the text stays
    // well within 64 characters.
    char text[64];
    int length = std::snprintf(text, sizeof text, "%.*g", precision, x);
    // "%g" drops trailing zeros, so a short whole number is printed again with decimals to fill
    // the precision. For 5 with precision 3 the text "5" has length 1, and two decimals give
    // "5.00".
    if (precision > length && !std::strchr(text, '.'))
        Number_SetFormatted(result, "%.*f", precision - length, x);
    else
        Number_SetString(result, text);
}
