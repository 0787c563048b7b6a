// The camera's plain fields, matrices and directions, read and stored one at a time. The field setters
// leave the dirty flag alone: whoever changes the rectangle marks the camera when it must be rebuilt.
#include <cmath>

#include "gpu/camera.h"

// Gives access to a camera's state without checks or side effects: a call reads or writes one
// member of the camera it is given. Setting the rectangle or the angle leaves the stored matrices
// as they were last built, so the two can disagree until a rebuild. Matrix getters hand out
// copies, while script getters hand out pointers into the camera. The three direction getters
// share one helper that works from the stored view matrix.
int32_t Camera_GetId(const CCamera* camera) { return camera->id; }
// Changes the camera's own id, not its place in the manager's list. CameraManager_GetCamera
// returns null when the entry at an id holds a camera with another id, so the two must stay equal.
void Camera_SetId(CCamera* camera, int32_t id) { camera->id = id; }
float Camera_GetViewX(const CCamera* camera) { return camera->viewX; }
void Camera_SetViewX(CCamera* camera, float x) { camera->viewX = x; }
float Camera_GetViewY(const CCamera* camera) { return camera->viewY; }
void Camera_SetViewY(CCamera* camera, float y) { camera->viewY = y; }
float Camera_GetViewWidth(const CCamera* camera) { return camera->viewWidth; }
void Camera_SetViewWidth(CCamera* camera, float width) { camera->viewWidth = width; }
float Camera_GetViewHeight(const CCamera* camera) { return camera->viewHeight; }
void Camera_SetViewHeight(CCamera* camera, float height) { camera->viewHeight = height; }
float Camera_GetSpeedX(const CCamera* camera) { return camera->speedX; }
void Camera_SetSpeedX(CCamera* camera, float speed) { camera->speedX = speed; }
float Camera_GetSpeedY(const CCamera* camera) { return camera->speedY; }
void Camera_SetSpeedY(CCamera* camera, float speed) { camera->speedY = speed; }
float Camera_GetBorderX(const CCamera* camera) { return camera->borderX; }
void Camera_SetBorderX(CCamera* camera, float border) { camera->borderX = border; }
float Camera_GetBorderY(const CCamera* camera) { return camera->borderY; }
void Camera_SetBorderY(CCamera* camera, float border) { camera->borderY = border; }
float Camera_GetAngle(const CCamera* camera) { return camera->angle; }
void Camera_SetAngle(CCamera* camera, float angle) { camera->angle = angle; }
int32_t Camera_GetTarget(const CCamera* camera) { return camera->target; }
void Camera_SetTarget(CCamera* camera, int32_t target) { camera->target = target; }
void Camera_MarkDirty(CCamera* camera) { camera->dirty = true; }
bool Camera_IsDirty(const CCamera* camera) { return camera->dirty; }

void Camera_GetProjMat(const CCamera* camera, Matrix* out) { *out = camera->projection; }
void Camera_GetViewMat(const CCamera* camera, Matrix* out) { *out = camera->view; }
void Camera_GetViewProjMat(const CCamera* camera, Matrix* out) { *out = camera->viewProjection; }
void Camera_GetInvProjMat(const CCamera* camera, Matrix* out) { *out = camera->invProjection; }
void Camera_GetInvViewMat(const CCamera* camera, Matrix* out) { *out = camera->invView; }
void Camera_GetInvViewProjMat(const CCamera* camera, Matrix* out) { *out = camera->invViewProjection; }

// The pointer is valid only while the camera lives, and a later script setter changes what it
// shows.
const RValue* Camera_GetBeginScript(const CCamera* camera) { return &camera->beginScript; }
const RValue* Camera_GetEndScript(const CCamera* camera) { return &camera->endScript; }
const RValue* Camera_GetUpdateScript(const CCamera* camera) { return &camera->updateScript; }

// View elements a, b, c as a unit vector (a zero vector stays zero).
static void Camera_Direction(const CCamera* camera, int a, int b, int c, float out[3])
{
    const float* m = camera->view.m;
    float x = m[a], y = m[b], z = m[c];
    float length = std::sqrt(x * x + y * y + z * z);
    // Dividing by a zero length would end in NaN (0 times infinity). For (0, 3, 4) the length is 5
    // and the scale 0.2, which gives (0, 0.6, 0.8).
    float scale = length > 0.0f ? 1.0f / length : 0.0f;
    out[0] = x * scale, out[1] = y * scale, out[2] = z * scale;
}

// Elements 12 to 14 are not read, so changing those alone leaves the direction as it is.
void Camera_GetLookDir(const CCamera* camera, float out[3]) { Camera_Direction(camera, 2, 6, 10, out); }
void Camera_GetUpDir(const CCamera* camera, float out[3]) { Camera_Direction(camera, 1, 5, 9, out); }
void Camera_GetRightDir(const CCamera* camera, float out[3]) { Camera_Direction(camera, 0, 4, 8, out); }
