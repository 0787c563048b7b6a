// The Object constructor, the functions on it and the methods of Object.prototype.
#include "object/js_object_functions.h"

#include <cstdio>
#include <cstring>

#include "core/console.h"
#include "core/gc.h"
#include "core/object_model.h"
#include "core/rvalue.h"
#include "object/js_call.h"
#include "object/js_convert.h"
#include "object/js_descriptor.h"
#include "object/js_get_put.h"
#include "object/js_object.h"
#include "object/js_property_list.h"
#include "object/js_wrapper.h"
#include "script/runtime_error.h"

// Implements calling and constructing Object, the property functions on it and the methods of
// Object.prototype. The functions on Object take their target from argument 0 through
// ObjectFunctions_Argument, while the prototype methods use self. Property reads and most
// definitions go through the object's hooks, so objects with special storage can answer for
// themselves. Attributes travel in the flags of a cell or descriptor, and an unset kind means that
// no such property exists. A definition answering 2 was rejected and becomes a TypeError.
static void ObjectFunctions_SetResult(RValue& result, ZyObjectBase* object)
{
    RValue_Release(&result);
    result.obj = object;
    result.flags = 0;
    result.kind = VALUE_OBJECT;
}

static void ObjectFunctions_SetBool(RValue& result, bool b)
{
    // Booleans keep their value in real under VALUE_BOOL. The old result is released first, so b
    // must be worked out before the call.
    RValue_Release(&result);
    result.real = b ? 1.0 : 0.0;
    result.flags = 0;
    result.kind = VALUE_BOOL;
}

// Argument 0 as an object; null after the TypeError when it is missing or no object.
static ZyObjectBase* ObjectFunctions_Argument(int argc, RValue* args)
{
    // An object value with a null pointer is refused like a missing argument, so callers may use
    // the returned pointer without another test.
    if (argc > 0 && RValue_Kind(&args[0]) == VALUE_OBJECT && args[0].obj)
        return args[0].obj;
    JS_ThrowTypeError("NoMessage");
    return nullptr;
}

// The own cell of the name through the object's nearest GetOwn hook.
static void ObjectFunctions_GetOwn(ZyObjectBase* object, RValue* out, const char* name)
{
    PropertyHooks_GetOwnProperty(object, out, name);
}

static int ObjectFunctions_Define(ZyObjectBase* object, const char* name, RValue* descriptor)
{
    // Uses the hook found for the object, with the default definition as the fallback. The last
    // argument asks for rejections to be reported, and callers compare the answer with 2.
    ZyDefineOwnHook hook = PropertyHooks_FindDefineOwnHook(object);
    return (hook ? hook : JS_DefineOwnPropertyDefault)(object, name, descriptor, true);
}

// Argument i converted to a string in out; the conversion's code.
static int ObjectFunctions_NameArgument(int argc, RValue* args, int i, RValue* out)
{
    // A missing argument is converted as undefined, so it still names a property instead of
    // failing.
    RValue undefined = {{0}, 0, VALUE_UNDEFINED};
    return F_JS_ToString(out, i < argc ? &args[i] : &undefined);
}

static const char* ObjectFunctions_Chars(const RValue* text)
{
    // The pointer belongs to text, so the value must not be released until the name has been used.
    // A null string reads as an empty name.
    return text->str && text->str->text ? text->str->text : "";
}

void F_JS_Object(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)self, (void)other;
    // A missing argument counts as undefined and so gives a new plain object.
    uint32_t kind = argc > 0 ? RValue_Kind(&args[0]) : VALUE_UNDEFINED;
    switch (kind) {
    case VALUE_UNDEFINED:
    case VALUE_NULL: ObjectFunctions_SetResult(result, JS_NewPlainObject()); return;
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_STRING:
    case VALUE_BOOL:
    case VALUE_OBJECT: {
        RValue wrapped = {{0}, 0, VALUE_UNDEFINED};
        // When the conversion doesn't succeed, result is left as it was.
        if (F_JS_ToObject(&wrapped, &args[0]) == JS_DONE)
            ObjectFunctions_SetResult(result, wrapped.obj);
        return;
    }
    default: RaiseError("Calling ToObject on an unhandled type %d", int(kind)); return;
    }
}

