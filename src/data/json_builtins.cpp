// The JSON builtins: ds maps to and from JSON text, and any script value to and from JSON text.
#include <cctype>
#include <charconv>
#include <cstring>

#include <json-c/json.h>

#include "core/builtin_record.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "data/ds_native.h"
#include "data/json_builtins.h"
#include "data/json_convert.h"
#include "script/runtime_error.h"

void F_JsonEncode(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetString(&result, "");
    int32_t index = ZyGetInt32(args, 0);
    DsMutexGuard lock;
    if (!DsMap_Get(index))
        return;
    char* text = Json_MapToText(index);
    RValue_SetString(&result, text);
    MemoryManager::Free(text);
}

// The map {"default": what} for a text that is no JSON object.
static json_object* JsonDecode_Wrap(json_object* what)
{
    json_object* wrapper = json_object_new_object();
    json_object_object_add(wrapper, "default", what);
    return wrapper;
}

const char* Text_SkipSpace(const char* position, int32_t step, int64_t count)
{
    for (; count > 0 && std::isspace(static_cast<unsigned char>(*position)); --count)
        position += step;
    return position;
}

// An array text is parsed alone and an object text as the map; anything else, or a text that does
// not parse, is a "default" string holding the text as it came.
static json_object* JsonDecode_Object(const char* text)
{
    const int64_t length = static_cast<int64_t>(std::strlen(text));
    const char* first = Text_SkipSpace(text, 1, length);
    // With a byte that is not a blank at first, the walk back from the end stops at it or after it.
    const char* last = first < text + length ? Text_SkipSpace(text + length - 1, -1, text + length - first) : nullptr;
    char opening = *first;
    char closing = last ? *last : '\0';
    if ((opening == '[' && closing == ']') || (opening == '{' && closing == '}')) {
        bool ok;
        json_object* parsed = Json_Parse(text, &ok);
        json_type type = parsed ? json_object_get_type(parsed) : json_type_null;
        if (opening == '[' && type == json_type_array)
            return JsonDecode_Wrap(parsed);
        if (opening == '{' && type == json_type_object)
            return parsed;
        json_object_put(parsed);
    }
    return JsonDecode_Wrap(json_object_new_string(text));
}

void F_JsonDecode(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_Release(&result);
    result.real = -1;
    result.kind = VALUE_REAL;
    json_object* object = nullptr;
    if (RValue_Kind(&args[0]) == VALUE_STRING) {
        const char* text = args[0].str ? args[0].str->text : nullptr;
        if (!text)
            return;
        if (std::strncmp(text, "\xEF\xBB\xBF", 3) == 0)
            text += 3;
        object = JsonDecode_Object(text);
    } else {
        // A number is its text with two decimals, in the C locale.
        char text[400];
        std::to_chars_result end =
            std::to_chars(text, text + sizeof text - 1, RValue_ToReal(&args[0]), std::chars_format::fixed, 2);
        *end.ptr = '\0';
        object = JsonDecode_Wrap(json_object_new_string(text));
    }
    if (!object)
        return;
    result.real = Json_ToNewMap(object);
    json_object_put(object);
}

void F_JsonStringify(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc < 1) {
        RaiseError("json_stringify expects a parameter");
        return;
    }
    json_object* object = Json_FromValue(&args[0]);
    char* text = Json_ObjectToText(object);
    json_object_put(object);
    RValue_SetString(&result, text);
    MemoryManager::Free(text);
}

void F_JsonParse(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue_Release(&result);
    if (argc < 1 || RValue_Kind(&args[0]) != VALUE_STRING) {
        RaiseError("json_parse : expects a string argument");
        return;
    }
    bool ok;
    json_object* object = Json_Parse(args[0].str ? args[0].str->text : nullptr, &ok);
    if (!object) {
        RaiseError("JSON parse error");
        return;
    }
    Json_ToValue(object, &result);
    json_object_put(object);
}
