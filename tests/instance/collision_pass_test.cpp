// The collision event pass against an event log: candidates, pair order, events s then f, solid
// instances moved back, re-queued and animated instances, and the profiled sections.
#include "collision_world.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "instance/collision_pass.h"
#include "instance/instance_collision.h"
#include "instance/instance_setup.h"
#include "script/code_unit.h"
#include "script/event.h"
#include "script/link_record.h"
#include "script/profiler.h"

namespace {

struct LoggedEvent {
    CInstance* self;
    CInstance* other;
    int32_t handler;
    int32_t number;
    bool operator==(const LoggedEvent&) const = default;
};

std::ostream& operator<<(std::ostream& out, const LoggedEvent& e)
{
    return out << "{" << e.self->i_id << " with " << e.other->i_id << " by " << e.handler << " for " << e.number << "}";
}

constexpr int HANDLERS = 3;
std::vector<LoggedEvent> s_log;
std::function<void(CInstance*, CInstance*)> s_bodies[HANDLERS];

template <int N>
void Handler(CInstance* self, CInstance* other, RValue&, int, RValue**)
{
    s_log.push_back(LoggedEvent{self, other, N, g_EventNumber});
    if (s_bodies[N])
        s_bodies[N](self, other);
}

}  // namespace

class CollisionPass : public CollisionWorld {
public:
    void SetUp() override
    {
        CollisionWorld::SetUp();
        s_log.clear();
        m_functions[0] = GameFunctionEntry{"qsl_a_collides", Handler<0>, nullptr};
        m_functions[1] = GameFunctionEntry{"qsl_b_collides", Handler<1>, nullptr};
        m_functions[2] = GameFunctionEntry{"qsl_c_collides", Handler<2>, nullptr};
        m_record.gameFunctionCount = HANDLERS;
        m_record.gameFunctions = m_functions;
        LinkRecord_Install(&m_record);
        g_PendingRoomChange = ROOM_CHANGE_NONE;
        m_a = Object_Add("a");
        m_b = Object_Add("b");
        m_c = Object_Add("c");
        m_sprite = BoxSprite(SpriteBox{0, 0, 15, 15}, 0, 0);
        RTree_Reset();
    }
    void TearDown() override
    {
        for (auto& body : s_bodies)
            body = nullptr;
        CollisionWorld::TearDown();
        Collision_FreePairList();
        LinkRecord_Install(nullptr);
    }

    // owner's collision event with `with` runs handler n.
    void Collides(int32_t owner, int32_t with, int handler)
    {
        Define(owner, EVENT_COLLISION, with)->code = new CCode(handler, 0);
        Object_BuildEventLists();
    }
    // The three objects' events of the crowd cases: a with b, c with c, b with c.
    void CollideThreeWays()
    {
        Collides(m_a, m_b, 0);
        Collides(m_c, m_c, 2);
        Collides(m_b, m_c, 1);
    }
    // The crowd cases' repeatable numbers below a range, from their own seed.
    static uint32_t NextBelow(uint32_t* seed, uint32_t range)
    {
        *seed = *seed * 1103515245u + 12345u;
        return (*seed >> 8) % range;
    }
    // The instance enters the room as room start leaves it: box computed, in the tree, queued.
    CInstance* Enter(int32_t object, float x, float y, int32_t sprite = -1)
    {
        CInstance* i = Add(object, x, y);
        i->SetSpriteIndex(sprite < 0 ? m_sprite : sprite);
        RTree_AddInstance(i);
        return i;
    }
    // The instance with its sprite as the setters leave it: queued, the tree untouched.
    CInstance* Queued(int32_t object, float x, float y)
    {
        CInstance* i = Add(object, x, y);
        i->SetSpriteIndex(m_sprite);
        return i;
    }
    int32_t FullMaskSprite()
    {
        int32_t sprite = BoxSprite(SpriteBox{0, 0, 15, 15}, 0, 0);
        const char* r = "################";
        DrawMask(sprite, {r, r, r, r, r, r, r, r, r, r, r, r, r, r, r, r});
        return sprite;
    }
    // One step as the run loop makes it: previous positions, motion, then the pass.
    void Step()
    {
        for (CInstance* i : m_instances) {
            i->i_xprevious = i->i_x;
            i->i_yprevious = i->i_y;
        }
        for (CInstance* i : m_instances)
            if (i->i_hspeed != 0 || i->i_vspeed != 0)
                i->SetPosition(i->i_x + i->i_hspeed, i->i_y + i->i_vspeed);
        HandleCollision();
    }

    CompiledCodeLinkRecord m_record{};
    GameFunctionEntry m_functions[HANDLERS];
    int32_t m_a = -1, m_b = -1, m_c = -1;
    int32_t m_sprite = -1;
};

