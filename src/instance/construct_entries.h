// The constructor-call and instance entries of the script-object runtime: a constructor runs as a
// method value and a target number walks the instances.
#pragma once

struct RValue;
class CInstance;

// "@@NewQSLObject@@" (constructor value, its arguments...): result becomes the new object.
void F_JS_NewQSLObject(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// "@@GetInstance@@" (target number): an object value of the first instance or object it designates,
// holding none when there is none.
void F_JS_GetInstance(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
