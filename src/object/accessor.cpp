// Calling the halves of an accessor pair.
#include "object/js_get_put.h"

#include "core/object_model.h"
#include "object/js_call.h"
#include "core/gc.h"
#include "core/rvalue.h"

// Builds accessor pairs and runs their halves for property reads and writes. A pair is a two-slot
// object: slot 0 holds the getter function, slot 1 the setter, and a missing half stays unset. A
// half wraps either a raw C++ variable accessor, kept as a pointer property and called directly,
// or an ordinary function, called through JS_CallAccessorHalf. The two call functions check the
// shape of the pair first, then the half, and only then choose between those routes.
ZyObjectBase* JS_NewAccessorPair()
{
    return ZyObjectBase::Alloc(2, VALUE_UNSET, OBJECT_KIND_TWO_SLOT, true);
}

ZyObjectBase* JS_NewCppBuiltinFunction(void* accessor, int length)
{
    RValue value;
    RValue_InitScriptRef(&value);
    auto* function = static_cast<CScriptRef*>(value.obj);
    function->m_prototype = nullptr;
    // Accessor_CppBuiltin finds the pointer again by this exact key, so the two spellings must
    // stay the same.
    function->AddPtr("[[Call_Cpp_Builtin]]", accessor, 0);
    function->m_hasInstance = JS_OrdinaryHasInstance;
    function->m_constructHandler = JS_DefaultConstruct;
    function->AddInt("length", length, 0);
    return function;
}

// Stores the function in the pair's half as an accessor value, through the write barrier.
static void Accessor_SetHalf(ZyObjectBase* pair, int half, ZyObjectBase* function)
{
    RValue* cell = &pair->m_slots[half];
    cell->obj = function;
    cell->flags = 0;
    // Accessor_Function accepts this kind as well as a plain object, so a half stored either way
    // can be called.
    cell->kind = VALUE_ACCESSOR;
    GC_WriteBarrier(pair, function);
}

static void* Accessor_CppBuiltin(ZyObjectBase* function);

// Call handlers of builtin-variable halves, for calls over the function object's own fields.
static int Accessor_CallCppGetter(ZyObjectBase* function, RValue* out, ZyObjectBase* self, int, RValue*)
{
    // Without a stored accessor nothing is called and out stays as the caller left it.
    if (void* accessor = Accessor_CppBuiltin(function)) {
        GCContextScope context(self);
        reinterpret_cast<BuiltinVariableGetter>(accessor)(reinterpret_cast<CInstance*>(self), 0, out);
    }
    return 0;
}

static int Accessor_CallCppSetter(ZyObjectBase* function, RValue*, ZyObjectBase* self, int argc, RValue* args)
{
    void* accessor = Accessor_CppBuiltin(function);
    // A call without arguments does nothing, because there is no args[0] to pass on.
    if (accessor && argc > 0) {
        GCContextScope context(self);
        reinterpret_cast<BuiltinVariableSetter>(accessor)(reinterpret_cast<CInstance*>(self), 0, &args[0]);
    }
    return 0;
}

ZyObjectBase* JS_NewNativeAccessor(BuiltinVariableGetter getter, BuiltinVariableSetter setter)
{
    ZyObjectBase* pair = JS_NewAccessorPair();
    // While the halves are allocated only this local refers to the pair, so the scope keeps it
    // reachable for the collector.
    GCContextScope keep(pair);
    if (getter) {
        ZyObjectBase* half = JS_NewCppBuiltinFunction(reinterpret_cast<void*>(getter), 0);
        static_cast<CScriptRef*>(half)->m_callHandler = Accessor_CallCppGetter;
        Accessor_SetHalf(pair, 0, half);
    }
    if (setter) {
        ZyObjectBase* half = JS_NewCppBuiltinFunction(reinterpret_cast<void*>(setter), 1);
        static_cast<CScriptRef*>(half)->m_callHandler = Accessor_CallCppSetter;
        Accessor_SetHalf(pair, 1, half);
    }
    return pair;
}

