// The instance R-tree: quadratic split, removal with re-insertion and root collapse, the node pool,
// searches against a brute-force list, and no changes during a search.
#include "collision_world.h"

#include <algorithm>
#include <map>
#include <new>
#include <random>
#include <set>
#include <vector>

#include "instance/collision_pass.h"
#include "instance/instance_setup.h"

namespace {

// The tree reaches into its instances only for the leaf it keeps there: bare instances of no object
// stand for them, made on first use. Declared before a tree, they outlive it.
struct Keys {
    std::vector<CInstance*> made;
    Keys() = default;
    Keys(const Keys&) = delete;
    Keys& operator=(const Keys&) = delete;
    ~Keys()
    {
        for (CInstance* instance : made)
            Instance_Delete(instance);
    }
    CInstance* operator[](int32_t k)
    {
        if (size_t(k) >= made.size())
            made.resize(size_t(k) + 1, nullptr);
        if (!made[size_t(k)])
            made[size_t(k)] = new CInstance(0, 0, k, -1, false);
        return made[size_t(k)];
    }
    // How many of them name a leaf.
    int32_t InTree() const
    {
        return int32_t(std::count_if(made.begin(), made.end(), [](CInstance* i) { return i && i->m_treeLeaf; }));
    }
};

std::set<CInstance*> Search(RTree* tree, RTreeRect rect)
{
    std::set<CInstance*> found;
    int32_t count = 0;
    RTree_Search(tree, tree->m_root, rect, &count,
                 [](CInstance* instance, void* data) {
                     static_cast<std::set<CInstance*>*>(data)->insert(instance);
                     return true;
                 },
                 &found);
    EXPECT_EQ(count, int32_t(found.size()));
    return found;
}

bool Overlap(const RTreeRect& a, const RTreeRect& b)
{
    return a.minX <= b.maxX && b.minX <= a.maxX && a.minY <= b.maxY && b.minY <= a.maxY;
}

int32_t CountEntries(const RTreeNode* node)
{
    if (node->level == 0)
        return node->count;
    int32_t total = 0;
    for (int32_t i = 0; i < node->count; i++)
        total += CountEntries(node->entries[i].child);
    return total;
}

// Every branch is the exact cover of its child's entries, every child names its parent and its place there, every leaf
// entry's instance names its leaf and place.
bool Consistent(RTree& tree, const RTreeNode* node, const RTreeNode* parent)
{
    if (node->parent != parent)
        return false;
    for (int32_t i = 0; i < node->count; i++) {
        const RTreeEntry& e = node->entries[i];
        if (node->level == 0) {
            if (e.instance->m_treeLeaf != node || e.instance->m_treeSlot != i)
                return false;
            continue;
        }
        if (!RTreeRect_Equal(e.rect, RTreeNode_Cover(e.child)) || e.child->indexInParent != i
            || !Consistent(tree, e.child, node))
            return false;
    }
    return true;
}

}  // namespace

TEST(RTree, SevenBoxesSplitTheRootAndTwoRemovalsCollapseIt)
{
    Keys keys;
    RTree tree(RTREE_NODES_PER_BLOCK);
    for (int32_t k = 0; k < 7; k++)
        ASSERT_TRUE(tree.Insert(RTreeRect{10 * k, 0, 10 * k + 4, 4}, keys[k], 0));
    ASSERT_EQ(tree.m_root->level, 1);
    ASSERT_EQ(tree.m_root->count, 2);
    const RTreeRect& left = tree.m_root->entries[0].rect;
    const RTreeRect& right = tree.m_root->entries[1].rect;
    EXPECT_EQ(left.minX, 0);
    EXPECT_EQ(left.maxX, 34);
    EXPECT_EQ(right.minX, 40);
    EXPECT_EQ(right.maxX, 64);
    EXPECT_EQ(tree.m_root->entries[0].child->count, 4);
    EXPECT_EQ(tree.m_root->entries[1].child->count, 3);

    EXPECT_TRUE(tree.Remove(keys[4]));
    EXPECT_EQ(tree.m_root->level, 1);
    EXPECT_EQ(tree.m_root->entries[1].rect.minX, 50);
    // The right leaf falls under two entries: its last entry goes back in, and the root collapses.
    EXPECT_TRUE(tree.Remove(keys[5]));
    EXPECT_EQ(tree.m_root->level, 0);
    EXPECT_EQ(tree.m_root->count, 5);
    EXPECT_EQ(Search(&tree, RTreeRect{0, 0, 100, 100}),
              (std::set<CInstance*>{keys[0], keys[1], keys[2], keys[3], keys[6]}));
    EXPECT_FALSE(tree.Remove(keys[5]));
}

