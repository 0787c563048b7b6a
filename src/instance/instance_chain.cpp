// A room's instance lists: append, remove and insertion in depth order.
#include "instance/instance_chain.h"

#include "instance/instance.h"
#include "room/record/room.h"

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
    instance->m_roomNext = instance->m_roomPrevious = nullptr;
    chain->count--;
}

void InstanceChain_InsertByDepth(InstanceChain* chain, CInstance* instance)
{
    CInstance* after = chain->last;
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
}

bool InstanceChain_Holds(const InstanceChain* chain, const CInstance* instance)
{
    const CInstance* head = instance;
    while (head->m_roomPrevious)
        head = head->m_roomPrevious;
    return head == chain->first;
}
