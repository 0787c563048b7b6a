// Wrapper objects of numbers, bools and strings.
#include "object/js_wrapper.h"

#include "core/gc.h"
#include "core/object_base.h"
#include "core/rvalue.h"
#include "object/js_object.h"

ZyObjectBase* g_JSNumberPrototype;
ZyObjectBase* g_JSBooleanPrototype;
ZyObjectBase* g_JSStringPrototype;

static ZyObjectBase* Wrapper_New(const char* className, ZyObjectBase* prototype)
{
    ZyObjectBase* object = JS_NewPlainObject();
    object->m_className = className;
    object->m_prototype = prototype;
    return object;
}

ZyObjectBase* JS_NewNumberObject(double x)
{
    ZyObjectBase* object = Wrapper_New("Number", g_JSNumberPrototype);
    object->AddReal("[[PrimitiveValue]]", x, 0);
    return object;
}

ZyObjectBase* JS_NewBooleanObject(bool b)
{
    ZyObjectBase* object = Wrapper_New("Boolean", g_JSBooleanPrototype);
    object->AddBool("[[PrimitiveValue]]", b, 0);
    return object;
}

// least real: the String constructor's construct operation, with "length" in UTF-16 units and the
// character properties, replaces this.
ZyObjectBase* JS_NewStringObject(const RValue* text)
{
    ZyObjectBase* object = Wrapper_New("String", g_JSStringPrototype);
    object->AddValue("[[PrimitiveValue]]", text, 0);
    return object;
}
