// Property hooks of the object model: own reads, chain reads, deletion and definition.
#include "core/object_model.h"

#include <cstring>

#include "core/gc.h"
#include "core/property_map.h"
#include "core/rvalue.h"
#include "core/variable_names.h"

// Reads, deletes and defines properties on objects that may bring their own hooks. A hook comes
// from the object or the nearest prototype that has one, and is then called on the object being
// asked, not on the prototype it came from. Reads first set out to the unset kind; a result still
// unset means not found, which is what keeps a chain walk going. A definition reads the current
// own cell, checks the descriptor against it, and then either stores into the slot or map cell or
// returns a rejection code.
static void Property_SetUnset(RValue* out)
{
    out->v64 = 0;
    out->flags = 0;
    out->kind = VALUE_UNSET;
}

// Returns the nearest hook, so one set on a prototype serves every object below it that has none
// of its own.
ZyGetOwnHook PropertyHooks_FindGetOwnHook(const ZyObjectBase* object)
{
    for (const ZyObjectBase* o = object; o; o = o->m_prototype)
        if (o->m_getHook)
            return o->m_getHook;
    return nullptr;
}

ZyDefineOwnHook PropertyHooks_FindDefineOwnHook(const ZyObjectBase* object)
{
    for (const ZyObjectBase* o = object; o; o = o->m_prototype)
        if (o->m_putHook)
            return o->m_putHook;
    return nullptr;
}

void JS_GetOwnPropertyDefault(ZyObjectBase* object, RValue* out, const char* name)
{
    Property_SetUnset(out);
    ZyPropertyMap* map = Object_Properties(object);
    if (!map)
        return;
    int32_t id = Code_Variable_FindOrAddSlot(nullptr, name);
    if (ZyPropertyMap::Element* e = map->Find(id))
        *out = *e->value;
}

void PropertyHooks_GetOwnProperty(ZyObjectBase* object, RValue* out, const char* name)
{
    Property_SetUnset(out);
    if (ZyGetOwnHook hook = PropertyHooks_FindGetOwnHook(object))
        hook(object, out, name);
}

void JS_GetProperty(ZyObjectBase* object, RValue* out, const char* name)
{
    for (ZyObjectBase* p = object; p; p = p->m_prototype) {
        Property_SetUnset(out);
        // Looked up afresh for each object of the chain: an object without its own hook is read by
        // one from further up, but with p as the object. The first result that is not unset ends
        // the walk, even if it is undefined.
        if (ZyGetOwnHook hook = PropertyHooks_FindGetOwnHook(p)) {
            hook(p, out, name);
            if (RValue_Kind(out) != VALUE_UNSET)
                return;
        }
    }
    Property_SetUnset(out);
}

// One object's own cell by id through the hook found for it; false when it has no hook.
static inline bool Property_ReadOwn(ZyObjectBase* object, RValue* out, int32_t id)
{
    Property_SetUnset(out);
    ZyGetOwnHook hook = object->m_getHook ? object->m_getHook : PropertyHooks_FindGetOwnHook(object);
    if (!hook)
        return false;
    // The default hook would only turn the name back into an id, so its map read is done here
    // directly and the name is never fetched.
    if (hook == JS_GetOwnPropertyDefault) {
        if (ZyPropertyMap* map = Object_Properties(object))
            if (ZyPropertyMap::Element* e = map->Find(id))
                *out = *e->value;
    } else {
        hook(object, out, Code_Variable_GetName(nullptr, 0, id));
    }
    // True says only that a hook ran; a missing property still shows as the unset kind.
    return true;
}

void PropertyHooks_GetOwnPropertyById(ZyObjectBase* object, RValue* out, int32_t id)
{
    Property_ReadOwn(object, out, id);
}

void PropertyHooks_GetPropertyById(ZyObjectBase* object, RValue* out, int32_t id)
{
    for (ZyObjectBase* p = object; p; p = p->m_prototype)
        if (Property_ReadOwn(p, out, id) && RValue_Kind(out) != VALUE_UNSET)
            return;
    Property_SetUnset(out);
}

bool JS_HasProperty(ZyObjectBase* object, const char* name)
{
    RValue cell;
    JS_GetProperty(object, &cell, name);
    return RValue_Kind(&cell) != VALUE_UNSET;
}

