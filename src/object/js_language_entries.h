// Runtime entries for the language itself: printing and failing, typeof, new and delete, self,
// other, null and the global objects, array, object and accessor literals, script functions.
#pragma once

// Declares the builtins behind language constructs, all with one signature so that they can be
// called alike: result receives the answer, self and other are the calling context, and args holds
// argc values.
struct RValue;
class CInstance;

void F_JS_Print(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Fail(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_TypeOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// The constructor comes first in args, followed by its own arguments; an unusable constructor
// throws and leaves result unwritten.
void F_JS_New(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Delete(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Takes a script reference, which is the script's index plus 100000.
void F_JS_ScriptRef(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_This(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Null(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_NullObject(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Other(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Global(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_GlobalScope(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_NewQSLArray(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_NewArray(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Takes names and values in turn.
void F_JS_NewObject(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Takes the getter, then the setter.
void F_JS_NewProperty(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
