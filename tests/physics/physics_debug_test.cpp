// The world's debug view and one instance's: the library's flags from the render flags, and the lines,
// triangles and ellipses the renderer puts in the vertex batch, read before it is flushed.
#include "support/physics_world_fixture.h"

#include <algorithm>
#include <vector>

#include "gpu/batch.h"
#include "physics/physics_debug.h"
#include "physics_world/physics_joint.h"
#include "support/gl_fixture.h"

namespace {

// Mirrors the batch's untextured layout byte for byte, because Pending casts the raw memory to it.
// A change of field order or size breaks the reading.
struct Vertex {
    float x, y, z;
    uint32_t colour;
};

// The pending batch's vertices (plain or textured), then an empty batch.
std::vector<Vertex> Pending()
{
    std::vector<Vertex> out;
    // The batch does not say which layout it holds, so the stride decides. With an unknown stride
    // nothing is copied and the result is empty.
    if (g_Batch.count > 0 && g_Batch.stride == int32_t(sizeof(Vertex))) {
        const auto* v = reinterpret_cast<const Vertex*>(g_Batch.memory);
        out.assign(v, v + g_Batch.count);
    } else if (g_Batch.count > 0 && g_Batch.stride == int32_t(sizeof(BatchVertex))) {
        const auto* v = reinterpret_cast<const BatchVertex*>(g_Batch.memory);
        for (int32_t i = 0; i < g_Batch.count; i++)
            out.push_back(Vertex{v[i].x, v[i].y, v[i].z, v[i].colour});
    }
    Graphics_ResetBatch();
    return out;
}

// The tests draw and then read the vertices from the batch before they reach the screen. Each
// calls Pending to throw away what earlier steps left and again to collect what the call under
// test added, so the counts belong to that call alone.
class PhysicsDebug : public PhysicsWorldTest {
protected:
    void SetUp() override
    {
        // Needs an open GL context before anything is drawn; a fatal failure here makes the test
        // framework skip the test body.
        ASSERT_TRUE(GLFixture_Open(640, 480)) << "needs an X server with GLX";
        PhysicsWorldTest::SetUp();
        Graphics_ResetBatch();
        // Alpha ends up in the vertex colours, so it is set to a known value here and put back in
        // TearDown.
        Draw_SetAlpha(1.0f);
        m_plain = PhysicsObject("plain");
    }
    void TearDown() override
    {
        Graphics_ResetBatch();
        Draw_SetAlpha(1.0f);
        Draw_SetColour(0xFFFFFF);
        Physics_DeleteAllFixtures();
        PhysicsWorldTest::TearDown();
    }
    // An instance with a bound fixture: a circle of the radius, or an 8 × 8 box when radius is 0.
    CInstance* Body(float x, float y, float radius)
    {
        CInstance* i = Spawn(m_plain, x, y);
        int32_t id = static_cast<int32_t>(CallReal("physics_fixture_create", nullptr));
        // The box builtin takes half sizes, so 4 and 4 give the 8 × 8 box.
        if (radius > 0)
            Call("physics_fixture_set_circle_shape", nullptr, {V_Real(id), V_Real(radius)});
        else
            Call("physics_fixture_set_box_shape", nullptr, {V_Real(id), V_Real(4), V_Real(4)});
        Call("physics_fixture_set_density", nullptr, {V_Real(id), V_Real(1)});
        CallReal("physics_fixture_bind", i, {V_Real(id), V_Real(-1)});
        return i;
    }
    int32_t m_plain = -1;
};

bool Near(const Vertex& v, float x, float y)
{
    // The renderer adds 0.01 to each coordinate. The tolerance of 0.05 covers this and float
    // noise, yet still tells whole pixels apart.
    return std::fabs(v.x - x) < 0.05f && std::fabs(v.y - y) < 0.05f;
}

} // namespace

TEST(PhysicsDebugFlags, RenderFlagsBecomeTheLibrarysDrawFlags)
{
    // The two sets of bits differ in order: 4 on the render side is the centre of mass, which the
    // library keeps at 0x10, so the value cannot be passed straight on. 16 and 32 have no
    // counterpart, and 127 gives the library's five bits, 0x1F.
    const std::pair<uint32_t, uint32_t> cases[] = {
        {0, 0}, {1, b2Draw::e_shapeBit}, {2, b2Draw::e_jointBit}, {1 + 4, b2Draw::e_shapeBit | b2Draw::e_centerOfMassBit},
        {8, b2Draw::e_aabbBit}, {16, 0}, {32, 0}, {64, b2Draw::e_pairBit}, {127, 0x1F},
    };
    for (auto [render, library] : cases)
        EXPECT_EQ(PhysicsDebug_LibraryFlags(render), library) << render;
    // Cutting off 0.5 * 255 = 127.5 would give 127, but 128 is expected. Values below 0 end at 0,
    // and 1.0 must stay at 255 without wrapping round.
    const std::pair<float, int32_t> channels[] = {{0.5f, 128}, {0.9f, 230}, {1.0f, 255}, {0.0f, 0}, {-0.2f, 0}, {0.999f, 255}};
    for (auto [channel, byte] : channels)
        EXPECT_EQ(PhysicsDebug_ChannelByte(channel), byte) << channel;
}

