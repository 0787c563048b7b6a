// The path builtins of the resource family: read and change path assets, make, copy, join and delete them.
#pragma once
#include "core/builtin_record.h"

// Declares the path functions that scripts call, all through one macro so that the declarations
// and the definitions share a single signature. The macro ends at the parameter list: a semicolon
// after it makes a declaration, a body makes a definition. The functions return void, so a value
// for the script travels through the result reference.
#define PATH_BUILTIN(name) void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

PATH_BUILTIN(F_PathExists);
PATH_BUILTIN(F_PathGetName);
PATH_BUILTIN(F_PathGetLength);
PATH_BUILTIN(F_PathGetKind);
PATH_BUILTIN(F_PathGetClosed);
PATH_BUILTIN(F_PathGetPrecision);
PATH_BUILTIN(F_PathGetNumber);
PATH_BUILTIN(F_PathGetPointX);
PATH_BUILTIN(F_PathGetPointY);
PATH_BUILTIN(F_PathGetPointSpeed);
PATH_BUILTIN(F_PathGetX);
PATH_BUILTIN(F_PathGetY);
PATH_BUILTIN(F_PathGetSpeed);
PATH_BUILTIN(F_PathSetKind);
PATH_BUILTIN(F_PathSetClosed);
PATH_BUILTIN(F_PathSetPrecision);
PATH_BUILTIN(F_PathAdd);
PATH_BUILTIN(F_PathDuplicate);
PATH_BUILTIN(F_PathAssign);
PATH_BUILTIN(F_PathAppend);
PATH_BUILTIN(F_PathDelete);
PATH_BUILTIN(F_PathAddPoint);
PATH_BUILTIN(F_PathInsertPoint);
PATH_BUILTIN(F_PathChangePoint);
PATH_BUILTIN(F_PathDeletePoint);
PATH_BUILTIN(F_PathClearPoints);
PATH_BUILTIN(F_PathReverse);
PATH_BUILTIN(F_PathMirror);
PATH_BUILTIN(F_PathFlip);
PATH_BUILTIN(F_PathRotate);
PATH_BUILTIN(F_PathRescale);
PATH_BUILTIN(F_PathShift);
