// Calls of function objects by the script-object rules: script functions with their locals and
// arguments objects, natives, compiled functions; constructible native function objects; method values
// of function indices and of compiled script functions, and the static objects of scripts and code units.
#pragma once
#include <cstdint>

#include "core/gc.h"
#include "core/object_model.h"
#include "object/js_exception.h"

class CInstance;
class CScript;
struct RValue;

// Calls the function object with self (its bound self when it has one). A script function gets
// missing declared arguments as undefined, a locals object and, when its code reads it, an
// arguments object. 2 when an exception propagates out of the call, else 0.
inline int JS_CallFunction(ZyObjectBase* self, ZyObjectBase* other, RValue* out, ZyObjectBase* function, int argc,
                           RValue* args);
// The full call behind the inline path of natives.
int JS_CallFunctionThroughKinds(ZyObjectBase* self, ZyObjectBase* other, RValue* out, ZyObjectBase* function,
                                int argc, RValue* args);
// The same without applying the bound self (accessor halves).
int JS_CallFunctionUnbound(ZyObjectBase* self, ZyObjectBase* other, RValue* out, ZyObjectBase* function,
                           int argc, RValue* args);
// A getter's or setter's call: self is also other, the bound self is not applied and the arguments
// are not padded to the declared count. 2 when an exception propagates, else 0.
int JS_CallAccessorHalf(ZyObjectBase* self, RValue* out, ZyObjectBase* function, int argc, RValue* args);
// 1, touching nothing, when the value holds no function object; else JS_CallFunction with self as other.
int JS_CallIfFunction(ZyObjectBase* self, RValue* out, const RValue* value, int argc, RValue* args);
// Makes the function object run the script: its code, and the call handler through which the
// calls over its own fields (FunctionObject_Call) reach it.
void JS_SetScriptFunction(CScriptRef* function, CScript* script);
// A function object over a builtin-form native: prototype Function.prototype, class "Function",
// default hooks, "length" (attributes 0); constructible ones construct plain objects through "new".
ZyObjectBase* JS_NewBuiltinFunction(ZyBuiltinFunction native, int length, bool constructible);
// The construct callback of constructible natives: out becomes a new plain object. 0.
int JS_DefaultConstruct(ZyObjectBase* function, RValue* out, ZyObjectBase* self, int argc, RValue* args);

// A native with room on the collector's context stack is called here directly.
inline int JS_CallFunction(ZyObjectBase* self, ZyObjectBase* other, RValue* out, ZyObjectBase* function, int argc,
                           RValue* args)
{
    CScriptRef* f = static_cast<CScriptRef*>(function);
    GCContextStack& stack = g_GCContextStack;
    if (!f->m_builtin || f->m_script || stack.count >= stack.capacity)
        return JS_CallFunctionThroughKinds(self, other, out, function, argc, args);
    if (RValue_Kind(&f->m_boundSelf) == VALUE_OBJECT && f->m_boundSelf.obj)
        self = f->m_boundSelf.obj;
    // The stack goes back to its depth at the call on every exit.
    struct Restore {
        int depth;
        ~Restore() { g_GCContextStack.count = depth; }
    } restore{stack.count};
    stack.objects[restore.depth] = self;
    stack.count = restore.depth + 1;
    f->m_builtin(*out, reinterpret_cast<CInstance*>(self), reinterpret_cast<CInstance*>(other), argc, args);
    return JS_HandlerFound ? 2 : 0;
}

// Method values of function indices: builtins by row, scripts by id.

// out (holding nothing) becomes an unbound method value calling the builtin row or script id n,
// as the builtin "method" makes it; undefined when n names nothing.
void JS_MethodOfFunctionIndex(RValue* out, int32_t n);

// Method values of compiled script functions, and the static objects of scripts and code units.

// A method of `function`, bound to self when self is not null. A function that a script runs shares
// that script's static object (made once, then named after the script) and marks a constructor
// when the script's code index has its top bit set.
void RValue_InitMethod(RValue* value, ZyAccessorFunction function, CInstance* self);
// Null below 100000; else the static object of script id - 100000, or of the first live code unit
// whose index + 100000 is id, made on first use; null when neither exists.
ZyObjectBase* Script_GetStatics(int32_t id);
