// The collision event pass: the tree brought up to date, a search for every queued instance forming
// candidate pairs, then the collision events of the pairs whose instances really meet.
#include "instance/collision_pass.h"

#include <algorithm>

#include "core/memory_manager.h"
#include "instance/collision_join.h"
#include "instance/collision_queue.h"
#include "instance/collision_queue_walk.h"
#include "instance/collision_tree.h"
#include "instance/instance.h"
#include "instance/instance_collision.h"
#include "instance/instance_setup.h"
#include "instance/object.h"
#include "script/event.h"
#include "instance/perform_event.h"
#include "instance/rtree.h"
#include "script/profiler.h"
#include "sprite/sprite_table.h"

CollisionCandidateList Collision_PairList;
int32_t g_CollisionPassNumber;

namespace {

constexpr int32_t PAIR_LIST_FIRST_CAPACITY = 32;

// The searchers of a pass by rank, null at ranks no live instance took, and the ranks of those set aside to
// search again; kept from pass to pass, so that a settled frame allocates nothing.
CInstance** s_searchers;
int32_t* s_setAside;
int32_t s_searcherCapacity;

void CollisionPass_AppendPair(CInstance* searching, CInstance* found)
{
    CollisionCandidateList& list = Collision_PairList;
    if (list.count == list.capacity) {
        int32_t capacity = list.capacity ? list.capacity * 2 : PAIR_LIST_FIRST_CAPACITY;
        size_t bytes = sizeof(CollisionCandidate) * size_t(capacity);
        list.pairs = static_cast<CollisionCandidate*>(list.pairs ? MemoryManager::ReAlloc(list.pairs, bytes, __FILE__, __LINE__)
                                                                 : MemoryManager::Alloc(bytes, __FILE__, __LINE__, false));
        list.capacity = capacity;
    }
    list.pairs[list.count++] = CollisionCandidate{searching, found};
}

bool Instance_IsAnimatedPrecise(const CInstance* instance)
{
    if (!(instance->m_instanceFlags & INSTANCE_FLAG_PRECISE))
        return false;
    const CSprite* sprite = instance->GetBoxSprite();
    return sprite && sprite->m_frameCount > 1;
}

void Instance_PrefetchMarkFields(const CInstance* instance)
{
    __builtin_prefetch(&instance->m_instanceFlags);
    __builtin_prefetch(&instance->i_bbox);
}

// The searchers of one pass as they are marked. A searcher's rank is its place in the check queue counted
// from the front: the queue's order, known before the queue is walked.
struct Marking {
    int32_t head;  // the check queue's when the pass began
    int32_t ranks;
    int32_t marked;
    int32_t setAside;
};

void Marking_Take(Marking* marking, CInstance* instance, int32_t place)
{
    int32_t rank = marking->head - 1 - place;
    // Precise instances with several frames search again next pass even when they stay put.
    if (Instance_IsAnimatedPrecise(instance))
        s_setAside[marking->setAside++] = rank;
    CollisionJoin_Mark(instance, rank, g_CollisionPassNumber);
    s_searchers[rank] = instance;
    marking->marked++;
}

// Every queued instance searches the tree with its box, all in one descent of the tree against itself.
void Collision_CollectCandidates()
{
    RTree* tree = g_InstanceTree;
    if (!tree) {
        // Nothing searches, yet the queue empties as after any pass: what waits for the tree is its
        // update queue, not a search by instances that may never move again.
        InstanceQueue_Clear(&g_CollisionCheckQueue);
        g_CollisionPassNumber++;
        return;
    }
    Marking marking{g_CollisionCheckQueue.head, g_CollisionCheckQueue.head - g_CollisionCheckQueue.tail, 0, 0};
    if (s_searcherCapacity < marking.ranks) {
        MemoryManager::Free(s_searchers);
        MemoryManager::Free(s_setAside);
        s_searchers = static_cast<CInstance**>(
            MemoryManager::Alloc(sizeof(CInstance*) * size_t(marking.ranks), __FILE__, __LINE__, false));
        s_setAside = static_cast<int32_t*>(
            MemoryManager::Alloc(sizeof(int32_t) * size_t(marking.ranks), __FILE__, __LINE__, false));
        s_searcherCapacity = marking.ranks;
    }
    std::fill(s_searchers, s_searchers + marking.ranks, nullptr);
    // An instance in both queues is marked once the tree holds its new box, while its record is at hand; the
    // tree does not move an entry's rectangle after that, so the mark stays true. It leaves the check queue
    // by its place alone, which the mark takes over: its slot is passed over below, its rank being taken.
    InstanceQueue* check = &g_CollisionCheckQueue;
    InstanceQueue_Drain(&g_TreeUpdateQueue, [&](CInstance* instance, int32_t) {
        RTree_UpdateInstance(instance);
        int32_t place = instance->m_checkPlace;
        if (place >= 0)
            Marking_Take(&marking, instance, place);
    });
    // Then the others, front first: instances that did not move. The queue is empty after.
    auto untaken = [&](int32_t place) -> CInstance* {
        bool left = place >= check->tail && !s_searchers[marking.head - 1 - place];
        return left ? InstanceQueue_At(check, place) : nullptr;
    };
    for (int32_t place = marking.head - 1; place >= check->tail; place--) {
        if (const CInstance* on = untaken(place - 32))
            Instance_PrefetchMarkFields(on);
        if (const CInstance* on = untaken(place - 16))
            Instance_PrefetchLeaf(on);
        CInstance* instance = untaken(place);
        if (!instance)
            continue;
        instance->m_checkPlace = -1;
        if (CInstance_IsLive(instance))
            Marking_Take(&marking, instance, place);
    }
    InstanceQueue_Forget(check);
    CInstance** searchers = s_searchers;
    if (marking.marked)
        CollisionJoin_Candidates(tree, searchers, marking.ranks, g_CollisionPassNumber, CollisionPass_AppendPair);
    g_CollisionPassNumber++;
    // Back in the order of the queue they came from, each at the front in turn.
    std::sort(s_setAside, s_setAside + marking.setAside);
    for (int32_t k = 0; k < marking.setAside; k++)
        InstanceQueue_PushFront(&g_CollisionCheckQueue, searchers[s_setAside[k]]);
}

void Instance_MoveBack(CInstance* instance)
{
    instance->SetPosition(instance->i_xprevious, instance->i_yprevious);
    if (instance->m_pathTimeline)
        instance->m_pathTimeline->pathPosition = instance->m_pathTimeline->pathPositionPrevious;
}

bool Pair_EitherSolid(const CInstance* a, const CInstance* b)
{
    return ((a->m_instanceFlags | b->m_instanceFlags) & INSTANCE_FLAG_SOLID) != 0;
}

void Collision_ProcessPair(CInstance* s, CInstance* f)
{
    if (!Collision_Instance(s, f, true, false))
        return;
    if ((s->m_instanceFlags | f->m_instanceFlags) & INSTANCE_FLAG_DEACTIVATED)
        return;
    // While they overlap, the pair is looked at again next step from f's side.
    if (f->m_object && (f->m_object->m_flags & OBJECT_COLLISION_EVENTS))
        InstanceQueue_PushFront(&g_CollisionCheckQueue, f);
    if (Pair_EitherSolid(s, f)) {
        Instance_MoveBack(s);
        Instance_MoveBack(f);
    }
    PerformEvent_Instance(s, f, EVENT_COLLISION, f->i_objindex);
    PerformEvent_Instance(f, s, EVENT_COLLISION, s->i_objindex);
    if (!Pair_EitherSolid(s, f))
        return;
    s->UpdatePath();
    f->UpdatePath();
    s->SetPosition(s->i_x + s->i_hspeed, s->i_y + s->i_vspeed);
    f->SetPosition(f->i_x + f->i_hspeed, f->i_y + f->i_vspeed);
    if (Collision_Instance(s, f, true, false)) {
        Instance_MoveBack(s);
        Instance_MoveBack(f);
    }
}

// Starts loading what testing a pair reads first of an instance: flags, skeleton and sprite; box and mask.
void Instance_PrefetchPairFields(const CInstance* instance)
{
    __builtin_prefetch(&instance->m_instanceFlags);
    __builtin_prefetch(&instance->i_bbox);
}

void Collision_Pass()
{
    Collision_PairList.count = 0;
    Collision_CollectCandidates();
    // The pairs' instances lie anywhere in memory: those of the pairs a few places on load meanwhile.
    constexpr int32_t PAIR_AHEAD = 4;
    for (int32_t i = 0; i < Collision_PairList.count; i++) {
        if (i + PAIR_AHEAD < Collision_PairList.count) {
            Instance_PrefetchPairFields(Collision_PairList.pairs[i + PAIR_AHEAD].searching);
            Instance_PrefetchPairFields(Collision_PairList.pairs[i + PAIR_AHEAD].found);
        }
        Collision_ProcessPair(Collision_PairList.pairs[i].searching, Collision_PairList.pairs[i].found);
    }
}

}  // namespace

void HandleCollision()
{
    struct Section {
        bool open = g_ProfilerActive;
        Section()
        {
            if (open)
                Profiler_Start(PROFILER_KIND_SECTION, PROFILER_SECTION_HANDLE_COLLISION);
        }
        ~Section()
        {
            if (open)
                Profiler_End();
        }
    } section;
    Collision_Pass();
}

void Collision_FreePairList()
{
    MemoryManager::Free(Collision_PairList.pairs);
    Collision_PairList = CollisionCandidateList{};
    MemoryManager::Free(s_searchers);
    MemoryManager::Free(s_setAside);
    s_searchers = nullptr;
    s_setAside = nullptr;
    s_searcherCapacity = 0;
    CollisionJoin_Free();
}