ZyObjectBase* JS_NewBuiltinAccessor(ZyBuiltinFunction getter, ZyBuiltinFunction setter)
{
    ZyObjectBase* pair = JS_NewAccessorPair();
    GCContextScope keep(pair);
    ZyBuiltinFunction halves[2] = {getter, setter};
    // The position in halves is also the slot number: with a null getter and a given setter, slot
    // 0 stays unset and slot 1 is filled.
    for (int half = 0; half < 2; half++) {
        if (!halves[half])
            continue;
        ZyObjectBase* function = JS_NewBuiltinFunction(halves[half], 0, false);
        Accessor_SetHalf(pair, half, function);
    }
    return pair;
}

static ZyObjectBase* Accessor_Pair(const RValue* value)
{
    if (RValue_Kind(value) != VALUE_OBJECT || !value->obj || value->obj->m_objectKind != OBJECT_KIND_TWO_SLOT)
        return nullptr;
    // Callers index slots 0 and 1 without further tests, so both must exist here.
    return value->obj->m_slots && value->obj->m_slotCount >= 2 ? value->obj : nullptr;
}

// The function object a half holds (as an object or an accessor value), or null.
static ZyObjectBase* Accessor_Function(const RValue* cell)
{
    uint32_t kind = RValue_Kind(cell);
    if ((kind != VALUE_OBJECT && kind != VALUE_ACCESSOR) || !JS_IsFunctionObject(cell->obj))
        return nullptr;
    return cell->obj;
}

// The builtin-variable accessor of a half made by JS_NewCppBuiltinFunction; null for script
// functions and natives, which are called as functions.
static void* Accessor_CppBuiltin(ZyObjectBase* function)
{
    auto* f = static_cast<CScriptRef*>(function);
    if (f->m_script || f->m_builtin || f->m_compiledFunction)
        return nullptr;
    RValue cell;
    JS_GetOwnPropertyDefault(function, &cell, "[[Call_Cpp_Builtin]]");
    // A missing property or one of another kind gives null, which sends the two JS_CallAccessor
    // functions down the ordinary call route.
    return RValue_Kind(&cell) == VALUE_PTR ? cell.ptr : nullptr;
}

// Leaves out untouched when there is no pair or the getter is not a function, so the caller must
// have set it beforehand.
void JS_CallAccessorGetter(ZyObjectBase* self, RValue* out, const RValue* accessor)
{
    ZyObjectBase* pair = Accessor_Pair(accessor);
    if (!pair)
        return;
    const RValue* getter = &pair->m_slots[0];
    if (RValue_Kind(getter) == VALUE_UNSET) {
        out->v64 = 0;
        out->flags = 0;
        out->kind = VALUE_UNDEFINED;
        return;
    }
    ZyObjectBase* function = Accessor_Function(getter);
    if (!function)
        return;
    // This accessor hides the parameter of the same name; from here on it means the C++ function.
    if (void* accessor = Accessor_CppBuiltin(function)) {
        GCContextScope context(self);
        reinterpret_cast<BuiltinVariableGetter>(accessor)(reinterpret_cast<CInstance*>(self), 0, out);
        return;
    }
    JS_CallAccessorHalf(self, out, function, 0, nullptr);
}

void JS_CallAccessorSetter(ZyObjectBase* self, const RValue* value, const RValue* holder)
{
    ZyObjectBase* pair = Accessor_Pair(holder);
    if (!pair)
        return;
    ZyObjectBase* function = Accessor_Function(&pair->m_slots[1]);
    // An unset setter is not a function object either, so assigning to a getter-only pair ends
    // here silently.
    if (!function)
        return;
    if (void* accessor = Accessor_CppBuiltin(function)) {
        GCContextScope context(self);
        reinterpret_cast<BuiltinVariableSetter>(accessor)(reinterpret_cast<CInstance*>(self), 0, value);
        return;
    }
    RValue argument;
    // The setter function gets its own counted copy of the value. That copy and the setter's
    // return value, which nothing reads, are both released afterwards.
    RValue_InitCopy(&argument, value);
    RValue dropped = {{0}, 0, VALUE_UNDEFINED};
    JS_CallAccessorHalf(self, &dropped, function, 1, &argument);
    RValue_Release(&dropped);
    RValue_Release(&argument);
}