TEST(RTree, FreedNodesAreReusedBeforeAnyNewBlock)
{
    Keys keys;
    RTree tree(RTREE_NODES_PER_BLOCK);
    auto rect = [](int32_t k) { return RTreeRect{(k % 100) * 20, (k / 100) * 20, (k % 100) * 20 + 15, (k / 100) * 20 + 15}; };
    for (int32_t k = 0; k < 10000; k++)
        tree.Insert(rect(k), keys[k], 0);
    int32_t blocks = tree.m_blockCount;
    EXPECT_GT(blocks, 1);
    for (int32_t k = 0; k < 10000; k++)
        ASSERT_TRUE(tree.Remove(keys[k])) << k;
    EXPECT_EQ(CountEntries(tree.m_root), 0);
    for (int32_t k = 0; k < 10000; k++)
        tree.Insert(rect(k), keys[k], 0);
    EXPECT_EQ(tree.m_blockCount, blocks);
    EXPECT_EQ(CountEntries(tree.m_root), 10000);
}

TEST(RTree, RandomChangesAgreeWithABruteForceList)
{
    Keys keys;
    RTree tree(64);  // small blocks, so the pool grows during the run
    std::map<CInstance*, RTreeRect> truth;
    std::mt19937 random(28);
    auto coordinate = [&](int32_t range) { return int32_t(random() % uint32_t(range)) - range / 4; };
    auto box = [&]() {
        int32_t x = coordinate(2000), y = coordinate(2000);
        return RTreeRect{x, y, x + int32_t(random() % 60), y + int32_t(random() % 60)};
    };
    for (int32_t step = 0; step < 6000; step++) {
        CInstance* key = keys[int32_t(random() % 1500)];
        auto it = truth.find(key);
        switch (random() % 4) {
        case 0:  // insert, or out and in again a step away: mostly back into the leaf it left
            if (it == truth.end()) {
                truth[key] = box();
            } else {
                ASSERT_TRUE(tree.Remove(key));
                RTreeRect& rect = it->second;
                int32_t dx = int32_t(random() % 9) - 4, dy = int32_t(random() % 9) - 4;
                rect = RTreeRect{rect.minX + dx, rect.minY + dy, rect.maxX + dx, rect.maxY + dy};
            }
            tree.Insert(truth[key], key, 0);
            break;
        case 1:  // out and in again
            if (it != truth.end()) {
                ASSERT_TRUE(tree.Remove(key));
            }
            truth[key] = box();
            tree.Insert(truth[key], key, 0);
            break;
        case 2:
            if (it != truth.end()) {
                ASSERT_TRUE(tree.Remove(key));
                truth.erase(it);
            }
            break;
        default: {
            RTreeRect query = box();
            query.maxX += 200;
            std::set<CInstance*> expected;
            for (const auto& [instance, rect] : truth)
                if (Overlap(rect, query))
                    expected.insert(instance);
            ASSERT_EQ(Search(&tree, query), expected) << "step " << step;
        }
        }
        // A cover left too small or a parent link left stale stays so until a later change happens to
        // mend it, which a few dozen changes rarely do: the whole tree every 25 steps (the searches
        // between catch a misplaced entry at once).
        if (step % 25 == 24) {
            ASSERT_TRUE(Consistent(tree, tree.m_root, nullptr)) << "steps " << step - 24 << " to " << step;
        }
    }
    EXPECT_EQ(CountEntries(tree.m_root), int32_t(truth.size()));
    EXPECT_TRUE(Consistent(tree, tree.m_root, nullptr));
    EXPECT_EQ(keys.InTree(), int32_t(truth.size()));
}