TEST_F(CollisionPass, CandidatesAreFormedOncePerPairAndNeedAnEvent)
{
    Collides(m_a, m_b, 0);
    CInstance* a = Enter(m_a, 0, 0);
    CInstance* b = Enter(m_b, 8, 0);
    Object_Data(m_c)->m_flags |= OBJECT_TRACKED_IN_TREE;
    Enter(m_c, 4, 0);  // in the tree over both, but no event joins c to anything
    HandleCollision();
    // Both a and b searched; the second to search skips the first, which found it already.
    ASSERT_EQ(Collision_PairList.count, 1);
    EXPECT_EQ(Collision_PairList.pairs[0].found, Collision_PairList.pairs[0].searching == a ? b : a);
    EXPECT_EQ(a->i_collisionstamp, b->i_collisionstamp);
    EXPECT_EQ(s_log.size(), 1u);
}

TEST_F(CollisionPass, EventsRunSelfThenFoundWithTheOthersObject)
{
    Collides(m_a, m_b, 0);
    Collides(m_b, m_a, 1);
    CInstance* b = Enter(m_b, 100, 0);
    CInstance* a = Enter(m_a, 0, 0);
    a->SetHSpeed(90);
    Step();
    // a moved last, so it is first in the queue and searches: s = a, f = b.
    EXPECT_EQ(s_log, (std::vector<LoggedEvent>{{a, b, 0, m_b}, {b, a, 1, m_a}}));
    // b has collision events: it is back at the front of the check queue for the next step.
    ASSERT_FALSE(QueuedFrontFirst(g_CollisionCheckQueue).empty());
    EXPECT_EQ(QueuedFrontFirst(g_CollisionCheckQueue).front(), b);
}

