// Emptying a collision queue front first, with the loads of the instances a few places on started
// meanwhile: both passes over the queues read scattered instance records and tree nodes.
#pragma once
#include <cstdint>

#include "instance/collision_queue.h"
#include "instance/instance.h"
#include "instance/rtree.h"

// Takes every instance out of the queue, front first, and gives each live one to visit with the place it
// had, once it is out (visit may queue it again, or queue others: they are taken next). The places ahead
// are known, so meanwhile loadInstance starts loading the instance 32 places on, then (once it has come)
// its leaf is loaded 16 places on and, with Levels above 1, each once the one below has come, the leaf's
// parent 8 places on and the grandparent 4 places on.
template <int32_t Levels, typename LoadInstance, typename Visit>
inline void InstanceQueue_Drain(InstanceQueue* queue, LoadInstance loadInstance, Visit visit)
{
    static_assert(Levels >= 1 && Levels <= 3);
    constexpr int32_t AHEAD[4] = {32, 16, 8, 4};
    while (queue->end > 0) {
        CInstance** entries = queue->entries;
        int32_t k = --queue->end;
        CInstance* instance = entries[k];
        while (queue->end > 0 && !entries[queue->end - 1])
            queue->end--;
        for (int32_t c = 0; c <= Levels; c++) {
            const CInstance* on = k >= AHEAD[c] ? entries[k - AHEAD[c]] : nullptr;
            if (!on)
                continue;
            if (c == 0)
                loadInstance(on);
            else if (c == 1)
                RTree_PrefetchLeaf(on);
            else if (c == 2)
                RTree_PrefetchParent(on);
            else
                RTree_PrefetchGrandparent(on);
        }
        instance->*queue->place = -1;
        queue->count--;
        if (CInstance_IsLive(instance))
            visit(instance, k);
    }
}
