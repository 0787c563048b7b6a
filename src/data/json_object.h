// The JSON object: "parse" through json-c's tokener and "stringify" through the runtime's JSON writer.
#pragma once

struct RValue;
struct json_object;
class CInstance;
class ZyObjectBase;

// A new plain object of class "JSON" with "parse" and "stringify", both "length" 0, attributes 6.
ZyObjectBase* JsonObject_New();

// JSON.parse(text): the value of the whole text. A SyntaxError when json-c stops before the end or
// reports an error; a TypeError when the argument converts to no text.
void F_JS_JSON_parse(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// JSON.stringify(value): the text the runtime's JSON writer makes of the value.
void F_JS_JSON_stringify(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// The script value of a json-c value (none is JSON null): objects become plain objects, arrays Arrays
// (elements with attributes 6), scalars what the ds containers read.
void JS_JsonToValue(json_object* json, RValue* out);
// A new plain object with one property per member, attributes 7; a later member of the same name wins.
void JS_JsonObjectToValue(json_object* json, RValue* out);