TEST_F(CollisionPass, EdgeCasesOfThePass)
{
    struct Scenario {
        const char* what;
        std::function<void(CollisionPass*)> run;
    };
    const Scenario scenarios[] = {
        {"only A has an event with B, and B moves into A",
         [](CollisionPass* t) {
             t->Collides(t->m_a, t->m_b, 0);
             CInstance* a = t->Enter(t->m_a, 100, 0);
             CInstance* b = t->Enter(t->m_b, 0, 0);
             b->SetHSpeed(90);
             t->Step();
             EXPECT_EQ(s_log, (std::vector<LoggedEvent>{{a, b, 0, t->m_b}}));
         }},
        {"a pair that never moves fires every step",
         [](CollisionPass* t) {
             t->Collides(t->m_a, t->m_b, 0);
             t->Enter(t->m_a, 0, 0);
             t->Enter(t->m_b, 10, 0);
             for (int k = 0; k < 3; k++)
                 t->Step();
             EXPECT_EQ(s_log.size(), 3u);
         }},
        {"a solid pair ends the step at its previous positions",
         [](CollisionPass* t) {
             t->Collides(t->m_a, t->m_b, 0);
             CInstance* a = t->Enter(t->m_a, 0, 0);
             CInstance* b = t->Enter(t->m_b, 20, 0);
             b->m_instanceFlags |= INSTANCE_FLAG_SOLID;
             a->SetHSpeed(4);
             InstancePathState* path = a->GetPathState();
             t->Step();
             EXPECT_TRUE(s_log.empty());
             path->pathPosition = 0.5f;
             path->pathPositionPrevious = 0.25f;
             t->Step();
             ASSERT_EQ(s_log.size(), 1u);
             EXPECT_EQ(a->i_x, 4);
             EXPECT_EQ(b->i_x, 20);
             EXPECT_EQ(path->pathPosition, 0.25f);
         }},
        {"a precise solid pair that bounces apart keeps its new place",
         [](CollisionPass* t) {
             t->Collides(t->m_a, t->m_b, 0);
             s_bodies[0] = [](CInstance* self, CInstance*) { self->SetHSpeed(-4); };
             int32_t solid = t->FullMaskSprite();
             CInstance* a = t->Enter(t->m_a, 4, 0, solid);
             CInstance* b = t->Enter(t->m_b, 20, 0, solid);
             b->m_instanceFlags |= INSTANCE_FLAG_SOLID;
             a->SetHSpeed(4);
             t->Step();
             ASSERT_EQ(s_log.size(), 1u);
             // Moved back to 4, then along its new motion; the masks at the new place no longer meet.
             EXPECT_EQ(a->i_x, 0);
             EXPECT_EQ(b->i_x, 20);
         }},
        {"a solid pair whose boxes still meet after the events ends at its previous positions",
         [](CollisionPass* t) {
             t->Collides(t->m_a, t->m_b, 0);
             s_bodies[0] = [](CInstance* self, CInstance*) { self->SetHSpeed(-4); };
             CInstance* a = t->Enter(t->m_a, 4, 0);
             CInstance* b = t->Enter(t->m_b, 20, 0);
             b->m_instanceFlags |= INSTANCE_FLAG_SOLID;
             a->SetHSpeed(4);
             t->Step();
             ASSERT_EQ(s_log.size(), 1u);
             // The test after the advance takes the boxes as they were: still meeting, back to 4.
             EXPECT_EQ(a->i_x, 4);
         }},
        {"an instance destroyed by the first event of a pair is in no later pair",
         [](CollisionPass* t) {
             t->Collides(t->m_b, t->m_a, 1);
             s_bodies[1] = [](CInstance*, CInstance* other) { other->m_instanceFlags |= INSTANCE_FLAG_DESTROYED; };
             CInstance* first = t->Enter(t->m_b, 0, 0);
             CInstance* second = t->Enter(t->m_b, 0, 20);
             CInstance* a = t->Enter(t->m_a, 0, 10);  // last queued: it searches first and finds both
             t->Step();
             ASSERT_EQ(Collision_PairList.count, 2);
             ASSERT_EQ(s_log.size(), 1u);
             EXPECT_EQ(s_log[0].other, a);
             EXPECT_TRUE(s_log[0].self == first || s_log[0].self == second);
         }},
        {"a pass with no tree yet empties the check queue; the boxes wait for the tree to be brought up to date",
         [](CollisionPass* t) {
             t->Collides(t->m_a, t->m_b, 0);
             t->Collides(t->m_b, t->m_a, 1);
             RTree_Free();
             CInstance* a = t->Queued(t->m_a, 0, 0);
             CInstance* b = t->Queued(t->m_b, 8, 0);
             ASSERT_EQ(g_InstanceTree, nullptr);
             ASSERT_EQ(g_CollisionCheckQueue.count, 2);
             HandleCollision();
             EXPECT_EQ(g_CollisionCheckQueue.count, 0);
             EXPECT_EQ(g_TreeUpdateQueue.count, 2);
             RTree_Get();  // as a query makes it
             HandleCollision();
             EXPECT_TRUE(s_log.empty()) << "neither moved since the pass that had no tree";
             EXPECT_EQ(g_TreeUpdateQueue.count, 0);
             a->SetPosition(1, 0);
             HandleCollision();
             EXPECT_EQ(s_log, (std::vector<LoggedEvent>{{a, b, 0, t->m_b}, {b, a, 1, t->m_a}}));
         }},
        {"an instance deactivated by an earlier pair is in no later pair",
         [](CollisionPass* t) {
             t->Collides(t->m_a, t->m_b, 0);
             t->Enter(t->m_b, 0, 0);
             CInstance* second = t->Enter(t->m_b, 0, 20);
             s_bodies[0] = [second](CInstance* self, CInstance* other) {
                 if (self != second && other != second)
                     second->SetDeactivated(true);
             };
             t->Enter(t->m_a, 0, 10);
             t->Step();
             EXPECT_EQ(s_log.size(), 1u);
         }},
    };
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.what);
        TearDown();
        m_room.m_active = InstanceChain{};
        m_room.m_deactivated = InstanceChain{};
        SetUp();
        s.run(this);
    }
}

TEST_F(CollisionPass, AnimatedPreciseInstancesSearchAgainWithoutMoving)
{
    Collides(m_a, m_b, 0);
    // Two frames: frame 0 empty, frame 1 solid; stored one after the other.
    int32_t animated = BoxSprite(SpriteBox{0, 0, 15, 15}, 0, 0, 16, 16, 2, true);
    static std::vector<uint8_t> packed(2 * 16 * 16 / 8, 0);
    std::fill(packed.begin() + 32, packed.end(), uint8_t(0xFF));
    Sprite_Data(animated)->m_storedMasks = packed.data();
    Sprite_Data(animated)->m_storedMaskCount = 2;
    CInstance* a = Enter(m_a, 0, 0, animated);
    Enter(m_b, 8, 0);
    Step();
    EXPECT_TRUE(s_log.empty());  // the boxes overlap, the empty frame does not
    EXPECT_EQ(QueuedFrontFirst(g_CollisionCheckQueue), std::vector<CInstance*>{a});
    a->SetImageIndex(1);
    Step();
    EXPECT_EQ(s_log.size(), 1u);

    // A single-frame precise instance is not set aside.
    Sprite_Data(animated)->m_frameCount = 1;
    RTree_Reset();
    CInstance* still = Enter(m_a, 200, 200, animated);
    Step();
    EXPECT_EQ(g_CollisionCheckQueue.count, 0);
    EXPECT_NE(still->i_collisionstamp, -1);
}

