// The 3-D primitive builder and its shapes: lists handed over when full with what strips and fans keep,
// colour marking, refused kinds, textures that are no entry, and the shapes' vertices caught by a recorder.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "gpu/batch.h"
#include "gpu/graphics.h"
#include "gpu/primitive_builder_3d.h"
#include "gpu/texture_page.h"
#include "support/gl_fixture.h"

namespace {

class Primitive3DTest : public GLWindowTest {
protected:
    void SetUp() override
    {
        GLWindowTest::SetUp();
        Draw_SetColour(0x204060);
        Draw_SetAlpha(1.0f);
        Graphics_ResetBatch();
    }
    void TearDown() override
    {
        Primitive3D_SetRecorder(nullptr);
        GraphicsRecorder_Destroy(&recorder);
        Graphics_ResetBatch();
    }
    static const RecordedVertex* Pending() { return reinterpret_cast<const RecordedVertex*>(g_Batch.memory); }
    GraphicsRecorder recorder{};
};

} // namespace

TEST_F(Primitive3DTest, FullListsHandOverAndKeepWhatTheKindNeeds)
{
    struct Case {
        int32_t kind;
        int32_t handed;              // vertices in the first hand-over
        std::vector<int32_t> kept;   // indices of the vertices the list starts again with
    };
    const Case cases[] = {
        {PR_TRIANGLELIST, 999, {}},
        {PR_POINTLIST, 1000, {}},
        {PR_LINELIST, 1000, {}},
        {PR_TRIANGLEFAN, 1000, {0, 999}},
        {PR_TRIANGLESTRIP, 1000, {998, 999}},
        {PR_LINESTRIP, 1000, {999}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Graphics_ResetBatch();
        Primitive3D_Begin(c.kind, -1);
        for (int i = 0; i < c.handed; i++)
            Primitive3D_Vertex(float(i), 0, 0);
        EXPECT_EQ(g_Batch.count, 0);
        Primitive3D_Vertex(-1, 0, 0);
        EXPECT_EQ(g_Batch.count, c.handed);
        EXPECT_EQ(g_Batch.layout, VERTEX_LAYOUT_3D);
        const PrimitiveBuilder3D* b = Primitive3D_State();
        ASSERT_EQ(b->count, int32_t(c.kept.size()) + 1);
        for (size_t k = 0; k < c.kept.size(); k++)
            EXPECT_EQ(b->vertices[k].x, float(c.kept[k]));
        EXPECT_EQ(b->vertices[c.kept.size()].x, -1);
    }
    // A strip handed over after an odd count keeps three vertices, so the winding goes on.
    Graphics_ResetBatch();
    Primitive3D_Begin(PR_TRIANGLESTRIP, -1);
    for (int i = 0; i < 3; i++)
        Primitive3D_Vertex(float(i), 0, 0);
    PrimitiveBuilder3D* b = const_cast<PrimitiveBuilder3D*>(Primitive3D_State());
    b->capacity = 3;
    Primitive3D_Vertex(3, 0, 0);
    EXPECT_EQ(b->count, 4);
    EXPECT_EQ(b->vertices[0].x, 0);
}

TEST_F(Primitive3DTest, ColoursNormalsCoordinatesAndRefusals)
{
    Primitive3D_Begin(PR_POINTLIST, 12345); // no page, no entry: untextured
    EXPECT_EQ(Primitive3D_State()->page, -1);
    EXPECT_EQ(Primitive3D_State()->entry, nullptr);
    Primitive3D_Vertex(1, 2, 3);
    Primitive3D_VertexColour(1, 2, 3, 0x112233, 0.5f);
    Primitive3D_VertexNormalTextureColour(1, 2, 3, 0, 0, 1, 0.25f, 0.5f, 0xFFFFFE, 1);
    Primitive3D_VertexNormalTexture(1, 2, 3, 1, 0, 0, 2, 3);
    Primitive3D_End();
    ASSERT_EQ(g_Batch.count, 4);
    const RecordedVertex* v = Pending();
    EXPECT_EQ(v[0].colour, 0xFF204060u);          // the draw colour, bit 0 clear
    EXPECT_EQ(v[1].colour, 0x7F112233u);          // given: bit 0 set, alpha 127
    EXPECT_EQ(v[2].colour, 0xFFFFFFFFu);
    EXPECT_EQ(v[0].nx, 0);
    EXPECT_EQ(v[2].nz, 1);
    EXPECT_EQ(v[2].u, 0.25f);
    EXPECT_EQ(v[3].v, 3);
    EXPECT_EQ(g_Batch.texture, nullptr);

    // Kinds outside 1–6 are refused: nothing is handed on.
    for (int32_t kind : {0, 7, -1}) {
        Graphics_ResetBatch();
        Primitive3D_Begin(kind, -1);
        for (int i = 0; i < 1200; i++)
            Primitive3D_Vertex(0, 0, 0);
        Primitive3D_End();
        EXPECT_EQ(g_Batch.count, 0) << kind;
    }
}

TEST_F(Primitive3DTest, ShapesGoToAnActiveRecorder)
{
    Primitive3D_SetRecorder(&recorder);
    GPUState_SetTexRepeatAll(false);
    Draw3D_Block(0, 0, 0, 10, 20, 30, -1, 1, 1);
    EXPECT_FALSE(GPUState_GetTexRepeat()); // restored
    EXPECT_EQ(g_Batch.count, 0);
    ASSERT_EQ(recorder.triangles.count, 36);
    // Every face's normal points away from the block's centre.
    for (int t = 0; t < 36; t += 3) {
        const RecordedVertex* tri = recorder.triangles.vertices + t;
        float cx = (tri[0].x + tri[1].x + tri[2].x) / 3 - 5, cy = (tri[0].y + tri[1].y + tri[2].y) / 3 - 10;
        float cz = (tri[0].z + tri[1].z + tri[2].z) / 3 - 15;
        EXPECT_GT(cx * tri[0].nx + cy * tri[0].ny + cz * tri[0].nz, 0) << t;
        EXPECT_EQ(std::fabs(tri[0].nx) + std::fabs(tri[0].ny) + std::fabs(tri[0].nz), 1) << t;
    }

    // Steps clamp to 3 … 128: an open side is a strip of 2 × (steps + 1) vertices.
    struct Case {
        int32_t steps, strip;
    };
    for (Case c : {Case{1, 8}, Case{3, 8}, Case{16, 34}, Case{500, 258}}) {
        GraphicsRecorder_Destroy(&recorder);
        Draw3D_Cylinder(0, 0, 0, 10, 10, 10, -1, 1, 1, false, c.steps);
        EXPECT_EQ(recorder.triangles.count, 3 * (c.strip - 2)) << c.steps;
    }
    GraphicsRecorder_Destroy(&recorder);
    Draw3D_Cone(0, 0, 0, 10, 10, 10, -1, 1, 1, true, 4);
    EXPECT_EQ(recorder.triangles.count, 3 * 8 + 3 * 4); // the side and the base cap

    // Walls and floors of length 0 draw nothing; others are one quad facing their normal.
    GraphicsRecorder_Destroy(&recorder);
    Draw3D_Wall(5, 5, 0, 5, 5, 10, -1, 1, 1);
    Draw3D_Floor(5, 0, 3, 5, 10, 3, -1, 1, 1);
    EXPECT_EQ(recorder.triangles.count, 0);
    Draw3D_Wall(0, 0, 0, 3, 4, 10, -1, 1, 1);
    ASSERT_EQ(recorder.triangles.count, 6);
    EXPECT_FLOAT_EQ(recorder.triangles.vertices[0].nx, 0.8f);
    EXPECT_FLOAT_EQ(recorder.triangles.vertices[0].ny, -0.6f);

    // Without a recorder the shape is drawn and the batch flushed behind it.
    Primitive3D_SetRecorder(nullptr);
    const int64_t calls = g_BatchCalls.drawCalls;
    Draw3D_Ellipsoid(0, 0, 0, 10, 10, 10, -1, 1, 1, 8);
    EXPECT_EQ(g_Batch.count, 0);
    EXPECT_GT(g_BatchCalls.drawCalls, calls);
}
