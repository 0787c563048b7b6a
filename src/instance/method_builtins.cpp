// method, method_get_index and method_get_self: binding scripts and builtins to a self as method values,
// and their rows.
#include "core/builtin_record.h"
#include "core/gc.h"
#include "core/object_model.h"
#include "core/rvalue.h"
#include "data/builtin_result.h"
#include "instance/instance_iterator.h"
#include "instance/instance_setup.h"
#include "instance/method_builtins.h"
#include "instance/method_call.h"
#include "object/js_call.h"
#include "script/builtin_table.h"
#include "script/runtime_error.h"
#include "script/script.h"

// Indices with this bit set name nothing that method can bind.
constexpr int32_t METHOD_INDEX_INVALID_BIT = 1 << 24;
// The instance id that names no instance without being an error.
constexpr int32_t METHOD_SELF_NOONE = -16;

// Resolves the first argument of method to the object to bind. Undefined binds nothing, an object
// is used as it is, and any other value is converted to an instance id and looked up relative to
// self and other.
static ZyObjectBase* MethodBuiltin_Self(CInstance* self, CInstance* other, const RValue* value)
{
    uint32_t kind = RValue_Kind(value);
    if (kind == VALUE_UNDEFINED)
        return nullptr;
    if (kind == VALUE_OBJECT)
        return value->obj;
    int32_t id = RValue_ToInt32(value);
    CInstanceIterator it;
    it.Init(id, self, other, false);
    // Only the iterator's first match is used, so an id that covers several instances binds one of
    // them.
    ZyObjectBase* found = it.Current();
    if (!found && id != METHOD_SELF_NOONE)
        RaiseError("Unable to find instance for id %d", id);
    return found;
}

// The script a code record index names, or null.
static CScript* MethodBuiltin_ScriptOfCode(int32_t codeIndex)
{
    for (int32_t i = 0; i < g_Scripts.count; i++) {
        CScript* script = g_Scripts.scripts[i];
        // The top bit is masked off because it is a mark, not part of the index: 5 and 0x80000005
        // both match code index 5. MethodBuiltin_OfScript reads the same bit as the sign.
        if (script && (script->m_codeIndex & 0x7FFFFFFF) == codeIndex)
            return script;
    }
    return nullptr;
}

// Prefers the script the reference holds and otherwise searches by compiled function. A reference
// with neither gives null, and F_Method then leaves its result unchanged.
static CScript* MethodBuiltin_ScriptOfFunction(const CScriptRef* function)
{
    if (function->m_script)
        return function->m_script;
    return function->m_compiledFunction ? Script_FindByFunction(function->m_compiledFunction) : nullptr;
}

// Searches by pointer for the script's position in g_Scripts, the number that
// FUNCTION_INDEX_SCRIPT is added to; -1 when the table does not hold it.
static int32_t MethodBuiltin_ScriptSlot(const CScript* script)
{
    for (int32_t i = 0; i < g_Scripts.count; i++)
        if (g_Scripts.scripts[i] == script)
            return i;
    return -1;
}

// A method of the script: its shared static object, its flags and the self, when there is one.
static void MethodBuiltin_OfScript(RValue& result, CScript* script, ZyObjectBase* self)
{
    RValue_Release(&result);
    // The result is the new function's only holder while its statics and prototype are made.
    GCLocalRoot keepResult(&result);
    if (script->m_function) {
        RValue_InitMethod(&result, script->m_function->function, reinterpret_cast<CInstance*>(self));
    } else {
        RValue_InitScriptRef(&result);
        auto* ref = static_cast<CScriptRef*>(result.obj);
        if (self) {
            ref->m_boundSelf = RValue{{0}, 0, VALUE_OBJECT};
            ref->m_boundSelf.obj = self;
            // The reference now points at another collected object, so the collector must be told
            // of the store; the static object below needs the same.
            GC_WriteBarrier(ref, self);
        }
        // A negative code index means its top bit is set, which marks a constructor.
        if (script->m_codeIndex < 0)
            ref->m_flags |= OBJECT_FLAG_CONSTRUCTOR;
        ref->m_staticObject = Script_GetStatics(FUNCTION_INDEX_SCRIPT + MethodBuiltin_ScriptSlot(script));
        GC_WriteBarrier(ref, ref->m_staticObject);
        ZyObjectBase::SetClassName(ref->m_staticObject, script->m_name);
    }
    auto* ref = static_cast<CScriptRef*>(result.obj);
    JS_SetScriptFunction(ref, script);
    ref->m_name = script->m_name;
    // Filled in only when missing, so a prototype made along with the function is kept.
    if (!ref->m_prototype)
        ref->m_prototype = g_JSFunctionPrototype;
}

