// A small world for instance tests: objects made by name, a running room with its two lists, and
// instances created, linked and freed by the fixture.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "core/memory_manager.h"
#include "draw/draw_setup.h"
#include "instance/collision_queue.h"
#include "instance/collision_tree.h"
#include "instance/event_lists.h"
#include "instance/instance.h"
#include "instance/instance_chain.h"
#include "instance/instance_id_map.h"
#include "instance/object_table.h"
#include "instance/path_table.h"
#include "room_record/room.h"
#include "runner/pending_instances.h"
#include "runner/run_state.h"
#include "script/event.h"
#include "sprite/sprite_table.h"
#include "support/scoped_room.h"

// The queue's instances, front first.
inline std::vector<CInstance*> QueuedFrontFirst(const InstanceQueue& queue)
{
    std::vector<CInstance*> order;
    for (int32_t p = queue.head - 1; p >= queue.tail; p--)
        if (CInstance* instance = InstanceQueue_At(&queue, p))
            order.push_back(instance);
    return order;
}

class InstanceWorld : public ::testing::Test {
protected:
    void SetUp() override { g_RunRoom = &m_room; }
    void TearDown() override
    {
        for (CInstance* instance : m_instances)
            delete instance;
        m_instances.clear();
        // Freed above: the room must not clear them again when it goes.
        m_room.m_active = m_room.m_deactivated = InstanceChain{};
        PendingInstanceList_Clear(&Run_PendingActivations);
        PendingInstanceList_Clear(&Run_PendingObjectChanges);
        PendingInstanceList_Clear(&Run_PendingDepthChanges);
        RTree_Reset();
        RTree_AllInstances = false;
        InstanceIdMap_Clear();
        Object_FreeEventLists();
        Object_FreeAll();
        Path_FreeAll();
        Sprite_Free();
        g_RunRoom = nullptr;
        g_RoomLayerDepth = false;
        g_ActiveListStale = g_DeactivatedListStale = false;
    }

    // A new instance of the object in the id map and at the tail of the active list.
    CInstance* Add(int32_t object, float x = 0, float y = 0)
    {
        auto* instance = new CInstance(x, y, ++g_LastInstanceId, object, true);
        InstanceIdMap_Add(instance);
        InstanceChain_Append(&m_room.m_active, instance);
        m_instances.push_back(instance);
        return instance;
    }
    // A deactivated instance in the room's deactivated list and in no object list, as the room
    // leaves it after moving it.
    CInstance* AddDeactivated(int32_t object)
    {
        CInstance* instance = Add(object);
        instance->m_object->RemoveInstance(instance);
        InstanceChain_Remove(&m_room.m_active, instance);
        InstanceChain_Append(&m_room.m_deactivated, instance);
        instance->SetDeactivated(true);
        return instance;
    }
    // Takes the instance out of the room and deletes it now.
    void Destroy(CInstance* instance)
    {
        if (InstanceChain_Holds(&m_room.m_active, instance))
            InstanceChain_Remove(&m_room.m_active, instance);
        else if (InstanceChain_Holds(&m_room.m_deactivated, instance))
            InstanceChain_Remove(&m_room.m_deactivated, instance);
        InstanceIdMap_Remove(instance);
        std::erase(m_instances, instance);
        delete instance;
    }
    // A handler owned by `owner`, adopted by the table.
    CEvent* NewEvent(int32_t owner)
    {
        auto* event = static_cast<CEvent*>(MemoryManager::Alloc(sizeof(CEvent), __FILE__, __LINE__, true));
        Event_Init(event);
        event->owner = owner;
        Object_AdoptEvent(event);
        return event;
    }
    // A handler defined by the object itself.
    CEvent* Define(int32_t object, int32_t type, int32_t number)
    {
        CEvent* event = NewEvent(object);
        Object_Data(object)->SetEvent(type, number, event);
        return event;
    }

    ScopedRoom m_room;
    std::vector<CInstance*> m_instances;
};

// The instances of an object list, in order.
inline std::vector<CInstance*> ListOf(const CObjectInstanceList& list)
{
    std::vector<CInstance*> out;
    for (const CObjectInstanceNode* node = list.first; node; node = node->next)
        out.push_back(node->instance);
    return out;
}
