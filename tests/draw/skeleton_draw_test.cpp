// Skeleton drawing in a GL window: the vertices reserved in the batch (corners, UVs, colour words, draw
// order), blend states left as found, clipping to convex and concave polygons, and bound outlines.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "draw/draw_setup.h"
#include "gpu/batch.h"
#include "gpu/image.h"
#include "gpu/graphics.h"
#include "os/load_save.h"
#include "skeleton/skeleton_animation.h"
#include "draw/skeleton_draw.h"
#include "support/skeleton_fixture.h"
#include "skeleton/skeleton_pose.h"
#include "skeleton/skeleton_sprite.h"
#include "support/gl_fixture.h"
#include "instance/skeleton_state.h"
#include "draw/skeleton_sprite_load.h"

namespace {

// A 20 × 20 square under a 10 × 10 one, a mesh triangle and a bounding box, all on the root.
const std::string EMIT_JSON = R"({
  "bones": [{"name": "root"}],
  "slots": [{"name": "back", "bone": "root", "attachment": "sq"}, {"name": "front", "bone": "root", "attachment": "sq"},
            {"name": "m", "bone": "root", "attachment": "tri"}, {"name": "hit", "bone": "root", "attachment": "box"}],
  "skins": {"default": {
    "back": {"sq": {"width": 20, "height": 20}},
    "front": {"sq": {"width": 10, "height": 10}},
    "m": {"tri": {"type": "mesh", "path": "sq", "uvs": [0, 0, 1, 0, 0, 1], "triangles": [0, 1, 2], "vertices": [30, 0, 40, 0, 30, 10]}},
    "hit": {"box": {"type": "boundingbox", "vertexCount": 4, "vertices": [-5, -5, 5, -5, 5, 5, -5, 5]}}}}
})";

// A clipping polygon (replaced per case) over the slot "inner", ending there; "outer" is drawn whole.
const std::string CLIP_JSON = R"({
  "bones": [{"name": "root"}],
  "slots": [{"name": "clip", "bone": "root", "attachment": "cut"}, {"name": "inner", "bone": "root", "attachment": "sq"},
            {"name": "outer", "bone": "root", "attachment": "sq"}],
  "skins": {"default": {
    "clip": {"cut": {"type": "clipping", "end": "inner", "vertexCount": COUNT, "vertices": [POLYGON]}},
    "inner": {"sq": {"width": 20, "height": 20}},
    "outer": {"sq": {"width": 20, "height": 20, "x": 40}}}}
})";

// The region covers the whole 4 × 4 page, so its UVs run exactly from 0 to 1 and the corner checks
// can compare them without any rounding.
const std::string ATLAS = "\npage.png\nsize: 4,4\nsq\n  xy: 0, 0\n  size: 4, 4\n";

// Goes through a file because write_png_file takes a path; the bytes are read back into a string,
// so callers need nothing from the directory after the return. White texels leave a vertex colour
// unchanged when multiplied with it, which lets the pixel checks expect plain slot and draw
// colours.
std::string WhitePng()
{
    TempDir dir;
    std::vector<uint32_t> pixels(16, 0xFFFFFFFFu);
    CBitmap32 b;
    b.InitFromPixels32(reinterpret_cast<const uint8_t*>(pixels.data()), 4, 4, false, false);
    write_png_file(&b, dir.File("w.png").c_str());
    return ReadWholeFile(dir.File("w.png"));
}

// Copies what the batch holds at this moment. It must be called before Graphics_Flush, which
// empties the batch, and only while the batch holds vertices of the BatchVertex layout, since the
// memory is reinterpreted without a check of the stride.
std::vector<BatchVertex> ReservedVertices()
{
    const auto* v = reinterpret_cast<const BatchVertex*>(g_Batch.memory);
    return std::vector<BatchVertex>(v, v + g_Batch.count);
}