TEST_F(CollisionPass, SectionsAreProfiledOnlyWhileTheProfilerIsActive)
{
    Collides(m_a, m_b, 0);
    CInstance* a = Enter(m_a, 0, 0);
    Enter(m_b, 8, 0);
    a->SetPosition(1, 0);
    Profiler_Init(nullptr, 0);
    Profiler_SetEnabled(true);
    Profiler_BeginFrame();
    ASSERT_TRUE(g_ProfilerActive);
    HandleCollision();
    std::set<uint32_t> keys;
    for (int32_t n = 1; n < g_Profiler.nodeCount; n++)
        keys.insert(g_Profiler.nodes[n].key);
    for (int32_t section : {PROFILER_SECTION_HANDLE_COLLISION, PROFILER_SECTION_COLLISION_INSTANCE,
                            PROFILER_SECTION_COMPUTE_BOUNDING_BOX})
        EXPECT_EQ(keys.count(Profiler_Key(PROFILER_KIND_SECTION, section)), 1u) << section;
    EXPECT_EQ(g_Profiler.currentNode, 0);
    EXPECT_EQ(g_Profiler.sampleCount, 0);
    Profiler_EndFrame();
    Profiler_SetEnabled(false);
    ASSERT_FALSE(g_ProfilerActive);
    int32_t nodes = g_Profiler.nodeCount;
    a->SetPosition(2, 0);
    HandleCollision();
    EXPECT_EQ(g_Profiler.nodeCount, nodes);
    EXPECT_EQ(g_Profiler.sampleCount, 0);
    Profiler_Free();
}

// The pairs one search of the tree per instance would form, taking the instances in the given order and
// skipping those not live, each search's finds in the tree's order: what the pass's single descent must
// reproduce for the check queue's order. (No instance carries the number of a pass not yet begun.)
static std::vector<std::pair<int32_t, int32_t>> SearchInOrder(const std::vector<CInstance*>& order)
{
    struct Search {
        CInstance* searching;
        std::set<CInstance*> searched;
        std::vector<std::pair<int32_t, int32_t>> pairs;
    } search;
    auto visit = [](CInstance* found, void* data) {
        auto* s = static_cast<Search*>(data);
        CInstance* searching = s->searching;
        if (found == searching || s->searched.count(found))
            return true;
        if (searching->m_object->GetEvent(EVENT_COLLISION, found->i_objindex)
            || found->m_object->GetEvent(EVENT_COLLISION, searching->i_objindex))
            s->pairs.push_back({searching->i_id, found->i_id});
        return true;
    };
    for (CInstance* instance : order) {
        if (!CInstance_IsLive(instance))
            continue;
        const InstanceBox& b = instance->i_bbox;
        RTreeRect rect{std::min(b.left, b.right), std::min(b.top, b.bottom), std::max(b.left, b.right),
                       std::max(b.top, b.bottom)};
        search.searching = instance;
        int32_t found = 0;
        RTree_Search(g_InstanceTree, g_InstanceTree->m_root, rect, &found, visit, &search);
        search.searched.insert(instance);
    }
    return search.pairs;
}

// For a tree already brought up to date: the check queue as it stands.
static std::vector<std::pair<int32_t, int32_t>> SearchPerInstance()
{
    return SearchInOrder(QueuedFrontFirst(g_CollisionCheckQueue));
}

// The pass's candidate pairs as ids, searching instance first.
static std::vector<std::pair<int32_t, int32_t>> PassPairs()
{
    std::vector<std::pair<int32_t, int32_t>> pairs;
    for (int32_t k = 0; k < Collision_PairList.count; k++)
        pairs.push_back({Collision_PairList.pairs[k].searching->i_id, Collision_PairList.pairs[k].found->i_id});
    return pairs;
}

