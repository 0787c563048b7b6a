// Property access: get and put by name and id (getters and setters called, writability and
// extensibility honoured), accessor pairs, and the property iterator behind for-in.
#pragma once
#include <cstdint>

#include "core/gc.h"
#include "core/object_model.h"
#include "core/rvalue.h"
#include "script/builtin_variable.h"

class CInstance;

// out gets the property's value (a data cell raw, an accessor's getter result); unset when none.
void JS_Get(ZyObjectBase* object, RValue* out, const char* name);
bool JS_CanPut(ZyObjectBase* object, const char* name);
// Stores the value; a refused store throws a TypeError "NoMessage" when throwOnReject is set.
void JS_Put(ZyObjectBase* object, const RValue* value, const char* name, bool throwOnReject);
// The same by property id; the name forms intern the name and forward here.
inline void JS_GetById(ZyObjectBase* object, RValue* out, int32_t id);
bool JS_CanPutById(ZyObjectBase* object, int32_t id);
inline void JS_PutById(ZyObjectBase* object, const RValue* value, int32_t id, bool throwOnReject);
// The full operations behind the inline paths.
void JS_GetByIdThroughHooks(ZyObjectBase* object, RValue* out, int32_t id);
void JS_PutByIdThroughHooks(ZyObjectBase* object, const RValue* value, int32_t id, bool throwOnReject);
// Index names go to the element store of an Array, other names are defined (throw clear).
void JS_Array_PutIndexed(ZyObjectBase* array, RValue* descriptor, const char* name);
// Index names below the element store's length replace that element; the rest are defined.
void JS_Arguments_PutIndexed(ZyObjectBase* arguments, RValue* descriptor, const char* name);

// Data found along a chain of objects with the default hook is read straight from their maps; an
// accessor pair or any other hook takes the full path.
inline void JS_GetById(ZyObjectBase* object, RValue* out, int32_t id)
{
    for (ZyObjectBase* p = object; p; p = p->m_prototype) {
        if (p->m_getHook != JS_GetOwnPropertyDefault)
            return JS_GetByIdThroughHooks(object, out, id);
        ZyPropertyMap* map = Object_Properties(p);
        if (!map)
            continue;
        ZyPropertyMap::Element* e = map->Find(id);
        if (!e)
            continue;
        uint32_t kind = RValue_Kind(e->value);
        if (kind == VALUE_UNSET)
            continue;
        if (kind == VALUE_OBJECT)
            return JS_GetByIdThroughHooks(object, out, id);
        *out = *e->value;
        return;
    }
    out->v64 = 0;
    out->flags = 0;
    out->kind = VALUE_UNSET;
}

// An own writable data cell of an object with the default hooks is replaced in place, keeping its
// attributes, as the definition would; everything else takes the full path.
inline void JS_PutById(ZyObjectBase* object, const RValue* value, int32_t id, bool throwOnReject)
{
    if (object->m_getHook == JS_GetOwnPropertyDefault && object->m_putHook == JS_DefineOwnPropertyDefault
        && Object_Properties(object)) {
        if (ZyPropertyMap::Element* e = Object_Properties(object)->Find(id)) {
            RValue* cell = e->value;
            uint32_t kind = RValue_Kind(cell);
            if ((cell->flags & PROPERTY_WRITABLE) && kind != VALUE_UNSET && kind != VALUE_UNDEFINED
                && kind != VALUE_OBJECT) {
                uint32_t attributes = cell->flags;
                uint32_t incoming = RValue_Kind(value);
                if (RValue_KindHasRelease(cell->kind))
                    RValue_ReleaseContent(cell);
                if (incoming == VALUE_OBJECT || incoming == VALUE_ARRAY) {
                    GCContextScope context(object);
                    RValue_InitCopy(cell, value);
                } else {
                    RValue_InitCopy(cell, value);
                }
                cell->flags = attributes;
                return;
            }
        }
    }
    JS_PutByIdThroughHooks(object, value, id, throwOnReject);
}

// Accessor pairs (object kind 2): cell 0 the getter, cell 1 the setter, each a function object.

// A new pair with both halves absent (unset).
ZyObjectBase* JS_NewAccessorPair();
// A function object over a builtin-variable getter or setter, kept in its "[[Call_Cpp_Builtin]]"
// (a pointer, attributes 0): no prototype, class name or hooks; constructible; "length" as given.
ZyObjectBase* JS_NewCppBuiltinFunction(void* accessor, int length);
// A pair whose halves (those given) call builtin-variable accessors.
ZyObjectBase* JS_NewNativeAccessor(BuiltinVariableGetter getter, BuiltinVariableSetter setter);
// A pair whose halves (those given) are builtin-form natives, "length" 0 each.
ZyObjectBase* JS_NewBuiltinAccessor(ZyBuiltinFunction getter, ZyBuiltinFunction setter);
// Nothing unless accessor holds an accessor pair; an unset getter makes out undefined. The getter
// runs with self as self and other (a builtin-variable getter with array index 0); its bound self
// is not applied.
void JS_CallAccessorGetter(ZyObjectBase* self, RValue* out, const RValue* accessor);
// Nothing unless holder holds an accessor pair with a setter; the holder is never changed.
void JS_CallAccessorSetter(ZyObjectBase* self, const RValue* value, const RValue* holder);

// The property iterator behind for-in and the Object functions that list properties, and the
// for-in runtime entries.

// Walks an object's own named properties in map order, then the elements of an Array or arguments
// object, then (for for-in) each prototype's properties that the origin sees as they are.
struct PropertyIterator {
    ZyObjectBase* object;
    int32_t state;       // 0 the property map, 1 the element store, 2 done with this object
    int32_t position;    // the next map entry (state 0) or element (state 1)
    int32_t mask;        // 1: only enumerable properties; 0: all
    bool walkPrototypes;
    bool includeInternal; // also names of the form "[[...": never for for-in
    ZyObjectBase* origin; // the object the walk started from, for prototypes; null at the start
    PropertyIterator* nested;
};

void JS_PropertyIterator_Init(PropertyIterator* it, ZyObjectBase* object, int32_t mask);
// One raw step: name becomes a new string, cell the raw cell (attributes included). False at the end.
bool JS_PropertyIterator_NextKey(PropertyIterator* it, RValue* name, RValue* cell);
// The next name the filters let through, as a new string in key; false at the end.
bool JS_PropertyIterator_Next(PropertyIterator* it, RValue* key);
// Frees the iterator's nested iterators (not the iterator itself).
void JS_PropertyIterator_FreeNested(PropertyIterator* it);
// A new iterator for a for-in loop (mask 1, prototypes walked); free it with JS_PropertyIterator_Free.
PropertyIterator* JS_PropertyIterator_New(ZyObjectBase* object);
// Frees the iterator and every nested iterator of it.
void JS_PropertyIterator_Free(PropertyIterator* it);
// Queues the objects every living for-in iterator walks as roots of the collection in progress.
void JS_PropertyIterator_MarkLive();

// "@@ForInIterator@@" (value): an iterator value (kind 14), or undefined for undefined, null and unset.
void F_JS_ForInIterator(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// "@@ForInIteratorGetNext@@" (iterator): the next name, or undefined at the end.
void F_JS_ForInIteratorGetNext(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// "@@ForInIteratorDelete@@" (iterator): frees it with its nested iterators; undefined does nothing.
void F_JS_ForInIteratorDelete(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
