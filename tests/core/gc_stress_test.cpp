// Collector stress: seeded random graphs of structs, arrays and strings against a model of reachability.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "support/collector_fixture.h"
#include "core/gc.h"
#include "core/string_record.h"

namespace {

using GCStress = CollectorTest;

struct Node {
    ZyObjectBase* object;
    bool isArray;
    std::string text;                // structs: the member "s"
    std::map<int, int> edges;        // member or element number -> node id
};

class Graph {
public:
    explicit Graph(uint32_t seed) : m_random(seed) {}

    int Pick() { return m_live[m_random() % m_live.size()]; }
    uint32_t Roll(uint32_t n) { return m_random() % n; }
    bool Empty() const { return m_live.empty(); }

    int Make(bool isArray)
    {
        int id = int(m_nodes.size());
        Node node{nullptr, isArray, "n" + std::to_string(id), {}};
        if (isArray) {
            node.object = RefDynamicArrayOfRValue::Create();
        } else {
            node.object = ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
            node.object->AddString("s", node.text.c_str(), 0);
        }
        m_nodes.push_back(node);
        m_live.push_back(id);
        return id;
    }

    void Root(int id)
    {
        GC_AddRoot(m_nodes[id].object);
        m_roots.insert(id);
    }
    void Unroot(int id)
    {
        GC_RemoveRoot(m_nodes[id].object);
        m_roots.erase(id);
    }
    const std::set<int>& Roots() const { return m_roots; }

    // Stores `to` (or the number 0 when to < 0) under edge `edge` of `from`, through the barrier.
    void Store(int from, int edge, int to)
    {
        Node& n = m_nodes[from];
        RValue value{{0}, 0, VALUE_REAL};
        if (to >= 0) {
            ZyObjectBase* target = m_nodes[to].object;
            if (m_nodes[to].isArray) {
                value.kind = VALUE_ARRAY;
                value.arr = static_cast<RefDynamicArrayOfRValue*>(target);
            } else {
                value.kind = VALUE_OBJECT;
                value.obj = target;
            }
        }
        if (n.isArray) {
            auto* array = static_cast<RefDynamicArrayOfRValue*>(n.object);
            ASSERT_TRUE(RefDynamicArrayOfRValue::Grow(array, edge + 1));
            GC_PushContext(array);
            RValue_Assign(RefDynamicArrayOfRValue::ElementAt(array, edge), &value);
            GC_PopContext(1);
        } else {
            std::string name = "e" + std::to_string(edge);
            n.object->AddValue(name.c_str(), &value, 0);
        }
        if (to >= 0)
            n.edges[edge] = to;
        else
            n.edges.erase(edge);
    }

    // Drops from the model every node no root reaches: the collector may free it from now on.
    void Prune()
    {
        std::vector<char> seen(m_nodes.size(), 0);
        std::vector<int> stack(m_roots.begin(), m_roots.end());
        while (!stack.empty()) {
            int id = stack.back();
            stack.pop_back();
            if (seen[size_t(id)])
                continue;
            seen[size_t(id)] = 1;
            for (const auto& e : m_nodes[size_t(id)].edges)
                stack.push_back(e.second);
        }
        std::vector<int> live;
        for (int id : m_live)
            if (seen[size_t(id)])
                live.push_back(id);
        m_live.swap(live);
    }

    // Every modelled object is registered once, with its text.
    void Check(const char* when)
    {
        std::set<const ZyObjectBase*> distinct;
        for (int id : m_live) {
            const Node& n = m_nodes[size_t(id)];
            int32_t slot = n.object->m_collectorSlot;
            ASSERT_TRUE(CollectorTest::Registered(n.object, slot)) << when << ": node " << id;
            ASSERT_TRUE(distinct.insert(n.object).second) << when << ": node " << id << " reused";
            if (!n.isArray) {
                RValue* s = n.object->FindValue("s");
                ASSERT_EQ(RValue_Kind(s), uint32_t(VALUE_STRING)) << when << ": node " << id;
                ASSERT_EQ(n.text, s->str->text) << when << ": node " << id;
            }
        }
    }

    size_t LiveCount() const { return m_live.size(); }

private:
    std::mt19937 m_random;
    std::vector<Node> m_nodes;
    std::vector<int> m_live;
    std::set<int> m_roots;
};

// Advances 40 µs per reading: slices end after a few clock checks, so collections span steps.
int64_t SteadyClock()
{
    static int64_t t = 0;
    return t += 40;
}

} // namespace

TEST_F(GCStress, RandomGraphsKeepEverythingReachable)
{
    UseThread();
    GC_SetClock(SteadyClock);
    // Garbage that earlier cases of the same process left is reclaimed first, or the full collections
    // below would count it against this graph. The fixture empties the generations' slot ranges between
    // cases, so that garbage lies outside every range until new objects widen one over it: the ranges
    // cover it again before the collection.
    for (int32_t slot = 0; slot < g_GCObjectTable.capacity; slot++)
        if (const ZyObjectBase* object = g_GCObjectTable.objects[slot])
            g_GCGenerations[object->m_generation].WidenSlotRange(slot);
    GC_CollectAll();
    const int32_t fixed = g_GCObjectTable.liveCount;
    for (uint32_t seed : {1u, 2u, 3u}) {
        Graph graph(seed);
        graph.Root(graph.Make(false));
        int collections = 0;
        for (int step = 0; step < 2500; step++) {
            for (int op = 0; op < 4; op++) {
                switch (graph.Roll(10)) {
                case 0:
                case 1:
                case 2: { // a new node held by a live one
                    int holder = graph.Pick();
                    int made = graph.Make(graph.Roll(4) == 0);
                    graph.Store(holder, int(graph.Roll(6)), made);
                    break;
                }
                case 3:
                case 4:
                    graph.Store(graph.Pick(), int(graph.Roll(6)), graph.Pick());
                    break;
                case 5:
                case 6:
                    graph.Store(graph.Pick(), int(graph.Roll(6)), -1);
                    break;
                case 7:
                    graph.Root(graph.Pick());
                    break;
                case 8:
                    if (graph.Roots().size() > 1)
                        graph.Unroot(*graph.Roots().begin());
                    break;
                default:
                    graph.Make(false); // garbage from the start
                    break;
                }
                if (graph.Roots().empty())
                    graph.Root(graph.Make(false));
                graph.Prune();
            }
            if (step % 97 == 0)
                GC_Collect(int32_t(graph.Roll(5)));
            else
                GC_Collect(-1);
            if (g_GCSettings.finishedThisStep) {
                collections++;
                graph.Check("after a collection");
            }
        }
        EXPECT_GE(collections, 2500 / 97); // the explicit ones at least; sliced ones wait on the thread
        GC_CollectAll();
        graph.Check("after the full collection");
        EXPECT_EQ(size_t(g_GCObjectTable.liveCount), graph.LiveCount() + size_t(fixed)) << "seed " << seed;
        for (int id : std::vector<int>(graph.Roots().begin(), graph.Roots().end()))
            graph.Unroot(id);
        GC_CollectAll();
        EXPECT_EQ(g_GCObjectTable.liveCount, fixed);
    }
}
