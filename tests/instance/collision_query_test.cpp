// Collision and instance queries: tree or scan, targets, shapes, place questions, counting, nearest and
// the list forms; the tree and the scan must agree on every hit.
#include "collision_world.h"

#include <algorithm>
#include <random>
#include <set>

#include "data/ds_list.h"
#include "instance/collision_query.h"

namespace {

// Order and repeats are lost in the set, so tests that compare through it check which instances
// were hit, not how often or in what order.
std::set<CInstance*> AsSet(const CollisionFound& found)
{
    return std::set<CInstance*>(found.items, found.items + found.count);
}

}  // namespace

// Shares one small object tree between the tests: the child descends from the base, while the
// other object is unrelated to both. List queries write into m_found, and Found() empties it
// between them.
class CollisionQuery : public CollisionWorld {
protected:
    void SetUp() override
    {
        CollisionWorld::SetUp();
        m_base = Object_Add("base");
        m_child = Object_Add("child");
        m_other = Object_Add("other");
        // The parent index is written before the objects are linked, and the fixture links only
        // this once. Tests that expect a query on the base to reach the child's instances depend
        // on it.
        Object_Data(m_child)->m_parentIndex = m_base;
        Object_LinkAll();
        // The box edges are inclusive, so an instance placed at x covers x to x + 15: one at 20
        // spans 20 to 35.
        m_box = BoxSprite(SpriteBox{0, 0, 15, 15}, 0, 0);
        // Each test starts without a tree, which lets it observe which call builds one and which
        // objects and instances enter it.
        RTree_Free();
    }
    void TearDown() override
    {
        CollisionFound_Free(&m_found);
        CollisionWorld::TearDown();
    }
    // Tracking is a mark on the object and tree membership is a flag on the instance. The two can
    // differ: an instance without a sprite stays out of the tree even when its object is marked.
    bool Tracked(int32_t object) const { return (Object_Data(object)->m_flags & OBJECT_TRACKED_IN_TREE) != 0; }
    static bool InTree(const CInstance* i) { return (i->m_instanceFlags & INSTANCE_FLAG_IN_TREE) != 0; }
    // Takes the hits out and resets the list. Queries append to m_found, so a missed call here
    // would carry old hits into the next comparison. The copy must come before the free, which
    // gives up the item array.
    std::set<CInstance*> Found()
    {
        std::set<CInstance*> out = AsSet(m_found);
        CollisionFound_Free(&m_found);
        return out;
    }

    int32_t m_base = 0, m_child = 0, m_other = 0, m_box = 0;
    CollisionFound m_found{};
};

TEST_F(CollisionQuery, PrepareTreeChoosesTreeOrScan)
{
    CInstance* a = Place(m_base, m_box, 0, 0);
    CInstance* b = Place(m_child, m_box, 40, 0);
    CInstance* loose = Add(m_other, 80, 0);  // no sprite

    // A deliberately bogus non-null value, never dereferenced, so that the null check below proves
    // the call wrote the output.
    CObject* object = reinterpret_cast<CObject*>(1);
    EXPECT_EQ(Collision_PrepareTree(a->i_id, &object), COLLISION_SCAN);
    EXPECT_EQ(Collision_PrepareTree(99999, &object), COLLISION_NOTHING);
    EXPECT_EQ(object, nullptr);
    for (int32_t keyword : {-1, -2, -4})
        EXPECT_EQ(Collision_PrepareTree(keyword, nullptr), COLLISION_NOTHING) << keyword;
    // An object that exists but has no instances gives the same answer as an unknown id.
    int32_t empty = Object_Add("empty");
    EXPECT_EQ(Collision_PrepareTree(empty, nullptr), COLLISION_NOTHING);
    // None of the calls so far may build a tree, since neither the scan answer nor the nothing
    // answer needs one.
    EXPECT_EQ(g_InstanceTree, nullptr);

    // The first query naming the child marks it and enters its instance; the base and its other
    // instance stay out until the base is named.
    EXPECT_EQ(Collision_PrepareTree(m_child, &object), COLLISION_USE_TREE);
    EXPECT_EQ(object, Object_Data(m_child));
    EXPECT_TRUE(Tracked(m_child));
    EXPECT_FALSE(Tracked(m_base));
    EXPECT_TRUE(InTree(b));
    EXPECT_FALSE(InTree(a));
    EXPECT_EQ(Collision_PrepareTree(m_child, nullptr), COLLISION_USE_TREE);
    EXPECT_EQ(Collision_PrepareTree(m_base, nullptr), COLLISION_USE_TREE);
    EXPECT_TRUE(InTree(a));

    // All: every object marked, every instance with a sprite entered.
    EXPECT_EQ(Collision_PrepareTree(COLLISION_TARGET_ALL, nullptr), COLLISION_USE_TREE);
    EXPECT_TRUE(RTree_AllInstances);
    EXPECT_TRUE(Tracked(m_other));
    EXPECT_FALSE(InTree(loose));
}

