// The String constructor, String wrapper objects and the position methods of String.prototype.
#include "object/js_string.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include <utf8proc.h>

#include "core/gc.h"
#include "core/memory_manager.h"
#include "core/object_model.h"
#include "core/rvalue.h"
#include "core/text.h"
#include "object/js_convert.h"
#include "object/js_get_put.h"
#include "object/js_object.h"
#include "object/js_regexp.h"
#include "object/js_utf16_string.h"
#include "object/js_utf8.h"
#include "object/js_wrapper.h"

// Implements script strings: the String constructor, the wrapper objects it makes, and the
// String.prototype methods. Text travels as UTF-8 in an RValue, while positions count UTF-16
// units, so a wrapper object keeps both its primitive text and a C_UTF16String copy of it. Apart
// from toString, the prototype methods begin with JS_String_SelfText and return at once, with
// result unwritten, when it gives false. Those that work by position then borrow the wrapper's
// units or build a temporary copy, and free that copy before they return. Concatenation,
// comparison, case mapping, trimming and splitting stay on the UTF-8 text instead.
double JS_ToIntegerOf(double x)
{
    // trunc would pass NaN through, so it is caught first; callers can then compare and clamp the
    // result without a NaN case.
    if (std::isnan(x))
        return 0.0;
    return std::trunc(x);
}

// Reduces x modulo 65536 after dropping the fraction: 65601 gives 65, and -1 gives 65535.
uint16_t JS_ToUint16Of(double x)
{
    // fmod of an infinity is NaN, and casting that to an integer is undefined, so values that are
    // not finite leave here.
    if (!std::isfinite(x))
        return 0;
    // fmod keeps the sign of its first operand, so m lies between -65535 and 65535; the step below
    // lifts negative values into the range of the cast.
    double m = std::fmod(std::trunc(x), 65536.0);
    if (m < 0)
        m += 65536.0;
    return static_cast<uint16_t>(m);
}

// Whatever out held is released before the object replaces it, so out must already be a valid
// value.
static void JSString_SetResult(RValue* out, ZyObjectBase* object)
{
    RValue_Release(out);
    out->obj = object;
    out->flags = 0;
    out->kind = VALUE_OBJECT;
}

// Builds the wrapper in a fixed shape: the hook, the primitive text, its UTF-16 copy, one cell per
// unit and the length. For "ab" that means cells "0" and "1" and a length of 2.
ZyObjectBase* JS_NewStringObject(const RValue* text)
{
    ZyObjectBase* object = JS_NewPlainObject();
    GCContextScope keep(object);
    object->m_className = "String";
    object->m_prototype = g_JSStringPrototype;
    object->m_getHook = JS_String_GetOwn;
    object->AddValue("[[PrimitiveValue]]", text, 0);
    // A value that is not a string, or has no text, gives an empty UTF-16 copy and therefore
    // length 0, though it is still stored as the primitive value.
    const char* s = RValue_Kind(text) == VALUE_STRING && text->str && text->str->text ? text->str->text : "";
    auto* units = new C_UTF16String(s);
    // The owned flag matters to readers as well: JS_String_Units refuses a cell without it.
    object->AddPtr("[[PrimitiveValue_UTF16]]", units, RVALUE_FLAG_OWNED);
    // The index cells hold undefined as placeholders. JS_String_GetOwn takes an undefined cell as
    // a sign to fetch the character from the UTF-16 copy, so a real value here would hide the
    // character.
    RValue undefined = {{0}, 0, VALUE_UNDEFINED};
    char name[16];
    for (uint32_t i = 0; i < units->length; i++) {
        std::snprintf(name, sizeof name, "%u", i);
        object->AddValue(name, &undefined, 7);
    }
    // The length counts UTF-16 units, not bytes or code points, so a character beyond U+FFFF
    // counts as two.
    object->AddReal("length", units->length, 0);
    return object;
}

// The pointer returned is borrowed from the object's cell: callers must not delete it or use it
// after the object is gone. A null object is allowed and gives null, which lets methods pass self
// unchecked.
C_UTF16String* JS_String_Units(ZyObjectBase* object)
{
    if (!object || !object->m_className || std::strcmp(object->m_className, "String") != 0)
        return nullptr;
    RValue* cell = object->FindValue("[[PrimitiveValue_UTF16]]");
    if (!cell || RValue_Kind(cell) != VALUE_PTR || !(cell->flags & RVALUE_FLAG_OWNED))
        return nullptr;
    // The cast goes through COwnedObject because the cell holds an untyped pointer, and
    // C_UTF16String is reached from that base.
    return static_cast<C_UTF16String*>(static_cast<COwnedObject*>(cell->ptr));
}