// Sums half the absolute cross product of each triple from index `from` up to and including index
// `to`. The absolute value makes the winding irrelevant, so pieces turned either way add up, and
// overlapping triangles count twice.
double TriangleArea(const std::vector<BatchVertex>& v, size_t from, size_t to)
{
    double area = 0;
    // With from 0 and to 14 the last triple starts at 12, as 12 + 2 < 15; a trailing triple that
    // is cut short by either bound is ignored.
    for (size_t i = from; i + 2 < to + 1 && i + 2 < v.size(); i += 3)
        area += std::fabs((v[i + 1].x - v[i].x) * (v[i + 2].y - v[i].y) - (v[i + 2].x - v[i].x) * (v[i + 1].y - v[i].y)) / 2;
    return area;
}

// Gives each test a bundle directory with the page image in it, and owns the sprites made through
// Load. Instances are not tracked here: a test that makes one deletes it itself, before TearDown
// frees the sprite it came from.
class SkeletonDrawing : public GLWindowTest {
protected:
    void SetUp() override
    {
        GLWindowTest::SetUp();
        // The slash is added here because Load passes bare names such as "s0.json".
        LoadSave_SetBundlePrefix((m_bundle.Path() + "/").c_str());
        // Both ATLAS and the tests' skeletons rely on this name; an atlas naming another file gets
        // a page without a texture.
        Skeleton_WriteFile(m_bundle, "page.png", WhitePng());
        SkeletonDraw_SetBlendModes(false);
    }
    // Flushing comes first, so vertices still waiting are drawn while the sprites and their
    // textures exist. The blend switch, the y direction and the bundle prefix are global and would
    // otherwise carry over into the next test.
    void TearDown() override
    {
        Graphics_Flush();
        for (SkeletonSprite* s : m_sprites)
            SkeletonSprite_Free(s);
        SkeletonDraw_SetBlendModes(false);
        SkeletonPose_SetYDown(false);
        LoadSave_SetBundlePrefix(nullptr);
    }
    // Writes the skeleton and its atlas under one base name and loads them from the bundle. A
    // failed load is recorded with EXPECT, because ASSERT cannot be used in a function that
    // returns a value, and the sprite is still kept for TearDown to free.
    SkeletonSprite* Load(const std::string& json, const std::string& atlas = ATLAS)
    {
        // The count of sprites loaded so far makes the name unique within a test: s0, then s1, so
        // a second load does not overwrite the first one's files.
        std::string name = "s" + std::to_string(m_sprites.size());
        Skeleton_WriteFile(m_bundle, (name + ".json").c_str(), json);
        Skeleton_WriteFile(m_bundle, (name + ".atlas").c_str(), atlas);
        SkeletonSprite* s = SkeletonSprite_Create();
        // Whatever the loader prints is swallowed. Googletest allows one stdout capture at a time,
        // so this one has to end before the function returns.
        testing::internal::CaptureStdout();
        EXPECT_TRUE(SkeletonSprite_LoadFromPath(s, (name + ".json").c_str()));
        testing::internal::GetCapturedStdout();
        m_sprites.push_back(s);
        return s;
    }
    TempDir m_bundle;
    std::vector<SkeletonSprite*> m_sprites;
};

