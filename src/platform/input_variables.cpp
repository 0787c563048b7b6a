// The platform's builtin variables: mouse and keyboard state, the real frame rate, the clock and
// calendar, and the temporary directory.
#include "platform/platform_setup.h"

#include <cstdlib>
#include <ctime>

#include "core/text.h"
#include "data/date_current.h"
#include "os/timing.h"
#include "platform/input_state.h"
#include "platform/window.h"
#include "script/builtin_variable.h"

namespace {

// Binds the builtin variables for mouse, keyboard, clock and temporary directory to small getters
// and setters, which Input_ProvideVariables hands over by name. The key and button getters read
// the frame copy through the IO_ accessors, for device 0 in the mouse's case, and script writes go
// back through the matching IO_Set calls. Numbers leave as reals and come back rounded to
// integers; text passes as UTF-8, while the input module stores code points. Setters report
// success even when the value was unusable and nothing changed.
bool GV_MouseX(CInstance*, int, RValue* out)
{
    return BuiltinValue_Real(out, Views_DeviceMouseX(0));
}

bool GV_MouseY(CInstance*, int, RValue* out)
{
    return BuiltinValue_Real(out, Views_DeviceMouseY(0));
}

bool GV_MouseButton(CInstance*, int, RValue* out)
{
    return BuiltinValue_Real(out, IO_GetMouseButton(0));
}

bool SV_MouseButton(CInstance*, int, const RValue* value)
{
    IO_SetMouseButton(BuiltinValue_Round(BuiltinValue_ToReal(value)), 0);
    return true;
}

bool GV_MouseLastbutton(CInstance*, int, RValue* out)
{
    return BuiltinValue_Real(out, IO_GetMouseLastButton(0));
}

bool SV_MouseLastbutton(CInstance*, int, const RValue* value)
{
    IO_SetMouseLastButton(BuiltinValue_Round(BuiltinValue_ToReal(value)), 0);
    return true;
}

bool GV_KeyboardKey(CInstance*, int, RValue* out)
{
    return BuiltinValue_Real(out, IO_GetKey());
}

bool SV_KeyboardKey(CInstance*, int, const RValue* value)
{
    IO_SetKey(BuiltinValue_Round(BuiltinValue_ToReal(value)));
    return true;
}

bool GV_KeyboardLastkey(CInstance*, int, RValue* out)
{
    return BuiltinValue_Real(out, IO_GetLastKey());
}

bool SV_KeyboardLastkey(CInstance*, int, const RValue* value)
{
    IO_SetLastKey(BuiltinValue_Round(BuiltinValue_ToReal(value)));
    return true;
}

// Folds a non-string value, a string without text and an empty string into one null result, so
// callers need a single test. The returned pointer is the value's own text, not a copy, so it must
// not outlive the value.
const char* TextOf(const RValue* value)
{
    if (RValue_Kind(value) != VALUE_STRING || !value->str || !value->str->text || !*value->str->text)
        return nullptr;
    return value->str->text;
}

bool GV_KeyboardLastchar(CInstance*, int, RValue* out)
{
    // Five bytes hold the longest UTF-8 sequence, four bytes, and the terminator. The zero fill
    // ends the text at any length: U+20AC takes three bytes and leaves the last two zero.
    char text[5] = {};
    int32_t character = IO_GetLastChar();
    // A last character of 0 skips the encoding, so the variable reads as an empty string.
    if (character != 0) {
        // This write cursor hides the RValue parameter of the same name inside the block; the
        // return below uses the parameter again.
        char* out = text;
        Utf8_Encode(&out, uint32_t(character));
    }
    return BuiltinValue_String(out, text);
}

// The first code point of the text, so a character beyond ASCII reads back whole.
bool SV_KeyboardLastchar(CInstance*, int, const RValue* value)
{
    const char* text = TextOf(value);
    // A number or an empty string leaves the last character as it was, so assigning "" does not
    // clear it.
    if (text)
        IO_SetLastChar(int32_t(Utf8_DecodeAt(text)));
    return true;
}

bool GV_KeyboardString(CInstance*, int, RValue* out)
{
    return BuiltinValue_String(out, IO_GetKeyboardString());
}

bool SV_KeyboardString(CInstance*, int, const RValue* value)
{
    // Unlike the last character, the write is not skipped for an empty or non-string value: the
    // accessor is called with null.
    IO_SetKeyboardString(TextOf(value));
    return true;
}

bool GV_FpsReal(CInstance*, int, RValue* out)
{
    return BuiltinValue_Real(out, g_FpsReal);
}

bool GV_CurrentTime(CInstance*, int, RValue* out)
{
    // The division comes before the cast, so an integer time drops its remainder: 1234567 gives
    // 1234, not 1234.567.
    return BuiltinValue_Real(out, static_cast<double>(Timing_Time() / 1000));
}

// A field of the current calendar time plus an offset (1900 for the year, 1 for the month).
template <int std::tm::*Field, int Offset>
bool GV_Calendar(CInstance*, int, RValue* out)
{
    // Field is fixed at compile time, so each instantiation is a plain function with the getter
    // signature. A tm_year of 124 gives 2024, and a tm_mon of 0 gives 1 for January.
    std::tm now = Date_CurrentTm();
    return BuiltinValue_Real(out, now.*Field + Offset);
}

// The runner keeps no temporary directory of its own: the system's, as TMPDIR names it.
bool GV_TempDirectory(CInstance*, int, RValue* out)
{
    const char* directory = std::getenv("TMPDIR");
    // An unset and an empty TMPDIR both fall back to /tmp/; the pointer is tested before it is
    // read.
    return StringVariable_Directory(out, directory && *directory ? directory : "/tmp/");
}

} // namespace

