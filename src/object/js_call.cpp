// Calls of function objects: script functions with locals, padded arguments and arguments objects,
// natives and compiled functions; constructible native function objects.
#include "object/js_call.h"

#include <cstring>

#include "core/gc.h"
#include "core/memory_manager.h"
#include "core/object_model.h"
#include "core/rvalue.h"
#include "object/js_default_value.h"
#include "object/js_exception.h"
#include "object/js_object.h"
#include "script/code_unit.h"
#include "script/code_variable.h"
#include "script/profiler.h"
#include "script/script.h"

// Natives take their self as an instance, though it may be any object: both begin with the object base.
static CInstance* Call_AsInstance(ZyObjectBase* object)
{
    return reinterpret_cast<CInstance*>(object);
}

// Padded argument memory of one script call, freed on every exit: a script error may unwind through a call.
namespace {
struct PaddedArguments {
    RValue* padded = nullptr;
    ~PaddedArguments() { MemoryManager::Free(padded); }
};
}

// The function's declared argument count: its own "length" number, 0 when it has none.
static int32_t Call_DeclaredLength(ZyObjectBase* function)
{
    if (g_JSLengthId < 0)
        g_JSLengthId = Code_Variable_FindSlot(nullptr, "length");
    if (g_JSLengthId < 0)
        return 0;
    RValue* cell = Object_SlotForId(function, g_JSLengthId);
    if (!cell)
        cell = function->FindSlot(g_JSLengthId);
    if (!cell)
        return 0;
    double length;
    switch (RValue_Kind(cell)) {
    case VALUE_REAL: length = cell->real; break;
    case VALUE_INT32: length = cell->v32; break;
    case VALUE_INT64: length = double(cell->v64); break;
    default: return 0;
    }
    // A declared count beyond any real script's is no reason to allocate.
    return length > 0 && length < 65536 ? int32_t(length) : 0;
}

constexpr int32_t CODE_FLAG_READS_ARGUMENTS = 0x1;
constexpr int32_t CODE_FLAG_LOCALS_OUTLIVE = 0x2;

// An accessor half runs with the arguments it is given, unpadded, and its locals outlive the call
// only when its code says they may.
static void Call_RunScript(ZyObjectBase* self, ZyObjectBase* other, RValue* out, CScriptRef* f, int n, RValue* args,
                           bool accessorHalf = false)
{
    CCode* code = CScript::GetCode(f->m_script);
    int32_t flags = code ? code->m_argFlags : 0;
    ZyObjectBase* locals = NewLocalsObject(code ? code->m_localCount : 0);
    GCContextScope keepLocals(locals);
    // The captured scope is the locals' prototype: the enclosing reads walk the prototypes.
    if (RValue_Kind(&f->m_value) == VALUE_OBJECT && f->m_value.obj) {
        locals->m_prototype = f->m_value.obj;
        GC_WriteBarrier(locals, locals->m_prototype);
    }
    PaddedArguments call;
    int m = n;
    RValue* values = args;
    int32_t declared = accessorHalf ? 0 : Call_DeclaredLength(f);
    if (declared > n) {
        m = declared;
        call.padded = static_cast<RValue*>(MemoryManager::Alloc(sizeof(RValue) * size_t(m), __FILE__, __LINE__, false));
        // Counted copies: the run hands the final values back into this array.
        for (int i = 0; i < n; i++)
            RValue_InitCopy(&call.padded[i], &args[i]);
        for (int i = n; i < m; i++)
            call.padded[i] = RValue{{0}, 0, VALUE_UNDEFINED};
        values = call.padded;
    }
    RValue arguments = {{0}, 0, VALUE_UNDEFINED};
    if (flags & CODE_FLAG_READS_ARGUMENTS)
        JS_NewArgumentsObject(&arguments, f, n, args, false);
    GCContextScope keepArguments(RValue_Kind(&arguments) == VALUE_OBJECT ? arguments.obj : nullptr);
    // A profiler sample around the run, closed on every exit.
    struct Sample {
        bool open;
        ~Sample() { if (open) Profiler_End(); }
    } sample{g_ProfilerActive};
    if (sample.open)
        Profiler_Start(1, code ? code->m_index : (f->m_script->m_codeIndex & 0x7FFFFFFF));
    GCContextScope context(self);
    struct PaddedBack {
        RValue* padded;
        RValue* args;
        int n, m;
        ~PaddedBack()
        {
            for (int i = 0; padded && i < m; i++) {
                if (i < n) {
                    RValue_Release(&args[i]);
                    args[i] = padded[i];
                } else {
                    RValue_Release(&padded[i]);
                }
            }
        }
    } back{call.padded, args, n, m};
    Script_Call(f->m_script, Call_AsInstance(self), Call_AsInstance(other), out, locals, m, values,
                RValue_Kind(&arguments) == VALUE_OBJECT ? arguments.obj : nullptr);
    // Locals a function made during the run took as its scope are left to the collector.
    int32_t kept = accessorHalf ? CODE_FLAG_LOCALS_OUTLIVE : CODE_FLAG_READS_ARGUMENTS | CODE_FLAG_LOCALS_OUTLIVE;
    if (!(flags & kept) && locals->m_captureCount == 0) {
        GC_RemoveFromGenerations(locals);
        ZyObjectBase::Destroy(locals, false);
    }
}

