// The global functions isNaN, isFinite, parseInt and parseFloat, and the names of the builtin
// variables that belong to the global object rather than to instances.
#include "object/js_global_functions.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <locale.h>

#include "core/rvalue.h"
#include "core/text.h"
#include "object/js_convert.h"

// Answers the number tests and parses numbers out of text for scripts, on top of the shared
// ToNumber, ToString and ToInt32 conversions. The tests go through Global_Number, which turns
// whatever is not a number into NaN. The parsers go through Global_Text, which ends the call when
// the conversion does not complete and leaves result as it was. Scanning then works on a
// zero-terminated string, and result is written last, after the temporary text is released. The
// name lookup at the end is independent of this and relies on its table staying in strcmp order.
static void Global_SetReal(RValue& result, double x)
{
    RValue_Release(&result);
    result.real = x;
    result.flags = 0;
    result.kind = VALUE_REAL;
}

static void Global_SetBool(RValue& result, bool b)
{
    // The old value may own a string or an object, so it is released before its fields are
    // overwritten.
    RValue_Release(&result);
    result.real = b ? 1.0 : 0.0;
    result.flags = 0;
    result.kind = VALUE_BOOL;
}

// The number ToNumber leaves, whatever its completion code.
static double Global_Number(int argc, RValue* args)
{
    RValue undefined = {{0}, 0, VALUE_UNDEFINED};
    // Starts as undefined, so a conversion that writes nothing reaches the default case and counts
    // as NaN: isNaN then answers true and isFinite false.
    RValue n = {{0}, 0, VALUE_UNDEFINED};
    F_JS_ToNumber(&n, argc > 0 ? &args[0] : &undefined, 0);
    switch (RValue_Kind(&n)) {
    case VALUE_INT64:
        return double(n.v64);
    case VALUE_REAL:
        return n.real;
    default:
        return NumberConvert_NotANumber();
    }
}

void F_JS_isNaN(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)self, (void)other;
    Global_SetBool(result, std::isnan(Global_Number(argc, args)));
}

void F_JS_isFinite(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)self, (void)other;
    Global_SetBool(result, std::isfinite(Global_Number(argc, args)));
}

static bool Global_IsBlank(char c)
{
    // A zero byte is no blank, so the skipping loops stop at the end of the text.
    return c == 9 || c == 10 || c == 12 || c == 13 || c == 32;
}

// Argument 0 as text in out; false, after the TypeError of a failed conversion, when the function ends.
static bool Global_Text(int argc, RValue* args, RValue* out, const char* failure)
{
    // args[0] is read without a look at argc, so the callers must turn away an empty argument list
    // first.
    int code = F_JS_ToString(out, &args[0]);
    (void)argc;
    // A TypeError is raised here for JS_FAILED alone; another unfinished code ends the call with
    // nothing added.
    if (code == JS_FAILED)
        JS_ThrowTypeError(failure);
    if (code != JS_DONE) {
        RValue_Release(out);
        return false;
    }
    return true;
}

static int Global_DigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    // Larger than the highest radix, 36, so any other byte, the terminating zero included, ends
    // the digit loop.
    return 99;
}

static bool Global_HexPrefix(const char* s)
{
    // s[1] is read only once s[0] has matched '0', so an empty text is not read past its
    // terminator.
    return s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
}

// The value of parseInt over a text, NaN when it has no digits.
static double Global_ParseInt(const char* s, int32_t radix)
{
    while (Global_IsBlank(*s))
        ++s;
    uint32_t sign = 1;
    if (*s == '+') {
        ++s;
    } else if (*s == '-') {
        sign = UINT32_MAX; // -1 in the wrapping product
        ++s;
    }
    // Radix 0 picks 16 after a 0x prefix and 10 otherwise. "0x1F" gives 31 with radix 0 or 16, but
    // 0 with radix 10, where the x ends the digits.
    if (radix == 0) {
        radix = 10;
        if (Global_HexPrefix(s)) {
            s += 2;
            radix = 16;
        }
    } else if (radix < 2 || radix > 36) {
        return NumberConvert_NotANumber();
    } else if (radix == 16 && Global_HexPrefix(s)) {
        s += 2;
    }
    // Tested before the loop to tell "no digits" from the value 0. A bare "0x" ends here too,
    // because its prefix has already been skipped.
    if (Global_DigitValue(*s) >= radix)
        return NumberConvert_NotANumber();
    uint32_t v = 0;
    for (; Global_DigitValue(*s) < radix; ++s)
        v = v * uint32_t(radix) + uint32_t(Global_DigitValue(*s));
    // For "-12" the product 12 * (2^32 - 1) wraps to 4294967284, which reads as -12 in int32.
    // "4294967295" wraps in the same way and gives -1.
    return double(int32_t(v * sign));
}

