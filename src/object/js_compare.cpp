// The comparisons of the script-object runtime: relational, loose equality and strict equality.
#include "object/js_compare.h"

#include <cmath>
#include <cstring>

#include "core/rvalue.h"
#include "core/text.h"
#include "object/js_convert.h"
#include "object/js_utf8.h"
#include "script/runtime_error.h"

// Evaluates <, == and === on runtime values. The relational and loose comparisons may convert
// objects, which can run script methods, so they return a completion code and write their answer
// into result. Strict equality turns no string or object into a number and returns a plain bool.
// Loose equality works by recursion: JSCompare_Again converts one operand and calls
// JS_AbstractEquals again until the kinds can be compared directly. Converted temporaries belong
// to this code and are released on success and failure alike.
static bool JSCompare_IsNumber(uint32_t kind)
{
    return kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64;
}

static const char* JSCompare_Text(const RValue* v, size_t* length)
{
    // A string value may lack its text; it then reads as empty, and the non-null pointer keeps
    // memcmp valid.
    if (!v->str || !v->str->text) {
        *length = 0;
        return "";
    }
    *length = size_t(v->str->length);
    return v->str->text;
}

static bool JSCompare_SameText(const RValue* x, const RValue* y)
{
    size_t la, lb;
    const char* a = JSCompare_Text(x, &la);
    const char* b = JSCompare_Text(y, &lb);
    // Testing the lengths first keeps memcmp inside both texts.
    return la == lb && std::memcmp(a, b, la) == 0;
}

// Whether text a is less than text b, code point by code point.
static bool JSCompare_TextLess(const RValue* x, const RValue* y)
{
    size_t la, lb;
    const char* a = JSCompare_Text(x, &la);
    const char* b = JSCompare_Text(y, &lb);
    // When b is a prefix of a, or equal to it, a is not less: "abc" < "ab" ends here as false.
    if (lb <= la && std::memcmp(a, b, lb) == 0)
        return false;
    // A proper prefix is less, so "ab" < "abc" is true. Past this point the texts differ at some
    // byte both of them have.
    if (la < lb && std::memcmp(a, b, la) == 0)
        return true;
    size_t pa = 0, pb = 0;
    while (pa < la && pb < lb) {
        uint32_t ca = JS_Utf8_Next(a, la, &pa);
        uint32_t cb = JS_Utf8_Next(b, lb, &pb);
        if (ca != cb)
            return ca < cb;
        if (ca == 0) {
            RaiseError("I don't think we should get here...");
            return true;
        }
    }
    // Bytes that differ only within undecodable sequences: the text that ends first is the lesser.
    return pa >= la && pb < lb;
}

// Result is overwritten without a release and before the operands are read, so it must own nothing
// and must not be x or y. After a nonzero code its payload is not set.
int JS_RelationalCompare(RValue* result, const RValue* x, const RValue* y, bool leftFirst)
{
    result->flags = 0;
    result->kind = VALUE_REAL;
    // Two reals, the compare instruction's usual operands, need no conversion.
    if (RValue_Kind(x) == VALUE_REAL && RValue_Kind(y) == VALUE_REAL) {
        // NaN is the one value unequal to itself. Undefined keeps that case apart from false,
        // which matters to a caller that negates y < x to get x <= y.
        if (x->real != x->real || y->real != y->real) {
            result->v64 = 0;
            result->kind = VALUE_UNDEFINED;
        } else {
            result->real = x->real < y->real ? 1.0 : 0.0;
        }
        return JS_DONE;
    }
    // Both start undefined, so the failure path can release both even when the second was not
    // converted yet.
    RValue px = {{0}, 0, VALUE_UNDEFINED};
    RValue py = {{0}, 0, VALUE_UNDEFINED};
    // Only the order of conversion follows leftFirst, since script methods can have side effects.
    // With leftFirst false, y is converted first but still lands in py.
    const RValue* order[2] = {leftFirst ? x : y, leftFirst ? y : x};
    RValue* into[2] = {leftFirst ? &px : &py, leftFirst ? &py : &px};
    for (int i = 0; i < 2; i++) {
        int code = F_JS_ToPrimitive(into[i], order[i], VALUE_REAL);
        if (code == JS_DONE && RValue_Kind(into[i]) == VALUE_OBJECT)
            code = JS_FAILED;
        if (code != JS_DONE) {
            RValue_Release(&px);
            RValue_Release(&py);
            // JS_THROWN means an exception is already on its way, so a new one is raised only for
            // JS_FAILED.
            if (code == JS_FAILED)
                JS_ThrowTypeError("Comparison failed to convert left argument to primitive value.");
            return code;
        }
    }
    // Text order applies only when both are strings: "10" < "9" is true, while 10 < "9" compares
    // numbers and is false.
    if (RValue_Kind(&px) == VALUE_STRING && RValue_Kind(&py) == VALUE_STRING) {
        result->real = JSCompare_TextLess(&px, &py) ? 1.0 : 0.0;
    } else {
        double nx = NumberConvert_ValueToNumber(&px);
        double ny = NumberConvert_ValueToNumber(&py);
        if (std::isnan(nx) || std::isnan(ny)) {
            result->v64 = 0;
            result->kind = VALUE_UNDEFINED;
        } else {
            // IEEE order already places -infinity below everything and +infinity above.
            result->real = nx < ny ? 1.0 : 0.0;
        }
    }
    RValue_Release(&px);
    RValue_Release(&py);
    return JS_DONE;
}

