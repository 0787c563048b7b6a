// The Function constructor and the methods of Function.prototype: toString, apply, call and bind.
#include "object/js_function.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/gc.h"
#include "core/memory_manager.h"
#include "core/object_model.h"
#include "core/rvalue.h"
#include "core/text.h"
#include "object/js_call.h"
#include "object/js_convert.h"
#include "object/js_exception.h"
#include "object/js_get_put.h"
#include "object/js_object.h"
#include "script/code_variable.h"
#include "script/script.h"

// Prints, calls and binds function objects for scripts. The function arrives as self; apply, call
// and bind first check that it is callable, then turn their first argument into a this object.
// apply copies a list's elements into a temporary array, call passes its remaining arguments
// straight on, and both end in JS_CallFunction. bind builds a new function object that stores the
// target, and Function_BoundCall later fetches that target to run it.
static ZyObjectBase* Function_Self(CInstance* self)
{
    return reinterpret_cast<ZyObjectBase*>(self);
}

// The old content is released before the fields are overwritten, and the flags are cleared so no
// earlier attributes remain.
static void Function_SetObject(RValue& result, ZyObjectBase* object)
{
    RValue_Release(&result);
    result.obj = object;
    result.flags = 0;
    result.kind = VALUE_OBJECT;
}

void F_JS_FunctionPrototype(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)self, (void)other, (void)argc, (void)args;
    RValue_Release(&result);
    result.kind = VALUE_UNDEFINED;
}

void F_JS_Function(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}

int JS_Function_Construct(ZyObjectBase* function, RValue* out, ZyObjectBase* self, int argc, RValue* args)
{
    (void)function, (void)out, (void)self, (void)argc, (void)args;
    return 0;
}

void F_JS_Function_toString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)other, (void)argc, (void)args;
    ZyObjectBase* object = Function_Self(self);
    if (!object || !object->m_className || std::strcmp(object->m_className, "Function") != 0) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    char text[1024];
    // The object kind, not the class name, decides whether the cast to CScriptRef is valid. An
    // object of class "Function" but of another kind leaves f null and prints a null address.
    auto* f = object->m_objectKind == OBJECT_KIND_SCRIPTREF ? static_cast<CScriptRef*>(object) : nullptr;
    if (f && f->m_script)
        std::snprintf(text, sizeof text, "function %s() {}", f->m_script->m_name ? f->m_script->m_name : "");
    else
        std::snprintf(text, sizeof text, "function %p() {}",
                      f ? reinterpret_cast<void*>(f->m_builtin) : nullptr);
    RValue_Release(&result);
    result.flags = 0;
    RValue_InitString(&result, text);
}

// The this value of apply, call and bind: primitives wrapped, objects as they are, else the global object.
static ZyObjectBase* Function_ThisValue(int argc, RValue* args)
{
    if (argc < 1)
        return g_GlobalObject;
    switch (RValue_Kind(&args[0])) {
    case VALUE_REAL:
    case VALUE_STRING:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL: {
        // A primitive gets a wrapper object, so call(5) gives the target an object as self. If the
        // conversion does not report JS_DONE, the global object stands in.
        RValue wrapped = {{0}, 0, VALUE_UNDEFINED};
        return F_JS_ToObject(&wrapped, &args[0]) == JS_DONE ? wrapped.obj : g_GlobalObject;
    }
    case VALUE_OBJECT: return args[0].obj;
    default: return g_GlobalObject;
    }
}

static bool Function_CheckCallable(CInstance* self, const char* message)
{
    ZyObjectBase* object = Function_Self(self);
    if (object && JS_IsFunctionObject(object))
        return true;
    JS_ThrowTypeError(message);
    return false;
}

// The argument count a list's "length" asks for; -1 after the RangeError of a count beyond the limit.
static int32_t Function_ListLength(ZyObjectBase* list)
{
    RValue length;
    JS_Get(list, &length, "length");
    uint32_t kind = RValue_Kind(&length);
    double n;
    if (kind == VALUE_REAL)
        n = length.real;
    else if (kind == VALUE_UNSET)
        n = 0;
    else
        n = NumberConvert_ValueToNumber(&length);
    // Written as a negated test so that NaN, which fails the comparison, also gives 0, together
    // with zero and negative lengths.
    if (!(n > 0))
        return 0;
    // Truncation comes before the limit test: 2.9 gives 2, and 65536.5 gives 65536, which still
    // passes, while 65537 throws. The limit also keeps infinity and huge values away from the
    // int32_t cast below.
    n = std::trunc(n);
    if (n > JS_APPLY_ARGUMENT_LIMIT) {
        JS_ThrowRangeError("NoMessage");
        return -1;
    }
    return int32_t(n);
}

namespace {
// Argument values of one apply, released and freed on every exit: a script error may unwind through it.
struct ArgumentList {
    RValue* values = nullptr;
    int32_t count = 0;
    ~ArgumentList()
    {
        for (int32_t i = 0; i < count; i++)
            RValue_Release(&values[i]);
        MemoryManager::Free(values);
    }
};
}