void F_JS_parseInt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)self, (void)other;
    if (argc < 1) {
        Global_SetReal(result, NumberConvert_NotANumber());
        return;
    }
    RValue text = {{0}, 0, VALUE_UNDEFINED};
    if (!Global_Text(argc, args, &text, "parseInt expects a string as the first argument"))
        return;
    RValue undefined = {{0}, 0, VALUE_UNDEFINED};
    RValue radix = {{0}, 0, VALUE_UNDEFINED};
    int code = F_JS_ToInt32(&radix, argc > 1 ? &args[1] : &undefined);
    if (code == JS_THROWN) {
        // The text is already held at this point, so this early exit has to release it.
        RValue_Release(&text);
        return;
    }
    // A radix that does not come out as a real counts as 0, the automatic choice.
    int32_t r = RValue_Kind(&radix) == VALUE_REAL ? JS_DoubleToInt32(radix.real) : 0;
    // Parsed before the release below, because the pointer leads into the buffer of text.
    double x = Global_ParseInt(text.str && text.str->text ? text.str->text : "", r);
    RValue_Release(&text);
    Global_SetReal(result, x);
}

// strtod in the C locale, whatever locale the process has.
static double Global_ParseFloat(const char* s)
{
    while (Global_IsBlank(*s))
        ++s;
    // Under a process locale with a decimal comma, plain strtod would stop "3.5" after the 3.
    locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (!c)
        return NumberConvert_NotANumber();
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, and freelocale may
    // change it; hence the reset here and the copy before the locale is freed.
    errno = 0;
    double x = strtod_l(s, &end, c);
    int error = errno;
    freelocale(c);
    // "1e999" overflows and gives NaN, while a spelled-out "inf" sets no ERANGE and stays
    // infinite. An underflow keeps the tiny value or zero that strtod returned.
    if (end == s || (error == ERANGE && std::isinf(x)))
        return NumberConvert_NotANumber();
    return x;
}

void F_JS_parseFloat(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)self, (void)other;
    if (argc < 1) {
        Global_SetReal(result, NumberConvert_NotANumber());
        return;
    }
    RValue text = {{0}, 0, VALUE_UNDEFINED};
    if (!Global_Text(argc, args, &text, "parseFloat expects a string as the first argument"))
        return;
    double x = Global_ParseFloat(text.str && text.str->text ? text.str->text : "");
    RValue_Release(&text);
    Global_SetReal(result, x);
}

// Sorted, so a name is found by binary search.
static const char* const s_GlobalBuiltinNames[] = {
    "application_surface", "argument", "argument0", "argument1", "argument10", "argument11", "argument12",
    "argument13", "argument14", "argument15", "argument2", "argument3", "argument4", "argument5", "argument6",
    "argument7", "argument8", "argument9", "argument_count", "argument_relative", "async_load",
    "background_alpha", "background_blend", "background_color", "background_colour", "background_foreground",
    "background_height", "background_hspeed", "background_htiled", "background_index", "background_showcolor",
    "background_showcolour", "background_visible", "background_vspeed", "background_vtiled", "background_width",
    "background_x", "background_xscale", "background_y", "background_yscale", "browser_height", "browser_width",
    "caption_health", "caption_lives", "caption_score", "current_day", "current_hour", "current_minute",
    "current_month", "current_second", "current_time", "current_weekday", "current_year", "cursor_sprite",
    "debug_mode", "delta_time", "display_aa", "error_last", "error_occurred", "event_action", "event_number",
    "event_object", "event_type", "fps", "fps_real", "game_display_name", "game_id", "game_project_name",
    "game_save_id", "health", "iap_data", "instance_count", "instance_id", "keyboard_key", "keyboard_lastchar",
    "keyboard_lastkey", "keyboard_string", "lives", "mouse_button", "mouse_lastbutton", "mouse_x", "mouse_y",
    "os_browser", "os_device", "os_type", "os_version", "pointer_invalid", "pointer_null", "program_directory",
    "quillmont_version", "room", "room_caption", "room_first", "room_height", "room_last", "room_persistent",
    "room_speed", "room_width", "score", "secure_mode", "show_health", "show_lives", "show_score",
    "temp_directory", "transition_color", "transition_kind", "transition_steps", "undefined", "view_angle",
    "view_camera", "view_current", "view_enabled", "view_hborder", "view_hport", "view_hspeed", "view_hview",
    "view_object", "view_surface_id", "view_vborder", "view_visible", "view_vspeed", "view_wport", "view_wview",
    "view_xport", "view_xview", "view_yport", "view_yview",
};

bool JS_IsGlobalBuiltinVariable(const char* name)
{
    if (!name)
        return false;
    // The candidates are the half-open range [low, high). Leaving middle out on both sides shrinks
    // the range at each step, so the loop ends for unknown names as well.
    size_t low = 0;
    size_t high = sizeof s_GlobalBuiltinNames / sizeof s_GlobalBuiltinNames[0];
    while (low < high) {
        size_t middle = (low + high) / 2;
        int order = std::strcmp(name, s_GlobalBuiltinNames[middle]);
        if (order == 0)
            return true;
        if (order < 0)
            high = middle;
        else
            low = middle + 1;
    }
    return false;
}