TEST_F(CollisionQuery, SmallObjectsAreScannedWhenTheTreeIsTall)
{
    // Boxes 16 wide at steps of 20 never overlap. Sixty of them are there to give the tree the
    // height asserted below, without which the scan choice would not be exercised.
    for (int32_t i = 0; i < 60; i++)
        Place(m_other, m_box, float(i * 20), 0);
    ASSERT_EQ(Collision_PrepareTree(m_other, nullptr), COLLISION_USE_TREE);
    ASSERT_GE(g_InstanceTree->m_root->level, 2);
    Place(m_base, m_box, 0, 100);
    EXPECT_EQ(Collision_PrepareTree(m_base, nullptr), COLLISION_SCAN);
    // Choosing the scan must also leave the object unmarked, so its instance is not entered as a
    // side effect.
    EXPECT_FALSE(Tracked(m_base));
}

TEST_F(CollisionQuery, TargetsIncludeDescendantsAndSkipDeadAndDeactivated)
{
    CInstance* a = Place(m_base, m_box, 0, 0);
    CInstance* b = Place(m_child, m_box, 4, 4);
    CInstance* dead = Place(m_base, m_box, 2, 2);
    // The flag is set directly and the instance is not removed, so the queries themselves have to
    // filter it out. The same goes for the deactivated one.
    dead->m_instanceFlags |= INSTANCE_FLAG_DESTROYED;
    CInstance* asleep = Place(m_child, m_box, 2, 2);
    asleep->m_instanceFlags |= INSTANCE_FLAG_DEACTIVATED;

    // The unprepared pass has to come first, because nothing between the passes unmarks objects or
    // takes instances out of the tree.
    for (bool tree : {false, true}) {
        if (tree)
            Collision_PrepareTree(COLLISION_TARGET_ALL, nullptr);
        Collision_Rectangle(nullptr, m_base, false, false, &m_found, 0, 0, 30, 30);
        EXPECT_EQ(Found(), (std::set<CInstance*>{a, b})) << tree;
        Collision_Point(nullptr, m_base, false, false, &m_found, 5, 5);
        EXPECT_EQ(Found(), (std::set<CInstance*>{a, b})) << tree;
        // Naming the child must not reach up to its parent: the line at y = 5 crosses both a (0 to
        // 15) and b (4 to 19), yet only b counts.
        Collision_Line(nullptr, m_child, false, false, &m_found, -5, 5, 40, 5);
        EXPECT_EQ(Found(), (std::set<CInstance*>{b})) << tree;
        for (int32_t keyword : {-1, -2, -4})
            EXPECT_EQ(Collision_Rectangle(a, keyword, false, false, nullptr, 0, 0, 30, 30), nullptr) << keyword;
        // Naming a destroyed instance by its own id does not get round the filter.
        EXPECT_EQ(Collision_Rectangle(nullptr, dead->i_id, false, false, nullptr, 0, 0, 30, 30), nullptr);
        EXPECT_EQ(Collision_Rectangle(nullptr, b->i_id, false, false, nullptr, 0, 0, 30, 30), b);
    }
}

