// The number and null writers that json-c uses for the runtime's JSON text.
#pragma once

struct json_object;
struct printbuf;

// json-c's writer for a real: "%.32g" in the C locale whatever the process locale, ".0" added when the
// text has no '.', and NaN and the infinities as the quoted strings "nan", "infinity", "-infinity".
int JsonDouble_ToString(json_object* object, printbuf* buffer, int level, int flags);
// A json-c double that writes itself with JsonDouble_ToString; null when json-c has no memory.
json_object* JsonDouble_New(double value);
// json-c's writer for the null object: appends "null" and answers 0.
int JsonNull_ToString(json_object* object, printbuf* buffer, int level, int flags);
// A json-c object that writes itself as null with JsonNull_ToString; null (json-c's own null) when
// json-c has no memory.
json_object* JsonNull_New();