bool PropertyHooks_IndexName(const char* name, uint64_t* index)
{
    uint64_t n = 0;
    for (const char* p = name; *p; p++) {
        if (*p < '0' || *p > '9')
            return false;
        unsigned d = unsigned(*p - '0');
        // The division tests whether n * 10 + d would pass UINT64_MAX before it is computed. "42"
        // goes 0, 4, 42. After 1844674407370955161 a digit 5 gives exactly UINT64_MAX, while a 6
        // saturates; once there, n stays there for all further digits.
        n = n > (UINT64_MAX - d) / 10 ? UINT64_MAX : n * 10 + d;
    }
    *index = n;
    return true;
}

static bool Property_HasElements(const ZyObjectBase* object)
{
    const char* c = object->m_className;
    return c && (std::strcmp(c, "Array") == 0 || std::strcmp(c, "Arguments") == 0);
}

static void Property_SetBool(RValue* out, bool b)
{
    out->real = b ? 1.0 : 0.0;
    out->flags = 0;
    out->kind = VALUE_BOOL;
}

void JS_DeletePropertyDefault(ZyObjectBase* object, RValue* out, const char* name, bool strict)
{
    Property_SetBool(out, false);
    uint64_t index;
    // The empty name is kept out because PropertyHooks_IndexName would accept it as index 0.
    if (name[0] != '\0' && Property_HasElements(object) && PropertyHooks_IndexName(name, &index)) {
        ZyObjectBase* store = Object_ReservedObject(object, PROPERTY_CELL_ELEMENTS);
        if (!store || index >= store->m_slotCount || !store->m_slots)
            return;
        RValue* element = &store->m_slots[index];
        RValue_Release(element);
        out->real = 1.0;
        return;
    }
    int32_t id = Code_Variable_FindSlot(nullptr, name);
    // A name without an id cannot name a property, and deleting what is absent counts as success.
    if (id < 0) {
        out->real = 1.0;
        return;
    }
    RValue* cell = Object_SlotForId(object, id);
    if (!cell)
        cell = object->FindSlot(id);
    // Object_SlotForId may have just made the entry while looking for it, so an unset cell means
    // absent, the same as no cell.
    if (!cell || RValue_Kind(cell) == VALUE_UNSET) {
        out->real = 1.0;
        return;
    }
    if (cell->flags & PROPERTY_CONFIGURABLE) {
        // The cell stays in its slot or map and only turns unset; neither is made smaller.
        RValue_Release(cell);
        Property_SetUnset(cell);
        out->real = 1.0;
        return;
    }
    if (strict)
        JSConvert_ThrowTypeError("Trying to delete a non-configurable variable in a strict mode script.");
}

static bool Property_IsAccessor(const RValue* cell)
{
    return RValue_Kind(cell) == VALUE_OBJECT && cell->obj && cell->obj->m_objectKind == OBJECT_KIND_TWO_SLOT;
}

bool JS_IsAccessorDescriptor(const RValue* cell)
{
    return Property_IsAccessor(cell);
}

bool JS_IsDataDescriptor(const RValue* cell)
{
    return RValue_Kind(cell) != VALUE_UNSET && !Property_IsAccessor(cell);
}

bool JS_IsUnsetDescriptor(const RValue* cell)
{
    return RValue_Kind(cell) == VALUE_UNSET;
}

static double Property_Number(const RValue* v)
{
    switch (RValue_Kind(v)) {
    case VALUE_INT32: return v->v32;
    case VALUE_INT64: return double(v->v64);
    default: return v->real;
    }
}

bool JS_SameValue(const RValue* a, const RValue* b)
{
    // Kinds are compared before values, so an int32 5 and a real 5.0 differ. A NaN differs even
    // from itself, while 0.0 and -0.0 are the same.
    uint32_t kind = RValue_Kind(a);
    if (kind != RValue_Kind(b))
        return false;
    switch (kind) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64: return Property_Number(a) == Property_Number(b);
    case VALUE_STRING: {
        // A missing string or text compares as the empty string.
        const char* x = a->str && a->str->text ? a->str->text : "";
        const char* y = b->str && b->str->text ? b->str->text : "";
        return std::strcmp(x, y) == 0;
    }
    case VALUE_UNDEFINED:
    case VALUE_NULL: return true;
    case VALUE_OBJECT: return a->obj == b->obj;
    default: return false;
    }
}