TEST_F(CollisionQuery, NotmeSkipsTheCallerButPositionMayReturnIt)
{
    CInstance* a = Place(m_base, m_box, 0, 0);
    EXPECT_EQ(Collision_Point(a, m_base, false, true, nullptr, 5, 5), nullptr);
    EXPECT_EQ(Collision_Point(a, m_base, false, false, nullptr, 5, 5), a);
    // The skip applies even when the target is the caller's own id, leaving no candidate at all.
    EXPECT_EQ(Collision_Point(a, a->i_id, false, true, nullptr, 5, 5), nullptr);
    EXPECT_EQ(Collision_InstancePosition(m_base, nullptr, 5, 5), a);
    EXPECT_EQ(Collision_Rectangle(a, m_base, false, true, nullptr, 0, 0, 9, 9), nullptr);
    EXPECT_EQ(Collision_Line(a, m_base, false, true, nullptr, 0, 0, 9, 9), nullptr);
    EXPECT_EQ(Collision_Ellipse(a, m_base, false, true, nullptr, 0, 0, 9, 9), nullptr);
    EXPECT_EQ(Collision_Ellipse(a, m_base, false, false, nullptr, 0, 0, 9, 9), a);
}

TEST_F(CollisionQuery, TreeRectangleAcceptsSwappedCornersAndNegativeFractions)
{
    CInstance* left = Place(m_base, m_box, -16, 0);  // box -16 .. -1
    CInstance* right = Place(m_base, m_box, 20, 0);
    Collision_PrepareTree(m_base, nullptr);
    ASSERT_TRUE(InTree(left));
    // Both axes are swapped here. In order, the area is 10 to 30 by 0 to 5, which meets the box at
    // 20 to 35 and misses the one ending at -1.
    Collision_Rectangle(nullptr, m_base, false, false, &m_found, 30, 5, 10, 0);
    EXPECT_EQ(Found(), (std::set<CInstance*>{right}));
    // A minimum of -0.5 still reaches a box whose right edge is -1.
    EXPECT_EQ(Collision_Rectangle(nullptr, m_base, false, false, nullptr, -0.5f, 0, 5, 5), left);
    // The same area with its corners swapped. Cutting -0.5 toward zero would give 0 and miss the
    // box that ends at -1, so the minimum has to round down after the corners are ordered.
    EXPECT_EQ(Collision_Rectangle(nullptr, m_base, false, false, nullptr, 5, 5, -0.5f, 0), left);
}

