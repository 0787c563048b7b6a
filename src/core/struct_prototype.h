// The shared "[[Object]]" prototype of plain structs made by the runtime's own code.
#pragma once

class ZyObjectBase;

// Makes the object a plain struct of class "Object" with the standard hooks and the shared
// prototype, which the first call makes and roots.
void Struct_SetObjectPrototype(ZyObjectBase* object);

// Made by the first call, rooted, and forgotten when the globals are released at the end of a game,
// so that the next game makes its own.
extern ZyObjectBase* g_StructObjectPrototype;
