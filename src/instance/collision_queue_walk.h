// Emptying the tree-update queue front first, with the loads of the instances a few places on started
// meanwhile: the walks over the queues read scattered instance records and tree nodes.
#pragma once
#include <cstdint>

#include "instance/collision_queue.h"
#include "instance/instance.h"
#include "instance/rtree.h"

// The loads below are always inlined: to GCC a function that only reads and prefetches has no effects, and
// a call to one may be dropped whole.

// What bringing an instance's box into the tree reads lies on three cache lines of a large record:
// flags, position and sprite; scale and angle; the mask, the box and its leaf.
[[gnu::always_inline]] inline void Instance_PrefetchTreeUpdate(const CInstance* instance)
{
    __builtin_prefetch(&instance->m_instanceFlags);
    __builtin_prefetch(&instance->i_imagescalex);
    __builtin_prefetch(&instance->i_bbox);
}

// What taking a moved instance's entry out reads: its leaf and its entry there; a few steps later (once
// the leaf has come) the parent and the leaf's entry there; then the grandparent's entry for the parent,
// which the walk up gives the parent's new cover.
[[gnu::always_inline]] inline void Instance_PrefetchLeaf(const CInstance* instance)
{
    if (const RTreeNode* leaf = instance->m_treeLeaf) {
        __builtin_prefetch(leaf);
        __builtin_prefetch(&leaf->entries[instance->m_treeSlot]);
    }
}

[[gnu::always_inline]] inline void Instance_PrefetchParent(const CInstance* instance)
{
    const RTreeNode* leaf = instance->m_treeLeaf;
    if (leaf && leaf->parent) {
        __builtin_prefetch(leaf->parent);
        __builtin_prefetch(&leaf->parent->entries[leaf->indexInParent]);
    }
}

[[gnu::always_inline]] inline void Instance_PrefetchGrandparent(const CInstance* instance)
{
    const RTreeNode* leaf = instance->m_treeLeaf;
    const RTreeNode* parent = leaf ? leaf->parent : nullptr;
    if (parent && parent->parent)
        __builtin_prefetch(&parent->parent->entries[parent->indexInParent]);
}

// The instance the given number of places ahead of place p towards the tail, or null.
inline const CInstance* InstanceQueue_Ahead(const InstanceQueue* queue, int32_t p, int32_t ahead)
{
    return p - ahead >= queue->tail ? InstanceQueue_At(queue, p - ahead) : nullptr;
}

// Takes every instance out of the queue, front first, and gives each live one to visit with the place it
// had, once it is out (visit may queue it again, or queue others: they are taken next). The places ahead
// are known, so meanwhile the slots are loaded 64 places on and what bringing the box into the tree reads
// of the instance 32 places on; then, each once the one before has come, its leaf 16 places on, the leaf's
// parent 8 places on and the grandparent 4 places on.
template <typename Visit>
inline void InstanceQueue_Drain(InstanceQueue* queue, Visit visit)
{
    while (queue->head > queue->tail) {
        int32_t p = --queue->head;
        CInstance* instance = InstanceQueue_At(queue, p);
        while (queue->head > queue->tail && !InstanceQueue_At(queue, queue->head - 1))
            queue->head--;
        __builtin_prefetch(&queue->slots[(p - 64) & queue->mask]);
        if (const CInstance* on = InstanceQueue_Ahead(queue, p, 32))
            Instance_PrefetchTreeUpdate(on);
        if (const CInstance* on = InstanceQueue_Ahead(queue, p, 16))
            Instance_PrefetchLeaf(on);
        if (const CInstance* on = InstanceQueue_Ahead(queue, p, 8))
            Instance_PrefetchParent(on);
        if (const CInstance* on = InstanceQueue_Ahead(queue, p, 4))
            Instance_PrefetchGrandparent(on);
        instance->*queue->place = -1;
        queue->count--;
        if (queue->head == queue->tail)
            queue->head = queue->tail = 0;
        if (CInstance_IsLive(instance))
            visit(instance, p);
    }
}
