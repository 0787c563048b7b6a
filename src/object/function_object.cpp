// Function-object test.
#include "object/function_object.h"

#include "core/object_base.h"

// Recognises function objects by object kind alone; null gives false.
bool JS_IsFunctionObject(const ZyObjectBase* object)
{
    return object && object->m_objectKind == OBJECT_KIND_SCRIPTREF;
}