// Releases the cell's content and copies the descriptor in with the given attributes.
// The object being defined on is the collector's context, so stored references pass its barrier.
static void Property_Store(RValue* cell, const RValue* descriptor, uint32_t attributes)
{
    RValue_Release(cell);
    RValue_InitCopy(cell, descriptor);
    cell->flags = attributes;
}

static int Property_Reject(bool throwOnReject)
{
    return throwOnReject ? 2 : 0;
}

static int Property_Define(ZyObjectBase* object, int32_t id, RValue* d, bool throwOnReject)
{
    RValue current;
    PropertyHooks_GetOwnPropertyById(object, &current, id);
    uint32_t kind = RValue_Kind(&current);
    // A cell holding undefined is treated as absent: it too needs an extensible object, and takes
    // the descriptor's flags without a check against its old ones.
    if (kind == VALUE_UNSET || kind == VALUE_UNDEFINED) {
        if (!object->IsExtensible())
            return Property_Reject(throwOnReject);
        Property_Store(Object_ValueForId(object, id), d, d->flags);
        return 1;
    }
    if (JS_IsUnsetDescriptor(d))
        return 1;
    if (JS_SameValue(&current, d) && current.flags == d->flags)
        return 1;
    bool configurable = (current.flags & PROPERTY_CONFIGURABLE) != 0;
    // A non-configurable cell cannot gain the configurable or enumerable bit. With current flags
    // 0x4, a descriptor with 0x5 is rejected for asking for 0x1, while 0x4 goes on to the value
    // checks.
    if (!configurable) {
        if (d->flags & PROPERTY_CONFIGURABLE)
            return Property_Reject(throwOnReject);
        if ((d->flags & PROPERTY_ENUMERABLE) && !(current.flags & PROPERTY_ENUMERABLE))
            return Property_Reject(throwOnReject);
    }
    bool currentAccessor = Property_IsAccessor(&current);
    bool newAccessor = Property_IsAccessor(d);
    uint32_t attributes = d->flags;
    if (currentAccessor != newAccessor) {
        if (!configurable)
            return Property_Reject(throwOnReject);
        // Changing between data and accessor keeps the enumerable and configurable bits only where
        // both sides have them; the other bits come from the descriptor. Current 0x2 and
        // descriptor 0x7 give 0x6: the enumerable bit is dropped.
        attributes = d->flags & (current.flags | ~uint32_t(PROPERTY_ENUMERABLE | PROPERTY_CONFIGURABLE));
    } else if (currentAccessor) {
        RaiseError("these are both accessors i guess??");
    } else if (!configurable && !(current.flags & PROPERTY_WRITABLE)) {
        // A read-only cell accepts only its own value and cannot become writable again. A cell
        // that is non-configurable but still writable skips this test and may change its value.
        if ((d->flags & PROPERTY_WRITABLE) || !JS_SameValue(&current, d))
            return Property_Reject(throwOnReject);
    }
    Property_Store(Object_ValueForId(object, id), d, attributes);
    return 1;
}

int JS_DefineOwnPropertyDefault(ZyObjectBase* object, const char* name, RValue* descriptor, bool throwOnReject)
{
    // Property_Define opens no collector context itself, so both of its callers do so before the
    // call.
    GCContextScope context(object);
    return Property_Define(object, Code_Variable_FindOrAddSlot(nullptr, name), descriptor, throwOnReject);
}

int JS_DefineOwnProperty(ZyObjectBase* object, const char* name, RValue* descriptor, bool throwOnReject)
{
    if (ZyDefineOwnHook hook = PropertyHooks_FindDefineOwnHook(object))
        return hook(object, name, descriptor, throwOnReject);
    return JS_DefineOwnPropertyDefault(object, name, descriptor, throwOnReject);
}

int PropertyHooks_DefineOwnPropertyById(ZyObjectBase* object, int32_t id, RValue* descriptor, bool throwOnReject)
{
    ZyDefineOwnHook hook = PropertyHooks_FindDefineOwnHook(object);
    // Only a hook other than the default needs the name; the default definition runs below with
    // the id it already has.
    if (hook && hook != JS_DefineOwnPropertyDefault)
        return hook(object, Code_Variable_GetName(nullptr, 0, id), descriptor, throwOnReject);
    GCContextScope context(object);
    return Property_Define(object, id, descriptor, throwOnReject);
}
