// The graphics recorder, driven directly: strips and fans unrolled into lists, recolouring, the GL
// buffers a large triangle list is frozen into, lists of broken counts, and triangles drawn at an offset.
#include <gtest/gtest.h>

#include <vector>

#include "gpu/batch.h"
#include "gpu/gl_api.h"
#include "gpu/graphics.h"
#include "gpu/graphics_recorder.h"
#include "support/gl_fixture.h"

namespace {

// Vertices whose x is their number.
std::vector<RecordedVertex> Numbered(int32_t n, uint32_t colour = 0xFFFFFFFFu)
{
    std::vector<RecordedVertex> v(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; i++)
        v[size_t(i)] = RecordedVertex{float(i), 0, 0, 0, 0, 1, colour, 0, 0};
    return v;
}

// Reads the x of the first count vertices back as ints. With Numbered as the source, the result
// tells which source vertices were stored and in what order, so a wrong winding shows up as
// swapped numbers.
std::vector<int> Order(const RecorderList& list)
{
    std::vector<int> out;
    for (int32_t i = 0; i < list.count; i++)
        out.push_back(int(list.vertices[i].x));
    return out;
}

// Holds a zeroed recorder and destroys it when the scope ends, even when an ASSERT leaves the test
// early.
struct RecorderScope {
    GraphicsRecorder r{};
    ~RecorderScope() { GraphicsRecorder_Destroy(&r); }
};

// A strip of n vertices gives n - 2 triangles, and every second one is turned round to keep the
// winding: with 5 vertices the middle triangle is 3, 2, 1 instead of 1, 2, 3. A fan repeats vertex
// 0 in each triangle. Strips too short for one triangle or line add nothing.
TEST(GraphicsRecorder, StripsAndFansBecomeListsWithTheFirstWinding)
{
    struct Case {
        // May be a value outside the named kinds: the row with 9 expects its vertices among the
        // points.
        int32_t kind;
        int32_t n;
        std::vector<int> triangles, lines, points;
    } cases[] = {
        {PR_TRIANGLESTRIP, 5, {0, 1, 2, 3, 2, 1, 2, 3, 4}, {}, {}},
        {PR_TRIANGLESTRIP, 4, {0, 1, 2, 3, 2, 1}, {}, {}},
        {PR_TRIANGLESTRIP, 2, {}, {}, {}},
        {PR_TRIANGLEFAN, 4, {0, 1, 2, 0, 2, 3}, {}, {}},
        {PR_LINESTRIP, 1, {}, {}, {}},
        {PR_LINESTRIP, 3, {}, {0, 1, 1, 2}, {}},
        {PR_LINELIST, 3, {}, {0, 1, 2}, {}},
        {PR_POINTLIST, 2, {}, {}, {0, 1}},
        {9, 2, {}, {}, {0, 1}},
    };
    for (const Case& c : cases) {
        RecorderScope s;
        std::vector<RecordedVertex> v = Numbered(c.n);
        GraphicsRecorder_AddPrimitive(&s.r, c.kind, c.n, v.data());
        EXPECT_EQ(Order(s.r.triangles), c.triangles) << c.kind << " of " << c.n;
        EXPECT_EQ(Order(s.r.lines), c.lines) << c.kind << " of " << c.n;
        EXPECT_EQ(Order(s.r.points), c.points) << c.kind << " of " << c.n;
    }
}

TEST(GraphicsRecorder, ListsGrowByDoublingAndShrinkToFit)
{
    RecorderScope s;
    std::vector<RecordedVertex> v = Numbered(5);
    GraphicsRecorder_AddPrimitive(&s.r, PR_TRIANGLELIST, 3, v.data());
    GraphicsRecorder_AddPrimitive(&s.r, PR_TRIANGLELIST, 5, v.data());
    // The second call needs room for 3 + 5 = 8 vertices; 3 doubled twice gives 12, the first such
    // size that fits.
    EXPECT_EQ(s.r.triangles.capacity, 12);
    EXPECT_EQ(Order(s.r.triangles), (std::vector<int>{0, 1, 2, 0, 1, 2, 3, 4}));
    // A request of -1 cuts the capacity down to the count, 8 here, and answers null because no
    // room was reserved; the stored vertices survive the move.
    EXPECT_EQ(GraphicsRecorder_Reserve(&s.r.triangles, -1), nullptr);
    EXPECT_EQ(s.r.triangles.capacity, 8);
    EXPECT_EQ(Order(s.r.triangles), (std::vector<int>{0, 1, 2, 0, 1, 2, 3, 4}));
}

TEST(GraphicsRecorder, RecolourReplacesTheTagAndClearsBitZero)
{
    RecorderScope s;
    s.r.tagColour = 0xFF000010u;
    std::vector<RecordedVertex> tagged = Numbered(3, 0xFF000010u), other = Numbered(2, 0xFF00FF00u);
    GraphicsRecorder_AddPrimitive(&s.r, PR_TRIANGLELIST, 3, tagged.data());
    GraphicsRecorder_AddPrimitive(&s.r, PR_LINELIST, 2, other.data());
    GraphicsRecorder_AddPrimitive(&s.r, PR_POINTLIST, 1, tagged.data());
    GraphicsRecorder_Recolour(&s.r, 0xFF0000FFu);
    // Bit 0 is dropped from the colour asked for, so 0xFF0000FF is stored as 0xFF0000FE, in the
    // tag as well as in the vertices that carried it. The line's vertices had another colour and
    // stay as they were.
    EXPECT_EQ(s.r.tagColour, 0xFF0000FEu);
    EXPECT_EQ(s.r.triangles.vertices[2].colour, 0xFF0000FEu);
    EXPECT_EQ(s.r.points.vertices[0].colour, 0xFF0000FEu);
    EXPECT_EQ(s.r.lines.vertices[0].colour, 0xFF00FF00u);
    GraphicsRecorder_Recolour(&s.r, 0xFFFFFF00u); // the new tag is replaced in turn
    EXPECT_EQ(s.r.triangles.vertices[0].colour, 0xFFFFFF00u);
    s.r.tagColour = 0xFFFFFF01u; // a tag with bit 0 set is never replaced
    GraphicsRecorder_Recolour(&s.r, 0xFF000000u);
    EXPECT_EQ(s.r.tagColour, 0xFFFFFF01u);
}

class GraphicsRecorderGL : public GLWindowTest {};

TEST_F(GraphicsRecorderGL, ALargeTriangleListIsFrozenIntoBuffersOfAtMost999999)
{
    std::vector<RecordedVertex> v(2500000, RecordedVertex{0, 0, 0, 0, 0, 1, 0, 0, 0});
    int32_t made = 0;
    RecorderGLBuffer* set = GraphicsRecorder_CreateGLBuffers(v.data(), int32_t(v.size()), &made);
    ASSERT_EQ(made, 3);
    // 999999 is a multiple of 3, so no triangle is split between two buffers; the last one takes
    // 2500000 - 2 * 999999 = 500002.
    const int32_t counts[3] = {999999, 999999, 500002};
    for (int32_t i = 0; i < 3; i++) {
        EXPECT_EQ(set[i].count, counts[i]);
        GLint size = 0;
        glBindBuffer(GL_ARRAY_BUFFER, set[i].name);
        glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
        // One vertex takes 36 bytes: nine fields of four bytes each.
        EXPECT_EQ(size, counts[i] * 36);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    GraphicsRecorder r{};
    // The set is handed to a recorder so that GraphicsRecorder_Destroy disposes of it along with
    // the recorder.
    r.glBuffers = set;
    r.glBufferCount = made;
    GraphicsRecorder_Destroy(&r);
    EXPECT_EQ(r.glBuffers, nullptr);
}

TEST_F(GraphicsRecorderGL, TrianglesLandAtTheOffsetAndLooseVerticesAreSkipped)
{
    RecorderScope s;
    const float quad[6][2] = {{0, 0}, {20, 0}, {20, 20}, {20, 20}, {0, 20}, {0, 0}};
    std::vector<RecordedVertex> v;
    for (const auto& p : quad)
        v.push_back(RecordedVertex{p[0], p[1], 0, 0, 0, 1, 0xFF0000FFu, 0, 0});
    v.push_back(v[0]); // a seventh vertex: no whole triangle, skipped
    GraphicsRecorder_AddPrimitive(&s.r, PR_TRIANGLELIST, 7, v.data());
    Graphics_Clear(0xFF000000u, 0, CLEAR_COLOUR, 1.0f);
    // The batch counters run on from earlier drawing, so the test compares against a copy taken
    // just before the draw.
    BatchCalls before = g_BatchCalls;
    GraphicsRecorder_Draw(&s.r, 100, 50, 0);
    EXPECT_EQ(s.r.glBufferCount, 1);
    EXPECT_EQ(g_BatchCalls.vertices - before.vertices, 6);
    // The 20 by 20 quad moves to x 100 to 120 and y 50 to 70. Pixel (10, 10) would be red if the
    // offset were ignored, and (125, 60) lies just past the right edge.
    EXPECT_EQ(GLFixture_Pixel(110, 60), 0xFF0000FFu);
    EXPECT_EQ(GLFixture_Pixel(10, 10), 0xFF000000u);
    EXPECT_EQ(GLFixture_Pixel(125, 60), 0xFF000000u);
    // The world matrix is back as it was.
    Graphics_DrawTexturedRect(nullptr, 0xFF00FF00u, 0, 0, 5, 5, 0, 0, 1, 1);
    Graphics_Flush();
    // With the offset still in force this rectangle would have landed near (100, 50) and left this
    // pixel black.
    EXPECT_EQ(GLFixture_Pixel(2, 2), 0xFF00FF00u);
}

} // namespace