void JS_String_GetOwn(ZyObjectBase* object, RValue* out, const char* name)
{
    // Ordinary cells win when they hold a real value, such as "length"; the index placeholders
    // come back undefined and go on to the code below.
    JS_GetOwnPropertyDefault(object, out, name);
    uint32_t kind = RValue_Kind(out);
    if (kind != VALUE_UNSET && kind != VALUE_UNDEFINED)
        return;
    // Only the canonical spelling of an index is accepted: the name is turned into a number, back
    // into text, and compared. "1" survives, while "01" becomes "1", "-1" becomes "1" and "1.5"
    // becomes "1", so none of these match and they read as unset.
    double i = std::fabs(JS_ToIntegerOf(NumberConvert_TextToNumber(name)));
    char text[64];
    if (i >= 2147483648.0 || std::strcmp(JS_NumberText(i, text), name) != 0) {
        *out = RValue{{0}, 0, VALUE_UNSET};
        return;
    }
    C_UTF16String* units = JS_String_Units(object);
    // i is below 2147483648 here, so the cast to uint32_t further down is exact once this bound
    // has passed.
    if (!units || i >= units->length) {
        *out = RValue{{0}, 0, VALUE_UNDEFINED};
        return;
    }
    // A raw cell like the map's: the string stays owned by the copy's character table.
    out->str = units->CharacterAt(static_cast<uint32_t>(i));
    out->flags = 1;
    out->kind = VALUE_STRING;
}

// s (holding nothing) becomes ToString of self; false, after the TypeError "NoMessage" for a failed
// conversion, when the method cannot go on.
bool JS_String_SelfText(CInstance* self, RValue* s)
{
    RValue value = {{0}, 0, VALUE_UNDEFINED};
    // A null self leaves value undefined, so the conversion runs on undefined instead of on an
    // object.
    if (self) {
        value.obj = reinterpret_cast<ZyObjectBase*>(self);
        value.kind = VALUE_OBJECT;
    }
    *s = RValue{{0}, 0, VALUE_UNDEFINED};
    int code = F_JS_ToString(s, &value);
    if (code == JS_DONE)
        return true;
    // s is released on each failing path, so callers have nothing to free and can simply return. A
    // code other than JS_FAILED raises no second error here.
    RValue_Release(s);
    if (code == JS_FAILED)
        JS_ThrowTypeError("NoMessage");
    return false;
}

// Never gives null, so callers can use strlen and strcmp on it directly. The text belongs to s and
// is valid only until s is released.
static const char* JSString_Text(const RValue* s)
{
    return s->str && s->str->text ? s->str->text : "";
}

// ToInteger of ToNumber of the argument (undefined when missing).
static double JSString_IntegerArgument(int argc, RValue* args, int i)
{
    // Zero is what a missing argument would come to anyway: undefined converts to NaN, and
    // ToInteger of NaN is 0.
    if (i >= argc)
        return 0.0;
    return JS_ToIntegerOf(NumberConvert_ValueToNumber(&args[i]));
}

void F_JS_String(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)self, (void)other;
    if (argc == 0 || RValue_Kind(&args[0]) == VALUE_UNSET) {
        RValue_SetString(&result, "");
        return;
    }
    RValue s = {{0}, 0, VALUE_UNDEFINED};
    int code = F_JS_ToString(&s, &args[0]);
    if (code != JS_DONE) {
        RValue_Release(&s);
        if (code == JS_FAILED)
            JS_ThrowTypeError("NoMessage");
        return;
    }
    // Ownership of the text moves from s to result by plain copy, so s must not be released
    // afterwards. On the failing path above, result keeps its old value.
    RValue_Release(&result);
    result = s;
}