// A crowd in a deep tree, some moving, some resting out of the queue, one deactivated, and each step
// one whose box changed after the tree last saw it (its leaf entry no longer matches its box).
TEST_F(CollisionPass, CandidatesComeInTheOrderOfOneSearchPerQueuedInstance)
{
    CollideThreeWays();
    const int32_t objects[] = {m_a, m_b, m_c};
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % range;
    };
    for (int32_t k = 0; k < 90; k++) {
        CInstance* i = Enter(objects[k % 3], float(next(160)), float(next(160)));
        if (k % 4) {
            i->SetSpeed(float(1 + next(3)));
            i->SetDirection(float(next(360)));
        }
    }
    m_instances[7]->SetDeactivated(true);
    size_t compared = 0;
    for (int32_t step = 0; step < 6; step++) {
        for (CInstance* i : m_instances) {
            i->i_xprevious = i->i_x;
            i->i_yprevious = i->i_y;
            if (i->i_hspeed != 0 || i->i_vspeed != 0)
                i->SetPosition(i->i_x + i->i_hspeed, i->i_y + i->i_vspeed);
        }
        CInstance* stale = m_instances[size_t(3 + 5 * step)];
        stale->SetPosition(stale->i_x + 5, stale->i_y + 4);
        stale->Compute_BoundingBox(false);
        RTree_ProcessUpdates();
        ASSERT_GE(g_InstanceTree->m_root->level, 2) << "a tree of several levels";
        std::vector<std::pair<int32_t, int32_t>> expected = SearchPerInstance();
        HandleCollision();
        std::vector<std::pair<int32_t, int32_t>> got = PassPairs();
        EXPECT_EQ(got, expected) << "step " << step;
        compared += expected.size();
    }
    EXPECT_GT(compared, 60u) << "enough pairs to show the order";
}

// Boxes at the ends of the coordinate range (saturated from far positions) and across zero, in a tree of
// several levels: the descent's overlap tests agree with one search per instance there too.
TEST_F(CollisionPass, BoxesAtTheEndsOfTheRangePairAsOneSearchPerInstance)
{
    Collides(m_a, m_b, 0);
    // Each place twice, one box of a and one of b: the boxes of a place overlap.
    const float far = 1e12f, edge = 2147483520.0f, least = -2147483648.0f;
    const float places[][2] = {{far, far},   {-far, -far}, {far, -far},    {-far, far},  {far, 0},
                               {0, -far},    {edge, edge}, {least, least}, {edge, 0},    {-8, -8},
                               {0, 0},       {-15, 5}};
    for (const auto& place : places) {
        Enter(m_a, place[0], place[1]);
        Enter(m_b, place[0], place[1]);
    }
    RTree_ProcessUpdates();
    ASSERT_GE(g_InstanceTree->m_root->level, 1) << "a tree of several levels";
    std::vector<std::pair<int32_t, int32_t>> expected = SearchPerInstance();
    HandleCollision();
    std::vector<std::pair<int32_t, int32_t>> got = PassPairs();
    EXPECT_EQ(got, expected);
    EXPECT_GE(expected.size(), std::size(places)) << "every place's pair, and more across zero";
}

// A few hundred boxes of two shapes wander for many steps while some leave and others arrive; each
// step one box moves and is then destroyed before the pass, another is marked for destruction after
// moving. The pass forms what one search per queued instance forms, and never pairs a box that left.
TEST_F(CollisionPass, AChangingCrowdPairsAsOneSearchPerInstanceOverManySteps)
{
    CollideThreeWays();
    const int32_t objects[] = {m_a, m_b, m_c};
    const int32_t sprites[] = {m_sprite, BoxSprite(SpriteBox{0, 0, 39, 7}, 20, 4, 40, 8)};
    uint32_t seed = 2026;
    auto next = [&seed](uint32_t range) { return NextBelow(&seed, range); };
    auto arrive = [&](int32_t k) {
        CInstance* i = Enter(objects[k % 3], float(next(400)), float(next(400)), sprites[k % 2]);
        i->SetSpeed(float(1 + next(4)));
        i->SetDirection(float(next(360)));
        return i;
    };
    for (int32_t k = 0; k < 300; k++)
        arrive(k);
    size_t compared = 0;
    for (int32_t step = 0; step < 40; step++) {
        for (CInstance* i : m_instances) {
            i->i_xprevious = i->i_x;
            i->i_yprevious = i->i_y;
            i->SetPosition(float((int32_t(i->i_x + i->i_hspeed) + 400) % 400), float((int32_t(i->i_y + i->i_vspeed) + 400) % 400));
        }
        CInstance* leaving = m_instances[next(uint32_t(m_instances.size()))];
        int32_t gone = leaving->i_id;
        leaving->SetPosition(leaving->i_x + 30, leaving->i_y);
        Destroy(leaving);
        CInstance* marked = m_instances[next(uint32_t(m_instances.size()))];
        marked->SetPosition(marked->i_x, marked->i_y + 30);
        marked->m_instanceFlags |= INSTANCE_FLAG_DESTROYED;
        arrive(step);
        RTree_ProcessUpdates();
        ASSERT_GE(g_InstanceTree->m_root->level, 3) << "a tree of several levels";
        std::vector<std::pair<int32_t, int32_t>> expected = SearchPerInstance();
        HandleCollision();
        std::vector<std::pair<int32_t, int32_t>> got;
        for (int32_t k = 0; k < Collision_PairList.count; k++) {
            got.push_back({Collision_PairList.pairs[k].searching->i_id, Collision_PairList.pairs[k].found->i_id});
            EXPECT_NE(got.back().first, gone);
            EXPECT_NE(got.back().second, gone);
            EXPECT_NE(Collision_PairList.pairs[k].searching, marked);
        }
        ASSERT_EQ(got, expected) << "step " << step;
        compared += expected.size();
        Destroy(marked);
    }
    EXPECT_GT(compared, 400u) << "enough pairs to show the order";
}

