// Drawing paths and motion grids: the vertices written to the batch and the pixels they light.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/run_state.h"
#include "gpu/batch.h"
#include "draw/motion_grid_draw.h"
#include "instance/motion_grid.h"
#include "instance/path_table.h"
#include "support/gl_fixture.h"

namespace {

constexpr uint32_t RED_PIXEL = 0xFF0000FFu;
constexpr uint32_t GREEN_PIXEL = 0xFF008000u;

struct StripVertex {
    float x, y, z;
    uint32_t colour;
};

const StripVertex* Strip()
{
    return reinterpret_cast<const StripVertex*>(g_Batch.memory);
}

class PathDraw : public GLWindowTest {
protected:
    void SetUp() override
    {
        GLWindowTest::SetUp();
        Draw_SetColour(255);
        Draw_SetAlpha(1);
        Graphics_SetDepth(0);
        Graphics_Flush();
    }
    void TearDown() override
    {
        Graphics_Flush();
        Path_FreeAll();
        MPGrid_FreeAll();
        Draw_SetColour(0xFFFFFF);
    }
    // An open straight path from (0, 0) along x for the given length.
    CPath* Line(float length, bool closed)
    {
        CPath* p = Path_Data(Path_Add());
        p->SetClosed(closed);
        p->AddPoint(0, 0, 100);
        p->AddPoint(length, 0, 100);
        return p;
    }
};

}  // namespace

TEST_F(PathDraw, VertexCountsFollowTheLength)
{
    struct Row {
        float length;
        bool closed;
        int32_t vertices;
    } rows[] = {{2, false, 0}, {1.99f, true, 0}, {3, false, 1}, {3, true, 2}, {100, false, 25}, {6, false, 2}, {10, false, 2}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.length << (row.closed ? " closed" : " open"));
        // A closed path of length L runs out and back: 2L in all.
        CPath* p = Line(row.closed ? row.length / 2 : row.length, row.closed);
        Graphics_Flush();
        int64_t before = g_BatchCalls.vertices;
        p->BuildDrawVertices(true, 0, 0);
        int32_t pending = g_Batch.count;
        Graphics_Flush();
        EXPECT_EQ(pending, row.vertices);
        EXPECT_EQ(g_BatchCalls.vertices - before, row.vertices);
    }
}

TEST_F(PathDraw, VerticesArePositionsPlusTheOffsetInTheDrawState)
{
    CPath* p = Path_Data(Path_Add());
    p->SetClosed(false);
    p->AddPoint(10, 20, 100);
    p->AddPoint(10, 60, 100);  // length 40: ten vertices, one every 1/10
    Draw_SetColour(0x123456);
    Draw_SetAlpha(0.5f);
    GameData_NewFormat = true;  // where the drawing depth is kept as set
    Graphics_SetDepth(7);
    GameData_NewFormat = false;
    p->BuildDrawVertices(false, 100, 200);  // moved so that the start lies at (100, 200)
    ASSERT_EQ(g_Batch.count, 10);
    EXPECT_EQ(g_Batch.kind, PR_LINESTRIP);
    EXPECT_EQ(g_Batch.texture, nullptr);
    EXPECT_EQ(g_Batch.layout, VERTEX_LAYOUT_COLOUR);
    for (int32_t i = 0; i < 10; i++) {
        EXPECT_FLOAT_EQ(Strip()[i].x, 100) << i;
        EXPECT_FLOAT_EQ(Strip()[i].y, 200 + 4 * i) << i;
        EXPECT_EQ(Strip()[i].z, 7);
        EXPECT_EQ(Strip()[i].colour, 0x7F123456u);
    }
    Graphics_Flush();
    p->BuildDrawVertices(true, 5, -5);
    EXPECT_FLOAT_EQ(Strip()[0].x, 15);
    EXPECT_FLOAT_EQ(Strip()[9].y, 51);
    Graphics_Flush();
    Graphics_SetDepth(0);
}

// A strip longer than one reservation goes out in pieces joined at their shared vertex; lengths that
// do not convert to a count draw nothing.
TEST_F(PathDraw, LongStripsAreSplitAndBadLengthsDrawNothing)
{
    ASSERT_EQ(Graphics_GetMaxVerts(), 16384);
    CPath* p = Line(80000, false);  // 20000 vertices
    Graphics_Flush();
    int64_t calls = g_BatchCalls.drawCalls;
    int64_t vertices = g_BatchCalls.vertices;
    p->BuildDrawVertices(true, 0, 0);
    EXPECT_EQ(g_BatchCalls.drawCalls - calls, 1);
    EXPECT_EQ(g_BatchCalls.lastCount, 16384);
    ASSERT_EQ(g_Batch.count, 20000 - 16384 + 1);
    EXPECT_NEAR(Strip()[0].x, 16383 * 4.0f, 0.05);
    Graphics_Flush();
    EXPECT_EQ(g_BatchCalls.vertices - vertices, 20001);

    for (float length : {std::numeric_limits<float>::quiet_NaN(), -8.0f}) {
        CPath* bad = Path_Data(Path_Add());
        bad->SetClosed(false);
        bad->AddPoint(0, 0, 100);
        bad->AddPoint(1, 0, 100);
        bad->m_length = length;  // as a path of non-finite points would measure
        bad->BuildDrawVertices(true, 0, 0);
        EXPECT_EQ(g_Batch.count, 0) << length;
    }
}

TEST_F(PathDraw, AHorizontalRedPathLightsItsRow)
{
    CPath* p = Path_Data(Path_Add());
    p->SetClosed(false);
    p->AddPoint(100, 100.5f, 100);
    p->AddPoint(300, 100.5f, 100);
    p->BuildDrawVertices(true, 0, 0);
    Graphics_Flush();
    EXPECT_EQ(GLFixture_Pixel(200, 100), RED_PIXEL);
    EXPECT_NE(GLFixture_Pixel(200, 110), RED_PIXEL);
}

TEST_F(PathDraw, GridCellsAreRedWhenBlockedAndGreenWhenFree)
{
    int32_t g = MPGrid_Create(40, 60, 4, 3, 20, 20);
    MPGrid_AddCell(g, 1, 1);
    MPGrid_AddCell(g, 3, 0);
    MPGrid_Draw(g);
    Graphics_Flush();
    EXPECT_EQ(GLFixture_Pixel(70, 90), RED_PIXEL);    // cell (1, 1)
    EXPECT_EQ(GLFixture_Pixel(110, 70), RED_PIXEL);   // cell (3, 0)
    EXPECT_EQ(GLFixture_Pixel(50, 70), GREEN_PIXEL);  // cell (0, 0)
    EXPECT_EQ(GLFixture_Pixel(110, 110), GREEN_PIXEL);
    EXPECT_EQ(GLFixture_Pixel(20, 20), 0xFF000000u);  // outside the grid
}
