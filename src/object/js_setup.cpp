// Script-object set-up at load: every built-in prototype and constructor, the global object with
// `qm`, and the global "resource" object.
#include "object/object_setup.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "core/builtin_record.h"
#include "core/gc.h"
#include "core/memory_manager.h"
#include "core/object_model.h"
#include "core/rvalue.h"
#include "object/js_array_methods.h"
#include "object/js_call.h"
#include "object/js_date.h"
#include "object/js_error.h"
#include "object/js_function.h"
#include "object/js_get_put.h"
#include "object/js_global_functions.h"
#include "object/js_math.h"
#include "object/js_number.h"
#include "object/js_object.h"
#include "object/js_object_functions.h"
#include "object/js_regexp.h"
#include "object/js_replace.h"
#include "object/js_string.h"
#include "object/js_unimplemented.h"
#include "object/js_wrapper.h"
#include "script/builtin_table.h"
#include "script/builtin_variable.h"
#include "script/code_constant.h"
#include "script/code_variable.h"

// Builds the objects that script code finds at start: prototypes, constructors, the global object
// and the name tables mirrored on qm. JS_SetupPrototypes runs the steps in a fixed order, because
// later steps read the global prototype pointers that earlier ones set. A typical step makes a
// rooted prototype, fills it from a method table, makes the constructor and joins the two with
// Setup_Link. Accessors for instance variables live in a separate shared table, and
// JS_ReleaseGlobals clears the pointers and that table again.
ZyObjectBase* g_JSQmObject;
// Kept as a value cell, not a bare pointer, so that JS_SetupObject can enter it on the global
// object with AddValue; undefined until then.
RValue g_JSObjectConstructor = {{0}, 0, VALUE_UNDEFINED};

// One row of a method table; length is the argument count given to JS_NewBuiltinFunction.
struct SetupMethod {
    const char* name;
    ZyBuiltinFunction native;
    int length;
};

// Makes a new function object for each row and enters all of them with the same attributes. The
// object must already be reachable for the collector, since the loop keeps allocating while it
// fills it.
static void Setup_Methods(ZyObjectBase* object, const SetupMethod* methods, int count, uint32_t attributes)
{
    for (int i = 0; i < count; ++i)
        object->AddObject(methods[i].name, JS_NewBuiltinFunction(methods[i].native, methods[i].length, false),
                          attributes);
}

// Takes the count from the array type, so a row can be added to a table without changing a number
// elsewhere.
template <int N>
static void Setup_Methods(ZyObjectBase* object, const SetupMethod (&methods)[N], uint32_t attributes)
{
    Setup_Methods(object, methods, N, attributes);
}

// A rooted plain object of the class whose prototype is Object.prototype.
static ZyObjectBase* Setup_NewPrototype(const char* className)
{
    ZyObjectBase* prototype = JS_NewPlainObject();
    prototype->m_prototype = g_JSObjectPrototype;
    prototype->m_className = className;
    GC_AddRoot(prototype);
    return prototype;
}

// Links a constructor and its prototype both ways and names the constructor on the global object.
static void Setup_Link(ZyObjectBase* constructor, ZyObjectBase* prototype, uint32_t constructorAttributes,
                       uint32_t prototypeAttributes, const char* globalName)
{
    // The first attribute value belongs to the "constructor" property on the prototype, the second
    // to the prototype cell on the constructor. Swapping them would change how script code sees
    // both properties.
    prototype->AddObject("constructor", constructor, constructorAttributes);
    PropertyMap_SetReservedObject(constructor, PROPERTY_CELL_INSTANCE_PROTOTYPE, prototype, prototypeAttributes);
    g_GlobalObject->AddObject(globalName, constructor, 0);
}

// One object carries both handlers: native from its creation and construct set afterwards. The
// cast relies on JS_NewBuiltinFunction returning a CScriptRef. The new object is not rooted here,
// so a caller that allocates before linking it has to hold it.
static ZyObjectBase* Setup_NewConstructor(ZyBuiltinFunction native, int length, ZyCallHandler construct)
{
    auto* constructor = static_cast<CScriptRef*>(JS_NewBuiltinFunction(native, length, true));
    constructor->m_constructHandler = construct;
    return constructor;
}

