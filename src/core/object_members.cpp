// Members by name: lookups through the variable ids, the Add operations, prototypes and property copies.
#include "core/function_object.h"
#include "core/gc.h"
#include "core/object_base.h"
#include "core/object_model.h"
#include "core/property_map.h"
#include "core/property_object.h"
#include "core/rvalue.h"
#include "core/variable_names.h"

// Resolves member names to variable ids and works on the cell an object keeps under each id.
// Additions of plain typed values share one helper that finds or makes the cell and releases what
// it held; the caller then writes the payload, and after it the kind and attributes. Storing an
// object reference is followed by the collector's write barrier. Prototype setup fills a shared
// prototype through these same additions, once per holder, and the property copy replaces an
// object's whole map.
bool ZyObjectBase::HasProperty(const char* name)
{
    ZyPropertyMap* map = Object_Properties(this);
    if (!map)
        return false;
    int32_t id = Code_Variable_FindSlot(nullptr, name);
    if (id < 0)
        return false;
    ZyPropertyMap::Element* e = map->Find(id);
    // A cell can exist and still be unset, so finding the id is not enough.
    return e && RValue_Kind(e->value) != VALUE_UNSET;
}

// A negative id means the name is unknown, and the answer is null; FindOrAddValue gives such a
// name an id instead. From the id on, both take the same path.
RValue* ZyObjectBase::FindValue(const char* name)
{
    int32_t id = Code_Variable_FindSlot(nullptr, name);
    return id < 0 ? nullptr : Object_ValueForId(this, id);
}

RValue* ZyObjectBase::FindOrAddValue(const char* name)
{
    return Object_ValueForId(this, Code_Variable_FindOrAddSlot(nullptr, name));
}

// The value a named addition writes, its old content released; null on a non-extensible object.
static RValue* Member_ForAdd(ZyObjectBase* object, const char* name)
{
    // Refused before the lookup, so a rejected name gets neither an id nor a cell.
    if (!object->IsExtensible())
        return nullptr;
    RValue* value = object->FindOrAddValue(name);
    RValue_Release(value);
    return value;
}

// Overwrites the whole flags word, so attributes of a member being replaced do not survive.
static void Member_Store(RValue* value, uint32_t kind, uint32_t attributes)
{
    value->kind = kind;
    value->flags = attributes;
}

void ZyObjectBase::AddObject(const char* name, ZyObjectBase* object, uint32_t attributes)
{
    if (RValue* value = Member_ForAdd(this, name)) {
        value->obj = object;
        Member_Store(value, VALUE_OBJECT, attributes);
        // The barrier comes after the store, once the cell really refers to the object.
        GC_WriteBarrier(this, object);
    }
}

void ZyObjectBase::AddBool(const char* name, bool b, uint32_t attributes)
{
    if (RValue* value = Member_ForAdd(this, name)) {
        // A bool lives in the real field, where the arithmetic operators read it.
        value->real = b ? 1.0 : 0.0;
        Member_Store(value, VALUE_BOOL, attributes);
    }
}

// The member becomes a real: 5 is stored as 5.0. A double holds each 32-bit integer exactly.
void ZyObjectBase::AddInt(const char* name, int i, uint32_t attributes)
{
    AddReal(name, double(i), attributes);
}

void ZyObjectBase::AddReal(const char* name, double real, uint32_t attributes)
{
    if (RValue* value = Member_ForAdd(this, name)) {
        value->real = real;
        Member_Store(value, VALUE_REAL, attributes);
    }
}

// Keeps all 64 bits: 9007199254740993 (2^53 + 1) would round to 9007199254740992 as a real.
void ZyObjectBase::AddInt64(const char* name, int64_t i, uint32_t attributes)
{
    if (RValue* value = Member_ForAdd(this, name)) {
        value->v64 = i;
        Member_Store(value, VALUE_INT64, attributes);
    }
}

void ZyObjectBase::AddString(const char* name, const char* text, uint32_t attributes)
{
    if (RValue* value = Member_ForAdd(this, name)) {
        value->str = RefString_Create(text);
        Member_Store(value, VALUE_STRING, attributes);
    }
}

void ZyObjectBase::AddPtr(const char* name, void* pointer, uint32_t attributes)
{
    if (RValue* value = Member_ForAdd(this, name)) {
        value->ptr = pointer;
        Member_Store(value, VALUE_PTR, attributes);
    }
}

