// The collision and instance-query builtins called by name: argument forms, keyword targets, list
// results, a caller that is not an instance, and the direct entries.
#include "collision_world.h"

#include <string>
#include <vector>

#include "core/rvalue.h"
#include "data/ds_container.h"
#include "data/ds_list.h"
#include "data/ds_native.h"
#include "instance/collision_builtins.h"
#include "instance/collision_query.h"
#include "instance/game_builtins.h"
#include "instance/instance_setup.h"
#include "script/builtin_table.h"
#include "support/builtin_calls.h"
#include "support/script_values.h"

// Calls the collision and instance-query builtins by name, as script does, and compares their
// answers with instances placed at known pixels. SetUp registers the functions and builds three
// objects, one the child of another, so that a query for the parent must also find the child. Real
// checks and unwraps numeric results, while Items reads back the lists that the list forms fill.
// Some tests also call the direct C++ entries, which have to agree with the named ones, and the
// position tests compare the tree route with the scan.
class CollisionBuiltins : public CollisionWorld {
protected:
    void SetUp() override
    {
        CollisionWorld::SetUp();
        Game_RegisterFunctions();
        Game_RegisterQueryFunctions();
        m_base = Object_Add("base");
        m_child = Object_Add("child");
        m_other = Object_Add("other");
        Object_Data(m_child)->m_parentIndex = m_base;
        // Linking comes after the parent index is set, since queries for m_base are expected to
        // find instances of m_child.
        Object_LinkAll();
        m_box = BoxSprite(SpriteBox{0, 0, 15, 15}, 0, 0);
    }
    void TearDown() override
    {
        // The function table filled in SetUp is released here, before the world beneath it is torn
        // down.
        Code_Function_Free();
        CollisionWorld::TearDown();
    }
    // Only for builtins that answer with a real; position_meeting answers with a bool, so the
    // tests call it without this helper. Leaving out other means the call has no other instance,
    // which decides what keyword -2 finds.
    double Real(CInstance* self, const char* name, std::vector<RValue> args, CInstance* other = nullptr)
    {
        RValue result = Builtin_CallWith(self, other, name, std::move(args));
        EXPECT_EQ(result.kind, VALUE_REAL) << name;
        return result.real;
    }
    // The list must exist, and its items are read as numbers, which suits the instance ids stored
    // in it.
    std::vector<double> Items(int32_t list)
    {
        std::vector<double> out;
        CDS_List* l = DsList_Get(list);
        for (int32_t i = 0; i < l->Size(); i++)
            out.push_back(l->GetItem(i)->real);
        return out;
    }

    int32_t m_base = 0, m_child = 0, m_other = 0, m_box = 0;
};

TEST_F(CollisionBuiltins, SingleQueriesAnswerIdsOrNoone)
{
    // With a box of 16 pixels and origin 0, a covers x 0 to 15, b 40 to 55 and c 100 to 115.
    CInstance* a = Place(m_base, m_box, 0, 0);
    CInstance* b = Place(m_child, m_box, 40, 0);
    CInstance* c = Place(m_other, m_box, 100, 100);
    auto id = [](CInstance* i) { return double(i->i_id); };
    EXPECT_EQ(Real(a, "collision_point", {V_Real(45), V_Real(5), V_Real(m_base), V_Bool(false), V_Bool(true)}), id(b));
    // The last argument leaves the caller out, and a is the only instance at this point, so the
    // answer is -4. instance_position below has no such argument and finds the caller itself.
    EXPECT_EQ(Real(a, "collision_point", {V_Real(5), V_Real(5), V_Real(m_base), V_Bool(false), V_Bool(true)}), -4);
    EXPECT_EQ(Real(a, "instance_position", {V_Real(5), V_Real(5), V_Real(m_base)}), id(a));
    // The corners are given right to left and bottom to top; the query must order them itself to
    // find b between x 35 and 60.
    EXPECT_EQ(Real(a, "collision_rectangle",
                   {V_Real(60), V_Real(15), V_Real(35), V_Real(0), V_Real(m_base), V_Bool(false), V_Bool(false)}),
              id(b));
    // The circle asks the ellipse of its bounding square: from 90 with a radius of 10 it reaches the box
    // at 100 beside its centre, but not at the square's corner.
    EXPECT_EQ(Real(a, "collision_circle",
                   {V_Real(90), V_Real(107), V_Real(10), V_Real(-3), V_Bool(false), V_Bool(false)}),
              id(c));
    // The bounding square reaches 101, 101 and so overlaps the box of c, but the box's nearest
    // corner at 100, 100 is 9 times the root of 2, about 12.7, from the centre, beyond the radius
    // of 10.
    EXPECT_EQ(Real(a, "collision_circle",
                   {V_Real(91), V_Real(91), V_Real(10), V_Real(-3), V_Bool(false), V_Bool(false)}),
              -4);
    EXPECT_EQ(Real(a, "collision_ellipse",
                   {V_Real(80), V_Real(100), V_Real(100), V_Real(114), V_Real(-3), V_Bool(false), V_Bool(false)}),
              id(c));
    // The line crosses a as well, but a is of the parent object and the target is the child, so
    // only b counts.
    EXPECT_EQ(Real(a, "collision_line",
                   {V_Real(-10), V_Real(5), V_Real(200), V_Real(5), V_Real(m_child), V_Bool(false), V_Bool(false)}),
              id(b));
    // The caller is tested as if it stood at x 35, covering 35 to 50, which meets b from 40 on. At
    // its own place, in the next call, it meets only itself, and that does not count.
    EXPECT_EQ(Real(a, "instance_place", {V_Real(35), V_Real(0), V_Real(m_base)}), id(b));
    EXPECT_EQ(Real(a, "instance_place", {V_Real(0), V_Real(0), V_Real(m_base)}), -4);
    EXPECT_EQ(Real(a, "instance_nearest", {V_Real(90), V_Real(90), V_Real(-3)}), id(c));
    // c is farther away but is not of the base object, so b is the answer.
    EXPECT_EQ(Real(a, "instance_furthest", {V_Real(0), V_Real(0), V_Real(m_base)}), id(b));
    // Keyword -1 names the caller, yet this query answers -4 for it, unlike instance_number, which
    // counts one.
    EXPECT_EQ(Real(a, "instance_nearest", {V_Real(0), V_Real(0), V_Real(-1)}), -4);
}

