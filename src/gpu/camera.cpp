// The camera record: its matrices, building, applying and following a target.
#include "gpu/camera.h"

#include <cmath>

#include "gpu/batch.h"
#include "instance/instance.h"
#include "instance/object_table.h"
#include "room_record/room.h"

// Keeps a camera's view and projection matrices, their inverses and their product in step, and
// derives them from a view rectangle and angle. The matrix setters and the builders both finish in
// Camera_UpdateProduct, so the derived matrices follow every change made through them.
// Camera_Update runs the update script or moves the rectangle after a target, and Camera_Apply
// sends the result to the transform state. The dirty flag marks matrices that lag behind the
// rectangle; both of those rebuild when they find it set, and building clears it.
static void Camera_ScriptNone(RValue* value)
{
    value->v64 = 0;
    value->flags = 0;
    value->kind = VALUE_REAL;
    value->real = -1.0;
}

// Overwrites every field without releasing anything, so it is for a fresh record, not one still
// holding a proxy or scripts. The product matrices get real values only when a matrix is set or
// the camera is built.
void Camera_Init(CCamera* camera)
{
    camera->proxy = nullptr;
    Matrix_Identity(&camera->projection);
    Matrix_Identity(&camera->view);
    Matrix_Identity(&camera->invProjection);
    Matrix_Identity(&camera->invView);
    camera->viewProjection = Matrix{};
    camera->invViewProjection = Matrix{};
    camera->viewX = camera->viewY = camera->viewWidth = camera->viewHeight = 0.0f;
    camera->speedX = camera->speedY = camera->borderX = camera->borderY = camera->angle = 0.0f;
    camera->target = -1;
    camera->id = -1;
    Camera_ScriptNone(&camera->beginScript);
    Camera_ScriptNone(&camera->endScript);
    Camera_ScriptNone(&camera->updateScript);
    camera->axisAligned = true;
    camera->dirty = camera->roomMade = camera->keep = false;
}

void Camera_DropProxy(CCamera*, Camera_GCProxy* proxy)
{
    if (!proxy)
        return;
    // Cut before the root is removed, so a proxy that outlives the camera holds no pointer to it.
    // The camera's own proxy field is left for the caller to clear.
    proxy->m_camera = nullptr;
    GC_RemoveRoot(proxy);
}

void Camera_Release(CCamera* camera)
{
    Camera_DropProxy(camera, camera->proxy);
    // Cleared so that a second release finds no proxy to drop.
    camera->proxy = nullptr;
    RValue_Release(&camera->beginScript);
    RValue_Release(&camera->endScript);
    RValue_Release(&camera->updateScript);
}

bool Camera_IsAxisAligned(const CCamera* camera)
{
    return camera->axisAligned;
}

// True when the projection does not mix x, y and z or feed z into w, and view depth does not
// depend on x or y. The view's x and y may still mix, so a camera turned by its angle alone counts
// as aligned.
void Camera_UpdateAxisAligned(CCamera* camera)
{
    const float* p = camera->projection.m;
    const float* v = camera->view.m;
    camera->axisAligned = p[1] == 0.0f && p[2] == 0.0f && p[4] == 0.0f && p[6] == 0.0f && p[8] == 0.0f
                          && p[9] == 0.0f && p[11] == 0.0f && v[2] == 0.0f && v[6] == 0.0f;
}

bool Camera_IsOrthographic(const CCamera* camera)
{
    // Element 11 is the factor by which z enters w, and 0 means no perspective division by depth.
    // The identity from Camera_Init therefore counts as orthographic.
    return camera->projection.m[11] == 0.0f;
}

// The last row of the inverse view is where the view-space origin lies in the room, which is the
// camera itself.
void Camera_GetPosition(const CCamera* camera, float out[3])
{
    out[0] = camera->invView.m[12];
    out[1] = camera->invView.m[13];
    out[2] = camera->invView.m[14];
}