int JS_Object_Construct(ZyObjectBase* function, RValue* out, ZyObjectBase* self, int argc, RValue* args)
{
    (void)function, (void)self;
    // Unlike the plain call, undefined, null and kinds without a case here all end in a new plain
    // object. The return value is 0 on each path, so a failure shows only as the exception.
    uint32_t kind = argc > 0 ? RValue_Kind(&args[0]) : VALUE_UNDEFINED;
    switch (kind) {
    case VALUE_REAL:
    case VALUE_STRING:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL: {
        RValue wrapped = {{0}, 0, VALUE_UNDEFINED};
        if (F_JS_ToObject(&wrapped, &args[0]) != JS_DONE) {
            JS_ThrowTypeError("Could not convert argument to new Object");
            return 0;
        }
        ObjectFunctions_SetResult(*out, wrapped.obj);
        return 0;
    }
    case VALUE_OBJECT:
        // An existing object is given back itself, not copied. One with a null pointer falls
        // through to a new plain object.
        if (args[0].obj) {
            ObjectFunctions_SetResult(*out, args[0].obj);
            return 0;
        }
        break;
    default: break;
    }
    ObjectFunctions_SetResult(*out, JS_NewPlainObject());
    return 0;
}

void F_JS_Object_getPrototypeOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)self, (void)other;
    // An object without a prototype gives a VALUE_OBJECT with a null pointer, which
    // F_JS_Object_create takes as no prototype.
    if (ZyObjectBase* object = ObjectFunctions_Argument(argc, args))
        ObjectFunctions_SetResult(result, object->m_prototype);
}

void F_JS_Object_getOwnPropertyDescriptor(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)self, (void)other;
    ZyObjectBase* object = ObjectFunctions_Argument(argc, args);
    if (!object)
        return;
    RValue name = {{0}, 0, VALUE_UNDEFINED};
    int code = ObjectFunctions_NameArgument(argc, args, 1, &name);
    if (code != JS_DONE) {
        RValue_Release(&name);
        // JS_FAILED has raised nothing yet, while any other failing code means an exception is
        // already raised.
        if (code == JS_FAILED)
            JS_ThrowTypeError("Could not convert property name to a string");
        return;
    }
    RValue cell;
    ObjectFunctions_GetOwn(object, &cell, ObjectFunctions_Chars(&name));
    // The name is released only after the lookup, which reads its characters.
    RValue_Release(&name);
    RValue_Release(&result);
    // Undefined is the answer for a missing property; a descriptor object replaces it when the
    // cell exists.
    result = RValue{{0}, 0, VALUE_UNDEFINED};
    if (RValue_Kind(&cell) != VALUE_UNSET)
        JS_FromPropertyDescriptor(&result, &cell);
}

// A new Array of the own names the filter lets through.
static void ObjectFunctions_Names(RValue& result, ZyObjectBase* object, int32_t mask)
{
    // Goes over the properties twice with the same mask: the first pass only counts, so the Array
    // can be made with room for all names, and the second stores them. For properties a and b the
    // count is 2, and the names land at index 0 and 1.
    PropertyIterator it;
    JS_PropertyIterator_Init(&it, object, mask);
    RValue key = {{0}, 0, VALUE_UNDEFINED};
    uint32_t count = 0;
    while (JS_PropertyIterator_Next(&it, &key)) {
        RValue_Release(&key);
        count++;
    }
    JS_PropertyIterator_FreeNested(&it);
    RValue array = {{0}, 0, VALUE_UNDEFINED};
    JS_Array_New(&array, count);
    // Nothing else refers to the new Array yet, so this scope keeps it from being collected until
    // result holds it.
    GCContextScope keep(array.obj);
    ZyObjectBase* store = JS_Array_Elements(array.obj);
    JS_PropertyIterator_Init(&it, object, mask);
    // The count also bounds the second pass, so it stores no more names than were counted.
    for (uint32_t i = 0; i < count && JS_PropertyIterator_Next(&it, &key); i++) {
        JS_Array_SetElement(store, i, &key);
        // JS_Array_SetElement stores elements with attributes 6; the names get PROPERTY_ALL
        // instead.
        store->m_slots[i].flags = PROPERTY_ALL;
        // The store holds its own copy, so the key can go.
        RValue_Release(&key);
    }
    JS_PropertyIterator_FreeNested(&it);
    ObjectFunctions_SetResult(result, array.obj);
}

