// The matrix store, the view and projection of a room area, the visible rectangles and the world stack.
#include "gpu/batch.h"

#include <cmath>
#include <cstring>

#include "core/run_state.h"
#include "gpu/graphics.h"
#include "gpu/lights.h"

// Keeps the matrices that place geometry on the screen and works out which part of the room is
// visible. Area and camera calls build a view and a projection, world calls build or extend a
// world matrix, and both end in Graphics_SetMatrix, which flushes the batch, stores the matrix,
// refreshes the products and uploads the set. Points are row vectors, so the products run world,
// view, projection. The visible rectangle is written at once, while its world counterpart waits
// behind g_VisibleRectDirty until it is asked for. Matrices set before g_Graphics.ready are
// dropped.
TransformState g_Transform;
bool g_VisibleRectDirty;

// Writes the state directly, without the flush and shader upload of Graphics_SetMatrix. The dirty
// flag starts set, so the first query computes the world rectangle.
void Transform_Reset()
{
    for (Matrix& m : g_Transform.matrices)
        Matrix_Identity(&m);
    g_Transform.generation = 0;
    std::memset(g_Transform.viewArea, 0, sizeof g_Transform.viewArea);
    std::memset(g_Transform.visible, 0, sizeof g_Transform.visible);
    std::memset(g_Transform.worldVisible, 0, sizeof g_Transform.worldVisible);
    g_Transform.mode3D = false;
    g_Transform.directProjection = false;
    g_Transform.flipSign = 1.0f;
    g_Transform.depth = 0.0f;
    g_Transform.worldStackTop = -1;
    g_VisibleRectDirty = true;
}

