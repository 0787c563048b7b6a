// The number and null writers that json-c uses for the runtime's JSON text.
#include "data/json_hooks.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include <json-c/json.h>

int JsonDouble_ToString(json_object* object, printbuf* buffer, int, int)
{
    double x = json_object_get_double(object);
    if (std::isinf(x) && x < 0)
        return printbuf_strappend(buffer, "\"-infinity\"");
    if (std::isinf(x))
        return printbuf_strappend(buffer, "\"infinity\"");
    if (std::isnan(x))
        return printbuf_strappend(buffer, "\"nan\"");
    // to_chars never consults the locale, so a decimal comma cannot reach the text.
    char text[64];
    std::to_chars_result end = std::to_chars(text, text + sizeof text - 3, x, std::chars_format::general, 32);
    *end.ptr = '\0';
    int written = static_cast<int>(end.ptr - text);
    size_t length = static_cast<size_t>(written);
    if (!std::memchr(text, '.', length)) {
        std::memcpy(end.ptr, ".0", 3);
        length += 2;
    }
    printbuf_memappend(buffer, text, static_cast<int>(length));
    return written;
}

json_object* JsonDouble_New(double value)
{
    json_object* object = json_object_new_double(value);
    if (object)
        json_object_set_serializer(object, JsonDouble_ToString, nullptr, nullptr);
    return object;
}

int JsonNull_ToString(json_object*, printbuf* buffer, int, int)
{
    printbuf_strappend(buffer, "null");
    return 0;
}

json_object* JsonNull_New()
{
    // json-c has no null object of its own; any object that writes itself as null stands for one.
    json_object* object = json_object_new_int(0);
    if (object)
        json_object_set_serializer(object, JsonNull_ToString, nullptr, nullptr);
    return object;
}