void F_JS_Object_getOwnPropertyNames(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)self, (void)other;
    // Mask 0 lets non-enumerable names through as well.
    if (ZyObjectBase* object = ObjectFunctions_Argument(argc, args))
        ObjectFunctions_Names(result, object, 0);
}

void F_JS_Object_keys(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)self, (void)other;
    // Mask 1 limits the names to enumerable properties.
    if (ZyObjectBase* object = ObjectFunctions_Argument(argc, args))
        ObjectFunctions_Names(result, object, 1);
}

// Defines the enumerable own properties of the properties value on the object; false after a throw.
static bool ObjectFunctions_DefineProperties(ZyObjectBase* object, const RValue* properties)
{
    // Only a real object gets past this switch. Other kinds raise a TypeError, some after a
    // console line or a runtime error.
    switch (RValue_Kind(properties)) {
    case VALUE_OBJECT:
        if (properties->obj)
            break;
        JS_ThrowTypeError("NoMessage");
        return false;
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
        g_pLogConsole->Output("should be converting this to a Boolean or Number but they don't exist yet\n");
        JS_ThrowTypeError("NoMessage");
        return false;
    case VALUE_STRING:
        g_pLogConsole->Output("should be converting this to a String but they don't exist yet\n");
        JS_ThrowTypeError("NoMessage");
        return false;
    case VALUE_UNDEFINED:
    case VALUE_NULL: JS_ThrowTypeError("NoMessage"); return false;
    default:
        RaiseError("unhandled type for F_JS_ToObject");
        JS_ThrowTypeError("NoMessage");
        return false;
    }
    ZyObjectBase* source = properties->obj;
    // Descriptors are gathered in full before the first one is defined, so a malformed descriptor
    // throws while the object is still unchanged.
    PropertyList list = {nullptr, nullptr, 0};
    // The list is freed on every exit: a getter or a define may unwind through here.
    struct ListScope {
        PropertyList* list;
        ~ListScope() { PropertyList_Free(list, 3); }
    } scope{&list};
    PropertyIterator it;
    JS_PropertyIterator_Init(&it, source, 1);
    RValue key = {{0}, 0, VALUE_UNDEFINED};
    while (JS_PropertyIterator_Next(&it, &key)) {
        RValue value;
        // Reads through JS_Get, so a getter on the source may run script code here.
        JS_Get(source, &value, ObjectFunctions_Chars(&key));
        // The property may be gone by the time it is read, for example when an earlier getter
        // deleted it; it is then skipped.
        if (RValue_Kind(&value) == VALUE_UNSET) {
            RValue_Release(&key);
            continue;
        }
        RValue descriptor = {{0}, 0, VALUE_UNDEFINED};
        if (JS_ToPropertyDescriptor(&descriptor, &value) != 0) {
            RValue_Release(&key);
            // The iterator has no scope object as the list has, so this early return must free it
            // by hand.
            JS_PropertyIterator_FreeNested(&it);
            JS_ThrowTypeError("NoMessage");
            return false;
        }
        RValue held;
        RValue_InitCopy(&held, &descriptor);
        // The attributes are in the flags, so they are set on the copy explicitly; the later
        // definition reads them from there.
        held.flags = descriptor.flags;
        // The key is not released after this, since the list node keeps it as the name for the
        // second loop.
        PropertyList_Append(&list, &key, &held);
    }
    JS_PropertyIterator_FreeNested(&it);
    // There is no way back once this loop starts. With a, b and c listed and b rejected, a stays
    // defined and c is not tried.
    for (PropertyNode* node = list.head; node; node = node->next) {
        if (ObjectFunctions_Define(object, ObjectFunctions_Chars(&node->name), &node->value) == 2) {
            JS_ThrowTypeError("NoMessage");
            return false;
        }
    }
    return true;
}