TEST_F(PhysicsDebug, TheWorldDrawsWhatItsFlagsAskAndClearsThem)
{
    Body(100, 100, 10);
    Pending();
    PhysicsWorld_DrawDebug(m_world, 0);
    EXPECT_TRUE(Pending().empty());
    PhysicsWorld_DrawDebug(m_world, 1);
    std::vector<Vertex> shapes = Pending();
    EXPECT_FALSE(shapes.empty());
    // The flags go back to 0 after each drawing, so one call's choice does not carry over into the
    // next.
    EXPECT_EQ(m_world->m_debugRender->GetFlags(), 0u);
    // Centres of mass add the transform's two 4-pixel axes, red then blue.
    PhysicsWorld_DrawDebug(m_world, 1 + 4);
    std::vector<Vertex> both = Pending();
    ASSERT_GE(both.size(), 4u);
    // The axes are drawn after the shapes, so they are the last four vertices: two for the x axis
    // and two for the y axis.
    const Vertex* axes = &both[both.size() - 4];
    EXPECT_TRUE(Near(axes[0], 100.01f, 100.01f) && Near(axes[1], 104.01f, 100.01f));
    // Red sits in the lowest byte and alpha in the highest, so 0xFF0000FF is opaque red and
    // 0xFFFF0000 opaque blue.
    EXPECT_EQ(axes[0].colour, 0xFF0000FFu);
    EXPECT_TRUE(Near(axes[3], 100.01f, 104.01f));
    EXPECT_EQ(axes[2].colour, 0xFFFF0000u);
    // The built-in call goes to the same drawing.
    Call("physics_world_draw_debug", nullptr, {V_Real(1)});
    EXPECT_EQ(Pending().size(), shapes.size());
}