// The pass brings the tree up to date and marks the searchers in one walk, taking each instance's rank
// from its place in the check queue: here the two queues hold their instances in different orders, with
// holes (instances moved twice, destroyed, queued again by the pairs of the last step), with instances
// that are not live (deactivated, or marked for destruction) and with a searcher set aside that does not
// move; one step switches rooms with everything queued. Each step the pass forms what one search per
// instance in the check queue's order forms on the tree it joined, and leaves queued only what it put back.
TEST_F(CollisionPass, TwoQueuesInTheirOwnOrdersWithHolesPairAsOneSearchPerCheckedInstance)
{
    Collides(m_a, m_b, 0);
    Collides(m_c, m_c, 2);
    Collides(m_b, m_c, 1);
    const int32_t objects[] = {m_a, m_b, m_c};
    const int32_t sprites[] = {m_sprite, BoxSprite(SpriteBox{0, 0, 23, 11}, 12, 6, 24, 12)};
    uint32_t seed = 4242;
    auto next = [&seed](uint32_t range) { return NextBelow(&seed, range); };
    auto arrive = [&](int32_t k) { return Enter(objects[k % 3], float(next(300)), float(next(300)), sprites[k % 2]); };
    for (int32_t k = 0; k < 240; k++)
        arrive(k);
    // Two frames, both solid: it meets whatever its box meets, and searches again every pass unmoved.
    int32_t animated = BoxSprite(SpriteBox{0, 0, 15, 15}, 0, 0, 16, 16, 2, true);
    static std::vector<uint8_t> packed(2 * 16 * 16 / 8, uint8_t(0xFF));
    Sprite_Data(animated)->m_storedMasks = packed.data();
    Sprite_Data(animated)->m_storedMaskCount = 2;
    CInstance* still = Enter(m_a, 150, 150, animated);
    CInstance* deactivated = nullptr;
    size_t compared = 0;
    int32_t stepsWithBoth = 0, stepsWithCheckOnly = 0;
    for (int32_t step = 0; step < 30; step++) {
        if (deactivated)
            deactivated->SetDeactivated(false);
        // As the events of the last pass's pairs may leave them: a few boxes moved, then a few that did not
        // move queued for checking again, so that the queues' orders differ.
        std::vector<CInstance*> moving, resting;
        for (CInstance* i : m_instances)
            (i != still && next(3) ? moving : resting).push_back(i);
        for (int32_t k = 0; k < 5; k++) {
            CInstance* i = moving[next(uint32_t(moving.size()))];
            i->SetPosition(i->i_x, float(int32_t(i->i_y + 299) % 300));
        }
        for (int32_t k = 0; k < 5; k++)
            InstanceQueue_PushFront(&g_CollisionCheckQueue, resting[next(uint32_t(resting.size()))]);
        for (size_t k = moving.size(); k > 1; k--)
            std::swap(moving[k - 1], moving[next(uint32_t(k))]);
        for (CInstance* i : moving)
            i->SetPosition(float(int32_t(i->i_x + float(next(7)) - 3 + 300) % 300), i->i_y);
        for (size_t k = 3; k < moving.size(); k += 4)
            moving[k]->SetPosition(moving[k]->i_x, float(int32_t(moving[k]->i_y + 5) % 300));
        Destroy(moving[0]);
        CInstance* marked = moving[1];
        marked->m_instanceFlags |= INSTANCE_FLAG_DESTROYED;
        deactivated = moving[2];
        deactivated->SetDeactivated(true);
        arrive(step);
        if (step == 15) {
            RTree_Reset();
            RTree_Rebuild(false);
        }
        std::vector<CInstance*> order = QueuedFrontFirst(g_CollisionCheckQueue);
        int32_t both = 0;
        for (CInstance* i : order)
            both += InstanceQueue_Holds(&g_TreeUpdateQueue, i) && CInstance_IsLive(i);
        stepsWithBoth += both > 0;
        stepsWithCheckOnly += both < int32_t(order.size()) - 2;
        int32_t pass = g_CollisionPassNumber;
        HandleCollision();
        // The events change nothing the tree holds: the tree the pass joined is the tree searched now.
        std::vector<std::pair<int32_t, int32_t>> expected = SearchInOrder(order);
        ASSERT_EQ(PassPairs(), expected) << "step " << step;
        compared += expected.size();
        EXPECT_EQ(g_TreeUpdateQueue.count, 0);
        std::set<CInstance*> putBack{still};
        for (int32_t k = 0; k < Collision_PairList.count; k++)
            if (Collision_PairList.pairs[k].found->m_object->m_flags & OBJECT_COLLISION_EVENTS)
                putBack.insert(Collision_PairList.pairs[k].found);
        std::vector<CInstance*> left = QueuedFrontFirst(g_CollisionCheckQueue);
        for (CInstance* i : left)
            EXPECT_TRUE(putBack.count(i)) << "step " << step << ": " << i->i_id << " left queued";
        for (CInstance* i : m_instances) {
            bool queued = std::find(left.begin(), left.end(), i) != left.end();
            EXPECT_EQ(InstanceQueue_Holds(&g_CollisionCheckQueue, i), queued) << "step " << step << ": " << i->i_id;
            EXPECT_FALSE(InstanceQueue_Holds(&g_TreeUpdateQueue, i)) << "step " << step << ": " << i->i_id;
        }
        EXPECT_NE(std::find(left.begin(), left.end(), still), left.end()) << "step " << step;
        for (CInstance* i : order)
            EXPECT_EQ(i->i_collisionstamp == pass, CInstance_IsLive(i)) << "step " << step << ": " << i->i_id;
        Destroy(marked);
    }
    EXPECT_GT(compared, 300u) << "enough pairs to show the order";
    EXPECT_EQ(stepsWithBoth, 30) << "instances in both queues every step";
    EXPECT_GT(stepsWithCheckOnly, 20) << "live instances only in the check queue most steps";
}

