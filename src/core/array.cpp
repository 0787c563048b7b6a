// The current array owner and the array record's construction.
#include "core/array.h"

#include "core/rvalue.h"

int64_t g_CurrentArrayOwner;

RefDynamicArrayOfRValue::RefDynamicArrayOfRValue() : ZyObjectBase(0, VALUE_UNSET)
{
    m_objectKind = OBJECT_KIND_ARRAY;
}
