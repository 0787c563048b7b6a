// The object model: the object record, its property map and hooks, function and method objects,
// plain structs, weak references and the well-known objects.
#pragma once
#include <cstdint>

#include "core/function_object.h"
#include "core/object_base.h"
#include "core/property_map.h"

// The object model's property hooks: own reads, chain reads, deletion and definition by name.

struct RValue;

// Attribute bits of a property cell's flags word.
enum PropertyAttributes : uint32_t {
    PROPERTY_ENUMERABLE = 0x1,
    PROPERTY_CONFIGURABLE = 0x2,
    PROPERTY_WRITABLE = 0x4,
    PROPERTY_ALL = 0x7,
};

// The first hook of each type on the object or along its prototypes; null when none.
ZyGetOwnHook PropertyHooks_FindGetOwnHook(const ZyObjectBase* object);
ZyDefineOwnHook PropertyHooks_FindDefineOwnHook(const ZyObjectBase* object);

// Default GetOwn hook: out becomes the own map's cell for the name, raw, or keeps the unset kind.
void JS_GetOwnPropertyDefault(ZyObjectBase* object, RValue* out, const char* name);
// The object's own cell through its (own or inherited) GetOwn hook; unset without one.
void PropertyHooks_GetOwnProperty(ZyObjectBase* object, RValue* out, const char* name);
// The raw cell found along the prototype chain through each object's nearest hook; unset when none.
void JS_GetProperty(ZyObjectBase* object, RValue* out, const char* name);
// The same by property id: objects with the default hook are read by id, others through their hook
// with the id's name.
void PropertyHooks_GetOwnPropertyById(ZyObjectBase* object, RValue* out, int32_t id);
void PropertyHooks_GetPropertyById(ZyObjectBase* object, RValue* out, int32_t id);
bool JS_HasProperty(ZyObjectBase* object, const char* name);
// Default Delete hook: out becomes a bool. Digit names of an Array or arguments object delete
// elements; a non-configurable property is kept, throwing a TypeError with strict.
void JS_DeletePropertyDefault(ZyObjectBase* object, RValue* out, const char* name, bool strict);
// Default DefineOwn hook: 1 done, 0 rejected, 2 rejected with a throw asked for.
int JS_DefineOwnPropertyDefault(ZyObjectBase* object, const char* name, RValue* descriptor, bool throwOnReject);
// Through the object's DefineOwn hook, or the default one without.
int JS_DefineOwnProperty(ZyObjectBase* object, const char* name, RValue* descriptor, bool throwOnReject);
int PropertyHooks_DefineOwnPropertyById(ZyObjectBase* object, int32_t id, RValue* descriptor, bool throwOnReject);

// Descriptor cells: an accessor holds an accessor pair (object kind 2) as an object value.
bool JS_IsAccessorDescriptor(const RValue* cell);
bool JS_IsDataDescriptor(const RValue* cell);
// A descriptor that defines nothing.
bool JS_IsUnsetDescriptor(const RValue* cell);
// Equal kinds and equal values: numbers by IEEE equality, strings byte for byte, undefined and null,
// the same object; every other kind differs.
bool JS_SameValue(const RValue* a, const RValue* b);

// An index name: made only of the digits 0-9, the empty name as 0. False for other names; the
// value saturates at UINT64_MAX.
bool PropertyHooks_IndexName(const char* name, uint64_t* index);

// Method values and plain structs: value initialisers and "[[Method]]" static objects.

class CInstance;

// value becomes kind 6 holding a new plain struct sized for the user instance variables; its old
// content is not released and its flags are left as they were.
void RValue_InitStruct(RValue* value);
// value becomes kind 6 holding a new CScriptRef with every own field empty; its old content is not released.
void RValue_InitScriptRef(RValue* value);
// A new rooted "[[Method]]" object; the class name is not fixed, so a later SetClassName names it.
ZyObjectBase* Method_Create();

// The shared "[[Object]]" prototype of plain structs made by the runtime's own code.

class ZyObjectBase;

// Makes the object a plain struct of class "Object" with the standard hooks and the shared
// prototype, which the first call makes and roots.
void Struct_SetObjectPrototype(ZyObjectBase* object);

// Made by the first call, rooted, and forgotten when the globals are released at the end of a game,
// so that the next game makes its own.
extern ZyObjectBase* g_StructObjectPrototype;

// CWeakRef: a reference that neither keeps its target alive nor is kept alive by it.

class CWeakRef : public ZyObjectBase {
public:
    // A plain struct of class "WeakRef" with its "ref" property; registers with the collector in
    // the generation for new objects; the target starts null.
    CWeakRef();

    // Leaves the old target's weak list when the target changes; joining the new target's list
    // (ZyObjectBase::AddWeakRef) is the caller's step.
    static void SetTarget(CWeakRef* weak, ZyObjectBase* target);

    // The target clears this field through its weak list when it is freed.
    ZyObjectBase* m_target = nullptr;
};

// Getter of "ref" (self is the weak reference): a struct value of the target, a null ptr once the
// target is gone; any index but the no-index value raises.
void WeakRef_GetRef(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