// Runs before the other steps because JS_SetupObject writes through g_JSFunctionPrototype. The
// prototype is itself a native function object, made directly with FunctionObject_NewNative.
static void JS_SetupFunction()
{
    auto* prototype = static_cast<CScriptRef*>(FunctionObject_NewNative(F_JS_FunctionPrototype, 0));
    prototype->m_className = "[[Function]]";
    prototype->m_hasInstance = nullptr;
    GC_AddRoot(prototype);
    // The pointer is set before the methods are made, so function objects created from here on can
    // find it. The object's own m_prototype is filled in later by JS_SetupObject.
    g_JSFunctionPrototype = prototype;
    static const SetupMethod methods[] = {
        {"toString", F_JS_Function_toString, 0},
        {"apply", F_JS_Function_apply, 1},
        {"call", F_JS_Function_call, 1},
        {"bind", F_JS_Function_bind, 1},
    };
    Setup_Methods(prototype, methods, 6);
    ZyObjectBase* constructor = Setup_NewConstructor(F_JS_Function, 0, JS_Function_Construct);
    Setup_Link(constructor, prototype, 0, 6, "Function");
}

// Copies the builtin tables onto qm by name. They are read once, so functions, constants or
// variables registered after this do not appear there.
static void JS_SetupQm(ZyObjectBase* qm)
{
    for (int32_t i = 0; i < g_BuiltinFunctions.count; ++i) {
        const BuiltinFunctionRecord& row = g_BuiltinFunctions.rows[i];
        qm->AddObject(row.name, JS_NewBuiltinFunction(row.function, row.argCount, false), 1);
    }
    for (int32_t i = 0; i < g_Constants.count; ++i) {
        // The null test must come first, as strcmp needs a real string. The constant named
        // "global" is left out.
        if (g_Constants.names[i] && std::strcmp(g_Constants.names[i], "global") != 0)
            qm->AddValue(g_Constants.names[i], &g_Constants.values[i], 1);
    }
    for (int32_t i = 0; i < g_BuiltinVariables.count; ++i) {
        const BuiltinVariable& row = g_BuiltinVariables.rows[i];
        // Variables become accessor pairs, so a read runs the getter at that moment instead of
        // returning a value stored at set-up. The variables that fail this test are handled by
        // JS_SetupInstanceAccessors.
        if (row.name && JS_IsGlobalBuiltinVariable(row.name))
            qm->AddObject(row.name, JS_NewNativeAccessor(row.getter, row.setter), 1);
    }
}

static void JS_SetupGlobal()
{
    ZyObjectBase* global = g_GlobalObject;
    RValue undefined = {{0}, 0, VALUE_UNDEFINED};
    global->AddValue("undefined", &undefined, 0);
    uint64_t nanBits = 0x7FFFFFFFFFFFFFFFull;
    double nan;
    // Copying the bytes gives the NaN exactly this pattern, with each bit set except the sign.
    std::memcpy(&nan, &nanBits, sizeof nan);
    global->AddReal("NaN", nan, 0);
    global->AddReal("Infinity", std::numeric_limits<double>::infinity(), 0);
    static const SetupMethod functions[] = {
        {"isNaN", F_JS_isNaN, 0},
        {"isFinite", F_JS_isFinite, 0},
        {"parseInt", F_JS_parseInt, 0},
        {"parseFloat", F_JS_parseFloat, 0},
        {"decodeURI", JS_Unimplemented, 0},
        {"decodeURIComponent", JS_Unimplemented, 0},
        {"encodeURI", JS_Unimplemented, 0},
        {"encodeURIComponent", JS_Unimplemented, 0},
    };
    Setup_Methods(global, functions, 6);
    global->m_prototype = g_JSObjectPrototype;
    global->m_className = "Object";
    ZyObjectBase* qm = JS_NewPlainObject();
    qm->m_prototype = g_JSObjectPrototype;
    qm->m_className = "Object";
    g_JSQmObject = qm;
    // Rooted before JS_SetupQm, which allocates an object for each builtin function while nothing
    // on the global object refers to qm yet.
    GC_AddRoot(qm);
    JS_SetupQm(qm);
    global->AddObject("qm", qm, 1);
    global->AddObject("global", global, 1);
    // Puts qm behind the global scope, so a lookup that follows m_scopeParent reaches it last; the
    // null parent set below ends the chain.
    if (g_JSGlobalScope)
        g_JSGlobalScope->m_scopeParent = qm;
    qm->m_scopeParent = nullptr;
}

