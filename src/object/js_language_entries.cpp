// Runtime entries for the language itself: printing and failing, typeof, new and delete, self,
// other, null and the global objects, array, object and accessor literals, script functions.
#include "object/js_language_entries.h"

#include <cstdio>

#include "core/console.h"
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
#include "script/code_unit.h"
#include "script/code_variable.h"
#include "script/runtime_error.h"
#include "script/script.h"
#include "script/vm_state.h"

// Implements language-level operations as builtins that share one signature: the answer goes into
// result, and self and other are the calling context. Entries that build something store it in
// result first, hold it or its element store in a GCContextScope while filling it, and report
// stored object pointers through GC_WriteBarrier. Script functions tie several entries together:
// F_JS_ScriptRef builds the function object and installs Entry_ConstructScriptFunction, which
// F_JS_New later reaches through m_constructHandler. The remaining entries hand out context
// objects, null values or text.
static void Entry_SetObject(RValue& result, ZyObjectBase* object)
{
    RValue_Release(&result);
    result.obj = object;
    result.flags = 0;
    result.kind = VALUE_OBJECT;
}

static void Entry_SetString(RValue& result, const char* text)
{
    // Releasing comes first because RValue_InitString treats result as a fresh cell and is not
    // asked to free what it held.
    RValue_Release(&result);
    RValue_InitString(&result, text);
}

// The text of argument 0 (a missing one is undefined); the caller frees it.
static char* Entry_ArgumentText(int argc, RValue* args)
{
    RValue undefined = {{0}, 0, VALUE_UNDEFINED};
    return RValue_ToNewText(argc > 0 ? &args[0] : &undefined);
}

void F_JS_Print(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)result, (void)self, (void)other;
    char* text = Entry_ArgumentText(argc, args);
    // The text goes through "%s" so that percent signs in it are printed and not taken as format
    // directives.
    g_pLogConsole->Output("%s", text ? text : "");
    MemoryManager::Free(text);
}

void F_JS_Fail(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)result, (void)self, (void)other;
    char* text = Entry_ArgumentText(argc, args);
    // Freed before the raise, which may not return: the message is copied first.
    char message[ERROR_MESSAGE_SIZE];
    // Longer texts are cut to ERROR_MESSAGE_SIZE - 1 characters plus the terminator.
    std::snprintf(message, sizeof message, "%s", text ? text : "");
    MemoryManager::Free(text);
    RaiseError("%s", message);
}

void F_JS_TypeOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)self, (void)other;
    const char* text;
    // Without an argument the answer is "undefined", the same as for an undefined value.
    switch (argc > 0 ? RValue_Kind(&args[0]) : uint32_t(VALUE_UNDEFINED)) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64: text = "number"; break;
    case VALUE_STRING: text = "string"; break;
    case VALUE_UNDEFINED:
    case VALUE_UNSET: text = "undefined"; break;
    case VALUE_OBJECT: text = JS_IsFunctionObject(args[0].obj) ? "function" : "object"; break;
    case VALUE_NULL: text = "object"; break;
    case VALUE_BOOL: text = "boolean"; break;
    // Kinds not listed above end here, among them VALUE_ARRAY, the kind F_JS_NewQSLArray produces.
    default: text = "[[unknown]]"; break;
    }
    Entry_SetString(result, text);
}

// args[0] is the constructor and the rest are its arguments. The checks run from the loosest to
// the strictest, since each relies on the one before: the object pointer is read only for
// VALUE_OBJECT, and the cast to CScriptRef is made only for a function object.
void F_JS_New(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)self;
    uint32_t kind = argc > 0 ? RValue_Kind(&args[0]) : uint32_t(VALUE_UNDEFINED);
    // An unset value is reported as a ReferenceError; a missing argument has the kind undefined
    // and gets the TypeError below.
    if (argc > 0 && kind == VALUE_UNSET) {
        JS_ThrowReferenceError("Trying to find a constructor which does not exist");
        return;
    }
    if (kind != VALUE_OBJECT) {
        JS_ThrowTypeError("Trying to construct something which isn't an object");
        return;
    }
    ZyObjectBase* function = args[0].obj;
    if (!JS_IsFunctionObject(function)) {
        JS_ThrowTypeError("Trying to construct something that isn't a function");
        return;
    }
    ZyCallHandler construct = static_cast<CScriptRef*>(function)->m_constructHandler;
    if (!construct) {
        JS_ThrowTypeError("Trying to construct something that does not have a constructor");
        return;
    }
    // Holds the function for the collector while its own construct handler runs.
    GCContextScope keep(function);
    // The constructor itself is dropped from the list: new F(1, 2) arrives with argc 3, and the
    // handler sees argc 2 starting at the 1.
    construct(function, &result, reinterpret_cast<ZyObjectBase*>(other), argc - 1, args + 1);
}