TEST_F(CollisionBuiltins, PlaceAndPositionForms)
{
    CInstance* a = Place(m_base, m_box, 0, 0);
    CInstance* b = Place(m_other, m_box, 40, 0);
    CInstance* edge = Place(m_other, m_box, -16, 40);
    // Keyword -2 resolves to the other instance passed to the call, here b; -1 and -4 find nothing
    // to meet at the same place.
    EXPECT_EQ(Real(a, "place_meeting", {V_Real(35), V_Real(0), V_Real(-2)}, b), 1);
    EXPECT_EQ(Real(a, "place_meeting", {V_Real(35), V_Real(0), V_Real(-1)}, b), 0);
    EXPECT_EQ(Real(a, "place_meeting", {V_Real(35), V_Real(0), V_Real(-4)}, b), 0);
    EXPECT_EQ(Real(a, "place_empty", {V_Real(35), V_Real(0)}), 0);
    // Limited to m_base, the only candidate is the caller itself, so the place counts as empty
    // although b is there.
    EXPECT_EQ(Real(a, "place_empty", {V_Real(35), V_Real(0), V_Real(m_base)}), 1);
    // b overlaps this place but does not carry the solid flag, so it does not make the place
    // unfree.
    EXPECT_EQ(Real(a, "place_free", {V_Real(35), V_Real(0)}), 1);
    EXPECT_EQ(Real(a, "position_empty", {V_Real(45), V_Real(5)}), 0);
    EXPECT_EQ(Real(a, "position_empty", {V_Real(25), V_Real(5)}), 1);
    // The second round repeats the same questions after the tree has been prepared, and the
    // answers must not change.
    for (bool tree : {false, true}) {
        if (tree)
            Collision_PrepareTree(COLLISION_TARGET_ALL, nullptr);
        RValue hit = Builtin_CallWith(a, b, "position_meeting", {V_Real(45.5), V_Real(5), V_Real(-3)});
        EXPECT_EQ(hit.kind, VALUE_BOOL);
        EXPECT_EQ(hit.real, 1.0) << tree;
        EXPECT_TRUE(RValue_ToBool(&hit)) << "a condition on the result holds";
        RValue miss = Builtin_CallWith(a, b, "position_meeting", {V_Real(20), V_Real(5), V_Real(-2)});
        EXPECT_EQ(miss.real, 0.0) << tree;
        EXPECT_FALSE(RValue_ToBool(&miss));
        EXPECT_TRUE(F_PositionMeeting(a, b, -2, 40.9f, 0.2f)) << tree;
    }
    // An id scans with the float point; the tree tests the whole-number point, where -0.5 is 0, beside
    // the box that ends at -1.
    EXPECT_TRUE(F_PositionMeeting(a, b, edge->i_id, -0.5f, 45));
    // The box of edge covers x -16 to -1. The scan above treats its last pixel as reaching up to
    // 0, so -0.5 is inside, whereas here the point becomes 0 and falls one pixel outside.
    EXPECT_FALSE(F_PositionMeeting(a, b, m_other, -0.5f, 45));
    EXPECT_TRUE(F_PositionMeeting(a, b, m_other, -1.0f, 45));
    // The place queries ask about other positions for the caller, but must leave it where it was.
    EXPECT_EQ(a->i_x, 0);
}

