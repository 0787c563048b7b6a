// Collision categories from the objects' collision events, contact records of the frame's steps and
// the collision events performed from them, with the contact points read during an event.
#include "support/physics_world_fixture.h"

#include <string>

#include "instance/object_table.h"

namespace {

// Follows collisions from the objects' events to the script events performed. Collides and
// CollidesBoth define events, spawning gives each body a category and mask built from them, and
// stepping the world fills m_contacts. PhysicsWorld_DispatchCollisions then performs the events
// and empties the records; PhysicsWorld_Update does both, so tests that inspect records step the
// library world directly. Performed events end up in s_log, which keeps growing until cleared, and
// s_body[0] lets a test run code inside an event. Events are defined before the first spawn that
// depends on them.
class Contacts : public PhysicsWorldTest {
protected:
    int32_t Ball(const char* name) { return PhysicsObject(name, 0, {{0, 0}, {8, 0}}); }
    int32_t Box(const char* name, float density = 1)
    {
        return PhysicsObject(name, 1, {{-8, -8}, {8, -8}, {8, 8}, {-8, 8}}, density);
    }
    int32_t Ground(const char* name) { return PhysicsObject(name, 1, {{-200, -8}, {200, -8}, {200, 8}, {-200, 8}}, 0); }
    // Category and mask travel together in the fixture's user data, because slots go up to 31 and
    // Box2D's own filter bits are 16 wide. The body must still have a fixture.
    static uintptr_t Filter(const CInstance* i) { return i->m_physicsObject->body->GetFixtureList()->GetUserData().pointer; }
    // The contact list also holds pairs whose bounding boxes merely overlap, so IsTouching
    // decides, and either body may be fixture A. Both instances need a body.
    bool Touching(const CInstance* a, const CInstance* b)
    {
        for (b2Contact* c = m_world->m_world->GetContactList(); c; c = c->GetNext()) {
            const b2Body* x = c->GetFixtureA()->GetBody();
            const b2Body* y = c->GetFixtureB()->GetBody();
            bool pair = (x == a->m_physicsObject->body && y == b->m_physicsObject->body) ||
                        (x == b->m_physicsObject->body && y == a->m_physicsObject->body);
            if (pair && c->IsTouching())
                return true;
        }
        return false;
    }
    static int Count(const std::string& text, const std::string& part)
    {
        int n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            n++;
        return n;
    }
};

TEST_F(Contacts, CategoriesFollowCollisionEventsAmongObjects)
{
    int32_t a = Ball("a"), b = Ball("b"), c = Ball("c"), loner = Ball("loner");
    // Each pair is defined on one side only, yet both masks must allow it: b's mask holds c from
    // its own event and a from a's.
    Collides(a, b);
    Collides(b, c);
    Collides(c, a);
    // First bodies in the order b, c, a: slots 0, 1, 2.
    CInstance* ib = Spawn(b, 0, 0);
    CInstance* ic = Spawn(c, 100, 0);
    CInstance* ia = Spawn(a, 200, 0);
    CInstance* il = Spawn(loner, 300, 0);
    EXPECT_EQ(ib->m_physicsObject->categorySlot, 0);
    EXPECT_EQ(ic->m_physicsObject->categorySlot, 1);
    EXPECT_EQ(ia->m_physicsObject->categorySlot, 2);
    EXPECT_EQ(il->m_physicsObject->categorySlot, -1);
    // Slot n is bit 1 << n, so b, c and a are 1, 2 and 4; the loner has no slot and gets 0 for
    // both values.
    struct Expect {
        CInstance* instance;
        uint32_t category, mask;
    } expects[] = {{ib, 1, 2 | 4}, {ic, 2, 1 | 4}, {ia, 4, 1 | 2}, {il, 0, 0}};
    for (const Expect& e : expects) {
        SCOPED_TRACE(e.instance->i_id);
        EXPECT_EQ(Physics_FilterCategory(Filter(e.instance)), e.category);
        EXPECT_EQ(Physics_FilterMask(Filter(e.instance)), e.mask);
    }
    // The world's mask for each slot must match the fixtures'. The first three entries stand in
    // slot order; the loner has no slot to look up.
    for (int k = 0; k < 3; k++)
        EXPECT_EQ(m_world->m_categories[k].maskBits, expects[k].mask);
}

TEST_F(Contacts, AChildWithOnlyItsParentsEventsSharesTheParentsSlot)
{
    int32_t parent = Ball("parent"), child = Ball("child"), wall = Ball("wall");
    Object_Data(child)->m_parentIndex = parent;
    Collides(parent, wall);
    // The parent was set by hand, so links and event lists are rebuilt before a body is made from
    // them.
    Object_LinkAll();
    Object_BuildEventLists();
    CInstance* p = Spawn(parent, 0, 0);
    CInstance* k = Spawn(child, 50, 0);
    CInstance* w = Spawn(wall, 100, 0);
    EXPECT_EQ(k->m_physicsObject->categorySlot, p->m_physicsObject->categorySlot);
    // The child took no slot of its own, so the wall gets 1 and its bit is 2.
    EXPECT_EQ(w->m_physicsObject->categorySlot, 1);
    EXPECT_EQ(Physics_FilterMask(Filter(k)), 2u);
}

TEST_F(Contacts, ThirtyThreeOwnersOverflowAndHighSlotsStillCollide)
{
    std::vector<int32_t> objects;
    for (int k = 0; k < 17; k++) {
        objects.push_back(Ball(("o" + std::to_string(k)).c_str()));
        // An event with itself is enough to make an object take a slot; these 17 use up 0 to 16.
        Collides(objects.back(), objects.back());
    }
    int32_t x = Ball("x"), y = Ball("y");
    CollidesBoth(x, y);
    for (int k = 0; k < 17; k++)
        Spawn(objects[k], k * 100.0f, -1000);
    m_world->SetGravity(0, 0);
    CInstance* ix = Spawn(x, 0, 0);
    // 12 pixels apart with radii of 8 each, so the two overlap from the start, with slots beyond
    // what 16 bits could hold.
    CInstance* iy = Spawn(y, 12, 0);
    EXPECT_EQ(ix->m_physicsObject->categorySlot, 17);
    EXPECT_EQ(iy->m_physicsObject->categorySlot, 18);
    PhysicsWorld_Update(m_world, 60, false);
    EXPECT_TRUE(Touching(ix, iy));
    EXPECT_EQ(Collisions().size(), 2u);
    // Thirteen more objects fill slots 19 to 31, leaving none for the next.
    for (int k = 19; k < 32; k++) {
        int32_t o = Ball(("p" + std::to_string(k)).c_str());
        Collides(o, o);
        Spawn(o, k * 100.0f, -2000);
    }
    int32_t last = Ball("last");
    Collides(last, last);
    EXPECT_EQ(Raised([&] { Spawn(last, 0, 500); }),
              "Unable to assign a collision category for object last.\nConsider using parenting to reduce collision "
              "overheads where possible.");
    // With the error caught, the instance still gets its body, but an empty filter that collides
    // with nothing.
    CatchingScope catching;
    CInstance* over = Spawn(last, 0, 600);
    ASSERT_NE(over->m_physicsObject, nullptr);
    EXPECT_EQ(Filter(over), 0u);
}

TEST_F(Contacts, GroupsOverrideCategoriesAndObjectsWithoutEventsPassThrough)
{
    m_world->SetGravity(0, 0);
    int32_t friends = Ball("friends"), rivals = Ball("rivals"), ghosts = Ball("ghosts");
    // A positive group makes its members collide although they have no events; a negative one
    // keeps them apart although the rivals have one.
    Object_Data(friends)->m_collisionGroup = 3;
    Object_Data(rivals)->m_collisionGroup = -3;
    Collides(rivals, rivals);
    CInstance* f1 = Spawn(friends, 0, 0);
    CInstance* f2 = Spawn(friends, 10, 0);
    CInstance* r1 = Spawn(rivals, 0, 100);
    CInstance* r2 = Spawn(rivals, 10, 100);
    CInstance* g1 = Spawn(ghosts, 0, 200);
    CInstance* g2 = Spawn(ghosts, 10, 200);
    PhysicsWorld_Update(m_world, 60, false);
    EXPECT_TRUE(Touching(f1, f2));
    EXPECT_FALSE(Touching(r1, r2));
    EXPECT_FALSE(Touching(g1, g2));
    // The friends touch, but with no collision event defined there is nothing to perform.
    EXPECT_TRUE(Collisions().empty());
}

TEST_F(Contacts, TouchingBodiesRaiseOneEventPerInstancePerFrameLastRecordedFirst)
{
    int32_t crate = Box("crate"), ground = Ground("ground");
    CollidesBoth(crate, ground);
    CInstance* g = Spawn(ground, 200, 300);
    // 284 is 300 - 8 - 8, so the crates stand on the ground from the first frame.
    CInstance* c1 = Spawn(crate, 100, 284);
    CInstance* c2 = Spawn(crate, 300, 284);
    for (int frame = 0; frame < 3; frame++) {
        s_log.clear();
        // Two sub-steps run here, yet each instance gets one event for each pair: two pairs make
        // four events, two of them the ground's.
        PhysicsWorld_Update(m_world, 30, false);
        std::vector<PhysicsEvent> events = Collisions();
        ASSERT_EQ(events.size(), 4u) << frame;
        int forGround = 0;
        for (const PhysicsEvent& e : events) {
            forGround += e.self == g;
            EXPECT_EQ(e.number, e.other->i_objindex);
        }
        EXPECT_EQ(forGround, 2);
    }
    // The order: records are popped from the stack's end.
    s_log.clear();
    // PhysicsWorld_Update would dispatch the records at once; a bare step leaves them to be looked
    // at.
    m_world->m_world->Step(1.0f / 60, 10, 10);
    ASSERT_EQ(m_world->m_contactCount, 2);
    // Taken before the dispatch, which sets the count back to 0.
    b2Fixture* lastA = m_world->m_contacts[1].fixtureA;
    PhysicsWorld_DispatchCollisions(m_world);
    ASSERT_EQ(Collisions().size(), 4u);
    EXPECT_EQ(Collisions()[0].self, PhysicsBody_Instance(lastA->GetBody()));
    EXPECT_EQ(m_world->m_contactCount, 0);
    (void)c1, (void)c2;
}

TEST_F(Contacts, SensorsReportTheBeginningOfAnOverlapOnly)
{
    m_world->SetGravity(0, 0);
    int32_t zone = Box("zone", 0), ball = Ball("ball");
    Object_Data(zone)->m_isSensor = 1;
    CollidesBoth(zone, ball);
    Spawn(zone, 0, 0);
    CInstance* b = Spawn(ball, 40, 0);
    // 600 pixels a second are 10 a frame, so the ball enters the zone, overlaps it for several
    // frames and is out again well within the twelve.
    Rows_SetReal("phy_linear_velocity_x", -600, b);
    int frames = 0, eventFrames = 0;
    for (; frames < 12; frames++) {
        s_log.clear();
        PhysicsWorld_Update(m_world, 60, false);
        if (!Collisions().empty()) {
            // One event for the zone and one for the ball.
            EXPECT_EQ(Collisions().size(), 2u);
            eventFrames++;
        }
    }
    EXPECT_EQ(eventFrames, 1);
}

TEST_F(Contacts, EightManifoldsAPairAndAWarningForEachFurtherStep)
{
    // 600 updates a second at 60 frames make ten sub-steps a frame.
    NewWorld(600, 0.1f);
    int32_t crate = Box("crate"), ground = Ground("ground");
    CollidesBoth(crate, ground);
    Spawn(ground, 200, 300);
    Spawn(crate, 100, 284);
    testing::internal::CaptureStdout();
    // Lets the crate settle for a frame; its output and events are dropped so that the counts
    // below start afresh.
    PhysicsWorld_Update(m_world, 60, false);
    std::string first = testing::internal::GetCapturedStdout();
    (void)first;
    testing::internal::CaptureStdout();
    s_log.clear();
    m_world->m_world->Step(1.0f / 600, 10, 10);
    int32_t manifolds = m_world->m_contacts[0].manifoldCount;
    // Ten steps in all add one manifold each to the same record: eight fit, and the ninth and
    // tenth each print a warning.
    for (int k = 0; k < 9; k++)
        m_world->m_world->Step(1.0f / 600, 10, 10);
    EXPECT_EQ(m_world->m_contactCount, 1);
    EXPECT_EQ(manifolds, 1);
    EXPECT_EQ(m_world->m_contacts[0].manifoldCount, 8);
    PhysicsWorld_DispatchCollisions(m_world);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(Count(out, "WARNING: Too many manifolds in collision\n"), 2) << out;
    EXPECT_EQ(Collisions().size(), 2u);
}

TEST_F(Contacts, SleepingPairsMarkedInstancesAndRemovedFixturesGetNoEvents)
{
    int32_t crate = Box("crate"), ground = Ground("ground");
    CollidesBoth(crate, ground);
    CInstance* g = Spawn(ground, 200, 300);
    CInstance* c = Spawn(crate, 100, 284);
    int frames = 0;
    // Box2D puts a body to sleep after it has been still for a while; 600 frames is only a limit
    // in case it does not.
    while (c->m_physicsObject->body->IsAwake() && frames++ < 600)
        PhysicsWorld_Update(m_world, 60, false);
    ASSERT_FALSE(c->m_physicsObject->body->IsAwake());
    s_log.clear();
    PhysicsWorld_Update(m_world, 60, false);
    EXPECT_TRUE(Collisions().empty());

    CInstance* d = Spawn(crate, 300, 284);
    CInstance* e = Spawn(crate, 150, 284);
    PhysicsWorld_Update(m_world, 60, false);
    d->m_instanceFlags |= INSTANCE_FLAG_DESTROYED;
    s_log.clear();
    // An update would take d's body away before stepping, so the step is made by hand to get a
    // record that involves it.
    m_world->m_world->Step(1.0f / 60, 10, 10);
    // d's record is now a plain record of a marked instance: skipped.
    PhysicsWorld_DispatchCollisions(m_world);
    for (const PhysicsEvent& ev : Collisions())
        EXPECT_TRUE(ev.self != d && ev.other != d);
    d->m_instanceFlags &= ~INSTANCE_FLAG_DESTROYED;

    // The first event dispatched removes e's fixture: e's own record is skipped.
    s_body[0] = [&](CInstance* self, CInstance*) {
        // Skipping e's own events means the removal comes from another pair's event, while e's
        // record is still waiting.
        if (self != e && e->m_physicsObject)
            e->m_physicsObject->RemoveFixture(0);
    };
    s_log.clear();
    PhysicsWorld_Update(m_world, 60, false);
    int involvingE = 0;
    for (const PhysicsEvent& ev : Collisions())
        involvingE += ev.self == e || ev.other == e;
    EXPECT_EQ(involvingE, 0);
    // Only the fixture is gone; the instance keeps its body.
    EXPECT_EQ(e->m_physicsObject->body->GetFixtureList(), nullptr);
    (void)g;
}

TEST_F(Contacts, CollisionPointsAndNormalsDuringAnEvent)
{
    m_world->SetGravity(0, 0);
    int32_t a = Box("a"), b = Box("b");
    CollidesBoth(a, b);
    CInstance* ia = Spawn(a, 0, 0);
    CInstance* ib = Spawn(b, 100, 0);
    // Built by hand, since the bodies are 100 pixels apart and the world is not stepped, so this
    // is the only record dispatched.
    PhysicsContactRecord record{};
    record.manifoldCount = 2;
    record.fixtureA = ia->m_physicsObject->body->GetFixtureList();
    record.fixtureB = ib->m_physicsObject->body->GetFixtureList();
    // Points are numbered across manifolds, so two of two give indexes 0 to 3: index 1 is the
    // first manifold's second point, and index 2 the second manifold's first.
    record.manifolds[0].pointCount = 2;
    record.manifolds[1].pointCount = 2;
    record.worldManifolds[0].normal.Set(1, 0);
    record.worldManifolds[0].points[0].Set(1, 2);
    record.worldManifolds[0].points[1].Set(3, 4);
    record.worldManifolds[1].normal.Set(0, -1);
    record.worldManifolds[1].points[0].Set(5, 6);
    record.worldManifolds[1].points[1].Set(7, 8);
    std::vector<std::vector<double>> seen;
    s_body[0] = [&](CInstance* self, CInstance*) {
        RValue none = V_Kind(VALUE_UNSET);
        std::vector<double> values{Rows_Real("phy_collision_points", self), Rows_Real("phy_collision_x", self, 2),
                                   Rows_Real("phy_collision_y", self, 2), Rows_Real("phy_col_normal_x", self, 2),
                                   Rows_Real("phy_col_normal_y", self, 2), Rows_Real("phy_collision_x", self, 1),
                                   Rows_Real("phy_col_normal_x", self, 1)};
        // One past the last point reads as unset, noted as 1 in the list.
        RValue beyond = Rows_Get("phy_collision_x", self, 4);
        values.push_back(beyond.kind == VALUE_UNSET ? 1 : 0);
        (void)none;
        seen.push_back(values);
    };
    m_world->m_contacts[0] = record;
    m_world->m_contactCount = 1;
    PhysicsWorld_DispatchCollisions(m_world);
    ASSERT_EQ(seen.size(), 2u);
    // Both instances see the same values: (5, 6) metres become (50, 60) pixels, while the normal
    // (0, -1) is neither scaled nor turned round for the other side.
    for (const auto& values : seen)
        EXPECT_EQ(values, (std::vector<double>{4, 50, 60, 0, -1, 30, 1, 1}));
    // Once the event is over there are no points left to read.
    EXPECT_EQ(Rows_Real("phy_collision_points", ia), 0);
}

}  // namespace