// out is written only on success. A JS_FAILED conversion raises the TypeError and returns 0, while
// other codes go back to the caller as they are.
int JS_String_Construct(ZyObjectBase* function, RValue* out, ZyObjectBase* self, int argc, RValue* args)
{
    (void)function, (void)self;
    RValue s = {{0}, 0, VALUE_UNDEFINED};
    if (argc > 0) {
        int code = F_JS_ToString(&s, &args[0]);
        if (code != JS_DONE) {
            RValue_Release(&s);
            if (code == JS_FAILED) {
                JS_ThrowTypeError("Could not convert argument to a string in new String");
                return 0;
            }
            return code;
        }
    } else {
        RValue_InitString(&s, "");
    }
    ZyObjectBase* object = JS_NewStringObject(&s);
    RValue_Release(&s);
    JSString_SetResult(out, object);
    return 0;
}

// toString and valueOf: the text of a String object's "[[PrimitiveValue]]".
static void JSString_Primitive(RValue& result, CInstance* self)
{
    auto* object = reinterpret_cast<ZyObjectBase*>(self);
    // No conversion of self takes place, unlike in the other methods: anything but an object of
    // class "String" with a string cell ends in the TypeError.
    RValue* cell = object && object->m_className && std::strcmp(object->m_className, "String") == 0
                       ? object->FindValue("[[PrimitiveValue]]")
                       : nullptr;
    if (!cell || RValue_Kind(cell) != VALUE_STRING) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    RValue_SetString(&result, JSString_Text(cell));
}

void F_JS_String_toString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)other, (void)argc, (void)args;
    JSString_Primitive(result, self);
}

// Converts one argument to a code unit from 0 to 65535; NaN, zero and the infinities all give 0,
// which ends the text in fromCharCode.
static uint16_t JSString_CodeUnit(const RValue* argument)
{
    double x = NumberConvert_ValueToNumber(argument);
    if (std::isnan(x) || x == 0.0 || std::isinf(x))
        return 0;
    return JS_ToUint16Of(x);
}

void F_JS_String_fromCharCode(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)self, (void)other;
    // Six bytes for each argument plus the closing zero bound the output, so the loop needs no
    // growth check. With no arguments one byte remains, enough for the empty string.
    char* buffer = static_cast<char*>(MemoryManager::Alloc(size_t(argc > 0 ? argc : 0) * 6 + 1, __FILE__, __LINE__, true));
    size_t used = 0;
    for (int i = 0; i < argc; i++) {
        uint32_t unit = JSString_CodeUnit(&args[i]);
        // A high surrogate looks ahead one argument. 0xD83D followed by 0xDE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600, written as one four-byte sequence. A high surrogate in
        // last place has no partner and is encoded by itself.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < argc) {
            uint32_t low = JSString_CodeUnit(&args[i + 1]);
            i++;
            if (low >= 0xDC00 && low <= 0xDFFF)
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            else
                unit = low; // the high unit is dropped
        }
        // The result is handed over as zero-terminated text, so nothing after a zero unit could be
        // seen.
        if (unit == 0)
            break;
        {
            // Utf8_Encode moves the pointer past what it wrote, and used is taken from that
            // distance.
            char* at = buffer + used;
            Utf8_Encode(&at, unit);
            used = size_t(at - buffer);
        }
    }
    buffer[used] = 0;
    RValue_SetString(&result, buffer);
    MemoryManager::Free(buffer);
}

// The UTF-16 copy of self: a String object's own, else a new one in *made (deleted by the caller).
static C_UTF16String* JSString_SelfUnits(CInstance* self, const RValue* s, C_UTF16String** made)
{
    *made = nullptr;
    if (C_UTF16String* units = JS_String_Units(reinterpret_cast<ZyObjectBase*>(self)))
        return units;
    *made = new C_UTF16String(JSString_Text(s));
    // The caller can delete made in either case: it is null when the units belong to self's own
    // object.
    return *made;
}

void F_JS_String_charAt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)other;
    RValue s;
    if (!JS_String_SelfText(self, &s))
        return;
    // The argument is converted after self, so a failing self leaves the argument untouched.
    double p = JSString_IntegerArgument(argc, args, 0);
    C_UTF16String* made;
    C_UTF16String* units = JSString_SelfUnits(self, &s, &made);
    // Unit 0 reads as the empty string, as fromCharCode of it does.
    if (p >= 0 && p < units->length && units->data[uint32_t(p)] != 0)
        units->SubstringToValue(&result, uint32_t(p), 1);
    else
        RValue_SetString(&result, "");
    // The units may be this temporary copy, so it goes only after the substring has been taken.
    delete made;
    RValue_Release(&s);
}

