// CInstance: one live copy of an object in a room; only the fields the variable access needs so far.
#pragma once
#include <cstdint>

#include "core/object_base.h"

class CObject;

enum CInstanceFlags : uint32_t {
    INSTANCE_FLAG_DESTROYED = 0x1,
    INSTANCE_FLAG_DEACTIVATED = 0x2,
    INSTANCE_FLAG_PERSISTENT = 0x40,
};

class CInstance : public ZyObjectBase {
public:
    // One slot per instance variable; joins the object's instance lists when addToObject is set.
    CInstance(float x, float y, int32_t id, int32_t objectIndex, bool addToObject);
    ~CInstance() override;
    CInstance(const CInstance&) = delete;
    CInstance& operator=(const CInstance&) = delete;

    CObject* m_object = nullptr;
    uint32_t m_instanceFlags = 0;
    int32_t i_id;
    int32_t i_objindex;
    float i_x;
    float i_y;
    // Links of the room's active list.
    CInstance* m_roomNext = nullptr;
    CInstance* m_roomPrevious = nullptr;
    // Links of the process-wide collection list (instance/collection_list.h).
    CInstance* m_collectNext = nullptr;
    CInstance* m_collectPrevious = nullptr;
};

// Neither destroyed nor deactivated.
inline bool CInstance_IsLive(const CInstance* instance)
{
    return (instance->m_instanceFlags & (INSTANCE_FLAG_DESTROYED | INSTANCE_FLAG_DEACTIVATED)) == 0;
}

inline bool CInstance_IsDestroyed(const CInstance* instance)
{
    return (instance->m_instanceFlags & INSTANCE_FLAG_DESTROYED) != 0;
}

// The instance behind an object of kind 1, else null.
inline CInstance* CInstance_From(ZyObjectBase* object)
{
    return object && object->m_objectKind == OBJECT_KIND_INSTANCE ? static_cast<CInstance*>(object) : nullptr;
}