// Through the tree and by scan alike, position_meeting asks the mask at the point and passes over
// instances that are destroyed or deactivated.
TEST_F(CollisionBuiltins, PositionMeetingAsksTheMaskOfLiveInstancesOnly)
{
    int32_t ring = BoxSprite(SpriteBox{0, 0, 3, 3}, 0, 0, 4, 4);
    DrawMask(ring, {"####", "#..#", "#..#", "####"});
    CInstance* a = Place(m_base, m_box, 0, 0);
    CInstance* hollow = Place(m_other, ring, 100, 100);
    CInstance* gone = Place(m_other, m_box, 200, 0);
    CInstance* asleep = Place(m_other, m_box, 300, 0);
    // The flags are set directly after placing, so both instances keep boxes that would contain
    // the points asked below; only the flags can turn the answer to false.
    gone->m_instanceFlags |= INSTANCE_FLAG_DESTROYED;
    asleep->m_instanceFlags |= INSTANCE_FLAG_DEACTIVATED;
    struct Case {
        CInstance* instance;
        float x, y;
        bool met;
    };
    const Case cases[] = {
        {hollow, 100, 100, true},  // the ring's corner
        {hollow, 101, 101, false}, // inside its box, in the hole
        {hollow, 103, 102, true},  // its right edge
        {gone, 205, 5, false},
        {asleep, 305, 5, false},
    };
    // All is asked of the tree, an id is scanned.
    for (bool tree : {true, false}) {
        for (const Case& c : cases) {
            int32_t target = tree ? int32_t(COLLISION_TARGET_ALL) : c.instance->i_id;
            // Confirms that each round really takes the route it is meant to test, since both
            // routes give equal answers.
            EXPECT_EQ(Collision_PrepareTree(target, nullptr), tree ? COLLISION_USE_TREE : COLLISION_SCAN);
            RValue result = Builtin_CallWith(a, nullptr, "position_meeting", {V_Real(c.x), V_Real(c.y), V_Real(target)});
            EXPECT_EQ(result.real, c.met ? 1.0 : 0.0) << c.x << "," << c.y << " tree " << tree;
            EXPECT_EQ(F_PositionMeeting(a, nullptr, target, c.x, c.y), c.met) << c.x << "," << c.y << " tree " << tree;
        }
    }
}

TEST_F(CollisionBuiltins, ListFormsAppendAndCount)
{
    CInstance* a = Place(m_base, m_box, 0, 0);
    CInstance* b = Place(m_child, m_box, 8, 0);
    CInstance* c = Place(m_child, m_box, -8, 0);
    int32_t list = DsList_Create();
    RValue kept = V_Real(99);
    // An item already in the list shows that results are appended after it, and that the returned
    // count of 3 covers only the new ones.
    DsList_Get(list)->Add(&kept);
    EXPECT_EQ(Real(nullptr, "collision_line_list",
                   {V_Real(20), V_Real(4), V_Real(-20), V_Real(4), V_Real(m_base), V_Bool(false), V_Bool(false),
                    V_Real(list), V_Bool(true)}),
              3);
    // Ordered from the line's start at x 20 the positions are 12, 20 and 28 away, which gives b,
    // a, c.
    EXPECT_EQ(Items(list), (std::vector<double>{99, double(b->i_id), double(a->i_id), double(c->i_id)}));
    DsList_Get(list)->Clear();
    // The circle reaches from x -15 to 1: it holds the corner of a at 0, 0 but falls short of b,
    // which starts at 8.
    EXPECT_EQ(Real(nullptr, "collision_circle_list",
                   {V_Real(-7), V_Real(1), V_Real(8), V_Real(m_base), V_Bool(false), V_Bool(false), V_Real(list),
                    V_Bool(true)}),
              2);
    EXPECT_EQ(Items(list), (std::vector<double>{double(c->i_id), double(a->i_id)}));
    DsList_Get(list)->Clear();
    EXPECT_EQ(Real(a, "instance_place_list", {V_Real(1), V_Real(0), V_Real(m_base), V_Real(list), V_Bool(true)}), 2);
    // Order goes by distance to the instances' positions, not their boxes: from x 1, b at 8 is 7
    // away and c at -8 is 9 away, although the box of c already covers x 1. The caller is not
    // listed.
    EXPECT_EQ(Items(list), (std::vector<double>{double(b->i_id), double(c->i_id)}));

    // Lasts to the end of the test, so only the call with the missing list runs under error
    // catching.
    CatchingScope catching;
    RValue result = Builtin_CallWith(a, nullptr, "instance_position_list", {V_Real(1), V_Real(1), V_Real(-3), V_Real(12345),
                                                                V_Bool(false)});
    EXPECT_TRUE(Builtin_Unwritten(result)); // the raised error returned before anything was written
    EXPECT_TRUE(g_ErrorFlag);
    DsTable_Destroy(DS_KIND_LIST, list);
}