// Random boxes, fractional and negative coordinates: the tree answers exactly what the scan answers.
TEST_F(CollisionQuery, TreeAndScanAgreeOnRandomQueries)
{
    int32_t scanned = Object_Add("scanned");
    // A fixed seed makes the sequence repeat from run to run, so a reported mismatch can be
    // reproduced.
    std::mt19937 random(35);
    std::uniform_real_distribution<float> coordinate(-200.0f, 200.0f);
    std::uniform_real_distribution<float> size(0.0f, 40.0f);
    int32_t sprite = BoxSprite(SpriteBox{0, 0, 5, 9}, 3, 2);
    std::vector<CInstance*> treeSide, scanSide;
    // Each position gets a twin under both objects, pushed in step, so equal indexes in the two
    // vectors mean equal boxes.
    for (int32_t i = 0; i < 300; i++) {
        float x = coordinate(random), y = coordinate(random);
        treeSide.push_back(Place(m_other, sprite, x, y));
        scanSide.push_back(Place(scanned, sprite, x, y));
    }
    ASSERT_EQ(Collision_PrepareTree(m_other, nullptr), COLLISION_USE_TREE);
    CInstance* probe = Place(m_base, sprite, 0, 0);
    // Translates scan hits into their tree twins by index, so the two sets can be compared
    // directly. Every hit must come from scanSide; an instance not found there would index past
    // the end of treeSide.
    auto mirror = [&](const std::set<CInstance*>& hits) {
        std::set<CInstance*> out;
        for (CInstance* hit : hits)
            out.insert(treeSide[size_t(std::find(scanSide.begin(), scanSide.end(), hit) - scanSide.begin())]);
        return out;
    };
    size_t hits = 0;
    for (int32_t round = 0; round < 400; round++) {
        float x1 = coordinate(random), y1 = coordinate(random);
        // The extents run from -20 to 20, so many rectangles arrive with one or both corners
        // swapped.
        float x2 = x1 + size(random) - 20, y2 = y1 + size(random) - 20;
        Collision_Rectangle(nullptr, m_other, false, false, &m_found, x1, y1, x2, y2);
        std::set<CInstance*> tree = Found();
        // An id target always scans.
        for (CInstance* i : scanSide)
            Collision_Rectangle(nullptr, i->i_id, false, false, &m_found, x1, y1, x2, y2);
        // The right side is the union of 300 single-id queries that all appended to m_found.
        // Found() runs once after the loop, not inside it.
        EXPECT_EQ(tree, mirror(Found())) << "rectangle " << x1 << "," << y1 << " " << x2 << "," << y2;
        hits += tree.size();

        float lx = x2 + size(random), ly = y2 - size(random);
        Collision_Line(nullptr, m_other, false, false, &m_found, x1, y1, lx, ly);
        tree = Found();
        for (CInstance* i : scanSide)
            Collision_Line(nullptr, i->i_id, false, false, &m_found, x1, y1, lx, ly);
        EXPECT_EQ(tree, mirror(Found())) << "line " << x1 << "," << y1 << " " << lx << "," << ly;
        hits += tree.size();

        Collision_InstancePlace(probe, m_other, &m_found, x1, y1);
        tree = Found();
        for (CInstance* i : scanSide)
            Collision_InstancePlace(probe, i->i_id, &m_found, x1, y1);
        EXPECT_EQ(tree, mirror(Found())) << "place " << x1 << "," << y1;
        hits += tree.size();
    }
    // Two empty sets also agree, so this makes sure the rounds really hit something.
    EXPECT_GT(hits, 100u);
}

TEST_F(CollisionQuery, PlaceQueriesLeaveTheCallerWhereItWas)
{
    CInstance* caller = Place(m_base, m_box, 0, 0);
    CInstance* wall = Place(m_other, m_box, 100, 0);
    CInstance* solid = Place(m_other, m_box, 200, 0);
    solid->m_instanceFlags |= INSTANCE_FLAG_SOLID;
    CInstance* dead = Place(m_other, m_box, 300, 0);
    dead->m_instanceFlags |= INSTANCE_FLAG_DESTROYED;
    CInstance* asleep = Place(m_other, m_box, 400, 0);
    asleep->m_instanceFlags |= INSTANCE_FLAG_DEACTIVATED;
    RTree_Get();
    // The solid flag was set after placement, so the box is recomputed to let the instance enter
    // the tree fetched just before. Place-free questions depend on that entry.
    solid->Compute_BoundingBox(true);  // solid instances are kept in the tree
    InstanceBox box = caller->i_bbox;

    for (bool tree : {false, true}) {
        if (tree)
            Collision_PrepareTree(COLLISION_TARGET_ALL, nullptr);
        // At 95 the caller would cover 95 to 110 and overlap the wall at 100 to 115.
        EXPECT_EQ(Collision_InstancePlace(caller, m_other, nullptr, 95, 0), wall) << tree;
        EXPECT_TRUE(Collision_PlaceMeeting(caller, wall->i_id, 110, 10)) << tree;
        EXPECT_FALSE(Collision_PlaceMeeting(caller, COLLISION_NOONE, 100, 0)) << tree;
        // The caller is never its own obstacle, whether named by id or, as in the next check,
        // through its object.
        EXPECT_FALSE(Collision_PlaceMeeting(caller, caller->i_id, 0, 0)) << tree;
        EXPECT_EQ(Collision_InstancePlace(caller, m_base, nullptr, 0, 0), nullptr) << tree;
        EXPECT_FALSE(Collision_PlaceEmpty(caller, COLLISION_TARGET_ALL, 100, 0)) << tree;
        EXPECT_TRUE(Collision_PlaceEmpty(caller, m_base, 100, 0)) << tree;
        EXPECT_TRUE(Collision_PlaceEmpty(caller, COLLISION_TARGET_ALL, 300, 0)) << tree;
        EXPECT_TRUE(Collision_PlaceEmpty(caller, COLLISION_TARGET_ALL, 400, 0)) << tree;
        // The wall stands at this spot but is not solid, so the place still counts as free. At 205
        // the solid box from 200 to 215 blocks it.
        EXPECT_TRUE(Collision_PlaceFree(caller, 100, 0)) << tree;
        EXPECT_FALSE(Collision_PlaceFree(caller, 205, 5)) << tree;
        EXPECT_EQ(caller->i_x, 0);
        EXPECT_EQ(caller->i_y, 0);
        EXPECT_EQ(caller->i_bbox, box);
    }
    EXPECT_TRUE(InTree(caller));
    // Flushes queued updates first, so a leftover entry for one of the trial positions would show
    // up as the caller missing from its real place.
    RTree_ProcessUpdates();
    EXPECT_EQ(Collision_InstancePosition(COLLISION_TARGET_ALL, nullptr, 5, 5), caller);
    EXPECT_EQ(Collision_Rectangle(nullptr, COLLISION_TARGET_ALL, false, false, nullptr, 5, 5, 6, 6), caller);
}