void F_JS_Delete(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)self, (void)other;
    // Works on the value cell it is handed; no property is looked up or removed here.
    if (argc > 0)
        RValue_Release(&args[0]);
    RValue_Release(&result);
}

// The construct callback of script functions: a new plain object, run through the script as its self.
static int Entry_ConstructScriptFunction(ZyObjectBase* function, RValue* out, ZyObjectBase* other, int argc,
                                         RValue* args)
{
    ZyObjectBase* object = JS_NewPlainObject();
    // Stored in out before the script runs, so the new object is the answer even on the early
    // returns below.
    Entry_SetObject(*out, object);
    if (!JS_IsFunctionObject(function))
        return 0;
    GCContextScope keep(object);
    // Read from the function at each construction, so a prototype replaced later affects only
    // objects constructed after that.
    object->m_prototype = Object_ReservedObject(function, PROPERTY_CELL_INSTANCE_PROTOTYPE);
    GC_WriteBarrier(object, object->m_prototype);
    if (!static_cast<CScriptRef*>(function)->m_script)
        return 0;
    // Whatever the script returns is collected here and released, so a script that returns an
    // object of its own does not replace the new one.
    RValue dropped = {{0}, 0, VALUE_UNDEFINED};
    int code = JS_CallFunction(object, other, &dropped, function, argc, args);
    RValue_Release(&dropped);
    return code;
}

void F_JS_ScriptRef(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)self, (void)other;
    // Script references are numbered from 100000: the value 100005 asks Script_Get for script 5.
    // Without such a script the entry returns and leaves result alone.
    CScript* script = argc > 0 ? Script_Get(RValue_ToInt32(&args[0]) - 100000) : nullptr;
    if (!script)
        return;
    RValue_Release(&result);
    RValue_InitScriptRef(&result);
    auto* function = static_cast<CScriptRef*>(result.obj);
    GCContextScope keep(function);
    // Comes before the function's own prototype, class name and instance test are set, so that the
    // values written afterwards stand.
    JS_MakePlainObject(function);
    function->m_prototype = g_JSFunctionPrototype;
    function->m_className = "Function";
    function->m_hasInstance = JS_OrdinaryHasInstance;
    // The running code's locals become the scope the function reads its outer variables through.
    ZyObjectBase* scope = VMState_CurrentLocals(g_pCurrentExec);
    function->m_value = RValue{{0}, 0, VALUE_OBJECT};
    function->m_value.obj = scope;
    // With no running locals m_value keeps the object kind with a null pointer, so there is
    // nothing to count or to report to the collector.
    if (scope) {
        scope->m_captureCount++;
        GC_WriteBarrier(function, scope);
    }
    JS_SetScriptFunction(function, script);
    CCode* code = CScript::GetCode(script);
    function->AddInt("length", code ? code->m_argCount : 0, 0);
    // This is what makes the function usable with F_JS_New, which rejects functions without a
    // construct handler.
    function->m_constructHandler = Entry_ConstructScriptFunction;
    ZyObjectBase* prototype = ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    PropertyMap_SetReservedObject(function, PROPERTY_CELL_INSTANCE_PROTOTYPE, prototype, 6);
    prototype->m_className = "FunctionPrototype";
    prototype->m_prototype = g_JSObjectPrototype;
    prototype->m_getHook = JS_GetOwnPropertyDefault;
    // Closes a cycle: the function holds the prototype in its reserved cell, and the prototype
    // names the function as "constructor".
    prototype->AddObject("constructor", function, 6);
}

void F_JS_This(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)other, (void)argc, (void)args;
    // The pointer is stored unchecked, so a null self gives an object value with a null pointer.
    Entry_SetObject(result, reinterpret_cast<ZyObjectBase*>(self));
}