TEST(RTree, ASearchCanStopAndRefusesChanges)
{
    Keys keys;
    RTree tree(RTREE_NODES_PER_BLOCK);
    for (int32_t k = 0; k < 20; k++)
        tree.Insert(RTreeRect{k, 0, k, 0}, keys[k], 0);
    int32_t count = 0;
    EXPECT_FALSE(RTree_Search(&tree, tree.m_root, RTreeRect{0, 0, 100, 0}, &count,
                              [](CInstance*, void*) { return false; }, nullptr));
    EXPECT_EQ(count, 1);

    struct Change {
        RTree* tree;
        CInstance* key;
        bool inserted;
    } change{&tree, keys[100], true};
    auto insertDuringSearch = [&] {
        int32_t found = 0;
        RTree_Search(&tree, tree.m_root, RTreeRect{0, 0, 0, 0}, &found,
                     [](CInstance*, void* data) {
                         auto* c = static_cast<Change*>(data);
                         c->inserted = c->tree->Insert(RTreeRect{0, 0, 0, 0}, c->key, 0);
                         return true;
                     },
                     &change);
    };
#ifdef VANTREL_CHECKED
    EXPECT_DEATH(insertDuringSearch(), "changed during a search");
#else
    insertDuringSearch();
    EXPECT_FALSE(change.inserted);
#endif
    EXPECT_EQ(CountEntries(tree.m_root), 20);
    EXPECT_EQ(tree.m_searching, 0);
    EXPECT_TRUE(tree.Insert(RTreeRect{0, 0, 0, 0}, keys[100], 0));
}

class RTreeMembership : public CollisionWorld {};

TEST_F(RTreeMembership, AnEntryWhoseBoxChangedIsStillRemoved)
{
    int32_t object = Object_Add("collider");
    Object_Data(object)->m_flags |= OBJECT_COLLISION_EVENTS;
    int32_t sprite = BoxSprite(SpriteBox{0, 0, 3, 3}, 0, 0, 4, 4);
    std::vector<CInstance*> placed;
    for (int32_t k = 0; k < 40; k++)
        placed.push_back(Place(object, sprite, float(10 * k), 0));
    for (CInstance* instance : placed)
        instance->Compute_BoundingBox(true);
    ASSERT_GT(g_InstanceTree->m_root->level, 0);
    CInstance* moved = placed[3];
    // The box moves far away without the tree hearing of it.
    moved->i_bbox = InstanceBox{5000, 5000, 5003, 5003};
    RTree_RemoveInstance(moved);
    EXPECT_EQ(moved->m_instanceFlags & INSTANCE_FLAG_IN_TREE, 0u);
    EXPECT_EQ(CountEntries(g_InstanceTree->m_root), 39);
    EXPECT_EQ(Search(g_InstanceTree, RTreeRect{30, 0, 33, 3}).count(moved), 0u);
}

// The leaf each instance keeps: right after every reshape of the tree, gone when the tree is destroyed,
// absent from an instance made in a record that held one.
namespace {

RTreeRect Shifted(RTreeRect r, int32_t dx, int32_t dy)
{
    return RTreeRect{r.minX + dx, r.minY + dy, r.maxX + dx, r.maxY + dy};
}

RTreeRect Cell(int32_t k)
{
    return RTreeRect{(k % 12) * 20, (k / 12) * 20, (k % 12) * 20 + 9, (k / 12) * 20 + 9};
}

// A tree with the boxes it should hold.
struct Held {
    RTree tree{RTREE_NODES_PER_BLOCK};
    std::map<CInstance*, RTreeRect> boxes;

