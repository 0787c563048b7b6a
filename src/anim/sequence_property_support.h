// What the property accessors of the sequence family share: element indices, result values, new
// arrays, objects of a kind inside values, and the per-class prototypes.
#pragma once
#include <cstdint>

#include "core/object_model.h"
#include "core/rvalue.h"

class CInstance;

// The index the property machinery passes when a property is named without an element index.
constexpr int32_t SEQPROP_NO_INDEX = INT32_MIN;

// A shared prototype of one script class, remembered with its collector slot so that a prototype the
// collector freed (nothing of its class was left) is noticed and made again.
struct SeqPrototype {
    ZyObjectBase* object;
    int32_t slot;
};

// Gives the object its class and the class's shared prototype (made by the first object).
void SeqProp_Setup(ZyObjectBase* object, SeqPrototype* prototype, const char* className,
    const char* prototypeName, const ZyAccessorRow* rows, int rowCount);

template <int N>
inline void SeqProp_Setup(ZyObjectBase* object, SeqPrototype* prototype, const char* className,
    const char* prototypeName, const ZyAccessorRow (&rows)[N])
{
    SeqProp_Setup(object, prototype, className, prototypeName, rows, N);
}

template <typename T>
inline T* SeqProp_Self(CInstance* self)
{
    return static_cast<T*>(reinterpret_cast<ZyObjectBase*>(self));
}

// A getter's index is its first argument, a setter's its second.
int32_t SeqProp_Index(RValue** args, int at);
// Raises "trying to index a property which is not an array" for an element index; true then.
bool SeqProp_RefuseIndex(int32_t index);
// Raises "trying to access index %d from an array with %d elements" outside 0..count-1; true then.
bool SeqProp_IndexOutside(int32_t index, int32_t count);

void SeqProp_Real(RValue& result, double value);
// A struct value of the object, or the number -1 for none.
void SeqProp_Object(RValue& result, ZyObjectBase* object);
// A new string of the text; empty for none.
void SeqProp_String(RValue& result, const char* text);
// result becomes a new array of count numbers 0, to be filled; its old content is released.
RefDynamicArrayOfRValue* SeqProp_NewArray(RValue& result, int32_t count);
void SeqProp_PutObject(RefDynamicArrayOfRValue* array, int32_t at, ZyObjectBase* object);

// The array of an array value with its storage; null for any other value (and an array without one).
RefDynamicArrayOfRValue* SeqProp_ArrayOf(const RValue* value);
// The object of a struct value when it is of the kind; null otherwise.
ZyObjectBase* SeqProp_ObjectOfKind(const RValue* value, int32_t kind);
// The value's text copied into the memory manager, replacing *field.
void SeqProp_SetText(char** field, const RValue* value);
