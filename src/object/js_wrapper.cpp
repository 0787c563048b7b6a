// Wrapper objects of numbers, bools and strings.
#include "object/js_wrapper.h"

#include "core/gc.h"
#include "core/object_model.h"
#include "core/rvalue.h"
#include "core/text.h"
#include "object/js_convert.h"
#include "object/js_object.h"

// Boxes a number or bool in a plain object that is told apart by its class name and prototype. The
// creation functions go through Wrapper_New, which reads the prototype pointer at that moment, so
// an object made before the set-up keeps a null prototype. The constructors convert argument 0,
// box it and hand the object to the result.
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

static void Wrapper_SetResult(RValue* out, ZyObjectBase* object)
{
    // Released first, since the field writes below would lose the old value's reference.
    RValue_Release(out);
    out->obj = object;
    out->flags = 0;
    out->kind = VALUE_OBJECT;
}

int JS_Boolean_Construct(ZyObjectBase* function, RValue* out, ZyObjectBase* self, int argc, RValue* args)
{
    (void)function, (void)self;
    bool b = argc > 0 && JS_ToBoolean(&args[0]);
    ZyObjectBase* object = JS_NewBooleanObject(b);
    // Only this local knows the object until out receives it, so it is kept for the collector
    // while holder is allocated.
    GCContextScope keep(object);
    ZyObjectBase* holder = ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    PropertyMap_SetReservedObject(object, PROPERTY_CELL_INSTANCE_PROTOTYPE, holder, 6);
    holder->m_prototype = g_JSObjectPrototype;
    holder->AddObject("constructor", object, 6);
    Wrapper_SetResult(out, object);
    return 0;
}

int JS_Number_Construct(ZyObjectBase* function, RValue* out, ZyObjectBase* self, int argc, RValue* args)
{
    (void)function, (void)self;
    double n = 0.0;
    if (argc > 0) {
        RValue number = {{0}, 0, VALUE_UNDEFINED};
        F_JS_ToNumber(&number, &args[0], 0);
        // A conversion that leaves undefined becomes NaN, unlike a missing argument, which keeps
        // 0.
        n = RValue_Kind(&number) == VALUE_UNDEFINED ? NumberConvert_NotANumber() : RValue_ToReal(&number);
        RValue_Release(&number);
    }
    Wrapper_SetResult(out, JS_NewNumberObject(n));
    return 0;
}
