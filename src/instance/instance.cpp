// CInstance construction: the variable slots and the object's instance lists.
#include "instance/instance.h"

#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "instance/object_table.h"
#include "script/code_variable.h"

CInstance::CInstance(float x, float y, int32_t id, int32_t objectIndex, bool addToObject)
    : ZyObjectBase(static_cast<uint32_t>(g_CodeVariables.instances.count), VALUE_UNSET),
      i_id(id), i_objindex(objectIndex), i_x(x), i_y(y)
{
    m_objectKind = OBJECT_KIND_INSTANCE;
    m_className = "[[Instance]]";
    if (m_slotCount) {
        m_slots = static_cast<RValue*>(
            MemoryManager::Alloc(sizeof(RValue) * m_slotCount, __FILE__, __LINE__, true));
        for (uint32_t i = 0; i < m_slotCount; i++)
            m_slots[i].kind = VALUE_UNSET;
    }
    m_object = Object_Data(objectIndex);
    if (addToObject && m_object)
        m_object->AddInstance(this);
}

CInstance::~CInstance()
{
    for (uint32_t i = 0; i < m_slotCount; i++)
        RValue_Release(&m_slots[i]);
    MemoryManager::Free(m_slots);
    m_slots = nullptr;
}
