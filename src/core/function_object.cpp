// Function objects: callable test, the call over their fields, native function objects and the struct "toString".
#include "core/function_object.h"

#include <cstring>

#include "core/gc.h"
#include "core/memory_manager.h"
#include "core/object_base.h"
#include "core/object_model.h"
#include "core/property_map.h"
#include "core/rvalue.h"
#include "core/string_record.h"
#include "core/text.h"
#include "core/variable_names.h"
#include "core/well_known_objects.h"


// Natives take their self as an instance, though it may be any object: both begin with the object base.
static CInstance* FunctionObject_AsInstance(ZyObjectBase* object)
{
    return reinterpret_cast<CInstance*>(object);
}

bool JS_IsFunctionObject(const ZyObjectBase* object)
{
    // The null test comes first, so callers such as JS_IsCallable can pass a value's object
    // pointer without checking it.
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
        // Kinds outside the two lists above are an error rather than a quiet false; the return
        // below serves only the case where RaiseError comes back.
        RaiseError("unhandled type for JS_IsCallable %d", int(kind));
        return false;
    }
}

// Argument pointers of one compiled call, freed on every exit: a script error may unwind through a call.
namespace {
// Up to 8 arguments use the inline array, so the usual call allocates nothing; a ninth moves all
// the pointers to a heap block. The struct may point into itself, so it must not be copied or
// moved.
struct CallPointers {
    RValue* store[8];
    RValue** pointers = store;
    ~CallPointers()
    {
        // Only a heap block differs from the inline array, which must not reach Free.
        if (pointers != store)
            MemoryManager::Free(pointers);
    }
    // Pointers to the n values, as compiled entries take them.
    RValue** PointTo(RValue* args, int n)
    {
        if (n > 8)
            pointers = static_cast<RValue**>(
                MemoryManager::Alloc(sizeof(RValue*) * size_t(n), __FILE__, __LINE__, false));
        // The pointers lead to the caller's own values, so whatever the callee writes through them
        // lands in args.
        for (int i = 0; i < n; i++)
            pointers[i] = &args[i];
        // With no arguments the compiled entry gets null, not an empty array.
        return n > 0 ? pointers : nullptr;
    }
};
}

// The function must be a function object, since the cast below is unchecked. The entries are tried
// in a fixed order: call handler, native, compiled. With none set, out stays untouched and the
// answer is 0.
int FunctionObject_Call(ZyObjectBase* function, ZyObjectBase* self, ZyObjectBase* other, RValue* out, int argc,
                  RValue* args, bool applyBoundSelf)
{
    CScriptRef* f = static_cast<CScriptRef*>(function);
    // Only self is replaced; other still names the caller's object.
    if (applyBoundSelf && RValue_Kind(&f->m_boundSelf) == VALUE_OBJECT && f->m_boundSelf.obj)
        self = f->m_boundSelf.obj;
    // The handler is not given other, and no collector context is pushed for it here.
    if (f->m_callHandler)
        return f->m_callHandler(function, out, self, argc, args);
    if (f->m_builtin) {
        GCContextScope context(self);
        f->m_builtin(*out, FunctionObject_AsInstance(self), FunctionObject_AsInstance(other), argc, args);
    } else if (f->m_compiledFunction) {
        // Declared before the context scope, so on return or unwinding the context is popped first
        // and the pointer block freed after.
        CallPointers call;
        RValue** pointers = call.PointTo(args, argc);
        GCContextScope context(self);
        f->m_compiledFunction(FunctionObject_AsInstance(self), FunctionObject_AsInstance(other), *out, argc, pointers);
    }
    return 0;
}

// The value is tested before the function: a non-object gives 0 even when the function has no
// instance prototype.
int JS_OrdinaryHasInstance(ZyObjectBase* function, const RValue* value)
{
    if (RValue_Kind(value) != VALUE_OBJECT || !value->obj)
        return 0;
    ZyObjectBase* prototype = Object_ReservedObject(function, PROPERTY_CELL_INSTANCE_PROTOTYPE);
    if (!prototype)
        return 2;
    // The walk starts at the value's prototype, not at the value, so a prototype object is not an
    // instance merely by being that prototype itself.
    for (ZyObjectBase* o = value->obj->m_prototype; o; o = o->m_prototype)
        if (o == prototype)
            return 1;
    return 0;
}

ZyObjectBase* FunctionObject_NewNative(ZyBuiltinFunction native, int length)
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
    // FunctionObject_Call looks at this field only when the object has no call handler.
    function->m_builtin = native;
    function->m_hasInstance = JS_OrdinaryHasInstance;
    function->AddInt("length", length, 0);
    return function;
}

