// Function objects: callable test, calls, native function objects and the struct "toString".
#include "core/function_object.h"

#include <cstring>

#include "core/gc.h"
#include "core/memory_manager.h"
#include "core/method_value.h"
#include "core/object_base.h"
#include "core/property_hooks.h"
#include "core/property_map.h"
#include "core/rvalue.h"
#include "core/string_record.h"
#include "core/value_text.h"
#include "core/well_known_objects.h"
#include "object/accessor.h"
#include "object/js_elements.h"
#include "object/js_exception.h"
#include "object/js_object.h"
#include "script/code_unit.h"
#include "script/code_variable.h"
#include "script/link_record.h"
#include "script/profiler.h"
#include "script/runtime_error.h"
#include "script/script.h"
#include "script/vm/vm_exec.h"

ZyObjectBase* g_FunctionPrototype;

// Natives take their self as an instance, though it may be any object: both begin with the object base.
static CInstance* Function_AsInstance(ZyObjectBase* object)
{
    return reinterpret_cast<CInstance*>(object);
}

bool JS_IsFunctionObject(const ZyObjectBase* object)
{
    return object && object->m_objectKind == OBJECT_KIND_SCRIPTREF;
}

bool JS_IsCallable(const RValue* value)
{
    uint32_t kind = RValue_Kind(value);
    switch (kind) {
    case VALUE_OBJECT:
        return JS_IsFunctionObject(value->obj);
    case VALUE_REAL:
    case VALUE_STRING:
    case VALUE_UNDEFINED:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_NULL:
    case VALUE_BOOL:
    case VALUE_UNSET:
        return false;
    default:
        RaiseError("unhandled type for JS_IsCallable %d", int(kind));
        return false;
    }
}

// Argument memory of one call, freed on every exit: a script error may unwind through a call.
namespace {
struct CallArguments {
    RValue* padded = nullptr;
    RValue* store[8];
    RValue** pointers = store;
    ~CallArguments()
    {
        if (pointers != store)
            MemoryManager::Free(pointers);
        MemoryManager::Free(padded);
    }
    // Pointers to the n values, as compiled entries take them.
    RValue** PointTo(RValue* args, int n)
    {
        if (n > 8)
            pointers = static_cast<RValue**>(MemoryManager::Alloc(sizeof(RValue*) * size_t(n), __FILE__, __LINE__, false));
        for (int i = 0; i < n; i++)
            pointers[i] = &args[i];
        return n > 0 ? pointers : nullptr;
    }
};
}

// The function's declared argument count: its own "length" number, 0 when it has none.
static int32_t Function_DeclaredLength(ZyObjectBase* function)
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

static void Function_RunScript(ZyObjectBase* self, ZyObjectBase* other, RValue* out, CScriptRef* f, int n,
                               RValue* args)
{
    CCode* code = CScript::GetCode(f->m_script);
    int32_t flags = code ? code->m_argFlags : 0;
    ZyObjectBase* locals = NewLocalsObject(code ? code->m_localCount : 0);
    GCContextScope keepLocals(locals);
    if (RValue_Kind(&f->m_value) == VALUE_OBJECT && f->m_value.obj)
        locals->m_scopeParent = f->m_value.obj;
    CallArguments call;
    int m = n;
    RValue* values = args;
    int32_t declared = Function_DeclaredLength(f);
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
    VM_ExecCode(f->m_script, Function_AsInstance(self), Function_AsInstance(other), out, locals, m, values,
                RValue_Kind(&arguments) == VALUE_OBJECT ? arguments.obj : nullptr);
    if (!(flags & (CODE_FLAG_READS_ARGUMENTS | CODE_FLAG_LOCALS_OUTLIVE))) {
        GC_RemoveFromGenerations(locals);
        ZyObjectBase::Destroy(locals, false);
    }
}

// The callee's self on the collector's context stack for the call; pushing into spare room needs no
// call, the pop never goes below empty.
namespace {
struct CallContext {
    explicit CallContext(ZyObjectBase* object)
    {
        GCContextStack& s = g_GCContextStack;
        if (s.count < s.capacity)
            s.objects[s.count++] = object;
        else
            GC_PushContext(object);
    }
    ~CallContext()
    {
        if (g_GCContextStack.count > 0)
            g_GCContextStack.count--;
    }
    CallContext(const CallContext&) = delete;
    CallContext& operator=(const CallContext&) = delete;
};
}

static inline int Function_Run(ZyObjectBase* self, ZyObjectBase* other, RValue* out, ZyObjectBase* function, int argc,
                        RValue* args, bool applyBoundSelf)
{
    CScriptRef* f = static_cast<CScriptRef*>(function);
    if (applyBoundSelf && RValue_Kind(&f->m_boundSelf) == VALUE_OBJECT && f->m_boundSelf.obj)
        self = f->m_boundSelf.obj;
    if (f->m_script) {
        Function_RunScript(self, other, out, f, argc, args);
    } else if (f->m_builtin) {
        CallContext context(self);
        f->m_builtin(*out, Function_AsInstance(self), Function_AsInstance(other), argc, args);
    } else if (f->m_compiledFunction) {
        CallArguments call;
        RValue** pointers = call.PointTo(args, argc);
        CallContext context(self);
        f->m_compiledFunction(Function_AsInstance(self), Function_AsInstance(other), *out, argc, pointers);
    }
    return JS_HandlerFound ? 2 : 0;
}