// Draws at (100, 100) with scale 1, so expected positions are the skeleton's coordinates added to
// 100 in x and taken from 100 in y. The alpha argument 0.5 gives 0.5 × 255 = 127.5, cut to 127, or
// 0x7F in the top byte of the colour.
TEST_F(SkeletonDrawing, RegionsAndMeshesBecomeTrianglesWithTheColourWordInDrawOrder)
{
    SkeletonSprite* s = Load(EMIT_JSON);
    // Empties the batch, so that index 0 below is the first vertex of this draw.
    Graphics_Flush();
    SkeletonSprite_DrawAnimation(s, nullptr, nullptr, 0xFF, nullptr, 0, 100, 100, 1, 1, 0, 0.5f);
    std::vector<BatchVertex> v = ReservedVertices();
    ASSERT_EQ(v.size(), 15u) << "two regions of six and a mesh of three; the box draws nothing";
    EXPECT_EQ(g_Batch.kind, PR_TRIANGLELIST);
    // Corners 0, 1, 2, 2, 3, 0: bottom left, top left, top right, bottom right (y down on screen).
    const float xs[6] = {90, 90, 110, 110, 110, 90}, ys[6] = {110, 90, 90, 90, 110, 110};
    // The image's top row has v 0, so the bottom corners of the quad carry v 1.
    const float us[6] = {0, 0, 1, 1, 1, 0}, vs[6] = {1, 0, 0, 0, 1, 1};
    for (int i = 0; i < 6; i++) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(v[size_t(i)].x, xs[i]);
        EXPECT_FLOAT_EQ(v[size_t(i)].y, ys[i]);
        EXPECT_FLOAT_EQ(v[size_t(i)].u, us[i]);
        EXPECT_FLOAT_EQ(v[size_t(i)].v, vs[i]);
    }
    // Vertices 6 to 11 belong to the 10 × 10 square, whose left edge is at 100 - 5 = 95.
    EXPECT_FLOAT_EQ(v[6].x, 95.0f) << "the front square follows the back one";
    // The mesh is emitted from its own triangle list, so it takes three vertices, 12 to 14. Its
    // first point (30, 0) lands at x 130, and its last, (30, 10), at y 100 - 10 = 90.
    EXPECT_FLOAT_EQ(v[12].x, 130.0f) << "then the mesh";
    EXPECT_FLOAT_EQ(v[14].y, 90.0f);
    for (const BatchVertex& vertex : v) {
        EXPECT_EQ(vertex.colour, 0x7F0000FFu) << "red 255, green and blue 0, alpha byte 127";
        EXPECT_EQ(vertex.z, Graphics_GetDepth());
    }
}

TEST_F(SkeletonDrawing, ChannelProductsKeepTheirLowBitsAndPagesWithoutTexturesAndBoxesDrawNothing)
{
    SkeletonSprite* s = Load(EMIT_JSON);
    SkeletonInstance* r = SkeletonState_NewInstance(s);
    SkeletonPose_SetYDown(true);
    SkeletonInstance_Update(r, nullptr, nullptr, 1, 50, 50, 1, 1, 0);
    // A slot colour above 1 is not clamped: 510 is 0x1FE, whose low byte is 0xFE. Clamping would
    // give 255 and fail the check.
    r->skeleton->slots[0].colour[0] = 2.0f;
    Graphics_Flush();
    SkeletonSprite_DrawSkeleton(s, r->skeleton, 0xFFFFFF, 1);
    // Stops the test before element 0 is read from an empty vector.
    ASSERT_GE(g_Batch.count, 6);
    EXPECT_EQ(ReservedVertices()[0].colour & 0xFF, 254u) << "trunc(2 × 255) = 510, low 8 bits";
    Graphics_Flush();

    // Slots 0 to 2 are "back", "front" and "m"; without their attachments only the bounding box of
    // slot 3 is left to draw.
    for (int32_t i = 0; i < 3; i++)
        SkeletonPose_SetAttachment(r->skeleton, i, nullptr);
    SkeletonSprite_DrawSkeleton(s, r->skeleton, 0xFFFFFF, 1);
    EXPECT_EQ(g_Batch.count, 0) << "bounding boxes only";
    SkeletonInstance_Delete(r);

    // The atlas names an image that is not in the bundle. Load still expects success, so a missing
    // page image shows only when drawing, as no vertices.
    SkeletonSprite* bare = Load(EMIT_JSON, "\nmissing.png\nsize: 4,4\nsq\n  xy: 0, 0\n  size: 4, 4\n");
    SkeletonSprite_DrawAnimation(bare, nullptr, nullptr, 0xFFFFFF, nullptr, 0, 10, 10, 1, 1, 0, 1);
    EXPECT_EQ(g_Batch.count, 0) << "a page without a texture is skipped";
}