// A copy inverted; a matrix that cannot be inverted stays itself.
static void Camera_Inverse(Matrix* out, const Matrix* in)
{
    *out = *in;
    Matrix_Invert(out);
}

// Both matrices must already be stored. The product is formed before its inverse, which is taken
// from it.
static void Camera_UpdateProduct(CCamera* camera)
{
    Matrix_Multiply(&camera->viewProjection, &camera->view, &camera->projection);
    Camera_Inverse(&camera->invViewProjection, &camera->viewProjection);
    Camera_UpdateAxisAligned(camera);
}

// The view rectangle is not updated to match. A later rebuild replaces this matrix with one made
// from the rectangle, keeping only whether it had a perspective term.
void Camera_SetProjMat(CCamera* camera, const Matrix* matrix)
{
    camera->projection = *matrix;
    Camera_Inverse(&camera->invProjection, matrix);
    Camera_UpdateProduct(camera);
}

void Camera_SetViewMat(CCamera* camera, const Matrix* matrix)
{
    camera->view = *matrix;
    Camera_Inverse(&camera->invView, matrix);
    Camera_UpdateProduct(camera);
}

static void Camera_Build(CCamera* camera, float cx, float cy, float distance, const Matrix* projection)
{
    float radians = camera->angle * DEG_TO_RAD;
    // Eye and target share x and y, so the camera looks straight along z and only the up vector
    // carries the angle.
    float eye[3] = {cx, cy, -distance};
    float target[3] = {cx, cy, 0.0f};
    // Angle 0 gives up = (0, 1); 90 degrees gives (-1, 0).
    float up[3] = {std::sin(-radians), std::cos(-radians), 0.0f};
    Matrix view;
    Matrix_BuildLookAt(&view, eye, target, up);
    camera->view = view;
    Camera_Inverse(&camera->invView, &view);
    camera->projection = *projection;
    Camera_Inverse(&camera->invProjection, projection);
    Camera_UpdateProduct(camera);
    camera->dirty = false;
}

void Camera_BuildOrtho(CCamera* camera, float cx, float cy)
{
    Matrix projection;
    Matrix_BuildOrtho(&projection, camera->viewWidth, camera->viewHeight, 0.0f, 32000.0f);
    // The eye sits 16000 before the plane z = 0 in a depth range of 32000, which puts that plane
    // in the middle.
    Camera_Build(camera, cx, cy, 16000.0f, &projection);
}

void Camera_BuildPerspective(CCamera* camera, float cx, float cy)
{
    Matrix projection;
    // The height for a width of 1: a 640 × 480 view gives -0.75. Placing the eye viewWidth away
    // then makes the rectangle fill the view at z = 0. A width of 0 gives height 0 instead of a
    // division by zero.
    float height = camera->viewWidth != 0.0f ? -camera->viewHeight / camera->viewWidth : 0.0f;
    Matrix_BuildPerspective(&projection, 1.0f, height, 1.0f, 32000.0f);
    Camera_Build(camera, cx, cy, camera->viewWidth, &projection);
}

// The current projection decides the kind, so it must not be overwritten before this choice.
static void Camera_BuildAround(CCamera* camera, float cx, float cy)
{
    if (Camera_IsOrthographic(camera))
        Camera_BuildOrtho(camera, cx, cy);
    else
        Camera_BuildPerspective(camera, cx, cy);
}

void Camera_Rebuild(CCamera* camera)
{
    // For viewX = 100 and viewWidth = 640 the centre is at x = 420.
    Camera_BuildAround(camera, camera->viewX + camera->viewWidth / 2.0f, camera->viewY + camera->viewHeight / 2.0f);
}

// The row vector (x, y, z, 1) through the matrix, without the division by w.
static void Camera_TransformPoint(const Matrix* m, float x, float y, float z, float out[3])
{
    const float* e = m->m;
    out[0] = x * e[0] + y * e[4] + z * e[8] + e[12];
    out[1] = x * e[1] + y * e[5] + z * e[9] + e[13];
    out[2] = x * e[2] + y * e[6] + z * e[10] + e[14];
}

