// Cameras: a view rectangle in room units with its angle, following rules, scripts, and the view and
// projection matrices with their product and inverses that applying a camera sends to the transform state.
#pragma once
#include <cstdint>

#include "core/object_base.h"
#include "core/rvalue.h"
#include "gpu/matrix.h"

struct CCamera;

// Keeps a camera's method scripts alive for the collector; object kind 7, a collector root while its
// camera holds it.
class Camera_GCProxy : public ZyObjectBase {
public:
    explicit Camera_GCProxy(CCamera* camera);
    bool Mark(uint32_t* bitmap, int32_t bitCount) override;
    void Free(bool keepSmallMap) override;
    void ThreadFree(bool keepSmallMap, GCDeferredRelease* record) override;

    CCamera* m_camera; // null once the camera let it go
};

struct CCamera {
    Camera_GCProxy* proxy;
    Matrix projection;
    Matrix view;
    Matrix viewProjection;
    Matrix invProjection;
    Matrix invView;
    Matrix invViewProjection;
    float viewX, viewY, viewWidth, viewHeight;
    float speedX, speedY;   // negative: no limit
    float borderX, borderY;
    float angle;            // degrees
    int32_t target;         // -1 none, 0..99999 an object, above an instance id
    int32_t id;             // -1 until entered in the manager
    RValue beginScript, endScript, updateScript; // script index, method, or the number -1
    bool axisAligned;
    bool dirty;
    bool roomMade;
    bool keep;
};

// Targets above this are instance ids, below object indices.
constexpr int32_t CAMERA_TARGET_OBJECT_LIMIT = 99999;

void Camera_Init(CCamera* camera);
// Lets the proxy go and releases the scripts (left undefined); before the record's memory is freed.
void Camera_Release(CCamera* camera);
void Camera_DropProxy(CCamera* camera, Camera_GCProxy* proxy);

// Plain field reads and stores; the setters do not mark the camera dirty.
int32_t Camera_GetId(const CCamera* camera);
void Camera_SetId(CCamera* camera, int32_t id);
float Camera_GetViewX(const CCamera* camera);
void Camera_SetViewX(CCamera* camera, float x);
float Camera_GetViewY(const CCamera* camera);
void Camera_SetViewY(CCamera* camera, float y);
float Camera_GetViewWidth(const CCamera* camera);
void Camera_SetViewWidth(CCamera* camera, float width);
float Camera_GetViewHeight(const CCamera* camera);
void Camera_SetViewHeight(CCamera* camera, float height);
float Camera_GetSpeedX(const CCamera* camera);
void Camera_SetSpeedX(CCamera* camera, float speed);
float Camera_GetSpeedY(const CCamera* camera);
void Camera_SetSpeedY(CCamera* camera, float speed);
float Camera_GetBorderX(const CCamera* camera);
void Camera_SetBorderX(CCamera* camera, float border);
float Camera_GetBorderY(const CCamera* camera);
void Camera_SetBorderY(CCamera* camera, float border);
float Camera_GetAngle(const CCamera* camera);
void Camera_SetAngle(CCamera* camera, float angle);
int32_t Camera_GetTarget(const CCamera* camera);
void Camera_SetTarget(CCamera* camera, int32_t target);
void Camera_MarkDirty(CCamera* camera);
bool Camera_IsDirty(const CCamera* camera);
// Copies of the matrices.
void Camera_GetProjMat(const CCamera* camera, Matrix* out);
void Camera_GetViewMat(const CCamera* camera, Matrix* out);
void Camera_GetViewProjMat(const CCamera* camera, Matrix* out);
void Camera_GetInvProjMat(const CCamera* camera, Matrix* out);
void Camera_GetInvViewMat(const CCamera* camera, Matrix* out);
void Camera_GetInvViewProjMat(const CCamera* camera, Matrix* out);
// The stored script values, by reference.
const RValue* Camera_GetBeginScript(const CCamera* camera);
const RValue* Camera_GetEndScript(const CCamera* camera);
const RValue* Camera_GetUpdateScript(const CCamera* camera);
// Unit vectors of the view: where the camera looks, its up and its right.
void Camera_GetLookDir(const CCamera* camera, float out[3]);
void Camera_GetUpDir(const CCamera* camera, float out[3]);
void Camera_GetRightDir(const CCamera* camera, float out[3]);

bool Camera_IsAxisAligned(const CCamera* camera);
void Camera_UpdateAxisAligned(CCamera* camera);
bool Camera_IsOrthographic(const CCamera* camera);
void Camera_GetPosition(const CCamera* camera, float out[3]);

// Each keeps the product and every inverse in step; the dirty flag is left alone.
void Camera_SetProjMat(CCamera* camera, const Matrix* matrix);
void Camera_SetViewMat(CCamera* camera, const Matrix* matrix);
void Camera_BuildOrtho(CCamera* camera, float cx, float cy);
void Camera_BuildPerspective(CCamera* camera, float cx, float cy);
// Around the rectangle's centre, perspective when the projection has a perspective term.
void Camera_Rebuild(CCamera* camera);
// Sends the view and projection to the transform state and records the view area.
void Camera_Apply(CCamera* camera);
// Runs the update script, else follows the target; rebuilds when dirty. The record may be gone after
// it: callers look the camera up by id again.
void Camera_Update(CCamera* camera);
void Camera_CopyFrom(CCamera* camera, const CCamera* source);

// name is the builtin's, for the invalid-reference error.
void Camera_SetBeginScript(CCamera* camera, const RValue* value, const char* name = "camera_set_begin_script");
void Camera_SetEndScript(CCamera* camera, const RValue* value, const char* name = "camera_set_end_script");
void Camera_SetUpdateScript(CCamera* camera, const RValue* value, const char* name = "camera_set_update_script");
// True when the value counts as a script that ran. The camera may be destroyed by the script.
bool Camera_RunScript(CCamera* camera, const RValue* value);
bool Camera_RunBeginScript(CCamera* camera);
bool Camera_RunEndScript(CCamera* camera);
void Camera_MarkScripts(CCamera* camera);
