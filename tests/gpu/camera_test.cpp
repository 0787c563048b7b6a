// Cameras: applying to the window and to surfaces, following a target, and camera scripts.
#include <gtest/gtest.h>

#include <cmath>

#include "camera_support.h"
#include "gpu/camera.h"
#include "gpu/graphics.h"
#include "gpu/render_target.h"
#include "room/room_setup.h"
#include "room_record/room.h"
#include "support/gl_fixture.h"

namespace {

// Applies cameras on a GL window and checks the matrices, view area and pixels that come out. The
// fixture empties the camera manager and the builtin table before each case and registers the
// camera builtins, so cameras can be driven directly or by script name. Camera_Apply publishes its
// result in the global g_Transform, which the cases read straight after the call. The last test
// needs no window and works on a camera held on the stack.
class CameraApply : public GLWindowTest {
protected:
    void SetUp() override
    {
        GLWindowTest::SetUp();
        CameraTest_Reset();
        Code_Function_Free();
        Camera_RegisterFunctions();
        m_program = GLFixture_ColourProgram(false);
    }
    void TearDown() override
    {
        GLFixture_DeleteProgram(m_program);
        CameraTest_Reset();
        Code_Function_Free();
        // The flip sign is global and one case leaves it at -1, so it goes back to 1 for whatever
        // runs next.
        Graphics_SetFlipSign(1.0f);
    }
    CCamera* Made(float x, float y, float w, float h)
    {
        CCamera* camera = CameraManager_CreateCamera();
        camera->viewX = x, camera->viewY = y, camera->viewWidth = w, camera->viewHeight = h;
        // Writing the fields does not touch the matrices or mark the camera, so they are rebuilt
        // here by hand.
        Camera_Rebuild(camera);
        return camera;
    }
    uint32_t m_program = 0;
};

Matrix ExpectedView(float cx, float cy)
{
    // The eye sits 16000 in front of the z = 0 plane, over the centre of the view, with y as up.
    float eye[3] = {cx, cy, -16000.0f}, target[3] = {cx, cy, 0.0f}, up[3] = {0.0f, 1.0f, 0.0f};
    Matrix view;
    Matrix_BuildLookAt(&view, eye, target, up);
    return view;
}

} // namespace

TEST_F(CameraApply, WindowGetsTheLookAtAndAYMirroredOrthoAndTheViewArea)
{
    // The view's centre is (100 + 320 / 2, 50 + 240 / 2) = (260, 170), which is where the eye is
    // expected.
    CCamera* camera = Made(100, 50, 320, 240);
    Matrix ortho;
    Matrix_BuildOrtho(&ortho, 320, 240, 0, 32000);
    Matrix mirrored = ortho;
    // Elements 1, 5, 9 and 13 form the column that yields clip-space y, so negating them mirrors
    // the picture vertically.
    for (int row = 0; row < 4; row++)
        mirrored.m[row * 4 + 1] = -mirrored.m[row * 4 + 1];

    Camera_Apply(camera);
    ExpectMatrixNear(g_Transform.matrices[MATRIX_VIEW], ExpectedView(260, 170));
    // The depth scale is of the order of 1/32000, about 3e-5, so the default tolerance of 1e-4
    // would let a wrong one pass.
    ExpectMatrixNear(g_Transform.matrices[MATRIX_PROJECTION], mirrored, 1e-7f);
    const float area[5] = {100, 50, 320, 240, 0};
    for (int i = 0; i < 5; i++)
        EXPECT_NEAR(g_Transform.viewArea[i], area[i], 1e-2f) << i;

    // Into a surface the same camera's projection goes unmirrored.
    Graphics_SetFlipSign(-1.0f);
    Camera_Apply(camera);
    ExpectMatrixNear(g_Transform.matrices[MATRIX_PROJECTION], ortho, 1e-7f);
}

TEST_F(CameraApply, ARoomQuadLandsWhereTheCameraShowsIt)
{
    Camera_Apply(Made(100, 50, 320, 240));
    // Two triangles make the quad from (100, 50) to (110, 60), whose first corner is the camera's
    // top left.
    const float xy[] = {100, 50, 110, 50, 110, 60, 100, 50, 110, 60, 100, 60};
    GLFixture_DrawTriangles(m_program, xy, 6, 0xFFFFFFFFu);
    // 320 × 240 room units fill the 640 × 480 window: the 10-unit quad covers 20 pixels from the corner.
    for (auto [x, y] : {std::pair{0, 0}, {19, 0}, {0, 19}, {19, 19}, {10, 10}})
        EXPECT_EQ(GLFixture_Pixel(x, y), 0xFFFFFFFFu) << x << "," << y;
    // Pixel 20 is the first one past the quad, in x as in y.
    for (auto [x, y] : {std::pair{20, 5}, {5, 20}, {21, 21}, {300, 200}})
        EXPECT_EQ(GLFixture_Pixel(x, y), 0xFF000000u) << x << "," << y;
}

TEST_F(CameraApply, ADegenerateMatrixGivesAngleZeroNotNaN)
{
    CCamera* camera = Made(0, 0, 320, 240);
    // An all-zero matrix has no inverse, so nothing can be worked back from it.
    Matrix zero{};
    Camera_SetProjMat(camera, &zero);
    Camera_Apply(camera);
    EXPECT_EQ(g_Transform.viewArea[4], 0.0f);
    for (int i = 0; i < 4; i++)
        EXPECT_FALSE(std::isnan(g_Transform.viewArea[i])) << i;
}