void Camera_Apply(CCamera* camera)
{
    if (camera->dirty)
        Camera_Rebuild(camera);
    float area[5];
    // The visible rectangle is recovered from the matrices, not from viewX and its neighbours,
    // since a script may have set the matrices directly.
    if (camera->projection.m[11] == 0.0f) {
        float a[3], b[3];
        // The middles of the left and right edges of clip space, taken back to the room; their
        // distance is the visible width even when the view is turned.
        Camera_TransformPoint(&camera->invViewProjection, -1.0f, 0.0f, 0.0f, a);
        Camera_TransformPoint(&camera->invViewProjection, 1.0f, 0.0f, 0.0f, b);
        float dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
        float squared = dx * dx + dy * dy + dz * dz;
        float width = squared > 0.0f ? std::sqrt(squared) : 0.0f;
        Camera_TransformPoint(&camera->invViewProjection, 0.0f, -1.0f, 0.0f, a);
        Camera_TransformPoint(&camera->invViewProjection, 0.0f, 1.0f, 0.0f, b);
        dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
        squared = dx * dx + dy * dy + dz * dz;
        float height = squared > 0.0f ? std::sqrt(squared) : 0.0f;
        // A degenerate matrix has no height direction: angle 0 rather than NaN reaching the int rectangle.
        float angle = 0.0f;
        if (height > 0.0f) {
            float ux = dx / height, uy = dy / height;
            // Rounding can push the quotient just past 1, where acos would return NaN.
            uy = uy < -1.0f ? -1.0f : uy > 1.0f ? 1.0f : uy;
            angle = std::acos(uy);
            // acos covers only half a turn, and the sign of ux picks the other half. For ux = -1
            // and uy = 0, acos gives a quarter turn, which becomes 270 degrees.
            if (ux < 0.0f)
                angle = 6.2831855f - angle;
            angle = angle / 6.2831855f * 360.0f;
        }
        area[0] = camera->invView.m[12] - width / 2.0f;
        area[1] = camera->invView.m[13] - height / 2.0f;
        area[2] = width, area[3] = height, area[4] = angle;
    } else {
        // A perspective view has no single rectangle, so the whole room stands in, or 1 × 1
        // without a room.
        area[0] = area[1] = area[4] = 0.0f;
        area[2] = g_RunRoom ? float(g_RunRoom->m_width) : 1.0f;
        area[3] = g_RunRoom ? float(g_RunRoom->m_height) : 1.0f;
    }
    for (int32_t i = 0; i < 5; i++)
        g_Transform.viewArea[i] = area[i];
    Graphics_SetVisibleRect(area[0], area[1], area[2], area[3], area[4]);
    // A copy, so the flip below reaches the transform state without altering the camera's
    // projection or its inverses.
    Matrix projection = camera->projection;
    if (g_Transform.flipSign != -1.0f) {
        // Elements 1, 5, 9 and 13 make up the y output, so negating them turns the picture upside
        // down.
        for (int32_t row = 0; row < 4; row++)
            projection.m[row * 4 + 1] = -projection.m[row * 4 + 1];
    }
    Graphics_SetMatrix(MATRIX_VIEW, &camera->view);
    Graphics_SetMatrix(MATRIX_PROJECTION, &projection);
}

// The instance a target names, or null when none is usable.
static CInstance* Camera_FindTarget(int32_t target)
{
    if (target > CAMERA_TARGET_OBJECT_LIMIT) {
        CInstance* instance = InstanceIdMap_Find(target);
        return instance && CInstance_IsLive(instance) ? instance : nullptr;
    }
    CObject* object = Object_Data(target);
    if (!object)
        return nullptr;
    // An object index stands for its first live instance in list order.
    for (CObjectInstanceNode* node = object->m_instances.first; node; node = node->next)
        if (node->instance && CInstance_IsLive(node->instance))
            return node->instance;
    return nullptr;
}