void F_JS_String_charCodeAt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)other;
    RValue s;
    if (!JS_String_SelfText(self, &s))
        return;
    double p = JSString_IntegerArgument(argc, args, 0);
    C_UTF16String* made;
    C_UTF16String* units = JSString_SelfUnits(self, &s, &made);
    // The range test is made on the double, because an infinite or negative index has no valid
    // uint32_t form. The unit is copied into code before made is deleted.
    double code = p >= 0 && p < units->length ? units->data[uint32_t(p)] : 0;
    delete made;
    RValue_Release(&s);
    RValue_Release(&result);
    result.real = code;
    result.flags = 0;
    result.kind = VALUE_REAL;
}

static void JSString_SetReal(RValue& result, double x)
{
    RValue_Release(&result);
    result.real = x;
    result.flags = 0;
    result.kind = VALUE_REAL;
}

// Appends the text of self and of each argument, left to right: "a" with arguments 1 and "b" gives
// "a1b". The first argument that fails to convert stops the rest, and result is set only once all
// have succeeded.
void F_JS_String_concat(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)other;
    RValue s;
    if (!JS_String_SelfText(self, &s))
        return;
    StringBuilder text = {};
    StringBuilder_AppendText(&text, JSString_Text(&s));
    RValue_Release(&s);
    for (int i = 0; i < argc; i++) {
        RValue piece = {{0}, 0, VALUE_UNDEFINED};
        int code = F_JS_ToString(&piece, &args[i]);
        if (code != JS_DONE) {
            RValue_Release(&piece);
            // The builder has to be freed on this path too, as it already holds self's text.
            StringBuilder_Free(&text);
            if (code == JS_FAILED)
                JS_ThrowTypeError("NoMessage");
            return;
        }
        StringBuilder_AppendText(&text, JSString_Text(&piece));
        RValue_Release(&piece);
    }
    RValue_SetString(&result, StringBuilder_Text(&text));
    StringBuilder_Free(&text);
}

// The search of indexOf and lastIndexOf: self's units and the argument's, made ready; false when the
// method cannot go on.
struct StringSearch {
    RValue s;
    // Points either into self's String object or at made, so it is never deleted through this
    // field.
    C_UTF16String* units;
    C_UTF16String* made;
    // Owned by the search and deleted in StringSearch_End.
    C_UTF16String* target;
};

// On false everything taken so far has been released, so StringSearch_End must be called only
// after a true result. A missing argument is searched for as the text of undefined.
static bool StringSearch_Begin(StringSearch* search, CInstance* self, int argc, RValue* args)
{
    if (!JS_String_SelfText(self, &search->s))
        return false;
    RValue t = {{0}, 0, VALUE_UNDEFINED};
    RValue undefined = {{0}, 0, VALUE_UNDEFINED};
    int code = F_JS_ToString(&t, argc > 0 ? &args[0] : &undefined);
    if (code != JS_DONE) {
        RValue_Release(&t);
        RValue_Release(&search->s);
        if (code == JS_FAILED)
            JS_ThrowTypeError("NoMessage");
        return false;
    }
    search->units = JSString_SelfUnits(self, &search->s, &search->made);
    search->target = new C_UTF16String(JSString_Text(&t));
    RValue_Release(&t);
    return true;
}

// Must follow the last use of units and target, which is why both searches copy their lengths and
// the found position into locals.
static void StringSearch_End(StringSearch* search)
{
    delete search->target;
    delete search->made;
    RValue_Release(&search->s);
}

// Compares two bytes per unit without a bound of its own: the caller must ensure k + t->length <=
// s->length. An empty target matches without touching the data.
static bool JSString_UnitsAt(const C_UTF16String* s, const C_UTF16String* t, uint32_t k)
{
    return t->length == 0 || std::memcmp(s->data + k, t->data, size_t{t->length} * 2) == 0;
}

