// Function objects: callable test, calls, native function objects and the struct "toString".
#include "core/function_object.h"

#include "core/gc.h"
#include "core/memory_manager.h"
#include "core/number_text.h"
#include "core/object_base.h"
#include "core/property_hooks.h"
#include "core/rvalue.h"
#include "core/string_record.h"
#include "script/code_variable.h"
#include "script/runtime_error.h"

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

int JS_CallFunction(ZyObjectBase* self, ZyObjectBase* other, RValue* out, ZyObjectBase* function, int argc,
                    RValue* args)
{
    CScriptRef* f = static_cast<CScriptRef*>(function);
    if (RValue_Kind(&f->m_boundSelf) == VALUE_OBJECT && f->m_boundSelf.obj)
        self = f->m_boundSelf.obj;
    if (f->m_builtin) {
        GCContextScope context(self);
        f->m_builtin(*out, Function_AsInstance(self), Function_AsInstance(other), argc, args);
    } else if (f->m_compiledFunction) {
        // Compiled functions take pointers to their arguments; a script error may unwind through here.
        struct PointerTable {
            RValue* store[8];
            RValue** pointers = store;
            ~PointerTable() { if (pointers != store) MemoryManager::Free(pointers); }
        } table;
        if (argc > 8)
            table.pointers = static_cast<RValue**>(
                MemoryManager::Alloc(sizeof(RValue*) * size_t(argc), __FILE__, __LINE__, false));
        for (int i = 0; i < argc; i++)
            table.pointers[i] = &args[i];
        GCContextScope context(self);
        f->m_compiledFunction(Function_AsInstance(self), Function_AsInstance(other), *out, argc, table.pointers);
    }
    return 0;
}

int JS_CallIfFunction(ZyObjectBase* self, RValue* out, const RValue* value, int argc, RValue* args)
{
    if (RValue_Kind(value) != VALUE_OBJECT || !JS_IsFunctionObject(value->obj))
        return 1;
    return JS_CallFunction(self, self, out, value->obj, argc, args);
}

ZyObjectBase* JS_NewBuiltinFunction(ZyBuiltinFunction native, int length, bool constructible)
{
    (void)constructible; // no construct callback exists yet
    CScriptRef* function = new CScriptRef(0, VALUE_UNSET);
    function->m_className = "Function";
    function->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    function->m_getHook = JS_GetOwnPropertyDefault;
    function->m_deleteHook = JS_DeletePropertyDefault;
    function->m_putHook = JS_DefineOwnPropertyDefault;
    function->m_builtin = native;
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

static char* Text_AppendValue(char* text, const RValue* value)
{
    char number[64];
    switch (RValue_Kind(value)) {
    case VALUE_STRING:
        return Text_Append(text, value->str && value->str->text ? value->str->text : "");
    case VALUE_REAL:
        return Text_Append(text, Dtoa_Format(number, &value->real, 0, sizeof number));
    case VALUE_UNDEFINED:
        return Text_Append(text, "undefined");
    default:
        return Text_Append(text, RValue_KindName(value));
    }
}

void JS_StructToString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)other;
    (void)argc;
    (void)args;
    ZyObjectBase* object = reinterpret_cast<ZyObjectBase*>(self);
    char* text = Text_Append(nullptr, "{ ");
    bool first = true;
    if (object && object->m_propertyMap) {
        ZyPropertyMap* map = object->m_propertyMap;
        for (int32_t i = 0; i < map->m_capacity; i++) {
            const ZyPropertyMap::Element& e = map->m_entries[i];
            if (e.hash == 0 || RValue_Kind(e.value) == VALUE_UNSET)
                continue;
            if (!first)
                text = Text_Append(text, ", ");
            first = false;
            text = Text_Append(text, Code_Variable_GetName(nullptr, 0, e.key));
            text = Text_Append(text, " : ");
            text = Text_AppendValue(text, e.value);
        }
    }
    text = Text_Append(text, " }");
    RValue_SetString(&result, text);
    MemoryManager::Free(text);
}
