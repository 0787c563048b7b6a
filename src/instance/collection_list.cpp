// The collection list.
#include "instance/collection_list.h"

#include "instance/instance.h"

// Chains instances through link fields they carry themselves, so adding, moving and unlinking need
// no allocation and no search. An instance can therefore be in this list only once, and must be
// unlinked before its memory goes.
CollectionList g_CollectionList;

static void CollectionList_Unlink(CInstance* instance)
{
    CollectionList& list = g_CollectionList;
    if (instance->m_collectPrevious)
        instance->m_collectPrevious->m_collectNext = instance->m_collectNext;
    else
        list.head = instance->m_collectNext;
    if (instance->m_collectNext)
        instance->m_collectNext->m_collectPrevious = instance->m_collectPrevious;
    else
        list.tail = instance->m_collectPrevious;
    instance->m_collectNext = instance->m_collectPrevious = nullptr;
    list.count--;
}

void CollectionList_Add(CInstance* instance)
{
    CollectionList& list = g_CollectionList;
    if (list.tail == instance)
        return;
    // A null previous link means either the first entry or not in the list; comparing with the
    // head tells them apart.
    if (instance->m_collectPrevious || list.head == instance)
        CollectionList_Unlink(instance);
    instance->m_collectPrevious = list.tail;
    instance->m_collectNext = nullptr;
    if (list.tail)
        list.tail->m_collectNext = instance;
    else
        list.head = instance;
    list.tail = instance;
    list.count++;
}

void CollectionList_Remove(CInstance* instance)
{
    if (instance->m_collectPrevious || g_CollectionList.head == instance)
        CollectionList_Unlink(instance);
}

void CollectionList_Clear()
{
    CInstance* instance = g_CollectionList.head;
    while (instance) {
        // The next link is read before it is cleared, or the walk would stop after one instance.
        CInstance* next = instance->m_collectNext;
        instance->m_collectNext = instance->m_collectPrevious = nullptr;
        instance = next;
    }
    g_CollectionList = CollectionList{};
}