TEST_F(CollisionBuiltins, MissingListRaises)
{
    // The queried point lies inside this instance, so the query has a hit to store when the list
    // proves missing.
    Place(m_base, m_box, 0, 0);
    std::string message = Raised([&] {
        Builtin_CallWith(nullptr, nullptr, "collision_point_list",
             {V_Real(1), V_Real(1), V_Real(-3), V_Bool(false), V_Bool(false), V_Real(777), V_Bool(false)});
    });
    EXPECT_NE(message.find("Data structure with index does not exist."), std::string::npos) << message;
}

// Under error catching a caller that is not an instance touches nothing and answers as with no room.
TEST_F(CollisionBuiltins, CallerThatIsNotAnInstance)
{
    Place(m_base, m_box, 0, 0);
    // This check runs before the catching scope opens, because it needs the error to be raised
    // with its message.
    EXPECT_NE(Raised([&] { Builtin_CallWith(nullptr, nullptr, "place_free", {V_Real(0), V_Real(0)}); }).find(
                  "current self is not an instance"),
              std::string::npos);
    CatchingScope catching;
    // An instance does stand at 0, 0, so these answers come from the missing caller and not from
    // an empty room.
    EXPECT_EQ(Real(nullptr, "place_meeting", {V_Real(0), V_Real(0), V_Real(-3)}), 0);
    EXPECT_EQ(Real(nullptr, "place_empty", {V_Real(0), V_Real(0)}), 1);
    EXPECT_EQ(Real(nullptr, "instance_place", {V_Real(0), V_Real(0), V_Real(-3)}), -4);
}

TEST_F(CollisionBuiltins, FindExistsAndNumber)
{
    CInstance* a = Add(m_base);
    CInstance* b = Add(m_child);
    CInstance* asleep = Add(m_base);
    // Only the flag changes, so the instance stays in the room's active list: the counts and finds
    // below pass over it, but instance_id_get still returns it at index 2.
    asleep->m_instanceFlags |= INSTANCE_FLAG_DEACTIVATED;
    EXPECT_EQ(Real(a, "instance_find", {V_Real(m_base), V_Real(0)}), a->i_id);
    EXPECT_EQ(Real(a, "instance_find", {V_Real(m_base), V_Real(1)}), b->i_id);
    EXPECT_EQ(Real(a, "instance_find", {V_Real(m_base), V_Real(2)}), -4);
    EXPECT_EQ(Real(a, "instance_find", {V_Real(m_base), V_Real(-1)}), -4);
    EXPECT_EQ(Real(a, "instance_number", {V_Real(m_base)}), 2);
    EXPECT_EQ(Real(a, "instance_number", {V_Real(-1)}), 1);
    // No other instance is passed here, so -2 counts nothing; the direct call further down passes
    // b and counts one.
    EXPECT_EQ(Real(a, "instance_number", {V_Real(-2)}), 0);
    EXPECT_EQ(Real(a, "instance_exists", {V_Real(asleep->i_id)}), 0);
    EXPECT_EQ(Real(a, "instance_exists", {V_Real(m_child)}), 1);
    EXPECT_EQ(Real(a, "instance_exists", {V_Real(m_other)}), 0);
    EXPECT_TRUE(F_InstanceExists(a, nullptr, b->i_id));
    EXPECT_FALSE(F_InstanceExists(a, nullptr, -2));
    EXPECT_EQ(F_InstanceNumber(a, b, -2), 1);
    EXPECT_EQ(F_InstanceNumber(a, b, COLLISION_TARGET_ALL), 2);
    // The n-th of the room's active list, as the builtin variable instance_id[n] reads it.
    const struct {
        int32_t n;
        int32_t id;
    } ids[] = {{0, a->i_id}, {1, b->i_id}, {2, asleep->i_id}, {3, -4}, {-1, -4}};
    for (const auto& row : ids) {
        EXPECT_EQ(Real(a, "instance_id_get", {V_Real(row.n)}), row.id) << row.n;
        RValue read{};
        // The read succeeds even for an index outside the list, and then yields -4.
        ASSERT_TRUE(GV_InstanceId(a, row.n, &read));
        EXPECT_EQ(read.real, row.id) << row.n;
    }
}
