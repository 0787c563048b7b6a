// Error objects and error kinds.
#include "object/js_call.h"
#include "object/js_error.h"

#include <cstring>

#include "core/gc.h"
#include "core/memory_manager.h"
#include "core/object_model.h"
#include "core/rvalue.h"
#include "core/text.h"
#include "object/js_convert.h"
#include "object/js_exception.h"
#include "object/js_get_put.h"
#include "object/js_object.h"
#include "script/script.h"

ZyObjectBase* g_JSErrorPrototype;
ZyObjectBase* g_JSEvalErrorPrototype;
ZyObjectBase* g_JSRangeErrorPrototype;
ZyObjectBase* g_JSReferenceErrorPrototype;
ZyObjectBase* g_JSSyntaxErrorPrototype;
ZyObjectBase* g_JSTypeErrorPrototype;
ZyObjectBase* g_JSURIErrorPrototype;

void JS_NewErrorObject(const char* kindName, ZyObjectBase* prototype, RValue* result, int argc, RValue* args)
{
    ZyObjectBase* error = JS_NewPlainObject();
    error->m_className = "Error";
    error->m_prototype = prototype;
    GCContextScope keep(error);
    // The text is a new allocation owned here, freed once the property has been added; without an
    // argument it stays null, and the free below gets that null.
    char* message = argc > 0 ? RValue_ToNewText(&args[0]) : nullptr;
    error->AddString("message", message ? message : "", 0);
    MemoryManager::Free(message);
    error->AddString("name", kindName, 0);
    // Taken while the error is being made, so it shows where the error was created rather than
    // where it was thrown; the report of an uncaught exception prints it.
    error->AddString("callstack", VM_GetCallStackText(), 0);
    // The reserved cell gets a new object whose "constructor" is the error itself, so the two
    // refer to each other.
    ZyObjectBase* holder = JS_NewPlainObject();
    holder->AddObject("constructor", error, 6);
    PropertyMap_SetReservedObject(error, PROPERTY_CELL_INSTANCE_PROTOTYPE, holder, 0);
    // The old result is let go only now, after the argument has been read.
    RValue_Release(result);
    result->obj = error;
    result->flags = 0;
    result->kind = VALUE_OBJECT;
}

// "new" of an error kind runs the kind's own constructor, as calling it does.
static int JSError_Construct(ZyObjectBase* function, RValue* out, ZyObjectBase* other, int argc, RValue* args)
{
    static_cast<CScriptRef*>(function)->m_builtin(*out, nullptr, reinterpret_cast<CInstance*>(other), argc, args);
    // A throw inside the constructor that found a handler leaves JS_HandlerFound set, which is
    // passed on as code 2.
    return JS_HandlerFound ? 2 : 0;
}

ZyObjectBase* JS_DefineErrorKind(const char* kindName,
                                 void (*constructor)(RValue&, CInstance*, CInstance*, int, RValue*),
                                 ZyObjectBase** holder, ZyObjectBase* parentPrototype)
{
    ZyObjectBase* prototype = JS_NewPlainObject();
    // The class differs from the "Error" of the instances, so calling toString on the prototype
    // itself ends in the TypeError of F_JS_Error_toString.
    prototype->m_className = "[[Error]]";
    prototype->m_prototype = parentPrototype;
    // The prototype stays a root from here on; nothing in this file removes it again.
    GC_AddRoot(prototype);
    GCContextScope keep(prototype);
    prototype->AddString("name", kindName, 6);
    prototype->AddString("message", "", 6);
    prototype->AddObject("toString", JS_NewBuiltinFunction(F_JS_Error_toString, 0, false), 6);
    ZyObjectBase* function = JS_NewBuiltinFunction(constructor, 0, true);
    // Without this handler, "new" would not go through the kind's own constructor.
    static_cast<CScriptRef*>(function)->m_constructHandler = JSError_Construct;
    // Constructor and prototype are linked both ways: the function's reserved cell leads to the
    // prototype, and the prototype's "constructor" leads back.
    PropertyMap_SetReservedObject(function, PROPERTY_CELL_INSTANCE_PROTOTYPE, prototype, 6);
    prototype->AddObject("constructor", function, 0);
    *holder = prototype;
    return function;
}