// Scripts reach these floats: NaN becomes 0 and the rest saturates, where a plain cast is undefined.
static int32_t Transform_ToInt(float v)
{
    if (std::isnan(v))
        return 0;
    // 2147483647.0f rounds to 2147483648.0f, so this also catches the first value that no longer
    // fits. NaN has to go first: it fails both comparisons and would reach the cast.
    if (v >= 2147483647.0f)
        return INT32_MAX;
    if (v <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

void Graphics_GetMatrix(int32_t index, Matrix* out)
{
    // An index out of range leaves *out as it was.
    if (index >= 0 && index < MATRIX_COUNT)
        *out = g_Transform.matrices[index];
}

// The projection is no part of world × view, so a projection change passes false and keeps that
// product. A view or world change needs both, in this order, because the second multiplies the
// result of the first.
static void Transform_Recompute(bool viewOrWorld)
{
    Matrix* m = g_Transform.matrices;
    if (viewOrWorld)
        Matrix_Multiply(&m[MATRIX_WORLD_VIEW], &m[MATRIX_WORLD], &m[MATRIX_VIEW]);
    Matrix_Multiply(&m[MATRIX_WORLD_VIEW_PROJECTION], &m[MATRIX_WORLD_VIEW], &m[MATRIX_PROJECTION]);
}

void Graphics_SetMatrix(int32_t index, const Matrix* matrix)
{
    // Only view, projection and world can be set; the two products after them in the enum are
    // derived.
    if (!g_Graphics.ready || index < 0 || index > MATRIX_WORLD)
        return;
    // Vertices already queued belong to the old matrices and must be drawn before these change.
    Graphics_Flush();
    g_Transform.matrices[index] = *matrix;
    if (index == MATRIX_PROJECTION) {
        Transform_Recompute(false);
        // The projection's handedness decides which winding the cull mode keeps.
        GL_ApplyRenderState(RS_CULLMODE, GPUState_GetAppliedRenderState(RS_CULLMODE));
    } else {
        Transform_Recompute(true);
    }
    Shader_UploadMatrices();
    g_Transform.generation++;
    Lights_OnMatrixChanged();
}

// Each matrix given takes its own flush, product and upload, so passing all three costs three
// rounds.
void Graphics_SetMatrices(const Matrix* world, const Matrix* view, const Matrix* projection)
{
    if (world)
        Graphics_SetMatrix(MATRIX_WORLD, world);
    if (view)
        Graphics_SetMatrix(MATRIX_VIEW, view);
    if (projection)
        Graphics_SetMatrix(MATRIX_PROJECTION, projection);
}

void Graphics_SetVisibleRect(float x, float y, float w, float h, float angle)
{
    int32_t* r = g_Transform.visible;
    if (std::fabs(angle) < 0.001f) {
        // The cast truncates, so the edges are first pushed out by 0.999: x = 10, w = 100 gives
        // left 9 and right 110, and x = 10.5 gives 9 and 111.
        r[0] = Transform_ToInt(x - 0.999f);
        r[1] = Transform_ToInt(y - 0.999f);
        r[2] = Transform_ToInt(x + w + 0.999f);
        r[3] = Transform_ToInt(y + h + 0.999f);
    } else {
        // The turned area is replaced by its upright bounding box around the same centre; absolute
        // sine and cosine keep the extents positive in every quadrant. An area of 100 by 50 at 0,
        // 0 turned by 90 degrees needs a box 50 wide and 100 high, about 25 to 75 across and -25
        // to 75 down.
        float s = std::fabs(std::sin(angle * DEG_TO_RAD));
        float c = std::fabs(std::cos(angle * DEG_TO_RAD));
        float bw = s * h + c * w;
        float bh = c * h + s * w;
        r[0] = Transform_ToInt((w - bw) * 0.5f + x);
        r[2] = Transform_ToInt((bw + w) * 0.5f + x);
        r[1] = Transform_ToInt((h - bh) * 0.5f + y);
        r[3] = Transform_ToInt((bh + h) * 0.5f + y);
    }
    g_VisibleRectDirty = true;
}

// The eye over the area's centre at distance, looking along +z, its up vector turned by the angle.
static void Transform_BuildAreaView(Matrix* view, float x, float y, float w, float h, float angle, float distance)
{
    float cx = x + 0.5f * w, cy = y + 0.5f * h;
    float eye[3] = {cx, cy, -distance};
    float target[3] = {cx, cy, 0.0f};
    // Angle 0 gives up = (0, 1, 0), and 90 degrees gives about (-1, 0, 0).
    float up[3] = {std::sin(-angle * DEG_TO_RAD), std::cos(-angle * DEG_TO_RAD), 0.0f};
    Matrix_BuildLookAt(view, eye, target, up);
}

static void Transform_SetPerspectiveArea(float x, float y, float w, float h, float angle)
{
    Matrix view, projection;
    // The eye stands w units away, so a window of 1 by h / w at distance 1 opens to w by h at z =
    // 0: for 640 by 480, 1 by 0.75 becomes the whole area. Changing the distance or the near size
    // alone would zoom the room.
    Transform_BuildAreaView(&view, x, y, w, h, angle, w);
    Matrix_BuildPerspective(&projection, 1.0f, g_Transform.flipSign * h / w, 1.0f, 32000.0f);
    Graphics_SetMatrix(MATRIX_VIEW, &view);
    Graphics_SetMatrix(MATRIX_PROJECTION, &projection);
}

static void Transform_SetOrthoArea(float x, float y, float w, float h, float angle, bool mode3D)
{
    Matrix view, projection;
    // With the eye at z = -16000 and planes at 1 and 32000, world z from -15999 to 16000 is in
    // view, which matches the clamp in Graphics_SetDepth.
    Transform_BuildAreaView(&view, x, y, w, h, angle, 16000.0f);
    float height = h * g_Transform.flipSign;
    // The view's up vector is +y, so 2-D negates the height to make y grow down the screen; 3-D
    // mode keeps the sign. flipSign reverses either one for surfaces.
    Matrix_BuildOrtho(&projection, w, mode3D ? height : -height, 1.0f, 32000.0f);
    Graphics_SetMatrix(MATRIX_VIEW, &view);
    Graphics_SetMatrix(MATRIX_PROJECTION, &projection);
}

void Graphics_SetViewArea(float x, float y, float w, float h, float angle)
{
    float* area = g_Transform.viewArea;
    area[0] = x, area[1] = y, area[2] = w, area[3] = h, area[4] = angle;
    Graphics_SetVisibleRect(x, y, w, h, angle);
    // Perspective needs both the 3-D mode and the GPU state flag. They are read here, so switching
    // either later shows in the matrices only at the next call.
    if (g_Transform.mode3D && GPUState_GetPerspective())
        Transform_SetPerspectiveArea(x, y, w, h, angle);
    else
        Transform_SetOrthoArea(x, y, w, h, angle, g_Transform.mode3D);
}

// Passes false for mode3D, so y is mirrored as in 2-D whatever the current mode. The stored view
// area and visible rectangle are left alone.
void Graphics_SetProjectionOrtho(float x, float y, float w, float h, float angle)
{
    g_Transform.directProjection = true;
    Transform_SetOrthoArea(x, y, w, h, angle, false);
}

void Graphics_SetProjectionPerspective(float x, float y, float w, float h, float angle)
{
    g_Transform.directProjection = false;
    Transform_SetPerspectiveArea(x, y, w, h, angle);
}

void Graphics_SetProjectionFov(const float eye[3], const float target[3], const float up[3], float fov, float aspect,
    float zNear, float zFar)
{
    g_Transform.directProjection = false;
    Matrix view, projection;
    Matrix_BuildLookAt(&view, eye, target, up);
    float flip = g_Transform.flipSign;
    // fov comes in degrees. The flip goes into both fov and aspect: a negative fov turns the y
    // scale over, and dividing by an equally negative aspect gives x its sign back, so only y is
    // mirrored.
    Matrix_BuildPerspectiveFov(&projection, fov * DEG_TO_RAD * flip, aspect * flip, zNear, zFar);
    Graphics_SetMatrix(MATRIX_VIEW, &view);
    Graphics_SetMatrix(MATRIX_PROJECTION, &projection);
}

void Graphics_SetViewLookAt(const float eye[3], const float target[3], const float up[3])
{
    Matrix view;
    Matrix_BuildLookAt(&view, eye, target, up);
    Graphics_SetMatrix(MATRIX_VIEW, &view);
    g_VisibleRectDirty = true;
}

void Graphics_MarkVisibleRectDirty()
{
    g_VisibleRectDirty = true;
}

// Carries the visible rectangle back through the world matrix, into the coordinates vertices have
// before that matrix applies. With a world translation of 100 in x, a visible 0 to 640 becomes
// -100 to 540.
void Graphics_UpdateVisibleRect()
{
    if (!g_VisibleRectDirty)
        return;
    Matrix m = g_Transform.matrices[MATRIX_WORLD];
    Matrix_Invert(&m); // a singular world matrix is used as it is
    const int32_t* r = g_Transform.visible;
    // All four corners are needed, since after a rotation any of them can be the outermost on a
    // side.
    const int32_t corners[4][2] = {{r[0], r[1]}, {r[2], r[1]}, {r[0], r[3]}, {r[2], r[3]}};
    int32_t* out = g_Transform.worldVisible;
    for (int i = 0; i < 4; i++) {
        float x = float(corners[i][0]), y = float(corners[i][1]);
        // The corners lie at z = 0, so the z column drops out.
        int32_t tx = Transform_ToInt(m.m[0] * x + m.m[4] * y + m.m[12]);
        int32_t ty = Transform_ToInt(m.m[1] * x + m.m[5] * y + m.m[13]);
        if (i == 0 || tx < out[0])
            out[0] = tx;
        if (i == 0 || tx > out[2])
            out[2] = tx;
        if (i == 0 || ty < out[1])
            out[1] = ty;
        if (i == 0 || ty > out[3])
            out[3] = ty;
    }
    g_VisibleRectDirty = false;
}

void Graphics_VisibleRect(int32_t out[4])
{
    std::memcpy(out, g_Transform.visible, sizeof g_Transform.visible);
}

void Graphics_WorldVisibleRect(int32_t out[4])
{
    Graphics_UpdateVisibleRect();
    std::memcpy(out, g_Transform.worldVisible, sizeof g_Transform.worldVisible);
}

bool Graphics_3DMode()
{
    return g_Transform.mode3D;
}

// Uses the same threshold as Graphics_SetVisibleRect and the angle of the last
// Graphics_SetViewArea; an angle given to a projection call does not count.
bool Graphics_ViewRotated()
{
    return std::fabs(g_Transform.viewArea[4]) >= 0.001f;
}

void Graphics_SetDepth(float z)
{
    if (!(g_Transform.mode3D || GameData_NewFormat)) {
        g_Transform.depth = 0.0f;
        return;
    }
    // NaN would fail both clamp comparisons below and be stored as the depth.
    if (std::isnan(z))
        z = 0.0f;
    g_Transform.depth = z < -16000.0f ? -16000.0f : z > 16000.0f ? 16000.0f : z;
}

float Graphics_GetDepth()
{
    return g_Transform.depth;
}

bool Graphics_Set3DMode(bool on)
{
    // A repeated call changes nothing, so a perspective flag chosen since through
    // Graphics_SetPerspective survives it.
    if (g_Transform.mode3D == on)
        return true;
    Graphics_Flush();
    g_Transform.mode3D = on;
    GPUState_SetPerspective(on);
    GPUState_SetZEnable(on);
    return true;
}

void Graphics_SetPerspective(bool on)
{
    GPUState_SetPerspective(on);
}

// Only stored: projections already set keep their orientation until they are built again.
void Graphics_SetFlipSign(float sign)
{
    g_Transform.flipSign = sign;
}

// The world setters and the stack go through here, so that the world rectangle is marked stale
// with each new matrix.
static void Transform_SetWorld(const Matrix* world)
{
    Graphics_SetMatrix(MATRIX_WORLD, world);
    g_VisibleRectDirty = true;
}

void Graphics_WorldIdentity()
{
    Matrix m;
    Matrix_Identity(&m);
    Transform_SetWorld(&m);
}

void Graphics_WorldTranslation(float x, float y, float z)
{
    Matrix m;
    Matrix_BuildTranslation(&m, x, y, z);
    Transform_SetWorld(&m);
}

void Graphics_WorldScaling(float x, float y, float z)
{
    Matrix m;
    Matrix_BuildScaling(&m, x, y, z);
    Transform_SetWorld(&m);
}

void Graphics_WorldRotationX(float angle)
{
    Matrix m;
    Matrix_BuildRotationX(&m, angle * DEG_TO_RAD);
    Transform_SetWorld(&m);
}

void Graphics_WorldRotationY(float angle)
{
    Matrix m;
    Matrix_BuildRotationY(&m, angle * DEG_TO_RAD);
    Transform_SetWorld(&m);
}

void Graphics_WorldRotationZ(float angle)
{
    Matrix m;
    Matrix_BuildRotationZ(&m, angle * DEG_TO_RAD);
    Transform_SetWorld(&m);
}

void Graphics_WorldRotationAxis(float x, float y, float z, float angle)
{
    Matrix m;
    float axis[3] = {x, y, z};
    // The angle is negated here, unlike in the X, Y and Z forms. Graphics_WorldAddRotationAxis
    // does the same, and the two must stay alike.
    Matrix_BuildRotationAxis(&m, axis, -angle * DEG_TO_RAD);
    Transform_SetWorld(&m);
}

// world = world × m: the new transform applies after the ones already set.
static void Transform_AddWorld(const Matrix* m)
{
    // Built apart from the live matrix, which Graphics_SetMatrix must still find unchanged when it
    // flushes. Translating by 10 and then adding a scale of 2 takes x = 0 to 20.
    Matrix product;
    Matrix_Multiply(&product, &g_Transform.matrices[MATRIX_WORLD], m);
    Transform_SetWorld(&product);
}

void Graphics_WorldAddTranslation(float x, float y, float z)
{
    Matrix m;
    Matrix_BuildTranslation(&m, x, y, z);
    Transform_AddWorld(&m);
}

void Graphics_WorldAddScaling(float x, float y, float z)
{
    Matrix m;
    Matrix_BuildScaling(&m, x, y, z);
    Transform_AddWorld(&m);
}

void Graphics_WorldAddRotationX(float angle)
{
    Matrix m;
    Matrix_BuildRotationX(&m, angle * DEG_TO_RAD);
    Transform_AddWorld(&m);
}

void Graphics_WorldAddRotationY(float angle)
{
    Matrix m;
    Matrix_BuildRotationY(&m, angle * DEG_TO_RAD);
    Transform_AddWorld(&m);
}

void Graphics_WorldAddRotationZ(float angle)
{
    Matrix m;
    Matrix_BuildRotationZ(&m, angle * DEG_TO_RAD);
    Transform_AddWorld(&m);
}

void Graphics_WorldAddRotationAxis(float x, float y, float z, float angle)
{
    Matrix m;
    float axis[3] = {x, y, z};
    Matrix_BuildRotationAxis(&m, axis, -angle * DEG_TO_RAD);
    Transform_AddWorld(&m);
}

void Graphics_WorldTransformPoint(float* x, float* y, float* z)
{
    const float* m = g_Transform.matrices[MATRIX_WORLD].m;
    // Copies, because *x and *y are overwritten while the later sums still need the old values.
    float px = *x, py = *y, pz = *z;
    *x = px * m[0] + py * m[4] + pz * m[8] + m[12];
    *y = px * m[1] + py * m[5] + pz * m[9] + m[13];
    *z = px * m[2] + py * m[6] + pz * m[10] + m[14];
}

void Graphics_WorldStackClear()
{
    g_Transform.worldStackTop = -1;
}

bool Graphics_WorldStackIsEmpty()
{
    return g_Transform.worldStackTop < 0;
}

// The top runs from -1 to 50, so the 51st push succeeds and the 52nd returns false with the stack
// unchanged. The current world matrix stays in force.
bool Graphics_WorldStackPush()
{
    if (g_Transform.worldStackTop >= WORLD_STACK_SIZE - 1)
        return false;
    g_Transform.worldStack[++g_Transform.worldStackTop] = g_Transform.matrices[MATRIX_WORLD];
    return true;
}

// Makes the saved matrix current again and removes it; on an empty stack the world matrix is kept
// and the answer is false.
bool Graphics_WorldStackPop()
{
    if (g_Transform.worldStackTop < 0)
        return false;
    Matrix top = g_Transform.worldStack[g_Transform.worldStackTop--];
    Transform_SetWorld(&top);
    return true;
}

// Restores like a pop but keeps the entry, so one saved matrix can be returned to repeatedly.
void Graphics_WorldStackTop()
{
    if (g_Transform.worldStackTop < 0)
        return;
    Matrix top = g_Transform.worldStack[g_Transform.worldStackTop];
    Transform_SetWorld(&top);
}

// Drops the entry without touching the current world matrix.
void Graphics_WorldStackDiscard()
{
    if (g_Transform.worldStackTop >= 0)
        g_Transform.worldStackTop--;
}
