// The target instance list: an intrusive doubly linked list through the instances' own links.
#include "core/run_state.h"

// Keeps instances in a circular list whose links lie inside the instances, so adding and removing
// allocate nothing. The head doubles as the end marker of every walk, and a link's owner tells
// whether it is a member.
TargetLink g_TargetList = {&g_TargetList, &g_TargetList, nullptr};
int32_t g_TargetLinkOffset;

void TargetList_Clear()
{
    TargetLink* link = g_TargetList.next;
    while (link != &g_TargetList) {
        // TargetLink_Init points the link at itself, so the next one must be read first.
        TargetLink* next = link->next;
        TargetLink_Init(link);
        link = next;
    }
    g_TargetList.next = &g_TargetList;
    g_TargetList.previous = &g_TargetList;
}

bool TargetList_Append(CInstance* instance)
{
    TargetLink* link = TargetList_LinkOf(instance);
    bool present = link->owner == &g_TargetList;
    if (present) {
        link->previous->next = link->next;
        link->next->previous = link->previous;
    }
    // Read only after the unlinking above: re-adding the last member would otherwise find that
    // member here and link it to itself.
    TargetLink* last = g_TargetList.previous;
    link->previous = last;
    link->next = &g_TargetList;
    last->next = link;
    g_TargetList.previous = link;
    link->owner = &g_TargetList;
    return present;
}

int32_t TargetList_Count()
{
    int32_t count = 0;
    for (TargetLink* link = g_TargetList.next; link != &g_TargetList; link = link->next)
        count++;
    return count;
}

void TargetList_Remove(CInstance* instance)
{
    TargetLink* link = TargetList_LinkOf(instance);
    if (link->owner != &g_TargetList)
        return;
    link->previous->next = link->next;
    link->next->previous = link->previous;
    TargetLink_Init(link);
}