// The values of a bound function's "[[BoundArgs]]" Array, or null.
static const ZyObjectBase* Call_BoundArguments(ZyObjectBase* function)
{
    if (!function->m_propertyMap)
        return nullptr;
    RValue cell;
    PropertyHooks_GetOwnProperty(function, &cell, "[[BoundArgs]]");
    if (RValue_Kind(&cell) != VALUE_OBJECT || !cell.obj)
        return nullptr;
    const ZyObjectBase* store = JS_Array_Elements(cell.obj);
    return store && store->m_slotCount > 0 ? store : nullptr;
}

namespace {
// The bound values followed by the call's own, as counted copies released on every exit.
struct JoinedArguments {
    RValue* values = nullptr;
    int count = 0;
    ~JoinedArguments()
    {
        for (int i = 0; i < count; i++)
            RValue_Release(&values[i]);
        MemoryManager::Free(values);
    }
};
}

static int Call_Dispatch(ZyObjectBase* self, ZyObjectBase* other, RValue* out, CScriptRef* f, int argc, RValue* args)
{
    if (f->m_script)
        Call_RunScript(self, other, out, f, argc, args);
    else
        FunctionObject_Call(f, self, other, out, argc, args, false);
    return JS_HandlerFound ? 2 : 0;
}

static inline int Call_Run(ZyObjectBase* self, ZyObjectBase* other, RValue* out, ZyObjectBase* function, int argc,
                           RValue* args, bool applyBoundSelf)
{
    CScriptRef* f = static_cast<CScriptRef*>(function);
    if (applyBoundSelf && RValue_Kind(&f->m_boundSelf) == VALUE_OBJECT && f->m_boundSelf.obj) {
        self = f->m_boundSelf.obj;
        if (const ZyObjectBase* bound = Call_BoundArguments(function)) {
            int k = int(bound->m_slotCount);
            JoinedArguments joined;
            joined.values = static_cast<RValue*>(
                MemoryManager::Alloc(sizeof(RValue) * (size_t(k) + size_t(argc)), __FILE__, __LINE__, true));
            for (int i = 0; i < k; i++) {
                const RValue* v = &bound->m_slots[i];
                if (RValue_Kind(v) == VALUE_UNSET)
                    joined.values[i] = RValue{{0}, 0, VALUE_UNDEFINED};
                else
                    RValue_InitCopy(&joined.values[i], v);
                joined.count = i + 1;
            }
            for (int i = 0; i < argc; i++) {
                RValue_InitCopy(&joined.values[k + i], &args[i]);
                joined.count = k + i + 1;
            }
            return Call_Dispatch(self, other, out, f, joined.count, joined.values);
        }
    }
    if (f->m_script)
        Call_RunScript(self, other, out, f, argc, args);
    else
        FunctionObject_Call(function, self, other, out, argc, args, false);
    return JS_HandlerFound ? 2 : 0;
}

int JS_CallFunctionThroughKinds(ZyObjectBase* self, ZyObjectBase* other, RValue* out, ZyObjectBase* function,
                                int argc, RValue* args)
{
    return Call_Run(self, other, out, function, argc, args, true);
}

int JS_CallFunctionUnbound(ZyObjectBase* self, ZyObjectBase* other, RValue* out, ZyObjectBase* function,
                           int argc, RValue* args)
{
    return Call_Run(self, other, out, function, argc, args, false);
}

int JS_CallAccessorHalf(ZyObjectBase* self, RValue* out, ZyObjectBase* function, int argc, RValue* args)
{
    auto* f = static_cast<CScriptRef*>(function);
    if (f->m_script)
        Call_RunScript(self, self, out, f, argc, args, true);
    else
        FunctionObject_Call(function, self, self, out, argc, args, false);
    return JS_HandlerFound ? 2 : 0;
}

int JS_CallIfFunction(ZyObjectBase* self, RValue* out, const RValue* value, int argc, RValue* args)
{
    if (RValue_Kind(value) != VALUE_OBJECT || !JS_IsFunctionObject(value->obj))
        return 1;
    return JS_CallFunction(self, self, out, value->obj, argc, args);
}

// The call handler of script functions: their self is also their other.
static int Call_ScriptHandler(ZyObjectBase* function, RValue* out, ZyObjectBase* self, int argc, RValue* args)
{
    return JS_CallFunctionUnbound(self, self, out, function, argc, args);
}

void JS_SetScriptFunction(CScriptRef* function, CScript* script)
{
    function->m_script = script;
    function->m_callHandler = script ? Call_ScriptHandler : nullptr;
}

int JS_DefaultConstruct(ZyObjectBase* function, RValue* out, ZyObjectBase* self, int argc, RValue* args)
{
    (void)function, (void)self, (void)argc, (void)args;
    out->obj = JS_NewPlainObject();
    out->flags = 0;
    out->kind = VALUE_OBJECT;
    return 0;
}

ZyObjectBase* JS_NewBuiltinFunction(ZyBuiltinFunction native, int length, bool constructible)
{
    auto* function = static_cast<CScriptRef*>(FunctionObject_NewNative(native, length));
    function->m_primitiveHook = JS_Object_DefaultValue;
    if (constructible)
        function->m_constructHandler = JS_DefaultConstruct;
    return function;
}