// Searches upwards from the start position and gives -1 when nothing matches. "abcabc" with "c"
// from 3 tests units 3, 4 and 5 and gives 5.
void F_JS_String_indexOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)other;
    StringSearch search;
    if (!StringSearch_Begin(&search, self, argc, args))
        return;
    double p = argc >= 2 ? JSString_IntegerArgument(argc, args, 1) : 0.0;
    if (p < 0)
        p = 0;
    uint32_t n = search.units->length, m = search.target->length;
    double found = -1;
    // An empty target is found at the start position, capped at the end: on "abc" from 5 it gives
    // 3.
    if (m == 0) {
        found = p < n ? p : n;
    } else if (m <= n) {
        // The m <= n test before this loop keeps the unsigned n - m from wrapping. k is a double,
        // so an infinite start simply fails the condition.
        for (double k = p; k <= n - m; k++)
            if (JSString_UnitsAt(search.units, search.target, uint32_t(k))) {
                found = k;
                break;
            }
    }
    StringSearch_End(&search);
    JSString_SetReal(result, found);
}

// Searches downwards from the start position. "abcabc" with "bc" starts at 4 and matches there;
// from position 3 it passes 3 and 2 and gives 1.
void F_JS_String_lastIndexOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)other;
    StringSearch search;
    if (!StringSearch_Begin(&search, self, argc, args))
        return;
    // Held as doubles so that n - m can go negative: a target longer than the text then skips the
    // loop and leaves -1.
    double n = search.units->length, m = search.target->length;
    double p = argc >= 2 ? JSString_IntegerArgument(argc, args, 1) : n;
    // Starting no later than n - m keeps each comparison inside the text.
    double k = p < n - m ? p : n - m;
    double found = -1;
    for (; k >= 0; k--)
        if (JSString_UnitsAt(search.units, search.target, uint32_t(k))) {
            found = k;
            break;
        }
    StringSearch_End(&search);
    JSString_SetReal(result, found);
}

// Orders by the bytes of the UTF-8 text, with no locale rules: "Z" (90) comes before "a" (97) and
// gives -1.
void F_JS_String_localeCompare(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)other;
    RValue s;
    if (!JS_String_SelfText(self, &s))
        return;
    RValue t = {{0}, 0, VALUE_UNDEFINED};
    RValue undefined = {{0}, 0, VALUE_UNDEFINED};
    int code = F_JS_ToString(&t, argc > 0 ? &args[0] : &undefined);
    if (code != JS_DONE) {
        RValue_Release(&t);
        RValue_Release(&s);
        if (code == JS_FAILED)
            JS_ThrowTypeError("NoMessage");
        return;
    }
    int order = std::strcmp(JSString_Text(&s), JSString_Text(&t)); // unsigned bytes
    RValue_Release(&t);
    RValue_Release(&s);
    // strcmp promises only a sign, so the result is brought to exactly -1, 0 or 1.
    JSString_SetReal(result, order < 0 ? -1.0 : order > 0 ? 1.0 : 0.0);
}

// The units [from, to) of self as a new string.
static void JSString_Range(RValue& result, CInstance* self, const RValue* s, double from, double to)
{
    C_UTF16String* made;
    C_UTF16String* units = JSString_SelfUnits(self, s, &made);
    // Reversed bounds become an empty range instead of a negative count. The callers have already
    // clamped both ends to the length, which keeps the casts below in range.
    if (to < from)
        to = from;
    units->SubstringToValue(&result, uint32_t(from), uint32_t(to - from));
    delete made;
}

// Counts in the same UTF-16 units that JSString_Range cuts by. Without a String object the text is
// converted once here and again for the cut.
static uint32_t JSString_UnitCount(CInstance* self, const RValue* s)
{
    if (C_UTF16String* units = JS_String_Units(reinterpret_cast<ZyObjectBase*>(self)))
        return units->length;
    C_UTF16String units(JSString_Text(s));
    return units.length;
}

// Treats missing, undefined and unset arguments alike; slice and substring then take the length as
// their end.
static bool JSString_Undefined(int argc, RValue* args, int i)
{
    return i >= argc || RValue_Kind(&args[i]) == VALUE_UNDEFINED || RValue_Kind(&args[i]) == VALUE_UNSET;
}

// Negative positions count back from the end: "hello" with -3 and -1 gives the range 2 to 4, "ll".
// With 3 and 1 the bounds stay reversed, and JSString_Range makes that empty.
void F_JS_String_slice(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)other;
    RValue s;
    if (!JS_String_SelfText(self, &s))
        return;
    double len = JSString_UnitCount(self, &s);
    double a = JSString_IntegerArgument(argc, args, 0);
    double b = JSString_Undefined(argc, args, 1) ? len : JSString_IntegerArgument(argc, args, 1);
    double from = a < 0 ? std::fmax(len + a, 0) : std::fmin(a, len);
    double to = b < 0 ? std::fmax(len + b, 0) : std::fmin(b, len);
    JSString_Range(result, self, &s, from, to);
    RValue_Release(&s);
}