static void JS_SetupObject()
{
    ZyObjectBase* constructor = Setup_NewConstructor(F_JS_Object, 0, JS_Object_Construct);
    // The constructor is not linked to anything yet, so it is held while the prototype is
    // allocated.
    GCContextScope keep(constructor);
    ZyObjectBase* prototype = JS_NewPlainObject();
    // Object.prototype ends the prototype chain and therefore has no prototype. Setup_NewPrototype
    // cannot be used here, as it would read g_JSObjectPrototype, the very pointer this step sets.
    prototype->m_prototype = nullptr;
    prototype->m_className = "[[Object]]";
    GC_AddRoot(prototype);
    g_JSObjectPrototype = prototype;
    prototype->AddObject("constructor", constructor, 6);
    static const SetupMethod methods[] = {
        {"toString", F_JS_ObjectPrototype_toString, 0},
        {"toLocaleString", F_JS_ObjectPrototype_toLocaleString, 0},
        {"valueOf", F_JS_ObjectPrototype_valueOf, 0},
        {"hasOwnProperty", F_JS_ObjectPrototype_hasOwnProperty, 0},
        {"isPrototypeOf", F_JS_ObjectPrototype_isPrototypeOf, 0},
        {"propertyIsEnumerable", F_JS_ObjectPrototype_propertyIsEnumerable, 0},
    };
    Setup_Methods(prototype, methods, 6);
    // Completes the function prototype, which was made before there was an Object.prototype to
    // point to.
    g_JSFunctionPrototype->m_prototype = prototype;
    constructor->AddInt("length", 1, 0);
    static const SetupMethod functions[] = {
        {"getPrototypeOf", F_JS_Object_getPrototypeOf, 1},
        {"getOwnPropertyDescriptor", F_JS_Object_getOwnPropertyDescriptor, 2},
        {"getOwnPropertyNames", F_JS_Object_getOwnPropertyNames, 1},
        {"create", F_JS_Object_create, 2},
        {"defineProperty", F_JS_Object_defineProperty, 3},
        {"defineProperties", F_JS_Object_defineProperties, 2},
        {"seal", F_JS_Object_seal, 1},
        {"freeze", F_JS_Object_freeze, 1},
        {"preventExtensions", F_JS_Object_preventExtensions, 1},
        {"isSealed", F_JS_Object_isSealed, 1},
        {"isFrozen", F_JS_Object_isFrozen, 1},
        {"isExtensible", F_JS_Object_isExtensible, 1},
        {"keys", F_JS_Object_keys, 1},
    };
    Setup_Methods(constructor, functions, 6);
    PropertyMap_SetReservedObject(constructor, PROPERTY_CELL_INSTANCE_PROTOTYPE, prototype, 6);
    // Releases the old value before the fields are overwritten one by one. After JS_ReleaseGlobals
    // the cell is undefined.
    RValue_Release(&g_JSObjectConstructor);
    g_JSObjectConstructor.obj = constructor;
    g_JSObjectConstructor.flags = 0;
    g_JSObjectConstructor.kind = VALUE_OBJECT;
    GC_AddRoot(constructor);
    g_GlobalObject->AddValue("Object", &g_JSObjectConstructor, 0);
}

static void JS_SetupArray()
{
    ZyObjectBase* prototype = Setup_NewPrototype("[[Array]]");
    g_JSArrayPrototype = prototype;
    JS_Array_InstallMethods(prototype);
    ZyObjectBase* constructor = JS_NewArrayConstructor();
    GCContextScope keep(constructor);
    // The constructor arrives with its functions already entered, so the attributes of "isArray"
    // are cleared afterwards on the stored value.
    if (RValue* isArray = constructor->FindValue("isArray"))
        isArray->flags = 0;
    Setup_Link(constructor, prototype, 0, 0, "Array");
}