void F_JS_Object_create(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)self, (void)other;
    // The prototype has to be given explicitly: a missing argument counts as undefined and raises
    // the TypeError, while null asks for an object without a prototype.
    uint32_t kind = argc > 0 ? RValue_Kind(&args[0]) : VALUE_UNDEFINED;
    if (kind != VALUE_OBJECT && kind != VALUE_NULL) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    ZyObjectBase* object = JS_NewPlainObject();
    object->m_prototype = kind == VALUE_OBJECT ? args[0].obj : nullptr;
    // The prototype was stored directly in the object, so the collector has to be told of the new
    // reference.
    GC_WriteBarrier(object, object->m_prototype);
    ObjectFunctions_SetResult(result, object);
    if (argc > 1) {
        // Getters and definitions may run script code, so the object is kept alive meanwhile. The
        // bool needs no test: on false the exception is already raised and nothing is left to do.
        GCContextScope keep(object);
        ObjectFunctions_DefineProperties(object, &args[1]);
    }
}

void F_JS_Object_defineProperty(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)self, (void)other;
    ZyObjectBase* object = ObjectFunctions_Argument(argc, args);
    if (!object)
        return;
    RValue name = {{0}, 0, VALUE_UNDEFINED};
    RValue descriptor = {{0}, 0, VALUE_UNDEFINED};
    RValue undefined = {{0}, 0, VALUE_UNDEFINED};
    // The name is converted first, and the descriptor is not looked at when that fails. A missing
    // descriptor is passed as undefined.
    if (ObjectFunctions_NameArgument(argc, args, 1, &name) != JS_DONE
        || JS_ToPropertyDescriptor(&descriptor, argc > 2 ? &args[2] : &undefined) != 0) {
        RValue_Release(&name);
        JS_ThrowTypeError("NoMessage");
        return;
    }
    int code = ObjectFunctions_Define(object, ObjectFunctions_Chars(&name), &descriptor);
    // The name's characters were needed until the definition was done.
    RValue_Release(&name);
    if (code == 2) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    // Gives back the same object that was passed in; after a rejection result keeps its old value.
    ObjectFunctions_SetResult(result, object);
}

void F_JS_Object_defineProperties(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)self, (void)other;
    ZyObjectBase* object = ObjectFunctions_Argument(argc, args);
    if (!object)
        return;
    RValue undefined = {{0}, 0, VALUE_UNDEFINED};
    // Missing properties are passed as undefined, which raises the TypeError.
    if (ObjectFunctions_DefineProperties(object, argc > 1 ? &args[1] : &undefined))
        ObjectFunctions_SetResult(result, object);
}

// Clears the bits on every own property, then the extensible flag; false after a throw.
static bool ObjectFunctions_Restrict(ZyObjectBase* object, uint32_t cleared)
{
    PropertyIterator it;
    JS_PropertyIterator_Init(&it, object, 0);
    RValue key = {{0}, 0, VALUE_UNDEFINED};
    while (JS_PropertyIterator_Next(&it, &key)) {
        RValue cell;
        ObjectFunctions_GetOwn(object, &cell, ObjectFunctions_Chars(&key));
        if (RValue_Kind(&cell) != VALUE_UNSET) {
            // Only the given bits are cleared on the copied cell; its value and other attributes
            // stay. The change takes effect when the cell is defined again below.
            cell.flags &= ~cleared;
            if (JS_DefineOwnPropertyDefault(object, ObjectFunctions_Chars(&key), &cell, true) == 2) {
                // The key and the iterator are both still held at this point, so both are freed
                // before leaving.
                RValue_Release(&key);
                JS_PropertyIterator_FreeNested(&it);
                JS_ThrowTypeError("NoMessage");
                return false;
            }
        }
        RValue_Release(&key);
    }
    JS_PropertyIterator_FreeNested(&it);
    // Done last, so after a rejection the object is still extensible, though properties handled
    // earlier have already lost their bits.
    object->m_flags &= ~uint32_t(OBJECT_FLAG_EXTENSIBLE);
    return true;
}

