// The object model's property hooks: own reads, chain reads, deletion and definition by name.
#pragma once
#include <cstdint>

#include "core/object_base.h"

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