// "Error" must come first, because the other six read g_JSErrorPrototype as their parent when they
// are defined. For the same reason g_JSObjectPrototype has to be set before this runs.
void JS_DefineErrorKinds()
{
    JS_DefineErrorKind("Error", F_JS_Error, &g_JSErrorPrototype, g_JSObjectPrototype);
    JS_DefineErrorKind("EvalError", F_JS_EvalError, &g_JSEvalErrorPrototype, g_JSErrorPrototype);
    JS_DefineErrorKind("RangeError", F_JS_RangeError, &g_JSRangeErrorPrototype, g_JSErrorPrototype);
    JS_DefineErrorKind("ReferenceError", F_JS_ReferenceError, &g_JSReferenceErrorPrototype, g_JSErrorPrototype);
    JS_DefineErrorKind("SyntaxError", F_JS_SyntaxError, &g_JSSyntaxErrorPrototype, g_JSErrorPrototype);
    JS_DefineErrorKind("TypeError", F_JS_TypeError, &g_JSTypeErrorPrototype, g_JSErrorPrototype);
    JS_DefineErrorKind("URIError", F_JS_URIError, &g_JSURIErrorPrototype, g_JSErrorPrototype);
}

// The property read with its getter and converted to a string; a code other than 0 on failure.
static int JSError_Text(ZyObjectBase* error, const char* name, RValue* text)
{
    RValue cell;
    JS_Get(error, &cell, name);
    // A missing property is converted as undefined, so the unset kind never reaches the
    // conversion.
    if (RValue_Kind(&cell) == VALUE_UNSET) {
        cell.v64 = 0;
        cell.flags = 0;
        cell.kind = VALUE_UNDEFINED;
    }
    return F_JS_ToString(text, &cell);
}

static const char* JSError_Chars(const RValue* text)
{
    // Covers a string value without a string object or without text, so callers can always look at
    // the first character.
    return text->str && text->str->text ? text->str->text : "";
}

void F_JS_Error_toString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)other, (void)argc, (void)args;
    auto* error = reinterpret_cast<ZyObjectBase*>(self);
    // The comparison is with the class name, not the prototype, so an ordinary object that merely
    // inherits from an error prototype is refused.
    if (!error || !error->m_className || std::strcmp(error->m_className, "Error") != 0) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    RValue name = {{0}, 0, VALUE_UNDEFINED}, message = {{0}, 0, VALUE_UNDEFINED};
    // If "name" fails, "message" is not read at all. Both start as undefined so that both can be
    // released here either way, and result keeps its old value.
    if (JSError_Text(error, "name", &name) != JS_DONE || JSError_Text(error, "message", &message) != JS_DONE) {
        RValue_Release(&name);
        RValue_Release(&message);
        return;
    }
    const char* n = JSError_Chars(&name);
    const char* m = JSError_Chars(&message);
    RValue_Release(&result);
    // "RangeError" and "NoMessage" give "RangeError: NoMessage". With one of them empty the other
    // stands alone without the colon, and with both empty the result is an empty string.
    if (n[0] && m[0]) {
        char* joined = String_Concat(n, ": ");
        char* full = String_Concat(joined, m);
        RValue_InitString(&result, full);
        MemoryManager::Free(joined);
        MemoryManager::Free(full);
    } else {
        RValue_InitString(&result, n[0] ? n : m);
    }
    // The character pointers used above point into these two values, so they are released last.
    RValue_Release(&name);
    RValue_Release(&message);
}

// Neither self nor other is looked at, so a plain call and a construct through JSError_Construct
// give the same kind of new object.
void F_JS_Error(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    JS_NewErrorObject("Error", g_JSErrorPrototype, &result, argc, args);
}

void F_JS_EvalError(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    JS_NewErrorObject("EvalError", g_JSEvalErrorPrototype, &result, argc, args);
}

// JS_ThrowRangeError passes the same name and prototype to JS_NewErrorObject, so errors raised by
// the runtime and by scripts are built alike.
void F_JS_RangeError(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    JS_NewErrorObject("RangeError", g_JSRangeErrorPrototype, &result, argc, args);
}

void F_JS_ReferenceError(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    JS_NewErrorObject("ReferenceError", g_JSReferenceErrorPrototype, &result, argc, args);
}

void F_JS_SyntaxError(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    JS_NewErrorObject("SyntaxError", g_JSSyntaxErrorPrototype, &result, argc, args);
}

void F_JS_TypeError(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    JS_NewErrorObject("TypeError", g_JSTypeErrorPrototype, &result, argc, args);
}

// The constructors differ only in name and prototype; the prototype is read at each call, so the
// kind must be defined first for its errors to inherit from it.
void F_JS_URIError(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    JS_NewErrorObject("URIError", g_JSURIErrorPrototype, &result, argc, args);
}
