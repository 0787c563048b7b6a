// What the Array.prototype methods share: element names, reads and writes by name, the self store.
#pragma once
#include <cstdint>

#include "core/rvalue.h"

class CInstance;
class ZyObjectBase;

// An element index as its property name, "%u".
struct ArrayIndexName {
    char text[32];
};
ArrayIndexName ArrayMethod_Name(uint64_t index);

// An object of class "Array" with an element store.
bool ArrayMethod_IsArray(const ZyObjectBase* object);
// self as an object; null after a TypeError "NoMessage" when there is none.
ZyObjectBase* ArrayMethod_Self(CInstance* self);
// The element store of self when it is an Array or arguments object with one; else null after a
// TypeError "NoMessage".
ZyObjectBase* ArrayMethod_SelfStore(CInstance* self);
// "length" of the object as an unsigned 32-bit number; false when its getter threw.
bool ArrayMethod_Length(ZyObjectBase* object, uint32_t* length);
// out (holding nothing) becomes a counted copy of the named element: unset when missing. False when
// a getter threw (out is then undefined).
bool ArrayMethod_Get(ZyObjectBase* object, uint64_t index, RValue* out);
// Put with a throw on rejection; false when an exception propagates.
bool ArrayMethod_Put(ZyObjectBase* object, uint64_t index, const RValue* value);
bool ArrayMethod_PutLength(ZyObjectBase* object, double length);
// Deletion with strict set; false when an exception propagates.
bool ArrayMethod_Delete(ZyObjectBase* object, uint64_t index);
bool ArrayMethod_Has(ZyObjectBase* object, uint64_t index);
// "define A[index] := value" with attributes 7, as slice and splice write their results.
bool ArrayMethod_Define(ZyObjectBase* object, uint64_t index, const RValue* value);

// The result value (released first) becomes the number, bool, object or undefined.
void ArrayMethod_SetReal(RValue& result, double x);
void ArrayMethod_SetBool(RValue& result, bool b);
void ArrayMethod_SetObject(RValue& result, ZyObjectBase* object);
void ArrayMethod_SetUndefined(RValue& result);
// A script exception is propagating out of what the method called.
bool ArrayMethod_Thrown();