// One axis of following: keeps the target `border` inside the rectangle, or centred when the border
// covers half of it.
static float Camera_FollowAxis(float position, float target, float size, float border)
{
    // Tested first because borders this wide leave no free zone between them. With size 640 and
    // border 400 the target is centred.
    if (2.0f * border >= size)
        return target - size / 2.0f;
    if (position > target - border)
        return target - border;
    // Size 640, border 100, position 0 and target 600: 700 passes 640, so the position becomes 60.
    if (target + border > position + size)
        return target + border - size;
    return position;
}

// Limits one step: from 100 towards 130 at speed 8 gives 108. Speed 0 holds the position, and a
// negative speed goes straight to the wanted value.
static float Camera_LimitSpeed(float position, float wanted, float speed)
{
    if (speed < 0.0f)
        return wanted;
    if (wanted < position && position - wanted > speed)
        return position - speed;
    if (wanted > position && wanted - position > speed)
        return position + speed;
    return wanted;
}

void Camera_Update(CCamera* camera)
{
    // Saved before the script runs, because afterwards the record may be gone and its fields must
    // not be read until the lookup confirms it.
    int32_t id = camera->id;
    bool ran = Camera_RunScript(camera, &camera->updateScript);
    // The script may have destroyed this camera.
    if (id >= 0 && CameraManager_GetCamera(id) != camera)
        return;
    // A script that ran takes the place of following, even if it moved nothing.
    if (!ran && camera->target >= 0) {
        CInstance* instance = Camera_FindTarget(camera->target);
        if (instance) {
            if (instance->m_instanceFlags & INSTANCE_FLAG_BBOX_DIRTY)
                instance->Compute_BoundingBox(true);
            float px = std::floor(instance->i_x), py = std::floor(instance->i_y);
            float w = camera->viewWidth, h = camera->viewHeight;
            float nx = Camera_FollowAxis(camera->viewX, px, w, camera->borderX);
            float ny = Camera_FollowAxis(camera->viewY, py, h, camera->borderY);
            nx = nx > 0.0f ? nx : 0.0f;
            ny = ny > 0.0f ? ny : 0.0f;
            // Applied after the limit at 0, so the far edge wins when the view is larger than the
            // room: width 640 in a room of 320 gives nx = -320.
            if (g_RunRoom) {
                if (nx + w > float(g_RunRoom->m_width))
                    nx = float(g_RunRoom->m_width) - w;
                if (ny + h > float(g_RunRoom->m_height))
                    ny = float(g_RunRoom->m_height) - h;
            }
            // The speed limit comes last and counts from the old position, so the room limits
            // cannot cause a jump faster than the speed allows.
            nx = Camera_LimitSpeed(camera->viewX, nx, camera->speedX);
            ny = Camera_LimitSpeed(camera->viewY, ny, camera->speedY);
            camera->viewX = nx;
            camera->viewY = ny;
            // Building clears the dirty flag, so the check at the end does not build a second
            // time.
            Camera_BuildAround(camera, nx + w / 2.0f, ny + h / 2.0f);
        }
    }
    if (camera->dirty)
        Camera_Rebuild(camera);
}

// Takes over the matrices, rectangle and angle. The proxy, scripts, id and following settings stay
// the destination's own, so no ownership is shared.
void Camera_CopyFrom(CCamera* camera, const CCamera* source)
{
    camera->projection = source->projection;
    camera->view = source->view;
    camera->viewProjection = source->viewProjection;
    camera->invProjection = source->invProjection;
    camera->invView = source->invView;
    camera->invViewProjection = source->invViewProjection;
    camera->viewX = source->viewX;
    camera->viewY = source->viewY;
    camera->viewWidth = source->viewWidth;
    camera->viewHeight = source->viewHeight;
    camera->angle = source->angle;
}
