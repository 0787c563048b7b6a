// Script-object set-up at load: every built-in prototype and constructor, the global object with
// `qm`, and the global "resource" object; and the registration of the runtime entries.
#pragma once
#include <cstdint>

struct RValue;
class ZyObjectBase;

// The `qm` object: the runner's builtins by name, the global scope's scope parent. Null before the
// set-up.
extern ZyObjectBase* g_JSQmObject;
// The Object constructor as a value; undefined before the set-up.
extern RValue g_JSObjectConstructor;

// Builds, in a fixed order, Function, the global object's members and `qm`, Object, Array, String,
// Math, Boolean, the error kinds, Number, Date and RegExp; the JSON object, data/'s, comes next.
// Needs the global object; without it nothing is made.
void JS_SetupPrototypes();
// Puts a new plain object named "resource" on the global object, attributes 1, and returns it; null
// without a global object. The asset tables above this floor enter their names with JS_AddResourceName.
ZyObjectBase* JS_SetupResourceObject();
// The resource's index as a real under its name, attributes 1; a later name replaces the earlier value.
void JS_AddResourceName(ZyObjectBase* resource, const char* name, int32_t index);
// Makes the shared instance accessors from the builtin-variable table as it stands, unless they are
// made: the first instance of a game with script objects asks for them.
void JS_SetupInstanceAccessors();
// Forgets the shared instance accessors (g_InstanceAccessors); the collector frees the pairs with its
// roots. The set-up makes them anew, one pair per builtin variable that is not a global one ("x" yes,
// "room" no), entered into an instance with attributes 1 on first look.
void JS_ReleaseInstanceAccessors();
// Forgets every prototype, constructor value and object the set-up and the script preparation made,
// so that a game loaded after this one (with or without the option) reaches none of them once the
// collector has freed them. Called wherever the collector's globals are released.
void JS_ReleaseGlobals();

// Registration of the script-object runtime entries: typeof, new, delete, try and throw, literals,
// self, other, the global objects and for-in.

// Append the 32 entries to the builtin function table in their fixed order, each with the flag set; the
// platform-service registration runs them first in the "Ombi.." group. "$PRINT" to "@@Global@@"; then,
// after instance/'s "@@GetInstance@@", "@@GlobalScope@@" to "@@NewObject@@"; then, after instance/'s
// "@@NewQSLObject@@", "@@NewProperty@@" to "@@ForInIteratorDelete@@".
void JS_RegisterRuntimeEntries();
void JS_RegisterLiteralEntries();
void JS_RegisterPropertyEntries();