static void JS_SetupString()
{
    ZyObjectBase* prototype = Setup_NewPrototype("[[String]]");
    g_JSStringPrototype = prototype;
    // Both names share one function object, so comparing toString with valueOf on this prototype
    // gives true.
    ZyObjectBase* toString = JS_NewBuiltinFunction(F_JS_String_toString, 0, false);
    prototype->AddObject("toString", toString, 6);
    prototype->AddObject("valueOf", toString, 6);
    static const SetupMethod methods[] = {
        {"charAt", F_JS_String_charAt, 1},
        {"charCodeAt", F_JS_String_charCodeAt, 1},
        {"concat", F_JS_String_concat, 1},
        {"indexOf", F_JS_String_indexOf, 1},
        {"lastIndexOf", F_JS_String_lastIndexOf, 1},
        {"localeCompare", F_JS_String_localeCompare, 1},
        {"match", F_JS_String_match, 1},
        {"replace", F_JS_String_replace, 2},
        {"search", F_JS_String_search, 1},
        {"slice", F_JS_String_slice, 2},
        {"split", F_JS_String_split, 2},
        {"substring", F_JS_String_substring, 2},
        {"toLowerCase", F_JS_String_toLowerCase, 0},
        {"toLocaleLowerCase", JS_Unimplemented, 0},
        {"toUpperCase", F_JS_String_toUpperCase, 0},
        {"toLocaleUpperCase", JS_Unimplemented, 0},
        {"trim", F_JS_String_trim, 0},
    };
    Setup_Methods(prototype, methods, 6);
    prototype->AddInt("length", 0, 0);
    prototype->AddString("[[PrimitiveValue]]", "", 0);
    ZyObjectBase* constructor = Setup_NewConstructor(F_JS_String, 1, JS_String_Construct);
    // Making the fromCharCode function allocates, so the constructor is held until Setup_Link
    // makes it reachable from the global object.
    GCContextScope keep(constructor);
    constructor->AddObject("fromCharCode", JS_NewBuiltinFunction(F_JS_String_fromCharCode, 1, false), 0);
    Setup_Link(constructor, prototype, 0, 0, "String");
}

static void JS_SetupMath()
{
    g_GlobalObject->AddObject("Math", JS_NewMathObject(), 0);
}

static void JS_SetupBoolean()
{
    ZyObjectBase* prototype = Setup_NewPrototype("Boolean");
    g_JSBooleanPrototype = prototype;
    // The primitive value is stored as an ordinary named property, which makes the prototype a
    // Boolean object with a value of its own. JS_SetupNumber does the same with 0.
    prototype->AddBool("[[PrimitiveValue]]", false, 0);
    static const SetupMethod methods[] = {
        {"toString", F_JS_Boolean_toString, 0},
        {"valueOf", F_JS_Boolean_valueOf, 0},
    };
    Setup_Methods(prototype, methods, 0);
    ZyObjectBase* constructor = Setup_NewConstructor(F_JS_Boolean, 0, JS_Boolean_Construct);
    GCContextScope keep(constructor);
    Setup_Link(constructor, prototype, 0, 6, "Boolean");
}

// "Error" must stay the first row, because its call sets g_JSErrorPrototype, the parent of the
// other six. The count 7 appears in the array size, both loops and the final pop, so a new kind
// has to change them all.
static void JS_SetupErrors()
{
    static const struct {
        const char* name;
        ZyBuiltinFunction native;
        ZyObjectBase** prototype;
    } kinds[] = {
        {"Error", F_JS_Error, &g_JSErrorPrototype},
        {"EvalError", F_JS_EvalError, &g_JSEvalErrorPrototype},
        {"RangeError", F_JS_RangeError, &g_JSRangeErrorPrototype},
        {"ReferenceError", F_JS_ReferenceError, &g_JSReferenceErrorPrototype},
        {"SyntaxError", F_JS_SyntaxError, &g_JSSyntaxErrorPrototype},
        {"TypeError", F_JS_TypeError, &g_JSTypeErrorPrototype},
        {"URIError", F_JS_URIError, &g_JSURIErrorPrototype},
    };
    ZyObjectBase* constructors[7];
    for (int i = 0; i < 7; ++i) {
        // Read inside the loop on purpose: before the first pass g_JSErrorPrototype has not been
        // set by this step.
        ZyObjectBase* parent = i == 0 ? g_JSObjectPrototype : g_JSErrorPrototype;
        constructors[i] = JS_DefineErrorKind(kinds[i].name, kinds[i].native, kinds[i].prototype, parent);
        // Each constructor stays on the collector's context stack while the next ones are made.
        // They are popped together once the global object refers to them.
        GC_PushContext(constructors[i]);
    }
    for (int i = 0; i < 7; ++i)
        g_GlobalObject->AddObject(kinds[i].name, constructors[i], 0);
    GC_PopContext(7);
}

