// Property get and put by name: getters and setters called, writability and extensibility honoured.
#pragma once
#include <cstdint>

#include "core/gc.h"
#include "core/object_base.h"
#include "core/property_hooks.h"
#include "core/property_map.h"
#include "core/rvalue.h"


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