static RTreeRect Box_Rect(const InstanceBox& b)
{
    return RTreeRect{std::min(b.left, b.right), std::min(b.top, b.bottom), std::max(b.left, b.right),
                     std::max(b.top, b.bottom)};
}

// A tree of its own, changed only through the tree's Insert and Remove: a box that changed leaves the tree
// and goes in again from the root. Its entries are bare stand-ins of the room's instances, since an
// instance is in one tree at a time; declared after them, it goes first.
struct ReinsertedTree {
    RTree* tree = new RTree(RTREE_NODES_PER_BLOCK);
    std::map<CInstance*, CInstance*> standIn;
    std::map<const CInstance*, CInstance*> real;
    std::map<CInstance*, RTreeRect> rect;
    ReinsertedTree() = default;
    ReinsertedTree(const ReinsertedTree&) = delete;
    ReinsertedTree& operator=(const ReinsertedTree&) = delete;
    ~ReinsertedTree()
    {
        delete tree;
        for (const auto& entry : standIn)
            Instance_Delete(entry.second);
    }
    // The instance's box as it is now: nothing when unchanged, else out and in again.
    void Update(CInstance* instance)
    {
        RTreeRect now = Box_Rect(instance->i_bbox);
        CInstance*& key = standIn[instance];
        if (key) {
            if (RTreeRect_Equal(rect[instance], now))
                return;
            ASSERT_TRUE(tree->Remove(key));
        } else {
            key = new CInstance(0, 0, instance->i_id, -1, false);
            real[key] = instance;
        }
        ASSERT_TRUE(tree->Insert(now, key, 0));
        rect[instance] = now;
    }
};

// Every leaf entry of the tree in depth-first order as {instance, rectangle}, the stand-ins named by
// the instances they stand for.
static void Tree_Entries(const RTreeNode* node, const ReinsertedTree* of,
                         std::vector<std::pair<CInstance*, RTreeRect>>* entries)
{
    for (int32_t i = 0; i < node->count; i++) {
        if (node->level > 0) {
            Tree_Entries(node->entries[i].child, of, entries);
            continue;
        }
        CInstance* instance = node->entries[i].instance;
        entries->push_back({of ? of->real.at(instance) : instance, node->entries[i].rect});
    }
}

