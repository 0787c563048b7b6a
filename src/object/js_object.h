// Plain objects of the script-object runtime.
#pragma once

class ZyObjectBase;

// A new object of class "Object": prototype Object.prototype (none before the set-up made it),
// extensible, the three default hooks.
ZyObjectBase* JS_NewPlainObject();
// Gives an existing object the plain object's class, prototype, flag and hooks.
void JS_MakePlainObject(ZyObjectBase* object);