void Input_ProvideVariables()
{
    BuiltinVariable_Provide("mouse_x", GV_MouseX, nullptr);
    BuiltinVariable_Provide("mouse_y", GV_MouseY, nullptr);
    BuiltinVariable_Provide("mouse_button", GV_MouseButton, SV_MouseButton);
    BuiltinVariable_Provide("mouse_lastbutton", GV_MouseLastbutton, SV_MouseLastbutton);
    BuiltinVariable_Provide("keyboard_key", GV_KeyboardKey, SV_KeyboardKey);
    BuiltinVariable_Provide("keyboard_lastkey", GV_KeyboardLastkey, SV_KeyboardLastkey);
    BuiltinVariable_Provide("keyboard_lastchar", GV_KeyboardLastchar, SV_KeyboardLastchar);
    BuiltinVariable_Provide("keyboard_string", GV_KeyboardString, SV_KeyboardString);
    BuiltinVariable_Provide("fps_real", GV_FpsReal, nullptr);
    BuiltinVariable_Provide("current_time", GV_CurrentTime, nullptr);
    BuiltinVariable_Provide("current_year", GV_Calendar<&std::tm::tm_year, 1900>, nullptr);
    BuiltinVariable_Provide("current_month", GV_Calendar<&std::tm::tm_mon, 1>, nullptr);
    BuiltinVariable_Provide("current_day", GV_Calendar<&std::tm::tm_mday, 0>, nullptr);
    // tm_wday already counts from 0 for Sunday, so it needs no offset.
    BuiltinVariable_Provide("current_weekday", GV_Calendar<&std::tm::tm_wday, 0>, nullptr);
    BuiltinVariable_Provide("current_hour", GV_Calendar<&std::tm::tm_hour, 0>, nullptr);
    BuiltinVariable_Provide("current_minute", GV_Calendar<&std::tm::tm_min, 0>, nullptr);
    BuiltinVariable_Provide("current_second", GV_Calendar<&std::tm::tm_sec, 0>, nullptr);
    BuiltinVariable_Provide("temp_directory", GV_TempDirectory, nullptr);
}
