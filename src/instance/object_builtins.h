// The object builtins of the resource family: read and change object records, make and delete objects.
#pragma once
#include "core/builtin_record.h"

// Gives the object builtins one signature, used by both their declarations and their definitions
// so that the two cannot drift apart; values come in through args and go out through result.
#define OBJECT_BUILTIN(name) void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

OBJECT_BUILTIN(F_ObjectExists);
OBJECT_BUILTIN(F_ObjectGetName);
OBJECT_BUILTIN(F_ObjectGetSprite);
OBJECT_BUILTIN(F_ObjectGetSolid);
OBJECT_BUILTIN(F_ObjectGetVisible);
OBJECT_BUILTIN(F_ObjectGetPersistent);
OBJECT_BUILTIN(F_ObjectGetMask);
OBJECT_BUILTIN(F_ObjectGetParent);
OBJECT_BUILTIN(F_ObjectGetPhysics);
OBJECT_BUILTIN(F_ObjectIsAncestor);
// The setters do not write result and ignore an index without a record.
OBJECT_BUILTIN(F_ObjectSetSprite);
OBJECT_BUILTIN(F_ObjectSetSolid);
OBJECT_BUILTIN(F_ObjectSetVisible);
OBJECT_BUILTIN(F_ObjectSetPersistent);
OBJECT_BUILTIN(F_ObjectSetMask);
OBJECT_BUILTIN(F_ObjectSetParent);
OBJECT_BUILTIN(F_ObjectAdd);
OBJECT_BUILTIN(F_ObjectDelete);
OBJECT_BUILTIN(F_ObjectEventClear);
OBJECT_BUILTIN(F_ObjectEventAdd);