// Appends to a memory-manager text, freeing the old one.
static char* FunctionObject_AppendText(char* text, const char* more)
{
    // Null starts a new text. The join reads the old text, so it is freed only afterwards, and
    // callers must go on with the returned pointer.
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
// Head of the chain, null when nothing is being written. Each JS_StructToString links its own
// entry and must unlink it before its frame ends.
static const StructBeingWritten* s_StructsBeingWritten;

static bool Struct_BeingWritten(const ZyObjectBase* object)
{
    // Objects are compared by identity. A struct held by two sibling members is written twice,
    // since its entry is gone once the first is finished; only a struct inside itself matches.
    for (const StructBeingWritten* w = s_StructsBeingWritten; w; w = w->outer)
        if (w->object == object)
            return true;
    return false;
}

// An accessor member's value: its getter's, unbound; an absent getter reads undefined.
static void FunctionObject_ReadAccessor(ZyObjectBase* self, RValue* out, ZyObjectBase* pair)
{
    // Returning early leaves out as the caller set it, which is undefined.
    if (!pair->m_slots || pair->m_slotCount < 2)
        return;
    const RValue* getter = &pair->m_slots[0];
    uint32_t kind = RValue_Kind(getter);
    if ((kind == VALUE_OBJECT || kind == VALUE_ACCESSOR) && JS_IsFunctionObject(getter->obj))
        FunctionObject_Call(getter->obj, self, self, out, 0, nullptr, false);
}

static char* FunctionObject_AppendValue(char* text, ZyObjectBase* self, const RValue* value)
{
    uint32_t kind = RValue_Kind(value);
    if (kind == VALUE_UNDEFINED)
        return FunctionObject_AppendText(text, "undefined");
    // Strings go in without quotes, and one without text adds nothing.
    if (kind == VALUE_STRING)
        return FunctionObject_AppendText(text, value->str && value->str->text ? value->str->text : "");
    // Tested before the conversion below, so a cycle such as a.b.a ends at the second a.
    if (kind == VALUE_OBJECT && value->obj && Struct_BeingWritten(value->obj))
        return FunctionObject_AppendText(text, "\"Warning: recursive struct found\"");
    RValue read = {{0}, 0, VALUE_UNDEFINED};
    bool accessor = kind == VALUE_OBJECT && value->obj && value->obj->m_objectKind == OBJECT_KIND_TWO_SLOT;
    if (accessor)
        FunctionObject_ReadAccessor(self, &read, value->obj);
    char* piece = RValue_ToNewText(accessor ? &read : value);
    // Released only after its text was made; for a plain member it is still the undefined it
    // started as.
    RValue_Release(&read);
    text = FunctionObject_AppendText(text, piece ? piece : "");
    MemoryManager::Free(piece);
    return text;
}

// A struct whose only member x holds "hi" gives "{ x : hi }"; one without members, or a null self,
// gives "{  }" with two spaces. Members come in the order of the map's entries.
void JS_StructToString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)other, (void)argc, (void)args;
    ZyObjectBase* object = reinterpret_cast<ZyObjectBase*>(self);
    StructBeingWritten writing{object, s_StructsBeingWritten};
    s_StructsBeingWritten = &writing;
    char* text = FunctionObject_AppendText(nullptr, "{ ");
    bool first = true;
    try {
        if (ZyPropertyMap* map = object ? Object_Properties(object) : nullptr) {
            for (int32_t i = 0; i < map->m_capacity; i++) {
                const ZyPropertyMap::Element& e = map->m_entries[i];
                // Skipped entries are passed over before the separator is added, so they leave no
                // stray comma.
                if (e.hash == 0 || e.key < 0 || RValue_Kind(e.value) == VALUE_UNSET)
                    continue;
                if (!first)
                    text = FunctionObject_AppendText(text, ", ");
                first = false;
                text = FunctionObject_AppendText(text, Code_Variable_GetName(nullptr, 0, e.key));
                text = FunctionObject_AppendText(text, " : ");
                text = FunctionObject_AppendValue(text, object, e.value);
            }
        }
    } catch (...) {
        // A getter can raise a script error while the text is half built. The chain must drop this
        // frame's entry before the error goes on, or its head would point into a dead stack frame.
        s_StructsBeingWritten = writing.outer;
        MemoryManager::Free(text);
        throw;
    }
    s_StructsBeingWritten = writing.outer;
    text = FunctionObject_AppendText(text, " }");
    RValue_SetString(&result, text);
    MemoryManager::Free(text);
}
