// Emptying a collision queue front first, with the loads of the instances a few places on started
// meanwhile: both passes over the queues read scattered instance records and tree nodes.
#pragma once
#include <cstdint>

#include "instance/collision_queue.h"
#include "instance/instance.h"
#include "instance/rtree.h"

// Takes every node off the queue, front first, and gives each live instance to visit once its node is off
// (visit may queue it again). Meanwhile loadInstance starts loading the instance 16 places on, then (once
// it has come) its leaf is loaded 8 places on and, with Levels above 1, each once the one below has come,
// the leaf's parent 4 places on and the grandparent 2 places on.
template <int32_t Levels, typename LoadInstance, typename Visit>
inline void InstanceQueue_Drain(InstanceQueue* queue, LoadInstance loadInstance, Visit visit)
{
    static_assert(Levels >= 1 && Levels <= 3);
    constexpr int32_t CURSORS = Levels + 1;
    constexpr int32_t AHEAD[4] = {16, 8, 4, 2};
    InstanceQueueNode* ahead[CURSORS];
    for (int32_t c = 0; c < CURSORS; c++) {
        ahead[c] = queue->first;
        for (int32_t k = 0; k < AHEAD[c] && ahead[c]; k++) {
            if (c == 0)
                loadInstance(ahead[c]->instance);
            ahead[c] = ahead[c]->next;
        }
    }
    while (InstanceQueueNode* node = queue->first) {
        CInstance* instance = node->instance;
        for (int32_t c = 0; c < CURSORS; c++) {
            if (!ahead[c])
                continue;
            const CInstance* on = ahead[c]->instance;
            if (c == 0)
                loadInstance(on);
            else if (c == 1)
                RTree_PrefetchLeaf(on);
            else if (c == 2)
                RTree_PrefetchParent(on);
            else
                RTree_PrefetchGrandparent(on);
            ahead[c] = ahead[c]->next;
        }
        InstanceQueue_Remove(node);
        if (CInstance_IsLive(instance))
            visit(instance, node);
    }
}