void ZyObjectBase::AddNull(const char* name, uint32_t attributes)
{
    if (RValue* value = Member_ForAdd(this, name)) {
        value->v64 = 0;
        Member_Store(value, VALUE_NULL, attributes);
    }
}

void ZyObjectBase::AddValue(const char* name, const RValue* source, uint32_t attributes)
{
    if (!IsExtensible())
        return;
    RValue* value = FindOrAddValue(name);
    // Only strings and arrays are released here: an owned pointer stays with whoever owns it.
    uint32_t kind = RValue_Kind(value);
    if (kind == VALUE_STRING || kind == VALUE_ARRAY)
        RValue_ReleaseContent(value);
    GC_PushContext(this);
    RValue_InitCopy(value, source);
    GC_PopContext(1);
    // Set after the copy, so the member carries the attributes passed in, whatever the copy left
    // there.
    value->flags = attributes;
}

// The getter and setter are wrapped in a property object, stored as an ordinary object value. The
// cell comes from its own lookup rather than Member_ForAdd, so extensibility is not asked about.
void ZyObjectBase::AddAccessor(const char* name, bool withoutOwner, ZyAccessorFunction getter,
                               ZyAccessorFunction setter, uint32_t attributes)
{
    RValue* value = Object_ValueForId(this, Code_Variable_FindOrAddMember(name));
    RValue_Release(value);
    ZyObjectBase* property = Property_Create(withoutOwner ? nullptr : this, getter, setter);
    value->obj = property;
    Member_Store(value, VALUE_OBJECT, attributes);
    GC_WriteBarrier(this, property);
}

// With a null holder the object gets only its class name, flag and hooks. Otherwise the first call
// builds the prototype and later calls reuse it, so the rows and prototype class name count only
// on that first call.
void ZyObjectBase::SetupPrototype(ZyObjectBase* object, ZyObjectBase** holder, const char* className,
                                  const char* prototypeClassName, const ZyAccessorRow* rows, int rowCount)
{
    object->m_className = className;
    object->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    object->m_getHook = JS_GetOwnPropertyDefault;
    object->m_deleteHook = JS_DeletePropertyDefault;
    object->m_putHook = JS_DefineOwnPropertyDefault;
    if (!holder)
        return;
    if (!*holder) {
        // The object and its first prototype live through the collections that making the prototype's
        // functions and accessors may start.
        GCLocalRoot keepObject(&object);
        ZyObjectBase* prototype = Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
        GC_AddRoot(prototype);
        prototype->m_className = prototypeClassName;
        // Must precede AddObject, which stores nothing on a non-extensible object.
        prototype->m_flags |= OBJECT_FLAG_EXTENSIBLE;
        // 6 is configurable (2) plus writable (4): toString is not enumerable.
        prototype->AddObject("toString", FunctionObject_NewNative(PrototypeToString, 0), 6);
        prototype->m_getHook = JS_GetOwnPropertyDefault;
        for (int i = 0; i < rowCount; i++)
            prototype->AddAccessor(rows[i].name, true, rows[i].getter, rows[i].setter, 0);
        *holder = prototype;
    }
    object->m_prototype = *holder;
    GC_WriteBarrier(object, *holder);
}

void ZyObjectBase::CopyProperties(ZyObjectBase* source)
{
    // Copying from itself would release the map before it is read.
    if (source == this)
        return;
    // The old map goes before the source is examined, so a source without properties leaves this
    // object with an empty map.
    ObjectBase_ReleaseMap(this, false, nullptr);
    m_propertyMap = PropertyMap_Create();
    ZyPropertyMap* from = Object_Properties(source);
    if (!from)
        return;
    GC_PushContext(this);
    for (int32_t i = 0; i < from->m_capacity; i++) {
        const ZyPropertyMap::Element& e = from->m_entries[i];
        // The walk covers the table's whole capacity; a zero hash marks an unused entry.
        if (e.hash == 0)
            continue;
        RValue* cell = PropertyCell_New(m_defaultKind);
        RValue_InitCopy(cell, e.value);
        m_propertyMap->Insert(e.key, cell);
    }
    GC_PopContext(1);
}
