// Construction of objects by constructor calls, static copying and the instance test entry.
#pragma once

struct RValue;
class CInstance;

// "@@NewQSLObject@@" (constructor value, its arguments...): result becomes the new object.
void F_JS_NewQSLObject(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// "@@CopyStatic@@" (script id): the script's statics copied onto self's prototype until it holds the
// static marker.
void F_JS_CopyStatic(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// "@@instanceof@@" (constructor, value): a bool.
void F_JS_InstanceOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