    void Insert(CInstance* instance, RTreeRect rect)
    {
        ASSERT_TRUE(tree.Insert(rect, instance, 0));
        boxes[instance] = rect;
    }
    void Remove(CInstance* instance)
    {
        ASSERT_TRUE(tree.Remove(instance));
        boxes.erase(instance);
    }
};

// The leaves name their entries and the instances out of the tree name none; then every instance can
// be taken out and put in again a step away, found where it went and not where it was, and removed with
// the rest still found.
void ExpectSound(Held& held, Keys& keys, const char* reshape)
{
    EXPECT_TRUE(Consistent(held.tree, held.tree.m_root, nullptr)) << reshape;
    EXPECT_EQ(CountEntries(held.tree.m_root), int32_t(held.boxes.size())) << reshape;
    EXPECT_EQ(keys.InTree(), int32_t(held.boxes.size())) << reshape;
    std::vector<CInstance*> in;
    for (const auto& entry : held.boxes)
        in.push_back(entry.first);
    for (CInstance* instance : in) {
        RTreeRect before = held.boxes[instance];
        held.Remove(instance);
        held.Insert(instance, Shifted(before, 3, 1));
        EXPECT_EQ(Search(&held.tree, held.boxes[instance]).count(instance), 1u) << reshape << ", moved " << instance->i_id;
        EXPECT_EQ(Search(&held.tree, RTreeRect{before.minX, before.minY, before.minX + 2, before.maxY}).count(instance), 0u)
            << reshape << ", where " << instance->i_id << " was";
    }
    EXPECT_TRUE(Consistent(held.tree, held.tree.m_root, nullptr)) << reshape << ", after the moves";
    for (CInstance* instance : in) {
        held.Remove(instance);
        EXPECT_EQ(instance->m_treeLeaf, nullptr) << reshape;
        for (const auto& [other, rect] : held.boxes)
            ASSERT_EQ(Search(&held.tree, rect).count(other), 1u) << reshape << ", " << other->i_id << " after removing "
                                                                  << instance->i_id;
    }
    EXPECT_EQ(held.tree.m_root->count, 0) << reshape;
}

}  // namespace

TEST(RTree, EveryReshapeLeavesEachInstanceNamingItsEntry)
{
    struct Case {
        const char* reshape;
        void (*make)(Held&, Keys&);
    };
    const Case cases[] = {
        {"a full root leaf split in two",
         [](Held& h, Keys& k) {
             for (int32_t n = 0; n < 7; n++)
                 h.Insert(k[n], RTreeRect{10 * n, 0, 10 * n + 4, 4});
         }},
        {"the first entry removed and the last moved into its place",
         [](Held& h, Keys& k) {
             for (int32_t n = 0; n < 6; n++)
                 h.Insert(k[n], RTreeRect{10 * n, 0, 10 * n + 4, 4});
             h.Remove(k[0]);
         }},
        {"a leaf left under-full, its last entry gone in again and the root collapsed",
         [](Held& h, Keys& k) {
             for (int32_t n = 0; n < 7; n++)
                 h.Insert(k[n], RTreeRect{10 * n, 0, 10 * n + 4, 4});
             h.Remove(k[4]);
             h.Remove(k[5]);
         }},
        {"splits three levels deep",
         [](Held& h, Keys& k) {
             for (int32_t n = 0; n < 144; n++)
                 h.Insert(k[n], Cell(n));
         }},
        {"half of a deep tree removed, under-full nodes of every level going in again",
         [](Held& h, Keys& k) {
             for (int32_t n = 0; n < 144; n++)
                 h.Insert(k[n], Cell(n));
             for (int32_t n = 0; n < 144; n += 2)
                 h.Remove(k[(n * 37) % 144]);
         }},
        {"instances out and in again at other places",
         [](Held& h, Keys& k) {
             for (int32_t n = 0; n < 60; n++)
                 h.Insert(k[n], Cell(n));
             for (int32_t n = 0; n < 60; n += 3) {
                 h.Remove(k[n]);
                 h.Insert(k[n], Cell(n + 60));
             }
         }},
    };
    for (const Case& c : cases) {
        Keys keys;
        Held held;
        c.make(held, keys);
        ExpectSound(held, keys, c.reshape);
    }
}

TEST(RTree, ADestroyedTreeLeavesNoInstanceNamingIt)
{
    Keys keys;
    {
        Held held;
        for (int32_t k = 0; k < 50; k++)
            held.Insert(keys[k], Cell(k));
        ASSERT_GT(held.tree.m_root->level, 0);
    }
    EXPECT_EQ(keys.InTree(), 0);
    // A new tree takes them as strangers: removing one finds nothing to change.
    Held next;
    EXPECT_FALSE(next.tree.Remove(keys[3]));
    for (int32_t k = 0; k < 50; k++)
        next.Insert(keys[k], Cell(49 - k));
    ExpectSound(next, keys, "a tree filled again after the first was destroyed");
}

