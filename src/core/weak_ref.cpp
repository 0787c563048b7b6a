// Construction of the weak-reference record.
#include "core/weak_ref.h"

#include "core/gc_table.h"
#include "core/rvalue.h"

CWeakRef::CWeakRef() : ZyObjectBase(0, VALUE_UNSET)
{
    m_objectKind = OBJECT_KIND_WEAKREF;
    m_className = "WeakRef";
    GC_RegisterNew(this);
}
