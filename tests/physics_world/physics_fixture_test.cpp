// Fixture definitions through their builtins: ids, stored values, shapes, points, and the checks that
// stand in for the library's assertions.
#include "support/physics_world_fixture.h"

#include <limits>

namespace {

// This is the last report made for each refused point. A wrong turn or a missing shape is reported
// with its own message first.
constexpr const char* BAD_POINT =
    "The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 points";

// Definitions live in a table outside the test object, and this class has no TearDown of its own,
// so each test empties the table with Physics_DeleteAllFixtures as its last step.
class FixtureDefinitions : public PhysicsWorldTest {
protected:
    // Builtins hand ids back as reals, hence the cast. No instance is needed to make a definition,
    // so self is null.
    int32_t Create() { return static_cast<int32_t>(CallReal("physics_fixture_create", nullptr)); }
};

TEST_F(FixtureDefinitions, IdsComeFromOneCounterAndAreNeverReused)
{
    int32_t first = Create();
    EXPECT_EQ(Create(), first + 1);
    Call("physics_fixture_delete", nullptr, {V_Real(first)});
    EXPECT_EQ(Physics_FindFixture(first), nullptr);
    // The object-block build takes its temporary definition's id from the same counter.
    int32_t crate = PhysicsObject("crate", 1, {{0, 0}, {10, 0}, {0, 10}});
    Spawn(crate, 0, 0);
    // If first were 5, the second Create took 6 and the object's temporary definition 7, so this
    // one gets 8. The deleted 5 does not come back.
    EXPECT_EQ(Create(), first + 3);
    // Deleting an id that names nothing says nothing.
    EXPECT_EQ(Raised([&] { Call("physics_fixture_delete", nullptr, {V_Real(first)}); }), "<none>");
    Physics_DeleteAllFixtures();
}

TEST_F(FixtureDefinitions, StoredValues)
{
    int32_t id = Create();
    // One pointer is read through the whole test, so the setters must write into the existing
    // record and not replace it.
    const CPhysicsFixture* f = Physics_FindFixture(id);
    ASSERT_NE(f, nullptr);
    // Friction 0.2 and a full collision mask are Box2D's own defaults for a fixture definition.
    EXPECT_FLOAT_EQ(f->def.friction, 0.2f);
    EXPECT_EQ(f->def.filter.maskBits, 0xFFFF);
    // Negative friction is stored as 0. Density is not clamped in this way: a negative one is kept
    // and reported at bind.
    Call("physics_fixture_set_friction", nullptr, {V_Real(id), V_Real(-0.5)});
    EXPECT_EQ(f->def.friction, 0);
    Call("physics_fixture_set_friction", nullptr, {V_Real(id), V_Real(0.3)});
    EXPECT_FLOAT_EQ(f->def.friction, 0.3f);
    // The group is a signed 16-bit field, so 65535 (0xFFFF) wraps to -1.
    Call("physics_fixture_set_collision_group", nullptr, {V_Real(id), V_Real(65535)});
    EXPECT_EQ(f->def.filter.groupIndex, -1);
    // Switches are true only above one half: 0.6 turns the sensor on, while exactly 0.5 turns
    // awake off below.
    Call("physics_fixture_set_sensor", nullptr, {V_Real(id), V_Real(0.6)});
    EXPECT_TRUE(f->def.isSensor);
    Call("physics_fixture_set_awake", nullptr, {V_Real(id), V_Real(0.5)});
    EXPECT_FALSE(f->awake);
    // This setter takes no value; the call itself sets the flag.
    Call("physics_fixture_set_kinematic", nullptr, {V_Real(id)});
    EXPECT_TRUE(f->kinematic);
    Call("physics_fixture_set_box_shape", nullptr, {V_Real(id), V_Real(16), V_Real(8)});
    ASSERT_EQ(f->shapeKind, PHYSICS_SHAPE_BOX);
    const auto* box = static_cast<const b2PolygonShape*>(f->def.shape);
    // The box arguments are half sizes in pixels, already in metres here: 16 and 8 at 10 pixels a
    // metre give 1.6 and 0.8. Box2D keeps the corner (+half width, +half height) at index 2.
    EXPECT_FLOAT_EQ(box->m_vertices[2].x, 1.6f);
    EXPECT_FLOAT_EQ(box->m_vertices[2].y, 0.8f);
    Physics_DeleteAllFixtures();
}

TEST_F(FixtureDefinitions, FailuresWithoutDefinitionOrWorld)
{
    EXPECT_EQ(Raised([&] { Call("physics_fixture_set_density", nullptr, {V_Real(99999), V_Real(1)}); }),
              "The physics fixture does not exist");
    int32_t id = Create();
    // Only the room's pointer is cleared; m_world still holds the world and puts it back at the
    // end of the test.
    m_room.m_physicsWorld = nullptr;
    EXPECT_EQ(Raised([&] { Call("physics_fixture_set_circle_shape", nullptr, {V_Real(id), V_Real(4)}); }),
              "The current room does not have a physics world representation");
    // Polygon and chain shapes need no world.
    EXPECT_EQ(Raised([&] { Call("physics_fixture_set_polygon_shape", nullptr, {V_Real(id)}); }), "<none>");
    m_room.m_physicsWorld = m_world;
    Physics_DeleteAllFixtures();
}

TEST_F(FixtureDefinitions, PolygonPoints)
{
    // One row offers its points in order to a new definition. The direction shows only from the
    // third point: (0,0), (32,0), (32,32) has cross product 32*32 = 1024 and is taken, while
    // (0,32), (32,32), (32,0) gives 32*-32 = -1024 and is refused at index 2. The first eight
    // points of the long row all turn the right way, so the refusal waits for the ninth.
    struct Case {
        const char* name;
        int32_t shape;  // 0 none, 1 polygon, 2 circle
        std::vector<std::pair<float, float>> points;
        int32_t failingPoint;  // -1: every point is taken
        // Reports in the order they are made; %d stands for the fixture id, known only once the
        // row runs.
        std::vector<std::string> messages;
        // Points stored at the end. The refused point is the last of its row, so this equals
        // failingPoint in the failing rows.
        int32_t kept;
    } cases[] = {
        {"clockwise square", 1, {{0, 0}, {32, 0}, {32, 32}, {0, 32}}, -1, {}, 4},
        {"anticlockwise square", 1, {{0, 32}, {32, 32}, {32, 0}}, 2,
         {"ERROR: The polygon shape for fixture %d is concave or ordered anti-clockwise", BAD_POINT}, 2},
        {"ninth point", 1, {{0, 0}, {4, 0}, {8, 1}, {11, 3}, {13, 6}, {14, 10}, {14, 14}, {13, 18}, {12, 22}}, 8,
         {BAD_POINT}, 8},
        {"circle", 2, {{0, 0}}, 0, {BAD_POINT}, 0},
        {"no shape", 0, {{0, 0}}, 0, {"physics_fixture_add_point called without shape having been set", BAD_POINT}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t id = Create();
        // Shape 0 makes neither call and leaves the definition without a shape.
        if (c.shape == 1)
            Call("physics_fixture_set_polygon_shape", nullptr, {V_Real(id)});
        if (c.shape == 2)
            Call("physics_fixture_set_circle_shape", nullptr, {V_Real(id), V_Real(8)});
        for (int32_t k = 0; k < static_cast<int32_t>(c.points.size()); k++) {
            RValue x = V_Real(c.points[k].first), y = V_Real(c.points[k].second);
            if (k != c.failingPoint) {
                EXPECT_EQ(Raised([&] { Call("physics_fixture_add_point", nullptr, {V_Real(id), x, y}); }), "<none>")
                    << k;
                continue;
            }
            // Uncaught, the first report ends the call; caught, each report is made in turn.
            std::string first = c.messages[0];
            if (first.find("%d") != std::string::npos)
                first.replace(first.find("%d"), 2, std::to_string(id));
            // The same bad point is offered twice, first uncaught and then caught. The count after
            // the loop shows that neither attempt left it behind.
            EXPECT_EQ(Raised([&] { Call("physics_fixture_add_point", nullptr, {V_Real(id), x, y}); }), first);
            CatchingScope catching;
            Call("physics_fixture_add_point", nullptr, {V_Real(id), x, y});
            EXPECT_TRUE(g_ErrorFlag);
        }
        EXPECT_EQ(Physics_FindFixture(id)->pointCount, c.kept);
    }
    Physics_DeleteAllFixtures();
}

// A refused point does not stay: the next good point is taken and the bind builds the clockwise square.
TEST_F(FixtureDefinitions, ARefusedPointIsRemoved)
{
    int32_t id = Create();
    Call("physics_fixture_set_polygon_shape", nullptr, {V_Real(id)});
    // These two points fix the first edge, (32, 0), against which the next point is judged.
    for (auto [x, y] : {std::pair{0, 0}, {32, 0}})
        Call("physics_fixture_add_point", nullptr, {V_Real(id), V_Real(x), V_Real(y)});
    {
        CatchingScope catching;
        // From (32,0) to (16,-20) the edge is (-16,-20), and 32*-20 = -640 is a turn the wrong
        // way.
        Call("physics_fixture_add_point", nullptr, {V_Real(id), V_Real(16), V_Real(-20)});
        EXPECT_TRUE(g_ErrorFlag);
    }
    EXPECT_EQ(Physics_FindFixture(id)->pointCount, 2);
    for (std::pair<int, int> p : {std::pair{32, 32}, {0, 32}})
        EXPECT_EQ(Raised([&] { Call("physics_fixture_add_point", nullptr, {V_Real(id), V_Real(p.first), V_Real(p.second)}); }),
                  "<none>");
    int32_t plain = PhysicsObject("plain");
    CInstance* i = Spawn(plain, 0, 0);
    // Target -1 stands for the calling instance, so the body appears on i.
    EXPECT_EQ(CallReal("physics_fixture_bind", i, {V_Real(id), V_Real(-1)}), 0);
    const auto* polygon = static_cast<const b2PolygonShape*>(i->m_physicsObject->body->GetFixtureList()->GetShape());
    EXPECT_EQ(polygon->m_count, 4);
    // The refused point was the only one with a negative y, and would show up as -2 metres. Box2D
    // reorders the vertices when it builds the hull, so the check goes by sign and not by index.
    for (int32_t k = 0; k < polygon->m_count; k++)
        EXPECT_GE(polygon->m_vertices[k].y, 0) << k;
    Physics_DeleteAllFixtures();
}

TEST_F(FixtureDefinitions, ChainsTakeAnyNumberOfPoints)
{
    int32_t id = Create();
    // The last argument is the loop flag; 0 leaves the chain open.
    Call("physics_fixture_set_chain_shape", nullptr, {V_Real(id), V_Real(0)});
    const CPhysicsFixture* f = Physics_FindFixture(id);
    std::vector<int32_t> capacities;
    for (int32_t k = 0; k < 20; k++) {
        // The zigzag keeps neighbouring points apart and gives the end edges a slope, which the
        // ghost vertex check below relies on.
        Call("physics_fixture_add_point", nullptr, {V_Real(id), V_Real(k * 10), V_Real(k % 2 ? 5 : 0)});
        if (capacities.empty() || capacities.back() != f->pointCapacity)
            capacities.push_back(f->pointCapacity);
    }
    // The list starts at 8 places and grows by half whenever it is full: the 9th point makes it
    // 12, the 13th 18 and the 19th 27, which holds all 20.
    EXPECT_EQ(capacities, (std::vector<int32_t>{8, 12, 18, 27}));
    int32_t plain = PhysicsObject("plain");
    CInstance* i = Spawn(plain, 0, 0);
    EXPECT_EQ(CallReal("physics_fixture_bind", i, {V_Real(id), V_Real(-1)}), 0);
    const auto* chain = static_cast<const b2ChainShape*>(i->m_physicsObject->body->GetFixtureList()->GetShape());
    EXPECT_EQ(chain->m_count, 20);
    // Open chains get ghost vertices continuing their end edges.
    EXPECT_NEAR(chain->m_prevVertex.x, -1.0f, 1e-5);
    // The first two points are (0,0) and (1,0.5) in metres. Going back by that same edge from the
    // first gives (-1,-0.5).
    EXPECT_NEAR(chain->m_prevVertex.y, -0.5f, 1e-5);
    // A new shape starts with an empty point list.
    Call("physics_fixture_set_edge_shape", nullptr, {V_Real(id), V_Real(0), V_Real(0), V_Real(10), V_Real(0)});
    Call("physics_fixture_set_polygon_shape", nullptr, {V_Real(id)});
    EXPECT_EQ(f->pointCount, 0);
    Physics_DeleteAllFixtures();
}

// The packaged library aborts on its assertions: each asserted condition is tested first, reported as
// "%ls %s" and the call skipped, so the process lives.
TEST_F(FixtureDefinitions, DegenerateShapesAndValuesAreReportedNotAsserted)
{
    int32_t plain = PhysicsObject("plain");
    // The object brings no body of its own, so m_physicsObject stays null until a bind succeeds.
    CInstance* i = Spawn(plain, 0, 0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Builds a new definition and returns what binding it to i reports. The build runs outside
    // Raised, so the reports compared below come from the bind and not from the setters.
    auto bind = [&](std::function<void(int32_t)> build) {
        int32_t id = Create();
        build(id);
        return Raised([&] { Call("physics_fixture_bind", i, {V_Real(id), V_Real(-1)}); });
    };
    auto points = [&](int32_t id, std::vector<std::pair<float, float>> list) {
        for (auto [x, y] : list)
            Call("physics_fixture_add_point", nullptr, {V_Real(id), V_Real(x), V_Real(y)});
    };
    struct Case {
        const char* name;
        std::function<void(int32_t)> build;
        // The report is the condition, a space and an empty text, which is why each expected
        // message ends in a space.
        std::string message;
    } cases[] = {
        {"welded polygon",
         [&](int32_t id) {
             Call("physics_fixture_set_polygon_shape", nullptr, {V_Real(id)});
             // 0.01 pixels is 0.001 metres. Box2D merges polygon points closer than half its
             // linear slop, 0.0025 metres, so the three become one.
             points(id, {{0, 0}, {0.01f, 0}, {0.01f, 0.01f}});
         },
         "area > b2_epsilon "},
        {"flat polygon",
         [&](int32_t id) {
             Call("physics_fixture_set_polygon_shape", nullptr, {V_Real(id)});
             // Points in a line have a turn of exactly zero, which adding a point allows; the
             // missing area is found at bind.
             points(id, {{0, 0}, {10, 0}, {20, 0}});
         },
         "area > b2_epsilon "},
        {"short chain",
         [&](int32_t id) {
             Call("physics_fixture_set_chain_shape", nullptr, {V_Real(id), V_Real(0)});
             // One point fails the count half of the condition; the repeated point further down
             // fails the distance half of the same condition.
             points(id, {{0, 0}});
         },
         "count >= 2 && b2DistanceSquared(v1, v2) > b2_linearSlop * b2_linearSlop "},
        {"two-point loop",
         [&](int32_t id) {
             // A loop needs three points where an open chain needs two.
             Call("physics_fixture_set_chain_shape", nullptr, {V_Real(id), V_Real(1)});
             points(id, {{0, 0}, {10, 0}});
         },
         "count >= 3 && b2DistanceSquared(v1, v2) > b2_linearSlop * b2_linearSlop "},
        {"chain with a repeated point",
         [&](int32_t id) {
             Call("physics_fixture_set_chain_shape", nullptr, {V_Real(id), V_Real(0)});
             points(id, {{0, 0}, {10, 0}, {10, 0}});
         },
         "count >= 2 && b2DistanceSquared(v1, v2) > b2_linearSlop * b2_linearSlop "},
        {"negative density",
         [&](int32_t id) {
             Call("physics_fixture_set_circle_shape", nullptr, {V_Real(id), V_Real(4)});
             Call("physics_fixture_set_density", nullptr, {V_Real(id), V_Real(-1)});
         },
         "b2IsValid(density) && density >= 0.0f "},
        {"zero box with mass",
         [&](int32_t id) {
             Call("physics_fixture_set_box_shape", nullptr, {V_Real(id), V_Real(0), V_Real(0)});
             // The density matters: Box2D works out mass only for fixtures whose density is not
             // zero, and that needs an area.
             Call("physics_fixture_set_density", nullptr, {V_Real(id), V_Real(1)});
         },
         "area > b2_epsilon "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bind(c.build), c.message);
    }
    // All the rows were bound to the same instance, so a refused bind must not leave a half-made
    // body on it.
    EXPECT_EQ(i->m_physicsObject, nullptr);

    // Body values: a negative damping, a position or angle that is not finite.
    int32_t id = Create();
    Call("physics_fixture_set_circle_shape", nullptr, {V_Real(id), V_Real(4)});
    Call("physics_fixture_set_linear_damping", nullptr, {V_Real(id), V_Real(-1)});
    EXPECT_EQ(Raised([&] { Call("physics_fixture_bind", i, {V_Real(id), V_Real(-1)}); }),
              "b2IsValid(bd->linearDamping) && bd->linearDamping >= 0.0f ");
    // One definition serves all the checks that follow, so each bad value is put right before the
    // next is tried; otherwise the earlier condition would be reported again.
    Call("physics_fixture_set_linear_damping", nullptr, {V_Real(id), V_Real(0)});
    // Position and angle come from the instance at bind time, not from the definition.
    i->i_x = nan;
    EXPECT_EQ(Raised([&] { Call("physics_fixture_bind", i, {V_Real(id), V_Real(-1)}); }), "bd->position.IsValid() ");
    i->i_x = 0;
    i->i_imageangle = std::numeric_limits<float>::infinity();
    EXPECT_EQ(Raised([&] { Call("physics_fixture_bind", i, {V_Real(id), V_Real(-1)}); }), "b2IsValid(bd->angle) ");
    i->i_imageangle = 0;
    {
        CatchingScope catching;
        // With every value put right the same definition binds, so the refusals before it did no
        // lasting harm.
        EXPECT_EQ(CallReal("physics_fixture_bind", i, {V_Real(id), V_Real(-1)}), 0);
    }
    // A mass whose inertia about the centre is not positive.
    Call("physics_fixture_set_density", nullptr, {V_Real(id), V_Real(1)});
    CInstance* j = Spawn(plain, 50, 0);
    CallReal("physics_fixture_bind", j, {V_Real(id), V_Real(-1)});
    float mass = j->m_physicsObject->body->GetMass();
    // The inertia is given about the body's origin, and Box2D takes off mass times the squared
    // distance to the centre. With 100 pixels as 10 metres that is 1 - 2*100 = -199.
    EXPECT_EQ(Raised([&] { Call("physics_mass_properties", j, {V_Real(2), V_Real(100), V_Real(0), V_Real(1)}); }),
              "m_I > 0.0f ");
    // The refusal comes before anything is written, so the mass of 2 has not been applied either.
    EXPECT_EQ(j->m_physicsObject->body->GetMass(), mass);
    // With the centre on the origin nothing is taken off, the inertia stays 1 and the values are
    // accepted.
    Call("physics_mass_properties", j, {V_Real(2), V_Real(0), V_Real(0), V_Real(1)});
    EXPECT_EQ(j->m_physicsObject->body->GetMass(), 2);
    Physics_DeleteAllFixtures();
}

}  // namespace