int JS_CallFunctionThroughKinds(ZyObjectBase* self, ZyObjectBase* other, RValue* out, ZyObjectBase* function,
                                int argc, RValue* args)
{
    return Function_Run(self, other, out, function, argc, args, true);
}

int JS_CallFunctionUnbound(ZyObjectBase* self, ZyObjectBase* other, RValue* out, ZyObjectBase* function,
                           int argc, RValue* args)
{
    return Function_Run(self, other, out, function, argc, args, false);
}

int JS_CallIfFunction(ZyObjectBase* self, RValue* out, const RValue* value, int argc, RValue* args)
{
    if (RValue_Kind(value) != VALUE_OBJECT || !JS_IsFunctionObject(value->obj))
        return 1;
    return JS_CallFunction(self, self, out, value->obj, argc, args);
}

int JS_DefaultConstruct(ZyObjectBase* function, RValue* out, ZyObjectBase* self, int argc, RValue* args)
{
    (void)function, (void)self, (void)argc, (void)args;
    out->obj = JS_NewPlainObject();
    out->flags = 0;
    out->kind = VALUE_OBJECT;
    return 0;
}

int JS_OrdinaryHasInstance(ZyObjectBase* function, const RValue* value)
{
    if (RValue_Kind(value) != VALUE_OBJECT || !value->obj)
        return 0;
    ZyObjectBase* prototype = Object_ReservedObject(function, PROPERTY_CELL_INSTANCE_PROTOTYPE);
    if (!prototype)
        return 2;
    for (ZyObjectBase* o = value->obj->m_prototype; o; o = o->m_prototype)
        if (o == prototype)
            return 1;
    return 0;
}

ZyObjectBase* JS_NewBuiltinFunction(ZyBuiltinFunction native, int length, bool constructible)
{
    RValue value;
    RValue_InitScriptRef(&value);
    CScriptRef* function = static_cast<CScriptRef*>(value.obj);
    function->m_prototype = g_JSFunctionPrototype;
    function->m_className = "Function";
    function->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    function->m_getHook = JS_GetOwnPropertyDefault;
    function->m_deleteHook = JS_DeletePropertyDefault;
    function->m_putHook = JS_DefineOwnPropertyDefault;
    function->m_builtin = native;
    function->m_hasInstance = JS_OrdinaryHasInstance;
    if (constructible) {
        function->m_constructHandler = JS_DefaultConstruct;
        function->m_flags |= OBJECT_FLAG_CONSTRUCTOR;
    }
    function->AddInt("length", length, 0);
    return function;
}

// Appends to a memory-manager text, freeing the old one.
static char* Text_Append(char* text, const char* more)
{
    char* joined = String_Concat(text ? text : "", more);
    MemoryManager::Free(text);
    return joined;
}

// The structs whose text is being written, innermost first, on the writers' own stack frames.
namespace {
struct StructBeingWritten {
    const ZyObjectBase* object;
    const StructBeingWritten* outer;
};
}
static const StructBeingWritten* s_StructsBeingWritten;

static bool Struct_BeingWritten(const ZyObjectBase* object)
{
    for (const StructBeingWritten* w = s_StructsBeingWritten; w; w = w->outer)
        if (w->object == object)
            return true;
    return false;
}

static char* Text_AppendValue(char* text, ZyObjectBase* self, const RValue* value)
{
    uint32_t kind = RValue_Kind(value);
    if (kind == VALUE_UNDEFINED)
        return Text_Append(text, "undefined");
    if (kind == VALUE_STRING)
        return Text_Append(text, value->str && value->str->text ? value->str->text : "");
    if (kind == VALUE_OBJECT && value->obj && Struct_BeingWritten(value->obj))
        return Text_Append(text, "\"Warning: recursive struct found\"");
    RValue read = {{0}, 0, VALUE_UNDEFINED};
    bool accessor = kind == VALUE_OBJECT && value->obj && value->obj->m_objectKind == OBJECT_KIND_TWO_SLOT;
    if (accessor)
        JS_CallAccessorGetter(self, &read, value);
    char* piece = RValue_ToNewText(accessor ? &read : value);
    RValue_Release(&read);
    text = Text_Append(text, piece ? piece : "");
    MemoryManager::Free(piece);
    return text;
}

void JS_StructToString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)other, (void)argc, (void)args;
    ZyObjectBase* object = reinterpret_cast<ZyObjectBase*>(self);
    StructBeingWritten writing{object, s_StructsBeingWritten};
    s_StructsBeingWritten = &writing;
    char* text = Text_Append(nullptr, "{ ");
    bool first = true;
    try {
        if (object && object->m_propertyMap) {
            ZyPropertyMap* map = object->m_propertyMap;
            for (int32_t i = 0; i < map->m_capacity; i++) {
                const ZyPropertyMap::Element& e = map->m_entries[i];
                if (e.hash == 0 || e.key < 0 || RValue_Kind(e.value) == VALUE_UNSET)
                    continue;
                if (!first)
                    text = Text_Append(text, ", ");
                first = false;
                text = Text_Append(text, Code_Variable_GetName(nullptr, 0, e.key));
                text = Text_Append(text, " : ");
                text = Text_AppendValue(text, object, e.value);
            }
        }
    } catch (...) {
        s_StructsBeingWritten = writing.outer;
        MemoryManager::Free(text);
        throw;
    }
    s_StructsBeingWritten = writing.outer;
    text = Text_Append(text, " }");
    RValue_SetString(&result, text);
    MemoryManager::Free(text);
}
