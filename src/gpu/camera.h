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