TEST_F(PhysicsDebug, TheRendererTurnsLibraryPrimitivesIntoRoomPixels)
{
    CPhysicsDebugRender& r = *static_cast<CPhysicsDebugRender*>(m_world->m_debugRender);
    Draw_SetAlpha(0.5f); // kept: only the colour bits follow the library's colour
    const b2Vec2 square[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    r.DrawPolygon(square, 4, b2Color(0.5f, 0.9f, 1.0f));
    std::vector<Vertex> lines = Pending();
    // Four edges of two vertices each, since the outline is drawn as separate lines.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_TRUE(Near(lines[6], 0.01f, 10.01f) && Near(lines[7], 0.01f, 0.01f)); // the last closes the loop
    // From the top byte: alpha 0.5 is 7F, blue 1.0 is FF, green 0.9 is E6 (230) and red 0.5 is 80
    // (128).
    EXPECT_EQ(lines[0].colour, 0x7FFFE680u);

    const b2Vec2 fan[5] = {{0, 0}, {1, 0}, {2, 1}, {1, 2}, {0, 1}};
    r.DrawSolidPolygon(fan, 5, b2Color(1, 0, 0));
    std::vector<Vertex> triangles = Pending();
    // A convex polygon of n corners is cut into n - 2 triangles that share the first corner, so
    // five corners give 3 * 3 = 9 vertices.
    ASSERT_EQ(triangles.size(), 9u);
    for (int i = 2; i < 5; i++) {
        const Vertex* t = &triangles[size_t(i - 2) * 3];
        EXPECT_TRUE(Near(t[0], 0.01f, 0.01f)) << i;
        EXPECT_TRUE(Near(t[1], fan[i - 1].x * 10 + 0.01f, fan[i - 1].y * 10 + 0.01f)) << i;
        EXPECT_TRUE(Near(t[2], fan[i].x * 10 + 0.01f, fan[i].y * 10 + 0.01f)) << i;
    }
    // Two corners make no triangle, so nothing may reach the batch.
    r.DrawSolidPolygon(fan, 2, b2Color(1, 0, 0));
    EXPECT_TRUE(Pending().empty());

    // Circles: corners at centre ∓ radius, in pixels.
    for (bool solid : {false, true}) {
        if (solid)
            r.DrawSolidCircle(b2Vec2(5, 5), 2, b2Vec2(1, 0), b2Color(0, 1, 0));
        else
            r.DrawCircle(b2Vec2(5, 5), 2, b2Color(0, 1, 0));
        std::vector<Vertex> ring = Pending();
        ASSERT_FALSE(ring.empty());
        auto [minX, maxX] = std::minmax_element(ring.begin(), ring.end(), [](auto& a, auto& b) { return a.x < b.x; });
        auto [minY, maxY] = std::minmax_element(ring.begin(), ring.end(), [](auto& a, auto& b) { return a.y < b.y; });
        // The centre at 5 metres is pixel 50 and the radius of 2 metres is 20 pixels, hence 30 and
        // 70. The ring is made of straight pieces, so its extremes may miss by a fraction of a
        // pixel.
        EXPECT_NEAR(minX->x, 30, 0.6) << solid;
        EXPECT_NEAR(maxX->x, 70, 0.6) << solid;
        EXPECT_NEAR(minY->y, 30, 0.6) << solid;
        EXPECT_NEAR(maxY->y, 70, 0.6) << solid;
        // The mask drops the alpha byte, which still holds the 0.5 set at the top.
        EXPECT_EQ(ring[0].colour & 0xFFFFFFu, 0x00FF00u);
    }

    r.DrawSegment(b2Vec2(1, 2), b2Vec2(3, 4), b2Color(0, 0, 1));
    std::vector<Vertex> segment = Pending();
    ASSERT_EQ(segment.size(), 2u);
    EXPECT_TRUE(Near(segment[0], 10.01f, 20.01f) && Near(segment[1], 30.01f, 40.01f));
    // Points are ignored by this renderer, so the call must add no vertices.
    r.DrawPoint(b2Vec2(1, 1), 3, b2Color(1, 1, 1));
    EXPECT_TRUE(Pending().empty());
}

TEST_F(PhysicsDebug, OneInstancesShapesAndJoints)
{
    CInstance* ball = Body(100, 100, 10);
    CInstance* box = Body(200, 100, 0);
    CInstance* bare = Spawn(m_plain, 300, 300);
    Pending();
    // An instance without a body draws nothing.
    Call("physics_draw_debug", bare);
    EXPECT_TRUE(Pending().empty());

    // The circle as an outline around the body position.
    Call("physics_draw_debug", ball);
    std::vector<Vertex> ring = Pending();
    ASSERT_FALSE(ring.empty());
    auto [minX, maxX] = std::minmax_element(ring.begin(), ring.end(), [](auto& a, auto& b) { return a.x < b.x; });
    EXPECT_NEAR(minX->x, 90, 0.6);
    EXPECT_NEAR(maxX->x, 110, 0.6);

    // A box turned by its body: four edges.
    box->m_physicsObject->body->SetTransform(box->m_physicsObject->body->GetPosition(), 3.1415927f / 2);
    Call("physics_draw_debug", box);
    std::vector<Vertex> edges = Pending();
    // The outline of four edges is eight vertices, and the joint checks below count on from there.
    ASSERT_EQ(edges.size(), 8u);

    // Joints: a revolute cross of ±2 pixels at its anchor, a distance line from anchor to anchor.
    double hinge = CallReal("physics_joint_revolute_create", ball,
                            {V_Real(ball->i_id), V_Real(box->i_id), V_Real(150), V_Real(100), V_Real(0), V_Real(0), V_Real(0),
                             V_Real(0), V_Real(0), V_Real(0), V_Real(0)});
    ASSERT_GT(hinge, 0);
    Pending();
    Call("physics_draw_debug", box);
    std::vector<Vertex> withHinge = Pending();
    // Joints are drawn after the shapes, so the cross's two lines start at index 8.
    ASSERT_EQ(withHinge.size(), 8u + 4u);
    // The anchor at (150, 100) gives a first stroke from (148, 98) to (152, 102).
    EXPECT_TRUE(Near(withHinge[8], 148.01f, 98.01f) && Near(withHinge[9], 152.01f, 102.01f));
    // The hinge has to go before the rod is made, or its four vertices would still be in the
    // count.
    Call("physics_joint_delete", ball, {V_Real(hinge)});
    CallReal("physics_joint_distance_create", ball,
             {V_Real(ball->i_id), V_Real(box->i_id), V_Real(100), V_Real(100), V_Real(200), V_Real(100), V_Real(0)});
    Pending();
    Call("physics_draw_debug", box);
    std::vector<Vertex> withRod = Pending();
    ASSERT_EQ(withRod.size(), 8u + 2u);
    EXPECT_TRUE(Near(withRod[8], 100.01f, 100.01f) && Near(withRod[9], 200.01f, 100.01f));
}
