// The collision event pass: the tree brought up to date, a search for every queued instance forming
// candidate pairs, then the collision events of the pairs whose instances really meet.
#include "instance/collision_pass.h"

#include "core/memory_manager.h"
#include "instance/collision_queue.h"
#include "instance/collision_tree.h"
#include "instance/instance.h"
#include "instance/instance_collision.h"
#include "instance/object.h"
#include "instance/rtree.h"
#include "script/event.h"
#include "instance/perform_event.h"
#include "script/profiler.h"
#include "sprite/sprite_table.h"

CollisionCandidateList Collision_PairList;
int32_t g_CollisionPassNumber;

namespace {

constexpr int32_t PAIR_LIST_FIRST_CAPACITY = 32;

void PairList_Append(CInstance* searching, CInstance* found)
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

// Either object has a collision event, own or inherited, with the other's object.
bool Objects_HaveCollisionEvent(const CInstance* a, const CInstance* b)
{
    return (a->m_object && a->m_object->GetEvent(EVENT_COLLISION, b->i_objindex))
           || (b->m_object && b->m_object->GetEvent(EVENT_COLLISION, a->i_objindex));
}

// One instance's search, with the event answer for the object last met: a search meets few objects,
// most of them many times over.
struct CandidateSearch {
    CInstance* searching;
    const CObject* lastObject;
    int32_t lastIndex;
    bool lastAnswer;
};

// The candidate rule; the search always goes on.
bool Collision_Candidate(CInstance* found, void* data)
{
    auto* search = static_cast<CandidateSearch*>(data);
    CInstance* searching = search->searching;
    // An instance that searched already this pass found the searching one itself.
    if (found == searching || found->i_collisionstamp == g_CollisionPassNumber)
        return true;
    if (found->m_object != search->lastObject || found->i_objindex != search->lastIndex || search->lastIndex < 0) {
        search->lastObject = found->m_object;
        search->lastIndex = found->i_objindex;
        search->lastAnswer = Objects_HaveCollisionEvent(searching, found);
    }
    if (search->lastAnswer)
        PairList_Append(searching, found);
    return true;
}

bool Instance_IsAnimatedPrecise(const CInstance* instance)
{
    if (!(instance->m_instanceFlags & INSTANCE_FLAG_PRECISE))
        return false;
    const CSprite* sprite = instance->GetBoxSprite();
    return sprite && sprite->m_frameCount > 1;
}

// Every queued instance searches the tree with its box.
void Collision_CollectCandidates()
{
    RTree* tree = g_InstanceTree;
    if (!tree) {
        g_CollisionPassNumber++;
        return;
    }
    RTree_ProcessUpdates();
    // Precise instances with several frames search again next pass even when they stay put.
    InstanceQueue setAside{};
    while (InstanceQueueNode* node = g_CollisionCheckQueue.first) {
        CInstance* instance = node->instance;
        InstanceQueue_Remove(node);
        if (!CInstance_IsLive(instance))
            continue;
        const InstanceBox& box = instance->i_bbox;
        RTreeRect rect{box.left < box.right ? box.left : box.right, box.top < box.bottom ? box.top : box.bottom,
                       box.left < box.right ? box.right : box.left, box.top < box.bottom ? box.bottom : box.top};
        int32_t found = 0;
        CandidateSearch search{instance, nullptr, -1, false};
        RTree_Search(tree, tree->m_root, rect, &found, Collision_Candidate, &search);
        if (Instance_IsAnimatedPrecise(instance))
            InstanceQueue_PushFront(&setAside, node);
        instance->i_collisionstamp = g_CollisionPassNumber;
    }
    g_CollisionPassNumber++;
    // Back in the order they were set aside, each at the front in turn.
    while (InstanceQueueNode* node = setAside.last)
        InstanceQueue_PushFront(&g_CollisionCheckQueue, node);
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
        InstanceQueue_PushFront(&g_CollisionCheckQueue, &f->m_checkNode);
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

void Collision_Pass()
{
    Collision_PairList.count = 0;
    Collision_CollectCandidates();
    for (int32_t i = 0; i < Collision_PairList.count; i++)
        Collision_ProcessPair(Collision_PairList.pairs[i].searching, Collision_PairList.pairs[i].found);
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
}