void F_JS_Null(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)self, (void)other, (void)argc, (void)args;
    RValue_Release(&result);
    // A null by kind alone, unlike F_JS_NullObject, whose value is of object kind with a null
    // pointer. Code that tests for VALUE_OBJECT must therefore test the pointer too, as the
    // barrier checks here do.
    result.kind = VALUE_NULL;
}

void F_JS_NullObject(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)self, (void)other, (void)argc, (void)args;
    Entry_SetObject(result, nullptr);
}

void F_JS_Other(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)self, (void)argc, (void)args;
    Entry_SetObject(result, reinterpret_cast<ZyObjectBase*>(other));
}

void F_JS_Global(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)self, (void)other, (void)argc, (void)args;
    Entry_SetObject(result, g_GlobalObject);
}

void F_JS_GlobalScope(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)self, (void)other, (void)argc, (void)args;
    Entry_SetObject(result, g_JSGlobalScope);
}

void F_JS_NewQSLArray(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)other;
    RValue_Release(&result);
    result.arr = RefDynamicArrayOfRValue::Create();
    result.flags = 0;
    result.kind = VALUE_ARRAY;
    struct OwnerScope {
        // The array owner is set to 0 just for the element stores; the destructor puts the old one
        // back on every way out of the scope.
        int64_t saved = g_CurrentArrayOwner;
        OwnerScope() { g_CurrentArrayOwner = 0; }
        ~OwnerScope() { g_CurrentArrayOwner = saved; }
    } owner;
    GCContextScope keep(reinterpret_cast<ZyObjectBase*>(self));
    // From the last to the first: the array grows once, at the first store.
    for (int i = argc - 1; i >= 0; i--)
        RValue_ArraySetAt(&result, &args[i], self, i);
}

void F_JS_NewArray(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)self, (void)other;
    RValue_Release(&result);
    // Asks for at least 8 elements: 3 arguments give 8, and 20 give 20. The slot count set below
    // is still the exact number of arguments.
    JS_Array_New(&result, uint32_t(argc > 8 ? argc : 8));
    ZyObjectBase* store = JS_Array_Elements(result.obj);
    GCContextScope keep(store);
    store->m_slotCount = uint32_t(argc);
    for (int i = 0; i < argc; i++) {
        RValue* cell = &store->m_slots[i];
        RValue_InitCopy(cell, &args[i]);
        // Set after the copy, so the attributes stand whatever flags the copy brought along.
        cell->flags = PROPERTY_ALL;
        if (RValue_Kind(cell) == VALUE_OBJECT && cell->obj)
            GC_WriteBarrier(store, cell->obj);
    }
}

void F_JS_NewObject(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)self, (void)other;
    ZyObjectBase* object = JS_NewPlainObject();
    Entry_SetObject(result, object);
    GCContextScope keep(object);
    // Arguments alternate between name and value, so {x: 1, y: 2} arrives as "x", 1, "y", 2.
    for (int i = 0; i < argc; i += 2) {
        char* name = RValue_ToNewText(&args[i]);
        RValue* cell = Object_ValueForId(object, Code_Variable_FindOrAddSlot(nullptr, name ? name : ""));
        MemoryManager::Free(name);
        // The cell may already hold a value when a name occurs twice; releasing it first lets the
        // later value win, as in {a: 1, a: 2}.
        RValue_Release(cell);
        if (i + 1 < argc)
            RValue_InitCopy(cell, &args[i + 1]);
        cell->flags = PROPERTY_ALL;
        if (RValue_Kind(cell) == VALUE_OBJECT && cell->obj)
            GC_WriteBarrier(object, cell->obj);
    }
}

void F_JS_NewProperty(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)self, (void)other;
    ZyObjectBase* pair = JS_NewAccessorPair();
    Entry_SetObject(result, pair);
    GCContextScope keep(pair);
    // The setter comes first.
    for (int half = 0; half < 2; half++) {
        // The arguments arrive as getter, setter but are stored the other way round: slot 0 takes
        // args[1] and slot 1 takes args[0]. With a single argument only slot 1 is filled.
        int argument = half == 0 ? 1 : 0;
        if (argument >= argc)
            continue;
        RValue_InitCopy(&pair->m_slots[half], &args[argument]);
        if (RValue_Kind(&pair->m_slots[half]) == VALUE_OBJECT && pair->m_slots[half].obj)
            GC_WriteBarrier(pair, pair->m_slots[half].obj);
    }
}
