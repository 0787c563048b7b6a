// The collision queues as arrays with holes: order, membership and each instance's place through pushes,
// removals, packing, growth and clearing, and a drain whose visits queue instances again.
#include "instance_world.h"

#include <algorithm>
#include <list>
#include <string>

#include "instance/collision_queue_walk.h"

namespace {

class CollisionQueue : public InstanceWorld {
protected:
    void SetUp() override
    {
        InstanceWorld::SetUp();
        m_object = Object_Add("plain");
        RTree_Reset();
    }

    // The queue against a list kept most recent first: same instances in the same order, the count, and
    // every instance knowing whether and where it is queued.
    void ExpectMatches(const InstanceQueue& queue, const std::list<CInstance*>& model, const std::string& when)
    {
        SCOPED_TRACE(when);
        ASSERT_EQ(QueuedFrontFirst(queue), std::vector<CInstance*>(model.begin(), model.end()));
        EXPECT_EQ(queue.count, int32_t(model.size()));
        EXPECT_TRUE(queue.end == 0 || queue.entries[queue.end - 1]) << "the front is never a hole";
        // Instances are numbered by their ids, in the order they were made.
        std::vector<char> queued(m_instances.size(), 0);
        for (CInstance* i : model)
            queued[size_t(i->i_id - m_instances[0]->i_id)] = 1;
        for (CInstance* i : m_instances) {
            bool in = queued[size_t(i->i_id - m_instances[0]->i_id)] != 0;
            if (InstanceQueue_Holds(&queue, i) != in || (in && queue.entries[i->*queue.place] != i))
                FAIL() << i->i_id << (in ? " is queued but its place does not name it" : " is not queued");
        }
    }

    int32_t m_object = -1;
};

}  // namespace

// Pushes and removals at random over a few hundred instances, many of them queued again where they
// stand: the holes they leave make the queue pack itself and grow past its first size, and through it
// all the queue answers as a list that moves an instance to its front.
TEST_F(CollisionQueue, PushesAndRemovalsKeepTheOrderOfAListThatMovesToTheFront)
{
    for (int32_t k = 0; k < 300; k++)
        Add(m_object);
    uint32_t seed = 77;
    auto next = [&seed](uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % range;
    };
    for (InstanceQueue* queue : {&g_TreeUpdateQueue, &g_CollisionCheckQueue}) {
        std::list<CInstance*> model;
        int32_t packs = 0, firstCapacity = 0;
        for (int32_t op = 0; op < 4000; op++) {
            CInstance* i = m_instances[next(uint32_t(m_instances.size()))];
            std::string when = "op " + std::to_string(op);
            if (op == 2000) {
                InstanceQueue_Clear(queue);
                model.clear();
            } else if (next(4) == 0) {
                InstanceQueue_Remove(queue, i);
                model.remove(i);
            } else {
                int32_t end = queue->end;
                bool atFront = !model.empty() && model.front() == i;
                InstanceQueue_PushFront(queue, i);
                model.remove(i);
                model.push_front(i);
                packs += !atFront && queue->end != end + 1;
                firstCapacity = firstCapacity ? firstCapacity : queue->capacity;
            }
            ExpectMatches(*queue, model, when);
            if (HasFatalFailure())
                return;
        }
        EXPECT_GT(packs, 0) << "holes were packed";
        EXPECT_GT(queue->capacity, firstCapacity) << "the queue grew";
        InstanceQueue_Clear(queue);
        for (CInstance* i : m_instances)
            EXPECT_FALSE(InstanceQueue_Holds(queue, i));
    }
}

// A drain takes the front first and drops instances that are not live unvisited; what a visit queues is
// taken next, and each visit is given the place the instance had.
TEST_F(CollisionQueue, ADrainTakesTheFrontFirstAndThenWhatItsVisitsQueue)
{
    CInstance* a = Add(m_object);
    CInstance* b = Add(m_object);
    CInstance* c = Add(m_object);
    CInstance* d = Add(m_object);
    CInstance* e = Add(m_object);
    CInstance* hole = Add(m_object);
    InstanceQueue* queue = &g_CollisionCheckQueue;
    for (CInstance* i : {a, hole, b, c, d})
        InstanceQueue_PushFront(queue, i);
    InstanceQueue_Remove(queue, hole);
    c->SetDeactivated(true);
    std::vector<std::pair<CInstance*, int32_t>> visits;
    std::vector<int32_t> placesBefore;
    for (CInstance* i : {a, b, c, d})
        placesBefore.push_back(i->m_checkPlace);
    InstanceQueue_Drain<1>(queue, [](const CInstance*) {}, [&](CInstance* i, int32_t place) {
        EXPECT_FALSE(InstanceQueue_Holds(queue, i)) << "out of the queue when visited";
        visits.push_back({i, place});
        if (i == b) {
            InstanceQueue_PushFront(queue, e);
            InstanceQueue_PushFront(queue, a);
        }
    });
    ASSERT_EQ(visits.size(), 4u);
    EXPECT_EQ(visits[0], std::make_pair(d, placesBefore[3]));
    EXPECT_EQ(visits[1], std::make_pair(b, placesBefore[1]));
    EXPECT_EQ(visits[2].first, a) << "queued again by a visit: taken next, from its new place";
    EXPECT_NE(visits[2].second, placesBefore[0]);
    EXPECT_EQ(visits[3].first, e);
    EXPECT_EQ(queue->count, 0);
    EXPECT_EQ(queue->end, 0);
    EXPECT_FALSE(InstanceQueue_Holds(queue, c)) << "dropped without a visit";
}
