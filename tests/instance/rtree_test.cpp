// The instance R-tree: quadratic split, removal with re-insertion and root collapse, the node pool,
// searches against a brute-force list, and no changes during a search.
#include "collision_world.h"

#include <algorithm>
#include <map>
#include <random>
#include <set>

namespace {

// The tree never looks into its instances: distinct addresses stand for them.
struct Keys {
    char bytes[20000];
    CInstance* operator[](int32_t k) { return reinterpret_cast<CInstance*>(&bytes[k]); }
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

// Every branch covers its child's entries, every child names its parent, every leaf entry is kept
// under its leaf.
bool Consistent(RTree& tree, const RTreeNode* node, const RTreeNode* parent)
{
    if (node->parent != parent)
        return false;
    for (int32_t i = 0; i < node->count; i++) {
        const RTreeEntry& e = node->entries[i];
        if (node->level == 0) {
            if (tree.m_leafOf.Find(e.instance) == nullptr || tree.m_leafOf.Find(e.instance)->value != node)
                return false;
            continue;
        }
        RTreeRect cover = RTreeNode_Cover(e.child);
        if (!(e.rect.minX <= cover.minX && e.rect.minY <= cover.minY && cover.maxX <= e.rect.maxX
              && cover.maxY <= e.rect.maxY)
            || !Consistent(tree, e.child, node))
            return false;
    }
    return true;
}

std::set<CInstance*> Overlapping(const std::map<CInstance*, RTreeRect>& boxes, const RTreeRect& query)
{
    std::set<CInstance*> found;
    for (const auto& [instance, rect] : boxes)
        if (Overlap(rect, query))
            found.insert(instance);
    return found;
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

TEST(RTree, RandomChangesAndMovesAgreeWithABruteForceList)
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
        case 0:  // insert, or move by a step of its own size or a jump
            if (it == truth.end()) {
                truth[key] = box();
                tree.Insert(truth[key], key, 0);
            } else {
                RTreeRect& rect = it->second;
                int32_t dx = int32_t(random() % 9) - 4, dy = int32_t(random() % 9) - 4;
                rect = random() % 4 ? RTreeRect{rect.minX + dx, rect.minY + dy, rect.maxX + dx, rect.maxY + dy} : box();
                ASSERT_TRUE(tree.Move(key, rect));
            }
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
        if (step % 25 == 24)
            ASSERT_TRUE(Consistent(tree, tree.m_root, nullptr)) << "steps " << step - 24 << " to " << step;
    }
    EXPECT_EQ(CountEntries(tree.m_root), int32_t(truth.size()));
    EXPECT_TRUE(Consistent(tree, tree.m_root, nullptr));
    EXPECT_EQ(tree.m_leafOf.m_count, int32_t(truth.size()));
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

// A box stepping out of its leaf's rectangle stays in its leaf while the widened rectangle fits the
// parent's region; a box leaving that region goes in again elsewhere. Searches agree either way.
TEST(RTree, AMovedBoxWidensItsLeafWithinTheParentsRegionOrGoesInAgain)
{
    Keys keys;
    RTree tree(RTREE_NODES_PER_BLOCK);
    auto cell = [](int32_t k) { return RTreeRect{(k % 20) * 10, (k / 20) * 10, (k % 20) * 10 + 4, (k / 20) * 10 + 4}; };
    for (int32_t k = 0; k < 400; k++)
        tree.Insert(cell(k), keys[k], 0);
    ASSERT_GE(tree.m_root->level, 2);
    int32_t widened = 0, reinserted = 0;
    for (int32_t k = 0; k < 400; k++) {
        RTreeNode* leaf = tree.m_leafOf.Find(keys[k])->value;
        RTreeNode* parent = leaf->parent;
        if (!parent || !parent->parent)
            continue;
        RTreeRect branch{}, region{};
        for (int32_t i = 0; i < parent->count; i++)
            if (parent->entries[i].child == leaf)
                branch = parent->entries[i].rect;
        for (int32_t i = 0; i < parent->parent->count; i++)
            if (parent->parent->entries[i].child == parent)
                region = parent->parent->entries[i].rect;
        // One pixel past the leaf's right edge, the box's height kept.
        RTreeRect step{branch.maxX - 3, cell(k).minY, branch.maxX + 1, cell(k).maxY};
        bool fits = step.maxX <= region.maxX;
        ASSERT_TRUE(tree.Move(keys[k], step));
        RTreeNode* now = tree.m_leafOf.Find(keys[k])->value;
        if (fits) {
            EXPECT_EQ(now, leaf) << k;
            widened++;
        } else {
            reinserted++;
        }
        ASSERT_TRUE(Consistent(tree, tree.m_root, nullptr)) << k;
        EXPECT_EQ(Search(&tree, step).count(keys[k]), 1u) << k;
        EXPECT_EQ(Search(&tree, RTreeRect{step.maxX + 1, step.minY, step.maxX + 1000, step.maxY}).count(keys[k]), 0u) << k;
        ASSERT_TRUE(tree.Move(keys[k], cell(k)));
    }
    EXPECT_GT(widened, 0);
    EXPECT_GT(reinserted, 0);
    EXPECT_EQ(CountEntries(tree.m_root), 400);
}

// Boxes wander a few pixels a round, some jump far away and come back the next round, and a few leave
// and come back between rounds. After each round every child is still under its parent's rectangle, and
// searches around the boxes far away, around them once back among their neighbours, and anywhere in the
// crowd find what a scan of the boxes finds.
TEST(RTree, AWanderingCrowdWithJumpsAwayAndBackIsStillFound)
{
    Keys keys;
    RTree tree(64);
    std::map<CInstance*, RTreeRect> boxes;
    std::mt19937 random(2027);
    auto shifted = [](RTreeRect r, int32_t dx, int32_t dy) { return RTreeRect{r.minX + dx, r.minY + dy, r.maxX + dx, r.maxY + dy}; };
    constexpr int32_t COUNT = 600;
    for (int32_t k = 0; k < COUNT; k++) {
        RTreeRect rect{(k % 30) * 24, (k / 30) * 24, (k % 30) * 24 + 15, (k / 30) * 24 + 15};
        boxes[keys[k]] = rect;
        tree.Insert(rect, keys[k], 0);
    }
    std::vector<CInstance*> away;
    for (int32_t round = 0; round < 60; round++) {
        for (CInstance* key : away) {
            boxes[key] = shifted(boxes[key], -5000, -3000);
            ASSERT_TRUE(tree.Move(key, boxes[key]));
        }
        for (CInstance* key : away)
            ASSERT_EQ(Search(&tree, boxes[key]), Overlapping(boxes, boxes[key])) << "back in round " << round;
        away.clear();
        for (int32_t k = 0; k < COUNT; k++) {
            CInstance* key = keys[k];
            bool jumps = (k + round) % 97 == 0;
            RTreeRect rect = jumps ? shifted(boxes[key], 5000, 3000)
                                   : shifted(boxes[key], int32_t(random() % 7) - 3, int32_t(random() % 7) - 3);
            if (jumps)
                away.push_back(key);
            boxes[key] = rect;
            ASSERT_TRUE(tree.Move(key, rect));
        }
        for (int32_t n = 0; n < 8; n++) {
            CInstance* key = keys[int32_t(random() % COUNT)];
            ASSERT_TRUE(tree.Remove(key));
            tree.Insert(boxes[key], key, 0);
        }
        ASSERT_TRUE(Consistent(tree, tree.m_root, nullptr)) << "round " << round;
        for (CInstance* key : away)
            ASSERT_EQ(Search(&tree, boxes[key]), Overlapping(boxes, boxes[key])) << "away in round " << round;
        for (int32_t q = 0; q < 20; q++) {
            int32_t x = int32_t(random() % 800) - 40, y = int32_t(random() % 560) - 40;
            RTreeRect query{x, y, x + int32_t(random() % 80), y + int32_t(random() % 80)};
            ASSERT_EQ(Search(&tree, query), Overlapping(boxes, query)) << "round " << round;
        }
    }
    EXPECT_EQ(CountEntries(tree.m_root), COUNT);
    EXPECT_EQ(tree.m_leafOf.m_count, COUNT);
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
