// The tree-update and collision-check queues, linked through nodes embedded in the instances.
#include "instance/collision_queue.h"

#include "instance/instance.h"
#include "instance/object.h"

InstanceQueue g_TreeUpdateQueue;
InstanceQueue g_CollisionCheckQueue;

void InstanceQueue_Remove(InstanceQueueNode* node)
{
    InstanceQueue* queue = node->list;
    if (!queue)
        return;
    if (node->previous)
        node->previous->next = node->next;
    else
        queue->first = node->next;
    if (node->next)
        node->next->previous = node->previous;
    else
        queue->last = node->previous;
    node->next = node->previous = nullptr;
    node->list = nullptr;
    queue->count--;
}

void InstanceQueue_PushFront(InstanceQueue* queue, InstanceQueueNode* node)
{
    InstanceQueue_Remove(node);
    node->previous = nullptr;
    node->next = queue->first;
    if (queue->first)
        queue->first->previous = node;
    else
        queue->last = node;
    queue->first = node;
    node->list = queue;
    queue->count++;
}

void InstanceQueue_Clear(InstanceQueue* queue)
{
    while (queue->first)
        InstanceQueue_Remove(queue->first);
}

void CInstance::QueueCollisionUpdate()
{
    if (!m_object)
        return;
    uint32_t objectFlags = m_object->m_flags;
    if (!(objectFlags & (OBJECT_COLLISION_EVENTS | OBJECT_TRACKED_IN_TREE)) && !(m_instanceFlags & INSTANCE_FLAG_SOLID))
        return;
    m_treeNode.instance = this;
    InstanceQueue_PushFront(&g_TreeUpdateQueue, &m_treeNode);
    if (objectFlags & OBJECT_COLLISION_EVENTS) {
        m_checkNode.instance = this;
        InstanceQueue_PushFront(&g_CollisionCheckQueue, &m_checkNode);
    }
}