TEST_F(CollisionQuery, WithoutARoomOrATreeNothingIsMet)
{
    CInstance* caller = Place(m_base, m_box, 0, 0);
    Place(m_other, m_box, 0, 0)->m_instanceFlags |= INSTANCE_FLAG_SOLID;
    // A solid instance lies exactly under the caller, yet the answer is free, because solids are
    // looked up through the tree.
    EXPECT_TRUE(Collision_PlaceFree(caller, 0, 0));  // no tree yet
    g_RunRoom = nullptr;
    EXPECT_TRUE(Collision_PlaceEmpty(caller, COLLISION_TARGET_ALL, 0, 0));
    EXPECT_TRUE(Collision_PlaceFree(caller, 0, 0));
    EXPECT_FALSE(Collision_PlaceMeeting(caller, COLLISION_TARGET_ALL, 0, 0));
    EXPECT_EQ(Collision_Point(nullptr, COLLISION_TARGET_ALL, false, false, nullptr, 1, 1), nullptr);
    EXPECT_EQ(Collision_Rectangle(nullptr, COLLISION_TARGET_ALL, false, false, nullptr, 0, 0, 9, 9), nullptr);
    EXPECT_EQ(Collision_InstanceNumber(COLLISION_TARGET_ALL), 0);
    EXPECT_EQ(Collision_InstanceNearest(COLLISION_TARGET_ALL, 0, 0), nullptr);
    EXPECT_TRUE(Collision_PlaceEmpty(nullptr, COLLISION_TARGET_ALL, 0, 0));
}

// A stale box met during a search is tested fresh, but the tree is not changed under the search; the
// next update moves the entry.
TEST_F(CollisionQuery, StaleBoxesDoNotMoveTheTreeDuringASearch)
{
    CInstance* a = Place(m_base, m_box, 0, 0);
    Collision_PrepareTree(m_base, nullptr);
    a->i_x = 100;  // stale, not queued
    a->m_instanceFlags |= INSTANCE_FLAG_BBOX_DIRTY;
    EXPECT_EQ(Collision_Rectangle(nullptr, m_base, false, false, nullptr, 0, 0, 5, 5), nullptr);
    // The search tested the box at its new place but stored nothing: the old box and the dirty
    // flag both remain for the real update.
    EXPECT_EQ(a->i_bbox.left, 0);
    EXPECT_TRUE(a->m_instanceFlags & INSTANCE_FLAG_BBOX_DIRTY);
    // Once queued, the move is applied by the next query before it searches, so the instance is
    // found at 100 and no longer at 0.
    a->QueueCollisionUpdate();
    EXPECT_EQ(Collision_Rectangle(nullptr, m_base, false, false, nullptr, 100, 0, 105, 5), a);
    EXPECT_EQ(Collision_Rectangle(nullptr, m_base, false, false, nullptr, 0, 0, 5, 5), nullptr);
}