// The fixed-colour emitters: one slot's region or mesh with the word given, whatever the slot's colours;
// a slot of another kind emits nothing through either.
TEST_F(SkeletonDrawing, TheFixedColourEmittersDrawOneSlotWithTheWordGiven)
{
    SkeletonSprite* s = Load(EMIT_JSON);
    SkeletonInstance* r = SkeletonState_NewInstance(s);
    // Set before the update, which places the pose: the expected first corner (90, 110) is the
    // bottom left only with y growing downwards.
    SkeletonPose_SetYDown(true);
    SkeletonInstance_Update(r, nullptr, nullptr, 1, 100, 100, 1, 1, 0);
    // Were the slot's colour applied, the green byte 0x20 of the word below would come out as 0.
    r->skeleton->slots[0].colour[1] = 0.0f;
    // Slot numbers follow EMIT_JSON: 0 and 1 are regions, 2 the mesh, 3 the bounding box. Where
    // the vertex count is 0 the first corner is never compared.
    struct Case {
        const char* what;
        void (*emit)(const SkeletonPose*, int32_t, uint32_t);
        int32_t slot;
        size_t vertices;
        float firstX, firstY;
    } cases[] = {
        {"region", SkeletonDraw_RegionQuad, 0, 6, 90, 110},
        {"mesh", SkeletonDraw_Mesh, 2, 3, 130, 100},
        {"region emitter on the mesh", SkeletonDraw_RegionQuad, 2, 0, 0, 0},
        {"mesh emitter on a region", SkeletonDraw_Mesh, 1, 0, 0, 0},
        {"region emitter on a bounding box", SkeletonDraw_RegionQuad, 3, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Graphics_Flush();
        // The four bytes differ from one another, so swapped channels would show.
        c.emit(r->skeleton, c.slot, 0x80402010u);
        std::vector<BatchVertex> v = ReservedVertices();
        ASSERT_EQ(v.size(), c.vertices);
        if (v.empty())
            continue;
        EXPECT_FLOAT_EQ(v[0].x, c.firstX);
        EXPECT_FLOAT_EQ(v[0].y, c.firstY);
        for (const BatchVertex& vertex : v)
            EXPECT_EQ(vertex.colour, 0x80402010u);
    }
    Graphics_Flush();
    SkeletonInstance_Delete(r);
}

TEST_F(SkeletonDrawing, ALaterSlotCoversAnEarlierOneOnScreen)
{
    SkeletonSprite* s = Load(EMIT_JSON);
    SkeletonInstance* r = SkeletonState_NewInstance(s);
    SkeletonPose_SetYDown(true);
    SkeletonInstance_Update(r, nullptr, nullptr, 1, 100, 100, 1, 1, 0);
    // Colour words keep red in the low byte, so 0x0000FF is red and 0xFF0000 blue; the pixels read
    // back use the same order with alpha on top.
    SkeletonInstance_SetSlotColour(r, "back", 0x0000FF);
    SkeletonInstance_SetSlotColour(r, "front", 0xFF0000);
    SkeletonSprite_DrawSkeleton(s, r->skeleton, 0xFFFFFF, 1);
    // Nothing reaches the window until the batch is flushed, so this must precede reading pixels.
    Graphics_Flush();
    EXPECT_EQ(GLFixture_Pixel(100, 100), 0xFFFF0000u) << "blue front";
    // The back square covers 90 to 110 and the front one 95 to 105, so (93, 93) lies in the back
    // square alone.
    EXPECT_EQ(GLFixture_Pixel(93, 93), 0xFF0000FFu) << "red back around it";
    SkeletonInstance_Delete(r);
}

// First checks the factor table by itself, then that a draw leaves the four blend states as it
// found them, with the blend switch both off and on.
TEST_F(SkeletonDrawing, BlendModesSetEachSlotsFactorsAndRestoreTheStates)
{
    uint32_t source, destination;
    struct Factor {
        int mode;
        bool premultiplied;
        uint32_t source, destination;
    } table[] = {{0, false, 5, 6}, {1, false, 5, 2}, {2, false, 9, 6}, {3, false, 2, 4}, {7, false, 5, 6},
        {0, true, 2, 6}, {1, true, 2, 2}, {2, true, 9, 6}, {3, true, 2, 4}, {-1, true, 5, 6}};
    for (const Factor& f : table) {
        SkeletonDraw_GetBlendFactors(f.mode, f.premultiplied, &source, &destination);
        EXPECT_EQ(source, f.source) << f.mode << f.premultiplied;
        EXPECT_EQ(destination, f.destination) << f.mode << f.premultiplied;
    }
    SkeletonSprite* s = Load(EMIT_JSON);
    const int32_t states[4] = {RS_SRCBLEND, RS_DESTBLEND, RS_SRCBLENDALPHA, RS_DESTBLENDALPHA};
    for (bool enabled : {false, true}) {
        SCOPED_TRACE(enabled);
        // Four different values, 1 to 4, so a state restored from the wrong slot is noticed as
        // well as one not restored.
        for (int32_t i = 0; i < 4; i++)
            GPUState_SetRenderState(states[i], uint32_t(1 + i));
        SkeletonDraw_SetBlendModes(enabled);
        SkeletonSprite_DrawAnimation(s, nullptr, nullptr, 0xFFFFFF, nullptr, 0, 10, 10, 1, 1, 0, 1);
        for (int32_t i = 0; i < 4; i++)
            EXPECT_EQ(GPUState_GetRenderState(states[i]), uint32_t(1 + i));
    }
    Graphics_Flush();
}

// Compares total areas instead of vertices, so the test does not depend on how the clipper cuts a
// shape into triangles. The inner square is 20 × 20, or 400: half of it is 200, and the L leaves
// out one 10 × 10 quarter, giving 300. The third polygon is the first case's half with its corners
// in the opposite turn.
TEST_F(SkeletonDrawing, ClippingKeepsOnlyWhatLiesInsideThePolygon)
{
    struct Case {
        const char* what;
        const char* polygon;
        int count;
        double area;
    } cases[] = {
        {"the left half", "-10, -10, 0, -10, 0, 10, -10, 10", 4, 200},
        {"an L, concave", "-10, -10, 10, -10, 10, 0, 0, 0, 0, 10, -10, 10", 6, 300},
        {"clockwise", "-10, 10, 0, 10, 0, -10, -10, -10", 4, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string json = CLIP_JSON;
        // The search is case sensitive, so it passes over the key "vertexCount" and finds the
        // placeholder. The lengths 5 and 7 are those of COUNT and POLYGON, and the count is in
        // points, not in numbers.
        json.replace(json.find("COUNT"), 5, std::to_string(c.count));
        json.replace(json.find("POLYGON"), 7, c.polygon);
        SkeletonSprite* s = Load(json);
        Graphics_Flush();
        SkeletonSprite_DrawAnimation(s, nullptr, nullptr, 0xFFFFFF, nullptr, 0, 100, 100, 1, 1, 0, 1);
        std::vector<BatchVertex> v = ReservedVertices();
        // One triangle for the inner slot and six vertices for the outer one are the least that
        // can be right. With fewer, the unsigned subtractions below could wrap around.
        ASSERT_GE(v.size(), 9u);
        // The number of clipped triangles varies by case, but the outer square is drawn last and
        // always takes six vertices, so the split is measured from the end.
        size_t inner = v.size() - 6;
        EXPECT_NEAR(TriangleArea(v, 0, inner - 1), c.area, 1e-3);
        for (size_t i = 0; i < inner; i++) {
            EXPECT_LE(v[i].x, 110.001f);
            EXPECT_GE(v[i].x, 89.999f);
        }
        EXPECT_NEAR(TriangleArea(v, inner, v.size() - 1), 400, 1e-3) << "the slot after the end slot is whole";
        Graphics_Flush();
        EXPECT_EQ(GLFixture_Pixel(95, 105), 0xFFFFFFFFu) << "inside the clip";
        // In skeleton coordinates this is (5, 5), the upper right quarter, which lies outside all
        // three polygons; the pixel inside, (-5, -5), lies within all three. So drawing every case
        // at the same place does not disturb either check.
        EXPECT_NE(GLFixture_Pixel(105, 95), 0xFFFFFFFFu) << "clipped away";
        EXPECT_EQ(GLFixture_Pixel(140, 100), 0xFFFFFFFFu) << "the outer square";
    }
}

TEST_F(SkeletonDrawing, OutlinesTheBoxAndEveryPolygonClosed)
{
    SkeletonSprite* s = Load(EMIT_JSON);
    SkeletonInstance* r = SkeletonState_NewInstance(s);
    SkeletonPose_SetYDown(true);
    SkeletonInstance_Update(r, nullptr, nullptr, 1, 100, 100, 1, 1, 0);
    Graphics_Flush();
    // Only the "hit" slot carries a bounding box, so the bounds hold a single polygon, and the
    // regions and the mesh add no lines.
    SkeletonSprite_DrawCollision(s, r->bounds);
    EXPECT_EQ(g_Batch.kind, PR_LINELIST);
    EXPECT_EQ(g_Batch.count, 16) << "four box sides and the square's four edges, two vertices each";
    Graphics_Flush();
    SkeletonInstance_Delete(r);
}

// Uses the position alone, so neither the vertex colour nor the texture can affect what the tint
// test reads back.
const char TINT_VERTEX[] = "#version 120\n"
                          "attribute vec3 in_Position;\n"
                          "uniform mat4 qm_Matrices[5];\n"
                          "void main() { gl_Position = qm_Matrices[4] * vec4(in_Position, 1.0); }\n";
// Writes the tint uniform straight to the screen, so a pixel shows the value the shader was last
// sent.
const char TINT_FRAGMENT[] = "#version 120\n"
                            "uniform vec4 qm_SpineTintBlackColour;\n"
                            "void main() { gl_FragColor = qm_SpineTintBlackColour; }\n";
// Has no tint uniform and paints solid green, which tells its output apart from that of the tint
// shader.
const char PLAIN_FRAGMENT[] = "#version 120\n"
                             "void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n";

// The caller does not free the result; the test resets the current shader and then calls
// Shader_FreeAll.
Shader* MakeShader(const char* fragment)
{
    // Of the eight source slots only the third and fourth are filled, with the vertex and the
    // fragment text.
    const char* sources[8] = {nullptr, nullptr, TINT_VERTEX, fragment, nullptr, nullptr, nullptr, nullptr};
    const uint8_t* blobs[6] = {};
    const int32_t sizes[4] = {};
    Shader* s = Shader_Create("tint", 1, sources, blobs, sizes, 0, nullptr);
    EXPECT_TRUE(Shader_Load(s));
    return s;
}

const char TEXTURED_VERTEX[] = "#version 120\n"
                               "attribute vec3 in_Position;\n"
                               "attribute vec4 in_Colour;\n"
                               "attribute vec2 in_TextureCoord;\n"
                               "uniform mat4 qm_Matrices[5];\n"
                               "varying vec4 v_colour;\n"
                               "varying vec2 v_uv;\n"
                               "void main() { gl_Position = qm_Matrices[4] * vec4(in_Position, 1.0);\n"
                               "  v_colour = in_Colour; v_uv = in_TextureCoord; }\n";
// With a white texture the product is the vertex colour itself, so the outline must appear in the
// draw colour.
const char TEXTURED_FRAGMENT[] = "#version 120\n"
                                 "uniform sampler2D qm_BaseTexture;\n"
                                 "varying vec4 v_colour;\n"
                                 "varying vec2 v_uv;\n"
                                 "void main() { gl_FragColor = v_colour * texture2D(qm_BaseTexture, v_uv); }\n";

TEST_F(SkeletonDrawing, UnderAShaderTheOutlineIsALineListOnTheWhiteTexture)
{
    SkeletonSprite* s = Load(EMIT_JSON);
    SkeletonInstance* r = SkeletonState_NewInstance(s);
    SkeletonPose_SetYDown(true);
    SkeletonInstance_Update(r, nullptr, nullptr, 1, 100, 100, 1, 1, 0);
    const char* sources[8] = {nullptr, nullptr, TEXTURED_VERTEX, TEXTURED_FRAGMENT, nullptr, nullptr, nullptr, nullptr};
    const uint8_t* blobs[6] = {};
    const int32_t sizes[4] = {};
    Shader* shader = Shader_Create("outline", 1, sources, blobs, sizes, 0, nullptr);
    ASSERT_TRUE(Shader_Load(shader));
    ASSERT_NE(g_Graphics.whiteTexture, nullptr);
    F_ShaderSet(shader->index);
    Draw_SetColour(0x00FF00);
    Graphics_Flush();
    SkeletonSprite_DrawCollision(s, r->bounds);
    ASSERT_EQ(g_Batch.kind, PR_LINELIST);
    EXPECT_EQ(g_Batch.texture, g_Graphics.whiteTexture);
    EXPECT_EQ(g_Batch.stride, int32_t(sizeof(BatchVertex))) << "the 24-byte textured format";
    // The loop below reads 16 vertices straight from the batch memory, so a shorter batch has to
    // end the test here.
    ASSERT_EQ(g_Batch.count, 16);
    const auto* v = reinterpret_cast<const BatchVertex*>(g_Batch.memory);
    // The box (95, 95)–(105, 105): left side down, bottom, right side up, top; then the polygon closed.
    const float box[8][2] = {{95, 95}, {95, 105}, {95, 105}, {105, 105}, {105, 105}, {105, 95}, {105, 95}, {95, 95}};
    for (int i = 0; i < 16; i++) {
        SCOPED_TRACE(i);
        // Only the surrounding box has its positions fixed; the polygon's eight vertices are
        // checked for UVs, colour and depth.
        if (i < 8) {
            EXPECT_FLOAT_EQ(v[i].x, box[i][0]);
            EXPECT_FLOAT_EQ(v[i].y, box[i][1]);
        }
        EXPECT_EQ(v[i].u, 0.0f);
        EXPECT_EQ(v[i].v, 0.0f);
        EXPECT_EQ(v[i].colour, Draw_GetColour());
        EXPECT_EQ(v[i].z, Graphics_GetDepth());
    }
    EXPECT_FLOAT_EQ(v[14].x, v[1].x) << "the last polygon edge ends where the first began";
    Graphics_Flush();
    // A line at x 95 sits on the border between two pixel columns, so any of the three columns
    // around it is accepted.
    bool leftSide = false;
    for (int x = 94; x <= 96; x++)
        leftSide |= GLFixture_Pixel(x, 100) == 0xFF00FF00u;
    EXPECT_TRUE(leftSide) << "the draw colour times the white texture";
    // The middle stays black, as the shape is outlined and not filled.
    EXPECT_EQ(GLFixture_Pixel(100, 100), 0xFF000000u);

    // Without a white texture the outline is skipped.
    GLTexture* white = g_Graphics.whiteTexture;
    // The batch was flushed just before, so a count of 0 afterwards means that the call added
    // nothing. The pointer is put back at once, since it is shared by everything that draws.
    g_Graphics.whiteTexture = nullptr;
    SkeletonSprite_DrawCollision(s, r->bounds);
    EXPECT_EQ(g_Batch.count, 0);
    g_Graphics.whiteTexture = white;
    // The shader is deselected before the shaders are freed, so no freed one stays current.
    F_ShaderReset();
    Shader_FreeAll();
    Draw_ResetState();
    SkeletonInstance_Delete(r);
}

TEST_F(SkeletonDrawing, TheDarkTintGoesToTheShaderOnlyWhenItChanges)
{
    std::string json = EMIT_JSON;  // every drawn slot gets the same dark colour
    // "sq" is listed twice because two slots use it. The search includes the closing brace, which
    // the first replacement moves behind the dark colour, so the second pass finds the next slot.
    for (const std::string name : {"\"sq\"}", "\"sq\"}", "\"tri\"}", "\"box\"}"}) {
        size_t at = json.find("\"attachment\": " + name);
        // 14 is the length of the text "attachment": with its quotes, colon and space. The name
        // loses its brace, which is added again after the dark colour.
        json.replace(at, 14 + name.size(), "\"attachment\": " + name.substr(0, name.size() - 1) + ", \"dark\": \"336699\"}");
    }
    SkeletonSprite* s = Load(json);
    // Drops any tint remembered from earlier drawing, so the first draw here has to send its own.
    SkeletonDraw_ResetTint();
    Shader* tint = MakeShader(TINT_FRAGMENT);
    Shader* plain = MakeShader(PLAIN_FRAGMENT);
    F_ShaderSet(tint->index);
    Graphics_Flush();
    int64_t calls = g_BatchCalls.drawCalls;
    // Draw colour 0x80FFFF halves the dark blue; the alpha argument is the tint's alpha.
    SkeletonSprite_DrawAnimation(s, nullptr, nullptr, 0x80FFFF, nullptr, 0, 100, 100, 1, 1, 0, 1);
    int64_t afterFirst = g_BatchCalls.drawCalls;
    SkeletonSprite_DrawAnimation(s, nullptr, nullptr, 0x80FFFF, nullptr, 0, 200, 100, 1, 1, 0, 1);
    EXPECT_EQ(g_BatchCalls.drawCalls, afterFirst) << "the same tint is not sent again, so nothing was flushed";
    Graphics_Flush();
    EXPECT_GT(g_BatchCalls.drawCalls, calls);
    uint32_t pixel = GLFixture_Pixel(92, 92);
    EXPECT_NEAR(double(pixel & 0xFF), 0x33, 1.5);
    EXPECT_NEAR(double(pixel >> 8 & 0xFF), 0x66, 1.5);
    // 0x99 is 153, and 153 × 128 / 255 is about 76.8; the tolerance of 1.5 allows for rounding to
    // a byte.
    EXPECT_NEAR(double(pixel >> 16 & 0xFF), 0x99 * 128.0 / 255, 1.5) << "the draw colour's blue byte is 0x80";
    EXPECT_EQ(GLFixture_Pixel(300, 300), 0xFF000000u);

    // A new shader is looked up again: one without the uniform gets nothing and draws its own colour.
    F_ShaderSet(plain->index);
    // Each further draw moves down by 100, so its pixel cannot be one that an earlier draw
    // coloured.
    SkeletonSprite_DrawAnimation(s, nullptr, nullptr, 0xFFFFFF, nullptr, 0, 100, 200, 1, 1, 0, 1);
    Graphics_Flush();
    EXPECT_EQ(GLFixture_Pixel(92, 192), 0xFF00FF00u);
    F_ShaderSet(tint->index);
    SkeletonSprite_DrawAnimation(s, nullptr, nullptr, 0xFFFFFF, nullptr, 0, 100, 300, 1, 1, 0, 1);
    Graphics_Flush();
    EXPECT_NEAR(double(GLFixture_Pixel(92, 292) & 0xFF), 0x33, 1.5) << "sent again for the shader that came back";
    F_ShaderReset();
    Shader_FreeAll();
    SkeletonDraw_ResetTint();
}

}  // namespace
