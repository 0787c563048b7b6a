// A room's instance lists: append, remove and insertion in depth order.
#include "instance/instance_chain.h"

#include "core/memory_manager.h"
#include "instance/instance.h"
#include "room_record/room.h"

// Both links are overwritten, so the instance must not be linked in another chain at this point.
// Depth is ignored and i_sortdepth is left as it was.
void InstanceChain_Append(InstanceChain* chain, CInstance* instance)
{
    instance->m_roomNext = nullptr;
    instance->m_roomPrevious = chain->last;
    if (chain->last)
        chain->last->m_roomNext = instance;
    else
        chain->first = instance;
    chain->last = instance;
    chain->count++;
    chain->version++;
}

void InstanceChain_Remove(InstanceChain* chain, CInstance* instance)
{
    if (instance->m_roomPrevious)
        instance->m_roomPrevious->m_roomNext = instance->m_roomNext;
    else
        chain->first = instance->m_roomNext;
    if (instance->m_roomNext)
        instance->m_roomNext->m_roomPrevious = instance->m_roomPrevious;
    else
        chain->last = instance->m_roomPrevious;
    // Cleared links make the instance its own head, so InstanceChain_Holds no longer finds it in
    // the chain it has left.
    instance->m_roomNext = instance->m_roomPrevious = nullptr;
    chain->count--;
    chain->version++;
}

void InstanceChain_InsertByDepth(InstanceChain* chain, CInstance* instance)
{
    CInstance* after = chain->last;
    // Neighbours are compared by the depth they were inserted with, since their i_depth may have
    // changed since and would not match the order. Equal depths keep their order of insertion: a
    // 10 added to 0, 10, 10, 20 goes right after the second 10.
    while (after && after->i_sortdepth > instance->i_depth)
        after = after->m_roomPrevious;
    instance->m_roomPrevious = after;
    instance->m_roomNext = after ? after->m_roomNext : chain->first;
    if (instance->m_roomNext)
        instance->m_roomNext->m_roomPrevious = instance;
    else
        chain->last = instance;
    if (after)
        after->m_roomNext = instance;
    else
        chain->first = instance;
    instance->i_sortdepth = instance->i_depth;
    chain->count++;
    chain->version++;
}

// The walk goes back to the head, so the cost grows with the instance's place in its chain. The
// instance must not be null.
bool InstanceChain_Holds(const InstanceChain* chain, const CInstance* instance)
{
    const CInstance* head = instance;
    while (head->m_roomPrevious)
        head = head->m_roomPrevious;
    return head == chain->first;
}

void InstanceChain_Clear(InstanceChain* chain)
{
    chain->first = chain->last = nullptr;
    chain->count = 0;
    // Orders taken from the chain before it was emptied see the new version and are taken again.
    // The instances themselves keep their old links.
    chain->version++;
}

void InstanceOrder_Refresh(InstanceOrder* order, const InstanceChain* chain)
{
    // A chain reset to empty by assignment starts its version over: the ends tell such a chain apart.
    if (order->taken && order->version == chain->version && order->count == chain->count
        && (order->count == 0 || (order->items[0] == chain->first && order->items[order->count - 1] == chain->last)))
        return;
    if (chain->count > order->capacity) {
        int32_t capacity = order->capacity ? order->capacity : 64;
        // Capacity doubles from 64 until the chain fits, so 200 instances get room for 256.
        while (capacity < chain->count)
            capacity *= 2;
        // Nothing is copied from the old array, because the loop below fills the new one from the
        // chain.
        MemoryManager::Free(order->items);
        size_t bytes = sizeof(CInstance*) * size_t(capacity);
        order->items = static_cast<CInstance**>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, false));
        if (!order->items)
            MemoryManager::EndProcessForSize(bytes);
        order->capacity = capacity;
    }
    int32_t n = 0;
    // The walk is bounded by the capacity as well as by the links, and the stored count is the
    // number of instances actually written.
    for (CInstance* instance = chain->first; instance && n < order->capacity; instance = instance->m_roomNext)
        order->items[n++] = instance;
    order->count = n;
    order->version = chain->version;
    order->taken = true;
}

void InstanceOrder_Free(InstanceOrder* order)
{
    MemoryManager::Free(order->items);
    *order = InstanceOrder{};
}