TEST_F(CollisionQuery, NearestAndFurthestMeasureToThePosition)
{
    CInstance* a = Add(m_base, 10, 0);
    CInstance* b = Add(m_child, 0, 10);  // the same distance, later in the list
    CInstance* far = Add(m_other, 100, 0);
    CInstance* asleep = Add(m_other, 1000, 0);
    asleep->m_instanceFlags |= INSTANCE_FLAG_DEACTIVATED;
    EXPECT_EQ(Collision_InstanceNearest(m_base, 0, 0), a);
    // a and b are both 10 away and the first one met is kept, for furthest as well as nearest, so
    // a tie never replaces the current best.
    EXPECT_EQ(Collision_InstanceFurthest(m_base, 0, 0), a);
    EXPECT_EQ(Collision_InstanceNearest(COLLISION_TARGET_ALL, 95, 0), far);
    // The instance at 1000 is farther but deactivated, so the one at 100 wins.
    EXPECT_EQ(Collision_InstanceFurthest(COLLISION_TARGET_ALL, 0, 0), far);
    EXPECT_EQ(Collision_InstanceNearest(m_child, 0, 0), b);
    // Even the id of a live instance gives null: unlike the collision queries, these do not take
    // an instance id as target.
    for (int32_t target : {a->i_id, -1, -2, -4, 99999})
        EXPECT_EQ(Collision_InstanceNearest(target, 0, 0), nullptr) << target;
}

TEST_F(CollisionQuery, InstanceNumberCountsPendingChanges)
{
    CInstance* a = Add(m_base);
    Add(m_child);
    CInstance* asleep = Add(m_base);
    asleep->m_instanceFlags |= INSTANCE_FLAG_DEACTIVATED;
    EXPECT_EQ(Collision_InstanceNumber(m_base), 2);
    EXPECT_EQ(Collision_InstanceNumber(m_child), 1);
    EXPECT_EQ(Collision_InstanceNumber(COLLISION_TARGET_ALL), 2);
    EXPECT_EQ(Collision_InstanceNumber(a->i_id), 1);
    EXPECT_EQ(Collision_InstanceNumber(asleep->i_id), 0);
    EXPECT_EQ(Collision_InstanceNumber(99999), 0);

    // An object change inside a pass: the instance waits with its new object index and the old lists.
    a->m_instanceFlags |= INSTANCE_FLAG_CHANGE_PENDING;
    a->i_objindex = m_other;
    PendingInstanceList_AddOnce(&Run_PendingObjectChanges, a);
    // Only the child's instance is left: a is still in the old lists but no longer counts there,
    // and is counted under its new object instead.
    EXPECT_EQ(Collision_InstanceNumber(m_base), 1);
    EXPECT_EQ(Collision_InstanceNumber(m_other), 1);
}

TEST_F(CollisionQuery, ListsAppendIdsSortedStablyByDistance)
{
    CInstance* a = Add(m_base, 30, 0);
    CInstance* b = Add(m_base, 10, 0);
    CInstance* c = Add(m_base, 0, 10);  // ties with b
    CollisionFound found{};
    for (CInstance* i : {a, b, c})
        CollisionFound_Add(&found, i);
    // The list starts with a value of its own to show that the results are appended and do not
    // replace it.
    CDS_List list;
    RValue kept{};
    kept.kind = VALUE_REAL;
    kept.real = 7;
    list.Add(&kept);
    Collision_SortIntoList(&found, &list, true, 0, 0);
    // The second, unsorted call gives a, b, c, the order in which they were added, so the sorted
    // call before it must leave the found list unchanged.
    Collision_SortIntoList(&found, &list, false, 0, 0);
    std::vector<double> ids;
    for (int32_t i = 0; i < list.Size(); i++)
        ids.push_back(list.GetItem(i)->real);
    EXPECT_EQ(ids, (std::vector<double>{7, double(b->i_id), double(c->i_id), double(a->i_id), double(a->i_id),
                                        double(b->i_id), double(c->i_id)}));
    // Putting the hits into a list does not release them, and this local list is out of reach of
    // the fixture's teardown.
    CollisionFound_Free(&found);
}
