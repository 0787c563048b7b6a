// The default value of objects: their primitive through valueOf and toString.
#include "object/js_call.h"
#include "object/js_default_value.h"

#include <cstring>

#include "core/gc.h"
#include "core/object_model.h"
#include "core/rvalue.h"
#include "object/js_convert.h"
#include "object/js_get_put.h"
#include "script/runtime_error.h"

static bool DefaultValue_IsPrimitive(const RValue* v)
{
    switch (RValue_Kind(v)) {
    case VALUE_REAL:
    case VALUE_STRING:
    case VALUE_UNDEFINED:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_NULL:
    case VALUE_BOOL: return true;
    default: return false;
    }
}

// 0 with the primitive, 1 when the method is missing or gives none, 2 when it threw.
static int DefaultValue_Try(ZyObjectBase* object, RValue* out, const char* name)
{
    RValue method;
    // Read as scripts read it: a getter's value, not its accessor pair.
    JS_Get(object, &method, name);
    uint32_t kind = RValue_Kind(&method);
    if (kind != VALUE_OBJECT || !method.obj || !JS_IsFunctionObject(method.obj)) {
        // Primitives, other objects and absent names are quietly not callable; other kinds say so.
        if (kind != VALUE_OBJECT && kind != VALUE_UNSET && !DefaultValue_IsPrimitive(&method))
            RaiseError("unhandled type for JS_IsCallable %d", int(kind));
        return JS_FAILED;
    }
    RValue result = {{0}, 0, VALUE_UNDEFINED};
    GCContextScope keep(object);
    if (JS_CallFunction(object, object, &result, method.obj, 0, nullptr) == JS_THROWN) {
        RValue_Release(&result);
        return JS_THROWN;
    }
    if (DefaultValue_IsPrimitive(&result)) {
        *out = result;
        return JS_DONE;
    }
    RValue_Release(&result);
    return JS_FAILED;
}

int JS_Object_DefaultValue(ZyObjectBase* object, RValue* out, int hint)
{
    bool stringFirst = hint == VALUE_STRING;
    if (hint != VALUE_STRING && hint != VALUE_REAL && hint != VALUE_INT32 && hint != VALUE_INT64)
        stringFirst = object->m_className && std::strcmp(object->m_className, "Date") == 0;
    const char* first = stringFirst ? "toString" : "valueOf";
    const char* second = stringFirst ? "valueOf" : "toString";
    int code = DefaultValue_Try(object, out, first);
    if (code != JS_FAILED)
        return code;
    return DefaultValue_Try(object, out, second);
}