void F_JS_Object_seal(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)self, (void)other;
    ZyObjectBase* object = ObjectFunctions_Argument(argc, args);
    // Sealing takes away only configurability, so values can still be written.
    if (object && ObjectFunctions_Restrict(object, PROPERTY_CONFIGURABLE))
        ObjectFunctions_SetResult(result, object);
}

void F_JS_Object_freeze(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)self, (void)other;
    ZyObjectBase* object = ObjectFunctions_Argument(argc, args);
    // Freezing also takes away writability, which is what ObjectFunctions_IsRestricted looks for
    // when data is true.
    if (object && ObjectFunctions_Restrict(object, PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE))
        ObjectFunctions_SetResult(result, object);
}

void F_JS_Object_preventExtensions(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)self, (void)other;
    ZyObjectBase* object = ObjectFunctions_Argument(argc, args);
    if (!object)
        return;
    // Existing properties keep their attributes; only adding new ones is affected.
    object->m_flags &= ~uint32_t(OBJECT_FLAG_EXTENSIBLE);
    ObjectFunctions_SetResult(result, object);
}

// Whether no enumerable own property is configurable (nor, with data, a writable data property),
// and the object is not extensible.
static bool ObjectFunctions_IsRestricted(ZyObjectBase* object, bool data)
{
    PropertyIterator it;
    JS_PropertyIterator_Init(&it, object, 1);
    RValue key = {{0}, 0, VALUE_UNDEFINED};
    bool restricted = true;
    // Stops at the first property that breaks the rule, as one is enough for a false answer.
    while (restricted && JS_PropertyIterator_Next(&it, &key)) {
        RValue cell;
        ObjectFunctions_GetOwn(object, &cell, ObjectFunctions_Chars(&key));
        // The lookup is done, so the name can be released before the tests that end the loop.
        RValue_Release(&key);
        // A configurable property fails both tests. Writability counts only for isFrozen and only
        // for data properties, since an accessor has no value to write.
        if (cell.flags & PROPERTY_CONFIGURABLE)
            restricted = false;
        else if (data && !JS_IsAccessorDescriptor(&cell) && (cell.flags & PROPERTY_WRITABLE))
            restricted = false;
    }
    JS_PropertyIterator_FreeNested(&it);
    // An object with no enumerable properties passes the loop, so its answer depends on the
    // extensible flag alone.
    return restricted && !object->IsExtensible();
}

void F_JS_Object_isSealed(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)self, (void)other;
    if (ZyObjectBase* object = ObjectFunctions_Argument(argc, args))
        ObjectFunctions_SetBool(result, ObjectFunctions_IsRestricted(object, false));
}

void F_JS_Object_isFrozen(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)self, (void)other;
    if (ZyObjectBase* object = ObjectFunctions_Argument(argc, args))
        ObjectFunctions_SetBool(result, ObjectFunctions_IsRestricted(object, true));
}

void F_JS_Object_isExtensible(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)self, (void)other;
    // Reads the flag that preventExtensions, seal and freeze clear.
    if (ZyObjectBase* object = ObjectFunctions_Argument(argc, args))
        ObjectFunctions_SetBool(result, object->IsExtensible());
}

void F_JS_ObjectPrototype_toString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)other, (void)argc, (void)args;
    auto* object = reinterpret_cast<ZyObjectBase*>(self);
    // A null self or a missing class name gives an empty name and the text "[object ]".
    const char* className = object && object->m_className ? object->m_className : "";
    char text[1024];
    // Class "Array" gives "[object Array]". A name too long for the buffer is cut, and the text
    // stays terminated.
    std::snprintf(text, sizeof text, "[object %s]", className);
    RValue_Release(&result);
    result.flags = 0;
    RValue_InitString(&result, text);
}

