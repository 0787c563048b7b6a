// Texts read as numbers and bools.
#include "core/string_parse.h"

#include <strings.h>

#include <cstdlib>

#include "core/rvalue.h"
#include "core/support.h"

// Reads a number from the start of a text with the C library. The numeric parsers recognise
// failure by an end pointer that has not moved, because 0 is also a valid result, and they write
// the output only on success. TryParseBool tries TryParseReal first, and the StringTo functions
// wrap the parsers, turning failure into a flag, a zero result and an optional error.
bool TryParseReal(const char* text, double* out)
{
    if (!text)
        return false;
    char* end;
    double value = std::strtod(text, &end);
    if (end == text)
        return false;
    *out = value;
    return true;
}

bool TryParseInt32(const char* text, int32_t* out)
{
    if (!text)
        return false;
    char* end;
    // Where long has 64 bits, 4294967297 is read whole and the cut below leaves 1.
    long value = std::strtol(text, &end, 10);
    if (end == text)
        return false;
    *out = static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned long>(value)));
    return true;
}

bool TryParseInt64(const char* text, int64_t* out)
{
    if (!text)
        return false;
    char* end;
    // A number out of range comes back as the nearest int64 limit and still counts as success.
    long long value = std::strtoll(text, &end, 10);
    if (end == text)
        return false;
    *out = value;
    return true;
}

bool TryParseBool(const char* text, bool* out)
{
    double number;
    // Numbers go first, so "0.5" is false and "2abc" is true; the words are compared only when no
    // number leads.
    if (TryParseReal(text, &number)) {
        *out = number > 0.5;
        return true;
    }
    // Null also fails the number test, so it must be stopped before strcasecmp.
    if (!text)
        return false;
    if (strcasecmp(text, "true") == 0 || strcasecmp(text, "false") == 0) {
        *out = strcasecmp(text, "true") == 0;
        return true;
    }
    return false;
}

double StringToReal(const char* text, bool report, bool* failed)
{
    double value;
    *failed = !TryParseReal(text, &value);
    if (!*failed)
        return value;
    if (report)
        RaiseError("unable to convert string \"%s\" to float", text ? text : "");
    return 0.0;
}

bool StringToBool(const char* text, bool report, bool* failed)
{
    bool value;
    *failed = !TryParseBool(text, &value);
    if (!*failed)
        return value;
    if (report)
        RaiseError("unable to convert string \"%s\" to bool", text ? text : "");
    return false;
}

int64_t StringToInt64(const char* text, bool report, bool* failed)
{
    int64_t value;
    *failed = !TryParseInt64(text, &value);
    if (!*failed)
        return value;
    if (report)
        RaiseError("unable to convert string \"%s\" to int64", text ? text : "");
    return 0;
}