class RTreeLeafInWorld : public CollisionWorld {
protected:
    void SetUp() override
    {
        CollisionWorld::SetUp();
        m_object = Object_Add("collider");
        Define(m_object, EVENT_COLLISION, m_object);
        Object_BuildEventLists();
        Object_Data(m_object)->m_flags |= OBJECT_COLLISION_EVENTS;
        m_sprite = BoxSprite(SpriteBox{0, 0, 7, 7}, 0, 0, 8, 8);
        RTree_Reset();
    }
    CInstance* Enter(float x, float y)
    {
        CInstance* instance = Place(m_object, m_sprite, x, y);
        RTree_AddInstance(instance);
        return instance;
    }
    // Ends the instance and makes a new one of the object in its record, as the record pool hands
    // records out again; the fixture frees it at the end.
    CInstance* Remake(CInstance* instance, float x, float y)
    {
        InstanceIdMap_Remove(instance);
        InstanceChain_Remove(&m_room.m_active, instance);
        instance->~CInstance();
        auto* fresh = ::new (static_cast<void*>(instance)) CInstance(x, y, ++g_LastInstanceId, m_object, true);
        InstanceIdMap_Add(fresh);
        InstanceChain_Append(&m_room.m_active, fresh);
        return fresh;
    }

    int32_t m_object = -1;
    int32_t m_sprite = -1;
};

// The new instance must not inherit the old one's leaf, nor the tree keep the old entry under the
// same address; entered, it meets its neighbour once in the pass.
TEST_F(RTreeLeafInWorld, AnInstanceMadeInADestroyedOnesRecordStartsOutOfTheTree)
{
    std::vector<CInstance*> crowd;
    for (int32_t k = 0; k < 40; k++)
        crowd.push_back(Enter(float(10 * (k % 8)), float(10 * (k / 8))));
    ASSERT_GT(g_InstanceTree->m_root->level, 0);
    CInstance* gone = crowd[17];
    InstanceBox goneBox = gone->i_bbox;
    crowd.erase(crowd.begin() + 17);
    CInstance* fresh = Remake(gone, 500, 500);
    EXPECT_EQ(fresh->m_treeLeaf, nullptr);
    EXPECT_EQ(Search(g_InstanceTree, RTreeRect{goneBox.left, goneBox.top, goneBox.right, goneBox.bottom}).count(fresh), 0u);

    fresh->SetSpriteIndex(m_sprite);
    RTree_AddInstance(fresh);
    fresh->SetPosition(crowd[0]->i_x + 2, crowd[0]->i_y);
    HandleCollision();
    int32_t withNeighbour = 0;
    for (int32_t k = 0; k < Collision_PairList.count; k++) {
        const CollisionCandidate& pair = Collision_PairList.pairs[k];
        withNeighbour += (pair.searching == fresh && pair.found == crowd[0]) || (pair.searching == crowd[0] && pair.found == fresh);
    }
    EXPECT_EQ(withNeighbour, 1);
    EXPECT_EQ(CountEntries(g_InstanceTree->m_root), int32_t(crowd.size()) + 1);
}

// A reset replaces the tree under instances still marked as in it: their next move enters them in the
// new tree instead of changing the freed one.
TEST_F(RTreeLeafInWorld, InstancesOfAResetTreeEnterTheNewOneWhenTheyMove)
{
    std::vector<CInstance*> crowd;
    for (int32_t k = 0; k < 30; k++)
        crowd.push_back(Enter(float(12 * k), 0));
    RTree_ProcessUpdates();
    RTree_Reset();
    for (CInstance* instance : crowd) {
        EXPECT_EQ(instance->m_treeLeaf, nullptr);
        EXPECT_NE(instance->m_instanceFlags & INSTANCE_FLAG_IN_TREE, 0u);
    }
    for (CInstance* instance : crowd)
        instance->SetPosition(instance->i_x, 40);
    RTree_ProcessUpdates();
    for (CInstance* instance : crowd)
        EXPECT_EQ(Search(g_InstanceTree, RTreeRect{instance->i_bbox.left, 40, instance->i_bbox.left, 40}),
                  (std::set<CInstance*>{instance}));
    RTree_RemoveInstance(crowd[5]);
    EXPECT_EQ(crowd[5]->m_treeLeaf, nullptr);
    EXPECT_EQ(CountEntries(g_InstanceTree->m_root), int32_t(crowd.size()) - 1);
}