void F_JS_ObjectPrototype_toLocaleString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)other, (void)argc, (void)args;
    auto* object = reinterpret_cast<ZyObjectBase*>(self);
    RValue method = {{0}, 0, VALUE_UNSET};
    // Looks for "toString" on the object itself and then up its prototypes, passing over objects
    // without a read hook. The first one found ends the search even if it can't be called, so an
    // own "toString" holding 5 hides the inherited one and leads to the TypeError.
    for (ZyObjectBase* o = object; o; o = o->m_prototype) {
        ZyGetOwnHook hook = PropertyHooks_FindGetOwnHook(o);
        if (!hook)
            continue;
        hook(o, &method, "toString");
        if (RValue_Kind(&method) != VALUE_UNSET)
            break;
    }
    uint32_t kind = RValue_Kind(&method);
    if (kind == VALUE_OBJECT && method.obj && JS_IsFunctionObject(method.obj)) {
        // The found function is called on the original object, not on the prototype that held it,
        // and writes its answer straight into result.
        JS_CallFunction(object, object, &result, method.obj, 0, nullptr);
        return;
    }
    // These kinds are known and merely not callable, so they raise just the TypeError. An unknown
    // kind raises a runtime error first.
    bool quiet = kind == VALUE_UNSET || kind == VALUE_OBJECT || kind == VALUE_REAL || kind == VALUE_STRING
                 || kind == VALUE_UNDEFINED || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_NULL
                 || kind == VALUE_BOOL;
    if (!quiet)
        RaiseError("unhandled type for JS_IsCallable %d", int(kind));
    JS_ThrowTypeError("NoMessage");
}

void F_JS_ObjectPrototype_valueOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)other, (void)argc, (void)args;
    // The answer is the object itself, not a primitive.
    ObjectFunctions_SetResult(result, reinterpret_cast<ZyObjectBase*>(self));
}

// The own cell named by argument 0 (unset when missing); false when the name failed to convert.
static bool ObjectFunctions_OwnByArgument(ZyObjectBase* object, int argc, RValue* args, RValue* cell)
{
    RValue name = {{0}, 0, VALUE_UNDEFINED};
    int code = ObjectFunctions_NameArgument(argc, args, 0, &name);
    // On failure the cell is not written, so callers must not read it after false.
    if (code != JS_DONE) {
        RValue_Release(&name);
        return false;
    }
    *cell = RValue{{0}, 0, VALUE_UNSET};
    // With a null object the cell stays unset, which callers see as a missing property.
    if (object)
        ObjectFunctions_GetOwn(object, cell, ObjectFunctions_Chars(&name));
    RValue_Release(&name);
    return true;
}

void F_JS_ObjectPrototype_hasOwnProperty(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)other;
    RValue cell;
    // Only the presence of the cell counts, so a property holding undefined gives true. When the
    // name can't be converted, result is left as it was.
    if (ObjectFunctions_OwnByArgument(reinterpret_cast<ZyObjectBase*>(self), argc, args, &cell))
        ObjectFunctions_SetBool(result, RValue_Kind(&cell) != VALUE_UNSET);
}

void F_JS_ObjectPrototype_isPrototypeOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)other;
    auto* object = reinterpret_cast<ZyObjectBase*>(self);
    bool found = false;
    if (argc > 0 && RValue_Kind(&args[0]) == VALUE_OBJECT && args[0].obj) {
        // The walk begins at the argument's prototype, so an object is not counted as its own
        // prototype. An argument that is no object gives false.
        for (ZyObjectBase* p = args[0].obj->m_prototype; p && !found; p = p->m_prototype)
            found = p == object;
    }
    ObjectFunctions_SetBool(result, found);
}

void F_JS_ObjectPrototype_propertyIsEnumerable(RValue& result, CInstance* self, CInstance* other, int argc,
                                               RValue* args)
{
    (void)other;
    RValue cell;
    if (!ObjectFunctions_OwnByArgument(reinterpret_cast<ZyObjectBase*>(self), argc, args, &cell))
        return;
    uint32_t kind = RValue_Kind(&cell);
    bool enumerable = kind != VALUE_UNSET && kind != VALUE_UNDEFINED && (cell.flags & PROPERTY_ENUMERABLE);
    RValue_Release(&result);
    // The answer is a real 1.0 or 0.0, where hasOwnProperty and isPrototypeOf give a VALUE_BOOL.
    result = RValue{{0}, 0, VALUE_REAL};
    result.real = enumerable ? 1.0 : 0.0;
}