// Reinterprets the 64 bits as a double through memcpy, which avoids the undefined behaviour of a
// pointer cast.
static double Setup_Bits(uint64_t bits)
{
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

static void JS_SetupNumber()
{
    ZyObjectBase* prototype = Setup_NewPrototype("Number");
    g_JSNumberPrototype = prototype;
    static const SetupMethod methods[] = {
        {"toString", F_JS_Number_toString, 0},
        {"toLocaleString", F_JS_Number_toLocaleString, 0},
        {"valueOf", F_JS_Number_valueOf, 0},
        {"toFixed", F_JS_Number_toFixed, 1},
        {"toExponential", F_JS_Number_toExponential, 1},
        {"toPrecision", F_JS_Number_toPrecision, 1},
    };
    Setup_Methods(prototype, methods, 6);
    prototype->AddReal("[[PrimitiveValue]]", 0, 0);
    ZyObjectBase* constructor = Setup_NewConstructor(F_JS_Number, 0, JS_Number_Construct);
    GCContextScope keep(constructor);
    constructor->AddReal("MAX_VALUE", Setup_Bits(0x7FEFFFFFFFFFFFFFull), 0);
    // The lowest bit alone is the smallest subnormal, about 4.9e-324.
    // std::numeric_limits<double>::min() would give the smallest normal value instead, about
    // 2.2e-308.
    constructor->AddReal("MIN_VALUE", Setup_Bits(0x0000000000000001ull), 0);
    constructor->AddReal("NaN", Setup_Bits(0x7FFFFFFFFFFFFFFFull), 0);
    constructor->AddReal("NEGATIVE_INFINITY", -std::numeric_limits<double>::infinity(), 0);
    constructor->AddReal("POSITIVE_INFINITY", std::numeric_limits<double>::infinity(), 0);
    Setup_Link(constructor, prototype, 0, 6, "Number");
}

static void JS_SetupDate()
{
    ZyObjectBase* prototype = Setup_NewPrototype("Date");
    g_JSDatePrototype = prototype;
    JS_Date_InstallMethods(prototype);
    // The constructor comes ready made from its own module; only the links and the global name are
    // added here.
    ZyObjectBase* constructor = JS_NewDateConstructor();
    GCContextScope keep(constructor);
    Setup_Link(constructor, prototype, 0, 6, "Date");
}

static void JS_SetupRegExp()
{
    ZyObjectBase* prototype = Setup_NewPrototype("RegExp");
    g_JSRegExpPrototype = prototype;
    static const SetupMethod methods[] = {
        {"toString", F_JS_RegExp_toString, 0},
        {"exec", F_JS_RegExp_exec, 1},
        {"test", F_JS_RegExp_test, 1},
    };
    Setup_Methods(prototype, methods, 6);
    ZyObjectBase* constructor = Setup_NewConstructor(F_JS_RegExp, 2, JS_RegExp_Construct);
    GCContextScope keep(constructor);
    Setup_Link(constructor, prototype, 0, 6, "RegExp");
}

// One accessor pair per instance builtin variable, rooted and shared by every instance; each instance
// enters them into its own map when script code first looks at it (Object_Properties).
void JS_SetupInstanceAccessors()
{
    InstanceAccessorTable& table = g_InstanceAccessors;
    // A filled table is kept, so repeated calls cost nothing and do not create a second set of
    // pairs.
    if (table.count > 0)
        return;
    // The count can be 0 while the arrays exist, namely when an earlier run found no instance
    // variable; freeing them first avoids losing them.
    JS_ReleaseInstanceAccessors();
    int32_t count = g_BuiltinVariables.count;
    if (count <= 0)
        return;
    // Sized for all builtin variables, which is an upper bound; only the first table.count
    // elements are used.
    table.ids = static_cast<int32_t*>(MemoryManager::Alloc(sizeof(int32_t) * size_t(count), __FILE__, __LINE__, true));
    table.pairs = static_cast<ZyObjectBase**>(
        MemoryManager::Alloc(sizeof(ZyObjectBase*) * size_t(count), __FILE__, __LINE__, true));
    for (int32_t i = 0; i < count; ++i) {
        const BuiltinVariable& row = g_BuiltinVariables.rows[i];
        if (!row.name || JS_IsGlobalBuiltinVariable(row.name))
            continue;
        ZyObjectBase* pair = JS_NewNativeAccessor(row.getter, row.setter);
        GC_AddRoot(pair);
        // ids and pairs run in parallel: the pair at an index belongs to the slot id at the same
        // index.
        table.ids[table.count] = Code_Variable_FindOrAddSlot(nullptr, row.name);
        table.pairs[table.count] = pair;
        table.count++;
    }
    table.byId = static_cast<int32_t*>(MemoryManager::Alloc(sizeof(int32_t) * size_t(count), __FILE__, __LINE__, true));
    for (int32_t i = 0; i < table.count; ++i)
        table.byId[i] = i;
    // Sorts indexes, not the entries, so ids and pairs keep their order while byId allows a binary
    // search by slot id. Ids 40, 12, 25 give byId 1, 2, 0. The lambda captures nothing and so
    // reads the global table directly.
    std::sort(table.byId, table.byId + table.count, [](int32_t a, int32_t b) {
        return g_InstanceAccessors.ids[a] < g_InstanceAccessors.ids[b];
    });
}

// Frees the arrays but not the accessor objects, which belong to the collector. The reset to zero
// and null lets JS_SetupInstanceAccessors build the table anew.
void JS_ReleaseInstanceAccessors()
{
    InstanceAccessorTable& table = g_InstanceAccessors;
    MemoryManager::Free(table.ids);
    MemoryManager::Free(table.pairs);
    MemoryManager::Free(table.byId);
    table = InstanceAccessorTable{0, nullptr, nullptr, nullptr};
}

// Does nothing without a global object, which is held throughout. Function comes before Object,
// which completes the function prototype, and Object before Array and the steps after it, since
// Setup_NewPrototype reads g_JSObjectPrototype.
void JS_SetupPrototypes()
{
    if (!g_GlobalObject)
        return;
    GCContextScope keepGlobal(g_GlobalObject);
    JS_SetupFunction();
    JS_SetupGlobal();
    JS_SetupObject();
    JS_SetupArray();
    JS_SetupString();
    JS_SetupMath();
    JS_SetupBoolean();
    JS_SetupErrors();
    JS_SetupNumber();
    JS_SetupDate();
    JS_SetupRegExp();
}

// The object is entered on the global object at once, which keeps it reachable without a root of
// its own. The caller passes the returned pointer to JS_AddResourceName.
ZyObjectBase* JS_SetupResourceObject()
{
    if (!g_GlobalObject)
        return nullptr;
    ZyObjectBase* resource = JS_NewPlainObject();
    g_GlobalObject->AddObject("resource", resource, 1);
    return resource;
}

// Accepts the null that JS_SetupResourceObject returns without a global object, so callers need no
// check. The index is stored as a real.
void JS_AddResourceName(ZyObjectBase* resource, const char* name, int32_t index)
{
    if (resource && name)
        resource->AddReal(name, index, 1);
}

// Only drops references: the objects themselves are the collector's to free. A prototype pointer
// added to this program needs a place in the list, or it would keep its old address after the
// objects are gone.
void JS_ReleaseGlobals()
{
    ZyObjectBase** pointers[] = {
        &g_JSObjectPrototype,   &g_JSFunctionPrototype,      &g_JSArrayPrototype,
        &g_JSStringPrototype,   &g_JSBooleanPrototype,       &g_JSNumberPrototype,         &g_JSDatePrototype,
        &g_JSRegExpPrototype,   &g_JSErrorPrototype,         &g_JSEvalErrorPrototype,      &g_JSRangeErrorPrototype,
        &g_JSReferenceErrorPrototype, &g_JSSyntaxErrorPrototype, &g_JSTypeErrorPrototype, &g_JSURIErrorPrototype,
        &g_JSQmObject,
    };
    for (ZyObjectBase** pointer : pointers)
        *pointer = nullptr;
    JS_ReleaseInstanceAccessors();
    g_JSObjectConstructor = RValue{{0}, 0, VALUE_UNDEFINED};
}