// Random rooms, stepped as the run loop steps them. The room's tree has the shape of a tree whose moved
// boxes were each removed and inserted again from the root, in the tree-update queue's order; the events
// of each pass are those of one search per queued instance, front first, each looking at every leaf of
// that tree in depth-first order (no pruning by the inner rectangles) and skipping itself and those that
// searched already; each pair met gives the searcher's event with the found one's object, then the found
// one's with the searcher's.
TEST_F(CollisionPass, EventsComeInTheOrderOfABruteForceSearchPerQueuedInstance)
{
    struct Room {
        uint32_t seed;
        int32_t instances;
        uint32_t size;
        uint32_t maxSpeed;  // 0: nothing moves but what the pairs queue again
        int32_t steps;
    };
    const Room rooms[] = {
        {7, 40, 80, 3, 6},      // crowded: most boxes meet several others
        {99, 200, 600, 5, 8},   // sparse and deep
        {2027, 120, 200, 0, 4}, // at rest: only the first pass and the pairs' re-queued side search
        {31337, 260, 300, 8, 5},
    };
    CollideThreeWays();
    const int32_t objects[] = {m_a, m_b, m_c};
    std::map<std::pair<int32_t, int32_t>, int32_t> handlerOf{{{m_a, m_b}, 0}, {{m_c, m_c}, 2}, {{m_b, m_c}, 1}};
    for (const Room& room : rooms) {
        SCOPED_TRACE(room.seed);
        TearDown();
        m_room.m_active = InstanceChain{};
        m_room.m_deactivated = InstanceChain{};
        SetUp();
        CollideThreeWays();
        const int32_t sprites[] = {m_sprite, BoxSprite(SpriteBox{0, 0, 31, 5}, 16, 3, 32, 6)};
        uint32_t seed = room.seed;
        auto next = [&seed](uint32_t range) { return NextBelow(&seed, range); };
        for (int32_t k = 0; k < room.instances; k++) {
            CInstance* i = Enter(objects[next(3)], float(next(room.size)), float(next(room.size)), sprites[next(2)]);
            if (room.maxSpeed) {
                i->SetSpeed(float(next(room.maxSpeed + 1)));
                i->SetDirection(float(next(360)));
            }
        }
        ReinsertedTree reinserted;
        for (CInstance* i : m_instances)
            reinserted.Update(i);
        m_instances[size_t(room.instances / 2)]->SetDeactivated(true);
        size_t compared = 0;
        for (int32_t step = 0; step < room.steps; step++) {
            for (CInstance* i : m_instances) {
                i->i_xprevious = i->i_x;
                i->i_yprevious = i->i_y;
                if (i->i_hspeed != 0 || i->i_vspeed != 0)
                    i->SetPosition(i->i_x + i->i_hspeed, i->i_y + i->i_vspeed);
            }
            std::vector<CInstance*> order = QueuedFrontFirst(g_CollisionCheckQueue);
            std::vector<CInstance*> updates = QueuedFrontFirst(g_TreeUpdateQueue);
            RTree_ProcessUpdates();
            for (CInstance* i : updates)
                if (CInstance_IsLive(i))
                    reinserted.Update(i);
            std::vector<std::pair<CInstance*, RTreeRect>> leaves, roomLeaves;
            Tree_Entries(reinserted.tree->m_root, &reinserted, &leaves);
            Tree_Entries(g_InstanceTree->m_root, nullptr, &roomLeaves);
            ASSERT_EQ(roomLeaves.size(), leaves.size()) << "step " << step;
            for (size_t k = 0; k < leaves.size(); k++) {
                ASSERT_EQ(roomLeaves[k].first, leaves[k].first) << "step " << step << ", leaf entry " << k;
                ASSERT_TRUE(RTreeRect_Equal(roomLeaves[k].second, leaves[k].second)) << "step " << step << ", leaf entry " << k;
            }
            std::vector<LoggedEvent> expected;
            std::set<CInstance*> searched;
            for (CInstance* s : order) {
                if (!CInstance_IsLive(s))
                    continue;
                RTreeRect box = Box_Rect(s->i_bbox);
                for (const auto& [f, r] : leaves) {
                    bool overlaps = r.minX <= box.maxX && box.minX <= r.maxX && r.minY <= box.maxY && box.minY <= r.maxY;
                    if (!overlaps || f == s || searched.count(f))
                        continue;
                    auto sf = handlerOf.find({s->i_objindex, f->i_objindex});
                    auto fs = handlerOf.find({f->i_objindex, s->i_objindex});
                    if (sf == handlerOf.end() && fs == handlerOf.end())
                        continue;
                    if (!Collision_Instance(s, f, true, false) || !CInstance_IsLive(f))
                        continue;
                    if (sf != handlerOf.end())
                        expected.push_back(LoggedEvent{s, f, sf->second, f->i_objindex});
                    if (fs != handlerOf.end())
                        expected.push_back(LoggedEvent{f, s, fs->second, s->i_objindex});
                }
                searched.insert(s);
            }
            s_log.clear();
            HandleCollision();
            ASSERT_EQ(s_log, expected) << "step " << step;
            compared += expected.size();
        }
        EXPECT_GT(compared, size_t(room.instances)) << "enough events to show the order";
    }
}
