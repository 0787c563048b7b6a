// Construction of CScriptRef, the method and function object.
#include "core/script_ref.h"

#include "core/gc_table.h"

CScriptRef::CScriptRef(uint32_t slotCount, int32_t defaultKind) : ZyObjectBase(slotCount, defaultKind)
{
    m_objectKind = OBJECT_KIND_SCRIPTREF;
    m_value = RValue{{0}, 0, VALUE_UNSET};
    m_boundSelf = RValue{{0}, 0, VALUE_UNSET};
    GC_RegisterNew(this);
}
