// Construction of objects by constructor calls, static copying and the instance test entry. The
// constructor call and the instance entry, which call a method value and walk the instances, are
// defined in instance/; their rows are object/'s.
#pragma once
#include <cstdint>

struct RValue;
class CInstance;
class ZyObjectBase;

// "@@NewQSLObject@@" (constructor value, its arguments...): result becomes the new object.
void F_JS_NewQSLObject(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// "@@CopyStatic@@" (script id): the script's statics copied onto self's prototype until it holds the
// static marker.
void F_JS_CopyStatic(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// "@@GetInstance@@" (target number): an object value of the first instance or object it designates,
// holding none when there is none.
void F_JS_GetInstance(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// "@@instanceof@@" (constructor, value): a bool.
void F_JS_InstanceOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
