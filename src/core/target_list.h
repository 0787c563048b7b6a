// The target instance list: instances a with-iteration names, once each, in order of last addition.
#pragma once
#include <cstdint>

class CInstance;

// Embedded in every instance. A link in no list points to itself both ways and has no owner.
struct TargetLink {
    TargetLink* next;
    TargetLink* previous;
    TargetLink* owner; // the list head, or null
};

// The head's next and previous are the first and last links; the empty list points at the head.
extern TargetLink g_TargetList;
// Distance of the link from the start of its instance.
extern int32_t g_TargetLinkOffset;

inline void TargetLink_Init(TargetLink* link)
{
    link->next = link;
    link->previous = link;
    link->owner = nullptr;
}

inline TargetLink* TargetList_LinkOf(CInstance* instance)
{
    return reinterpret_cast<TargetLink*>(reinterpret_cast<char*>(instance) + g_TargetLinkOffset);
}

inline CInstance* TargetList_InstanceOf(TargetLink* link)
{
    return reinterpret_cast<CInstance*>(reinterpret_cast<char*>(link) - g_TargetLinkOffset);
}

// Every member becomes self-linked without owner; the list becomes empty.
void TargetList_Clear();
// Moves the instance to the end; true when it was already in the list.
bool TargetList_Append(CInstance* instance);
int32_t TargetList_Count();
// Unlinks the instance when it is in the list.
void TargetList_Remove(CInstance* instance);
