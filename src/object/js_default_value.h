// The default value of objects: their primitive through valueOf and toString.
#pragma once

struct RValue;
class ZyObjectBase;

// 0 with a primitive in out; 1 when neither method gives one; 2 when a called method threw.
// The hint is a kind number as F_JS_ToPrimitive takes it.
int JS_Object_DefaultValue(ZyObjectBase* object, RValue* out, int hint);