// Both positions are clamped to 0 and the length, then put in order, so "hello" with 4 and 1 gives
// units 1 to 4, "ell". Negative positions become 0 here, where slice counts from the end.
void F_JS_String_substring(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)other;
    RValue s;
    if (!JS_String_SelfText(self, &s))
        return;
    double len = JSString_UnitCount(self, &s);
    double a = std::fmin(std::fmax(JSString_IntegerArgument(argc, args, 0), 0), len);
    double b = JSString_Undefined(argc, args, 1) ? len : std::fmin(std::fmax(JSString_IntegerArgument(argc, args, 1), 0), len);
    JSString_Range(result, self, &s, std::fmin(a, b), std::fmax(a, b));
    RValue_Release(&s);
}

// Self's code points mapped one to one.
static void JSString_MapCase(RValue& result, CInstance* self, bool upper)
{
    RValue s;
    if (!JS_String_SelfText(self, &s))
        return;
    const char* text = JSString_Text(&s);
    size_t length = std::strlen(text);
    // Mapping can change the encoded length of a character, so the buffer allows four output bytes
    // for each input byte.
    char* buffer = static_cast<char*>(MemoryManager::Alloc(length * 4 + 1, __FILE__, __LINE__, false));
    size_t used = 0;
    for (size_t at = 0; at < length;) {
        uint32_t code = JS_Utf8_Next(text, length, &at);
        auto mapped = upper ? utf8proc_toupper(static_cast<utf8proc_int32_t>(code))
                            : utf8proc_tolower(static_cast<utf8proc_int32_t>(code));
        {
            // This at is the write pointer and hides the loop's at, which is the read offset in
            // text.
            char* at = buffer + used;
            Utf8_Encode(&at, static_cast<uint32_t>(mapped));
            used = size_t(at - buffer);
        }
    }
    buffer[used] = 0;
    // text points into s, so s can go only after the loop.
    RValue_Release(&s);
    RValue_SetString(&result, buffer);
    MemoryManager::Free(buffer);
}

void F_JS_String_toLowerCase(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)other, (void)argc, (void)args;
    JSString_MapCase(result, self, false);
}

void F_JS_String_toUpperCase(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)other, (void)argc, (void)args;
    JSString_MapCase(result, self, true);
}

// Tests a decoded code point, not a byte, so a byte 0xA0 inside a longer UTF-8 sequence is not
// mistaken for a no-break space.
static bool JSString_IsWhite(uint32_t code)
{
    return code == 9 || code == 10 || code == 12 || code == 13 || code == 32 || code == 0xA0 || code == 0x2028
           || code == 0x2029;
}

void F_JS_String_trim(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)other, (void)argc, (void)args;
    RValue s;
    if (!JS_String_SelfText(self, &s))
        return;
    const char* text = JSString_Text(&s);
    size_t length = std::strlen(text);
    // begin at length means that no kept character has been seen yet. If the text is all white
    // space, begin stays above or equal to end and the result is empty.
    size_t begin = length, end = 0;
    for (size_t at = 0; at < length;) {
        size_t here = at;
        // One pass finds both ends: begin is set once, and end moves past each character that is
        // not white. In "  a b " begin becomes 2 and end 5, so the inner space stays.
        if (!JSString_IsWhite(JS_Utf8_Next(text, length, &at))) {
            if (begin == length)
                begin = here;
            end = at;
        }
    }
    std::string_view kept = begin < end ? std::string_view(text + begin, end - begin) : std::string_view();
    // The kept part needs its own zero terminator, and it has to be copied before s is released.
    char* buffer = static_cast<char*>(MemoryManager::Alloc(kept.size() + 1, __FILE__, __LINE__, false));
    if (!kept.empty())
        std::memcpy(buffer, kept.data(), kept.size());
    buffer[kept.size()] = 0;
    RValue_Release(&s);
    RValue_SetString(&result, buffer);
    MemoryManager::Free(buffer);
}

