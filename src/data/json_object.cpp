// The JSON object: "parse" through json-c's tokener and "stringify" through the runtime's JSON writer.
#include "data/json_object.h"

#include <cstdio>
#include <cstring>

#include <json-c/json.h>

#include "core/gc.h"
#include "core/memory_manager.h"
#include "core/object_model.h"
#include "core/rvalue.h"
#include "core/text.h"
#include "data/data_setup.h"
#include "data/json_convert.h"
#include "object/js_call.h"
#include "object/js_convert.h"
#include "object/js_exception.h"
#include "object/js_object.h"
#include "script/code_variable.h"

// JSON text becomes a json-c tree that JS_JsonToValue turns recursively into script values, and
// Json_FromValue builds the tree for the opposite direction. Each entry point owns the tree it
// gets and puts it once the script side is finished with it. JS_SetupJSON publishes both functions
// on the global object, so it does nothing until g_GlobalObject exists.
static void Json_SetString(RValue& result, const char* text)
{
    RValue_Release(&result);
    RValue_SetString(&result, text);
}

void JS_JsonObjectToValue(json_object* json, RValue* out)
{
    ZyObjectBase* object = JS_NewPlainObject();
    out->obj = object;
    out->flags = 0;
    out->kind = VALUE_OBJECT;
    GCContextScope keep(object);
    json_object_object_foreach(json, name, member)
    {
        RValue value = {{0}, 0, VALUE_UNDEFINED};
        json_type type = member ? json_object_get_type(member) : json_type_null;
        // Nested containers are looked up again by name. The lookup lends its reference, so
        // nothing is put here; the parent tree still owns found.
        if (type == json_type_object || type == json_type_array) {
            json_object* found = nullptr;
            json_object_object_get_ex(json, name, &found);
            JS_JsonToValue(found, &value);
        } else {
            JS_JsonToValue(member, &value);
        }
        object->AddValue(name, &value, 7);
        RValue_Release(&value);
    }
}

void JS_JsonToValue(json_object* json, RValue* out)
{
    // json-c hands over JSON null as a null pointer, which takes the scalar route and comes out as
    // VALUE_PTR holding 0.
    switch (json ? json_object_get_type(json) : json_type_null) {
    case json_type_object:
        JS_JsonObjectToValue(json, out);
        return;
    case json_type_array: {
        size_t count = json_object_array_length(json);
        // The comparison is made before narrowing to 32 bits, so a huge count cannot wrap;
        // elements past ARRAY_MAX_LENGTH are dropped.
        uint32_t n = count > uint32_t(ARRAY_MAX_LENGTH) ? uint32_t(ARRAY_MAX_LENGTH) : uint32_t(count);
        JS_Array_New(out, n);
        GCContextScope keep(out->obj);
        ZyObjectBase* store = JS_Array_Elements(out->obj);
        for (uint32_t i = 0; i < n; ++i) {
            RValue element = {{0}, 0, VALUE_UNDEFINED};
            JS_JsonToValue(json_object_array_get_idx(json, i), &element);
            JS_Array_SetElement(store, i, &element);
            RValue_Release(&element);
        }
        return;
    }
    case json_type_null:
    case json_type_boolean:
    case json_type_double:
    case json_type_int:
    case json_type_string:
        Json_ScalarToValue(json, out);
        return;
    default:
        return;
    }
}

void F_JS_JSON_parse(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)self, (void)other;
    RValue undefined = {{0}, 0, VALUE_UNDEFINED};
    RValue text = {{0}, 0, VALUE_UNDEFINED};
    int code = F_JS_ToString(&text, argc > 0 ? &args[0] : &undefined);
    // An exception is already pending, so no second error is raised over it.
    if (code == JS_THROWN)
        return;
    if (code != JS_DONE || RValue_Kind(&text) != VALUE_STRING) {
        RValue_Release(&text);
        JS_ThrowTypeError("Could not convert JSON.parse argument to string before parsing");
        return;
    }
    // s points into text, so text stays held until Json_Parse has finished; only offsets are used
    // afterwards.
    const char* s = text.str && text.str->text ? text.str->text : "";
    size_t length = std::strlen(s);
    bool ok;
    size_t stop;
    json_object* tree = Json_Parse(s, &ok, &stop);
    RValue_Release(&text);
    // Texts that Json_Parse refuses before parsing, such as one holding an escaped NUL, report
    // stop as the full length. They fail this test, as does the empty text (0 < 0), and get the
    // general message below.
    if (!ok && stop < length) {
        char message[96];
        std::snprintf(message, sizeof message, "JSON.parse - unexpected non-whitespace character at pos %d of input",
                      static_cast<int>(stop));
        JS_ThrowSyntaxError(message);
        return;
    }
    if (!ok) {
        JS_ThrowSyntaxError("JSON.parse - error parsing input data");
        return;
    }
    RValue value = {{0}, 0, VALUE_UNDEFINED};
    // The text "null" succeeds with a null tree, which both this call and json_object_put accept.
    JS_JsonToValue(tree, &value);
    json_object_put(tree);
    RValue_Release(&result);
    // The value's ownership moves into result, so value is not released here.
    result = value;
}

void F_JS_JSON_stringify(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)self, (void)other;
    RValue undefined = {{0}, 0, VALUE_UNDEFINED};
    // A missing argument is written like undefined, so the result is the text "null".
    json_object* json = Json_FromValue(argc > 0 ? &args[0] : &undefined);
    // The text belongs to json, so json is put only after the result has been set.
    Json_SetString(result, json_object_to_json_string(json));
    json_object_put(json);
}

ZyObjectBase* JsonObject_New()
{
    ZyObjectBase* json = JS_NewPlainObject();
    GCContextScope keep(json);
    json->m_className = "JSON";
    json->AddObject("parse", JS_NewBuiltinFunction(F_JS_JSON_parse, 0, false), 6);
    json->AddObject("stringify", JS_NewBuiltinFunction(F_JS_JSON_stringify, 0, false), 6);
    return json;
}

void JS_SetupJSON()
{
    if (!g_GlobalObject)
        return;
    GCContextScope keepGlobal(g_GlobalObject);
    g_GlobalObject->AddObject("JSON", JsonObject_New(), 0);
}
