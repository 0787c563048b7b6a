// The runtime's well-known object pointers.
#include "object/prototypes.h"

ZyObjectBase* g_JSObjectPrototype;
ZyObjectBase* g_JSFunctionPrototype;
ZyObjectBase* g_JSGlobalScope;
int32_t g_JSLengthId = -1;