TEST_F(CameraApply, PerspectiveProjectionStaysPerspectiveWhenTheViewMoves)
{
    double id = CameraTest_Real("camera_create_view", {V_Real(0), V_Real(0), V_Real(320), V_Real(240)});
    CCamera* camera = CameraManager_GetCamera(int32_t(id));
    ASSERT_NE(camera, nullptr);
    Matrix perspective;
    // Width 1 at near distance 1 means the visible width equals the distance, so 320 units are
    // seen from 320 away. The height agrees: 0.75 × 320 = 240.
    Matrix_BuildPerspective(&perspective, 1, -0.75f, 1, 32000);
    RValue array = V_Kind(VALUE_UNDEFINED);
    ScriptMatrix_Make(&array, &perspective);
    CameraTest_Real("camera_set_proj_mat", {V_Real(id), array});
    CameraTest_Real("camera_set_view_pos", {V_Real(id), V_Real(100), V_Real(40)});
    // The move is only noted at this point; the eye position checked below comes from Camera_Apply
    // acting on the mark.
    EXPECT_TRUE(camera->dirty);
    Camera_Apply(camera);
    EXPECT_FALSE(Camera_IsOrthographic(camera));
    float eye[3];
    Camera_GetPosition(camera, eye);
    // The eye is over the centre of the moved view: 100 + 160 = 260 and 40 + 120 = 160.
    EXPECT_NEAR(eye[0], 260.0f, 1e-2f);
    EXPECT_NEAR(eye[1], 160.0f, 1e-2f);
    EXPECT_NEAR(eye[2], -320.0f, 1e-2f);
    RValue_Release(&array);
}

// The plain field setters store without marking the camera, and the view's directions are unit vectors.
TEST(CameraFields, SettersStoreWithoutMarkingAndDirectionsAreUnitVectors)
{
    CCamera camera = {};
    Camera_Init(&camera);
    struct Field {
        const char* name;
        void (*set)(CCamera*, float);
        float (*get)(const CCamera*);
    } fields[] = {
        {"view x", Camera_SetViewX, Camera_GetViewX}, {"view y", Camera_SetViewY, Camera_GetViewY},
        {"width", Camera_SetViewWidth, Camera_GetViewWidth}, {"height", Camera_SetViewHeight, Camera_GetViewHeight},
        {"speed x", Camera_SetSpeedX, Camera_GetSpeedX}, {"speed y", Camera_SetSpeedY, Camera_GetSpeedY},
        {"border x", Camera_SetBorderX, Camera_GetBorderX}, {"border y", Camera_SetBorderY, Camera_GetBorderY},
        {"angle", Camera_SetAngle, Camera_GetAngle},
    };
    float value = 1.5f;
    for (const Field& f : fields) {
        f.set(&camera, value);
        EXPECT_EQ(f.get(&camera), value) << f.name;
        value += 1.0f;
    }
    Camera_SetTarget(&camera, 100004);
    Camera_SetId(&camera, 7);
    EXPECT_EQ(Camera_GetTarget(&camera), 100004);
    EXPECT_EQ(Camera_GetId(&camera), 7);
    // Still the first value, so no later setter wrote over it.
    EXPECT_EQ(camera.viewX, 1.5f) << "the fields themselves";
    EXPECT_FALSE(Camera_IsDirty(&camera));
    Camera_MarkDirty(&camera);
    EXPECT_TRUE(Camera_IsDirty(&camera));

    // A view that scales and turns: columns 0, 1 and 2 come back with length 1.
    Matrix view = {};
    float look[3], up[3], right[3];
    view.m[0] = 0, view.m[4] = 3, view.m[8] = 0;  // right along y
    view.m[1] = 0, view.m[5] = 0, view.m[9] = -2; // up along -z
    view.m[2] = 4, view.m[6] = 0, view.m[10] = 0; // looking along x
    view.m[15] = 1;
    Camera_SetViewMat(&camera, &view);
    Camera_GetLookDir(&camera, look);
    Camera_GetUpDir(&camera, up);
    Camera_GetRightDir(&camera, right);
    // Rows are look, up and right, each divided by its length: (4, 0, 0) / 4, (0, 0, -2) / 2 and
    // (0, 3, 0) / 3.
    const float expected[3][3] = {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}};
    const float* got[3] = {look, up, right};
    for (int d = 0; d < 3; d++)
        for (int c = 0; c < 3; c++)
            EXPECT_FLOAT_EQ(got[d][c], expected[d][c]) << d << "," << c;
    Matrix copy;
    Camera_GetViewMat(&camera, &copy);
    // The stored matrix keeps its scale; only the direction getters normalise.
    EXPECT_EQ(copy.m[2], 4.0f);
    Camera_GetInvViewMat(&camera, &copy);
    // The view sends x to 4z, so its inverse sends z to x / 4, which is element 8.
    EXPECT_FLOAT_EQ(copy.m[8], 0.25f) << "the inverse kept in step";
    Camera_Release(&camera);
}