// Adds bytes [from, to) of text as the Array's next element, under the decimal name of its length.
static void JSString_AddPiece(ZyObjectBase* array, uint32_t index, const char* text, size_t from, size_t to)
{
    // The piece is cut from the middle of text, so it is copied out to gain the zero that
    // RValue_InitString reads up to.
    char* piece = static_cast<char*>(MemoryManager::Alloc(to - from + 1, __FILE__, __LINE__, false));
    std::memcpy(piece, text + from, to - from);
    piece[to - from] = 0;
    RValue value = {{0}, 0, VALUE_UNDEFINED};
    RValue_InitString(&value, piece);
    MemoryManager::Free(piece);
    char name[16];
    std::snprintf(name, sizeof name, "%u", index);
    JS_Put(array, &value, name, false);
    RValue_Release(&value);
}

void F_JS_String_split(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)other;
    RValue s;
    if (!JS_String_SelfText(self, &s))
        return;
    RValue array = {{0}, 0, VALUE_UNDEFINED};
    JS_Array_New(&array, 0);
    RValue_Release(&result);
    // result holds the array from here on and a is only a borrowed pointer to it. Later early
    // returns therefore leave an array with whatever pieces were added.
    result = array;
    ZyObjectBase* a = array.obj;
    const char* text = JSString_Text(&s);
    size_t n = std::strlen(text);
    // The largest value stands for no limit. A given limit of 0x80000000 or more also leaves it
    // so; -1, for example, converts to 0xFFFFFFFF.
    uint64_t limit = UINT64_MAX;
    if (argc >= 2 && RValue_Kind(&args[1]) != VALUE_UNDEFINED && RValue_Kind(&args[1]) != VALUE_UNSET) {
        uint32_t l = JS_DoubleToUint32(NumberConvert_ValueToNumber(&args[1]));
        if (l < 0x80000000u)
            limit = l;
    }
    // Without a separator the whole text becomes the single element.
    if (argc == 0 || RValue_Kind(&args[0]) == VALUE_UNDEFINED || RValue_Kind(&args[0]) == VALUE_UNSET) {
        JSString_AddPiece(a, 0, text, 0, n);
        RValue_Release(&s);
        return;
    }
    if (RValue_Kind(&args[0]) == VALUE_OBJECT && args[0].obj && args[0].obj->m_className
        && std::strcmp(args[0].obj->m_className, "RegExp") == 0) {
        if (limit != 0)
            JS_String_SplitRegExp(a, args[0].obj, text, limit, n);
        RValue_Release(&s);
        return;
    }
    RValue r = {{0}, 0, VALUE_UNDEFINED};
    int code = F_JS_ToString(&r, &args[0]);
    if (code != JS_DONE) {
        RValue_Release(&r);
        RValue_Release(&s);
        if (code == JS_FAILED)
            JS_ThrowTypeError("NoMessage");
        return;
    }
    // Tested after the separator's conversion, so that conversion still runs, and can still fail,
    // when no elements are wanted.
    if (limit == 0) {
        RValue_Release(&r);
        RValue_Release(&s);
        return;
    }
    const char* sep = JSString_Text(&r);
    size_t m = std::strlen(sep);
    // Empty text never enters the loop below: a separator with text gives one empty element, and
    // an empty separator gives none.
    if (n == 0) {
        if (m != 0)
            JSString_AddPiece(a, 0, text, 0, 0);
        RValue_Release(&r);
        RValue_Release(&s);
        return;
    }
    size_t p = 0, q = 0;
    uint64_t count = 0;
    bool stopped = false;
    while (q < n) {
        // p is where the current piece starts and q is the scan position. The first test keeps
        // memcmp inside text. The second stops an empty separator from matching at the start of a
        // piece: "abc" cuts at 1 and 2, and the tail makes "c" the third element.
        if (q + m <= n && q + m != p && std::memcmp(text + q, sep, m) == 0) {
            JSString_AddPiece(a, uint32_t(count), text, p, q);
            count++;
            // Reaching the limit also drops the tail: "a,b,c" with limit 2 gives "a" and "b".
            if (count == limit) {
                stopped = true;
                break;
            }
            p = q = q + m;
        } else {
            q++;
        }
    }
    // The tail is added even when empty, so "a,b," gives "a", "b" and "".
    if (!stopped)
        JSString_AddPiece(a, uint32_t(count), text, p, n);
    // sep points into r and text into s, so both are released only after the last piece has been
    // copied.
    RValue_Release(&r);
    RValue_Release(&s);
}