void F_JS_Function_apply(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)other;
    if (!Function_CheckCallable(self, "Using Function.prototype.apply on a non-callable object"))
        return;
    ZyObjectBase* function = Function_Self(self);
    ZyObjectBase* thisObject = Function_ThisValue(argc, args);
    GCContextScope keepThis(thisObject);
    uint32_t listKind = argc > 1 ? RValue_Kind(&args[1]) : VALUE_UNDEFINED;
    if (listKind == VALUE_UNDEFINED || listKind == VALUE_NULL) {
        JS_CallFunction(thisObject, thisObject, &result, function, 0, nullptr);
        return;
    }
    if (listKind != VALUE_OBJECT || !args[1].obj) {
        JS_ThrowTypeError("Second argument to Function.prototype.apply is not an object");
        return;
    }
    ZyObjectBase* list = args[1].obj;
    int32_t n = Function_ListLength(list);
    if (n < 0)
        return;
    ArgumentList values;
    if (n > 0)
        values.values = static_cast<RValue*>(MemoryManager::Alloc(sizeof(RValue) * size_t(n), __FILE__, __LINE__, true));
    for (int32_t i = 0; i < n; i++) {
        char name[16];
        std::snprintf(name, sizeof name, "%d", i);
        RValue element;
        // This read may run a getter, so script code can execute between elements. The length was
        // read once before the loop and is not checked again.
        JS_Get(list, &element, name);
        // A gap in the list reaches the function as undefined, so positions are kept: a list of
        // length 3 with only elements 0 and 2 still makes three arguments.
        if (RValue_Kind(&element) == VALUE_UNSET)
            element = RValue{{0}, 0, VALUE_UNDEFINED};
        RValue_InitCopy(&values.values[i], &element);
        // Raised only after the copy, so the destructor releases just the cells that hold a value.
        // If reading element 3 throws, count is 3 and elements 0 to 2 are released.
        values.count = i + 1;
    }
    JS_CallFunction(thisObject, thisObject, &result, function, n, values.values);
}

void F_JS_Function_call(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)other;
    if (!Function_CheckCallable(self, "Using Function.prototype.call on a non-callable object"))
        return;
    ZyObjectBase* thisObject = Function_ThisValue(argc, args);
    GCContextScope keepThis(thisObject);
    // The first argument was the this value, so call(t, 1, 2) has argc 3 and passes 2 values
    // starting at args + 1. With argc 0 or 1 the count is 0 and the pointer null.
    JS_CallFunction(thisObject, thisObject, &result, Function_Self(self), argc > 1 ? argc - 1 : 0,
                    argc > 1 ? args + 1 : nullptr);
}

// Serves as both getter and setter of a bound function's "caller" and "arguments", so reading or
// writing either one throws.
static void Function_ThrowNoMessage(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)result, (void)self, (void)other, (void)argc, (void)args;
    JS_ThrowTypeError("NoMessage");
}

// The call of a bound function: its target runs with the self it is given (the bound self) and
// the arguments, which the caller has already led with the bound ones.
static int Function_BoundCall(ZyObjectBase* function, RValue* out, ZyObjectBase* self, int argc, RValue* args)
{
    RValue target;
    PropertyHooks_GetOwnProperty(function, &target, "[[TargetFunction]]");
    if (RValue_Kind(&target) != VALUE_OBJECT || !target.obj || !JS_IsFunctionObject(target.obj))
        return 0;
    return JS_CallFunction(self, self, out, target.obj, argc, args);
}

void F_JS_Function_bind(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)other;
    if (!Function_CheckCallable(self, "Using Function.prototype.bind on a non-callable object"))
        return;
    ZyObjectBase* target = Function_Self(self);
    ZyObjectBase* thisObject = Function_ThisValue(argc, args);
    GCContextScope keepThis(thisObject);
    RValue made = {{0}, 0, VALUE_UNDEFINED};
    RValue_InitScriptRef(&made);
    auto* bound = static_cast<CScriptRef*>(made.obj);
    GCContextScope keepBound(bound);
    // Has to precede the steps below, which replace or adjust properties on the copy, such as
    // "length".
    bound->CopyProperties(target);
    // Hooks and class as other functions have, so property reads, toString and the Object
    // functions treat it as one.
    JS_MakePlainObject(bound);
    bound->m_prototype = g_JSFunctionPrototype;
    bound->m_className = "Function";
    for (const char* name : {"caller", "arguments"})
        bound->AddObject(name, JS_NewBuiltinAccessor(Function_ThrowNoMessage, Function_ThrowNoMessage), 0);
    int32_t k = argc > 1 ? argc - 1 : 0;
    if (RValue* length = bound->FindValue("length"); length && RValue_Kind(length) != VALUE_UNSET) {
        int32_t l = RValue_ToInt32(length);
        // The length is what remains after the bound arguments, but not below 0: a target of
        // length 3 with 2 bound gives 1, and with 5 bound gives 0. The subtraction is done in 64
        // bits so that a very negative length cannot overflow.
        double left = l - int64_t(k) > 0 ? double(l - int64_t(k)) : 0.0;
        uint32_t attributes = length->flags;
        RValue_Release(length);
        *length = RValue{{0}, attributes, VALUE_REAL};
        length->real = left;
    }
    bound->m_boundSelf = RValue{{0}, 0, VALUE_OBJECT};
    bound->m_boundSelf.obj = thisObject;
    // The field is stored directly, so the collector has to be told that bound now refers to
    // thisObject.
    GC_WriteBarrier(bound, thisObject);
    RValue list = {{0}, 0, VALUE_UNDEFINED};
    JS_Array_New(&list, uint32_t(k));
    ZyObjectBase* store = JS_Array_Elements(list.obj);
    for (int32_t i = 0; i < k; i++)
        JS_Array_SetElement(store, uint32_t(i), &args[1 + i]);
    bound->AddObject("[[BoundArgs]]", list.obj, 0);
    // Function_BoundCall looks the target up under this exact name, so the two strings must stay
    // the same.
    bound->AddObject("[[TargetFunction]]", target, 0);
    bound->m_callHandler = Function_BoundCall;
    Function_SetObject(result, bound);
}
