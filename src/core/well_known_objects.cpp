// The runtime's well-known object pointers.
#include "core/well_known_objects.h"

ZyObjectBase* g_JSObjectPrototype;
ZyObjectBase* g_JSFunctionPrototype;
ZyObjectBase* g_JSGlobalScope;
ZyObjectBase* g_GlobalObject;
int32_t g_JSLengthId = -1;