// The equality of two values of the same kind (numbers counting as one kind).
static bool JSCompare_SameKindEquals(const RValue* x, const RValue* y, uint32_t kind)
{
    // Both callers settle the number kinds themselves. A kind not listed here is unequal even to
    // itself.
    switch (kind) {
    case VALUE_STRING: return JSCompare_SameText(x, y);
    case VALUE_UNDEFINED:
    case VALUE_NULL: return true;
    case VALUE_OBJECT: return x->obj == y->obj;
    case VALUE_BOOL: return x->real == y->real;
    default: return false;
    }
}

// Converts one side and compares again; the converted value is released afterwards.
static int JSCompare_Again(RValue* result, const RValue* x, const RValue* y, bool convertLeft, bool toPrimitive,
                         const char* failure)
{
    const RValue* side = convertLeft ? x : y;
    RValue converted = {{0}, 0, VALUE_UNDEFINED};
    int code = toPrimitive ? F_JS_ToPrimitive(&converted, side, VALUE_REAL) : F_JS_ToNumber(&converted, side, 0);
    // An object left here would send JS_AbstractEquals back into the same conversion.
    if (code == JS_DONE && RValue_Kind(&converted) == VALUE_OBJECT)
        code = JS_FAILED;
    if (code != JS_DONE) {
        RValue_Release(&converted);
        if (code == JS_FAILED)
            JS_ThrowTypeError(failure);
        return code;
    }
    // The operands keep their sides, and converted must live until the nested comparison returns.
    code = convertLeft ? JS_AbstractEquals(result, &converted, y) : JS_AbstractEquals(result, x, &converted);
    RValue_Release(&converted);
    return code;
}

int JS_AbstractEquals(RValue* result, const RValue* x, const RValue* y)
{
    uint32_t kx = RValue_Kind(x);
    uint32_t ky = RValue_Kind(y);
    if (kx == VALUE_REAL && ky == VALUE_REAL) {
        result->real = x->real == y->real ? 1.0 : 0.0;
        return JS_DONE;
    }
    bool nx = JSCompare_IsNumber(kx);
    bool ny = JSCompare_IsNumber(ky);
    if (nx && ny) {
        result->real = RValue_ToReal(x) == RValue_ToReal(y) ? 1.0 : 0.0;
        return JS_DONE;
    }
    if (kx == ky) {
        result->real = JSCompare_SameKindEquals(x, y, kx) ? 1.0 : 0.0;
        return JS_DONE;
    }
    // Null and undefined equal each other but not 0: null == 0 matches no conversion below and
    // ends as false.
    if ((kx == VALUE_UNDEFINED && ky == VALUE_NULL) || (kx == VALUE_NULL && ky == VALUE_UNDEFINED)) {
        result->real = 1.0;
        return JS_DONE;
    }
    if (nx && ky == VALUE_STRING)
        return JSCompare_Again(result, x, y, false, false, "Failed to convert right-hand-side of == to a number.");
    // Bools become numbers first: true == "1" turns into 1 == "1", then the string is converted
    // and 1 == 1 holds.
    if ((kx == VALUE_STRING && ny) || kx == VALUE_BOOL)
        return JSCompare_Again(result, x, y, true, false, "Failed to convert left-hand-side of == to a number.");
    if (ky == VALUE_BOOL)
        return JSCompare_Again(result, x, y, false, false, "Failed to convert right-hand-side of == to a number.");
    if ((nx || kx == VALUE_STRING) && ky == VALUE_OBJECT)
        return JSCompare_Again(result, x, y, false, true, "Failed to convert right-hand-side of == to a primitive.");
    if (kx == VALUE_OBJECT && (ny || ky == VALUE_STRING))
        return JSCompare_Again(result, x, y, true, true, "Failed to convert left-hand-side of == to a primitive.");
    result->real = 0.0;
    return JS_DONE;
}

bool JS_StrictEquals(const RValue* x, const RValue* y)
{
    uint32_t kx = RValue_Kind(x);
    uint32_t ky = RValue_Kind(y);
    if (kx == VALUE_REAL && ky == VALUE_REAL)
        return x->real == y->real;
    // Numbers and bools form one group, so true === 1 holds, while "1" === 1 fails here.
    if (kx != ky && !((JSCompare_IsNumber(kx) || kx == VALUE_BOOL) && (JSCompare_IsNumber(ky) || ky == VALUE_BOOL)))
        return false;
    switch (kx) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL: return RValue_ToReal(x) == RValue_ToReal(y);
    default: return JSCompare_SameKindEquals(x, y, kx);
    }
}
