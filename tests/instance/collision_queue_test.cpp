// The collision queues as arrays with holes: order, membership and each instance's place through pushes,
// removals, packing, growth and clearing, and a drain whose visits queue instances again.
#include "support/instance_world.h"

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

    // The queue against a list kept most recent first: same instances in the same order, the count, neither
    // end a hole, and every instance knowing whether and where it is queued.
    void ExpectMatches(const InstanceQueue& queue, const std::list<CInstance*>& model, const std::string& when)
    {
        SCOPED_TRACE(when);
        ASSERT_EQ(QueuedFrontFirst(queue), std::vector<CInstance*>(model.begin(), model.end()));
        EXPECT_EQ(queue.count, int32_t(model.size()));
        if (model.empty())
            EXPECT_EQ(queue.head, queue.tail);
        else
            EXPECT_TRUE(InstanceQueue_At(&queue, queue.head - 1) && InstanceQueue_At(&queue, queue.tail))
                << "an end is a hole";
        // Instances are numbered by their ids, in the order they were made.
        std::vector<char> queued(m_instances.size(), 0);
        for (CInstance* i : model)
            queued[size_t(i->i_id - m_instances[0]->i_id)] = 1;
        for (CInstance* i : m_instances) {
            bool in = queued[size_t(i->i_id - m_instances[0]->i_id)] != 0;
            if (InstanceQueue_Holds(&queue, i) != in || (in && InstanceQueue_At(&queue, i->*queue.place) != i))
                FAIL() << i->i_id << (in ? " is queued but its place does not name it" : " is not queued");
        }
    }
    // Queues the instance again, in the queue and in the model.
    void Push(InstanceQueue* queue, std::list<CInstance*>* model, CInstance* i)
    {
        InstanceQueue_PushFront(queue, i);
        model->remove(i);
        model->push_front(i);
    }

    int32_t m_object = -1;
};

}  // namespace

// Pushes and removals at random over a few hundred instances, many of them queued again where they
// stand, then a clear: through it all the queue answers as a list that moves an instance to its front.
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
        for (int32_t op = 0; op < 4000; op++) {
            CInstance* i = m_instances[next(uint32_t(m_instances.size()))];
            if (op == 2000) {
                InstanceQueue_Clear(queue);
                model.clear();
            } else if (next(4) == 0) {
                InstanceQueue_Remove(queue, i);
                model.remove(i);
            } else {
                Push(queue, &model, i);
            }
            ExpectMatches(*queue, model, "op " + std::to_string(op));
            if (HasFatalFailure())
                return;
        }
    }
}

// Instances queued again in the order they were first queued leave their holes at the oldest end, which
// drop off: the ring keeps its size and no instance is numbered again. One instance left at the oldest
// end while the others are queued again and again keeps the holes in: the ring grows until they fill half
// of it, then numbers the instances again rather than growing further.
TEST_F(CollisionQueue, HolesDropOffTheOldestEndOrAreNumberedAway)
{
    for (int32_t k = 0; k < 300; k++)
        Add(m_object);
    InstanceQueue* queue = &g_TreeUpdateQueue;
    std::list<CInstance*> model;
    for (CInstance* i : m_instances)
        Push(queue, &model, i);
    int32_t slots = queue->mask + 1;
    for (int32_t round = 0; round < 20; round++) {
        for (CInstance* i : m_instances) {
            int32_t place = i->m_treePlace;
            Push(queue, &model, i);
            ASSERT_GT(i->m_treePlace, place) << "round " << round;
        }
        ASSERT_EQ(queue->head - queue->tail, 300) << "round " << round;
    }
    EXPECT_EQ(queue->mask + 1, slots);
    ExpectMatches(*queue, model, "queued again in order");

    CInstance* oldest = model.back();
    int32_t renumbered = 0, slotsSeen = 0;
    for (int32_t round = 0; round < 20; round++) {
        for (CInstance* i : m_instances) {
            if (i == oldest)
                continue;
            int32_t place = oldest->m_treePlace;
            Push(queue, &model, i);
            renumbered += oldest->m_treePlace != place;
            slotsSeen = std::max(slotsSeen, queue->mask + 1);
        }
        ExpectMatches(*queue, model, "round " + std::to_string(round));
        if (HasFatalFailure())
            return;
    }
    EXPECT_GT(renumbered, 0);
    EXPECT_LE(slotsSeen, 4 * 300) << "the holes are numbered away rather than held";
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
    InstanceQueue* queue = &g_TreeUpdateQueue;
    for (CInstance* i : {a, hole, b, c, d})
        InstanceQueue_PushFront(queue, i);
    InstanceQueue_Remove(queue, hole);
    c->SetDeactivated(true);
    std::vector<std::pair<CInstance*, int32_t>> visits;
    std::vector<int32_t> placesBefore;
    for (CInstance* i : {a, b, c, d})
        placesBefore.push_back(i->m_treePlace);
    InstanceQueue_Drain(queue, [&](CInstance* i, int32_t place) {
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
    EXPECT_EQ(queue->head, queue->tail);
    EXPECT_FALSE(InstanceQueue_Holds(queue, c)) << "dropped without a visit";
}