// Builds a method value from a self and a function given as a reference or an index. The self is
// resolved first, so a bad id raises its error even when the function is unusable. When no
// function is found, the result is not written.
void F_Method(RValue& result, CInstance* self, CInstance* other, int, RValue* args)
{
    ZyObjectBase* bound = MethodBuiltin_Self(self, other, &args[0]);
    const RValue* f = &args[1];
    CScript* script = nullptr;
    if (RValue_Kind(f) == VALUE_OBJECT) {
        if (!f->obj || f->obj->m_objectKind != OBJECT_KIND_SCRIPTREF)
            return;
        script = MethodBuiltin_ScriptOfFunction(static_cast<const CScriptRef*>(f->obj));
    } else {
        int32_t index = RValue_ToInt32(f);
        // Bit 24 rules the index out: 0x1000005 is refused here rather than being masked to row 5
        // below.
        if (index & METHOD_INDEX_INVALID_BIT)
            return;
        // Builtin rows are tried before scripts and code records. With 3000 rows, index 7 is row 7
        // even if a code record has that number too, while 5000 goes on to the lookups below.
        if (index != -1 && (index & 0xFFFFFF) < g_BuiltinFunctions.count) {
            const BuiltinFunctionRecord& row = g_BuiltinFunctions.rows[index & 0xFFFFFF];
            RValue_Release(&result);
            result.obj = JS_NewBuiltinFunction(row.function, row.argCount, false);
            result.flags = 1;
            result.kind = VALUE_OBJECT;
            return;
        }
        // From FUNCTION_INDEX_SCRIPT upwards the index is a script slot plus that base; below it,
        // a code record index.
        script = index >= FUNCTION_INDEX_SCRIPT ? Script_Get(index - FUNCTION_INDEX_SCRIPT)
                                                : MethodBuiltin_ScriptOfCode(index);
    }
    if (script)
        MethodBuiltin_OfScript(result, script, bound);
}

// Turns a method back into an index that F_Method accepts: the script base plus a slot for
// scripts, or the plain row number for builtins. Gives -1 when the value is not callable or no
// table entry matches.
int32_t F_MethodGetIndex(const RValue* method)
{
    if (!JS_IsCallable(method))
        return -1;
    const auto* ref = static_cast<const CScriptRef*>(method->obj);
    if (ref->m_script || ref->m_compiledFunction) {
        // Runs from the end, so if several slots match, the highest is returned.
        for (int32_t i = g_Scripts.count - 1; i >= 0; i--) {
            CScript* script = g_Scripts.scripts[i];
            if (!script)
                continue;
            bool same = ref->m_script ? script == ref->m_script
                                      : script->m_function && script->m_function->function == ref->m_compiledFunction;
            if (same)
                return FUNCTION_INDEX_SCRIPT + i;
        }
        // A script-backed method ends here and is not looked up among the builtins.
        return -1;
    }
    for (int32_t i = g_BuiltinFunctions.count - 1; i >= 0; i--)
        if (ref->m_builtin && g_BuiltinFunctions.rows[i].function == ref->m_builtin)
            return i;
    return -1;
}

void F_MethodGetIndexBuiltin(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // A value that is not callable leaves the result unwritten, while a callable one that matches
    // no entry gives -1.
    if (JS_IsCallable(&args[0]))
        MathResult_Real(result, F_MethodGetIndex(&args[0]));
}

void F_MethodGetSelf(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (!JS_IsCallable(&args[0]))
        return;
    const RValue* self = &static_cast<const CScriptRef*>(args[0].obj)->m_boundSelf;
    if (RValue_Kind(self) != VALUE_OBJECT || !self->obj)
        return;
    // A bound instance is returned as its numeric id, any other object as the object itself. With
    // no bound self the result is not written.
    if (self->obj->m_objectKind == OBJECT_KIND_INSTANCE) {
        MathResult_Real(result, reinterpret_cast<const CInstance*>(self->obj)->i_id);
        return;
    }
    RValue_Release(&result);
    result.obj = self->obj;
    result.flags = 0;
    result.kind = VALUE_OBJECT;
}

void MethodBuiltins_Register()
{
    // The counts matter because the handlers read their arguments without checking argc: F_Method
    // uses args[0] and args[1], the other two only args[0].
    Code_Function_Add("method", F_Method, 2, true);
    Code_Function_Add("method_get_index", F_MethodGetIndexBuiltin, 1, true);
    Code_Function_Add("method_get_self", F_MethodGetSelf, 1, true);
}
