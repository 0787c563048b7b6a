// The camera and view builtins.
#include "room/camera_builtins.h"

#include "core/builtin_record.h"
#include "core/rvalue.h"
#include "gpu/camera.h"
#include "gpu/batch.h"
#include "room/room_setup.h"
#include "room_record/room.h"
#include "room/room_variables.h"
#include "script/builtin_table.h"
#include "script/runtime_error.h"

// Lets scripts create, change, read and destroy cameras, and read or write the view variables.
// Most camera builtins start in CameraBuiltin_Camera, which presets the result to -1, checks the
// argument count and looks the camera up, so an early return already carries the failure value.
// Position, size and angle setters only mark the camera dirty; the builtins that get or set a
// matrix rebuild a dirty camera first. The view builtins forward to the GV_ and SV_ accessors.
// Camera_RegisterFunctions enters the table rows, after which scripts can call them by name.
static void CameraBuiltin_Real(RValue& result, double value)
{
    // The old value is released before kind is overwritten; afterwards nothing would tell that it
    // held something to let go.
    RValue_Release(&result);
    result.kind = VALUE_REAL;
    result.real = value;
}

// Presets -1, checks the count and finds the camera of argument 0; null when the builtin is done.
static CCamera* CameraBuiltin_Camera(RValue& result, int argc, RValue* args, int expected, const char* name)
{
    // Set before anything can fail. The setters never replace it, so they return -1 on success as
    // well, and a script cannot tell the two apart by the result.
    CameraBuiltin_Real(result, -1.0);
    // The count must match exactly. Callers rely on this when they read args[1] and beyond without
    // a test of their own.
    if (argc != expected) {
        RaiseError("%s() - wrong number of arguments", name);
        return nullptr;
    }
    // An id that names no camera gives null with no error raised here, and the calling builtin
    // then quietly does nothing.
    return CameraManager_GetCamera(ZyGetInt32(args, 0));
}

static void F_CameraCreate(RValue& result, CInstance*, CInstance*, int argc, RValue*)
{
    // Stays as the result when the count error below is raised.
    CameraBuiltin_Real(result, -1.0);
    if (argc != 0)
        return RaiseErrorText("camera_create() - doesn't take any arguments");
    CameraBuiltin_Real(result, Camera_GetId(CameraManager_CreateCamera()));
}

static void F_CameraCreateView(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    CameraBuiltin_Real(result, -1.0);
    // A minimum, unlike the exact count of the other camera builtins: arguments 4 to 9 are
    // optional and those past the tenth are ignored.
    if (argc < 4)
        return RaiseErrorText("camera_create_view() - must have at least 4 arguments");
    float x = ZyGetFloat(args, 0), y = ZyGetFloat(args, 1), w = ZyGetFloat(args, 2), h = ZyGetFloat(args, 3);
    // Each optional argument has its own default, so a call may stop after any of them. With six
    // arguments the angle and target are taken from the call, both speeds are -1 and both borders
    // 0.
    float angle = argc > 4 ? ZyGetFloat(args, 4) : 0.0f;
    int32_t target = argc > 5 ? ZyGetInt32(args, 5) : -1;
    float speedX = argc > 6 ? ZyGetFloat(args, 6) : -1.0f;
    float speedY = argc > 7 ? ZyGetFloat(args, 7) : -1.0f;
    float borderX = argc > 8 ? ZyGetFloat(args, 8) : 0.0f;
    float borderY = argc > 9 ? ZyGetFloat(args, 9) : 0.0f;
    CCamera* camera = CameraManager_CreateCamera();
    Camera_SetViewX(camera, x), Camera_SetViewY(camera, y);
    Camera_SetViewWidth(camera, w), Camera_SetViewHeight(camera, h);
    Camera_SetAngle(camera, angle);
    Camera_SetTarget(camera, target);
    Camera_SetSpeedX(camera, speedX), Camera_SetSpeedY(camera, speedY);
    Camera_SetBorderX(camera, borderX), Camera_SetBorderY(camera, borderY);
    // Rebuilt at once rather than marked dirty, so the new camera's matrices fit its fields before
    // the script gets the id.
    Camera_Rebuild(camera);
    CameraBuiltin_Real(result, Camera_GetId(camera));
}

static void F_CameraDestroy(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    CCamera* camera = CameraBuiltin_Camera(result, argc, args, 1, "camera_destroy");
    if (!camera)
        return;
    // The manager keeps the active camera as a pointer, which would dangle once the camera is
    // destroyed, so it is cleared first. The default camera is kept as an id and needs no such
    // step; see camera_get_default.
    if (CameraManager_GetActiveCamera() == camera)
        g_CameraManager.active = nullptr;
    CameraManager_DestroyCamera(Camera_GetId(camera));
}

static void F_CameraApply(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (CCamera* camera = CameraBuiltin_Camera(result, argc, args, 1, "camera_apply"))
        Camera_Apply(camera);
}

static void F_CameraGetActive(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    // Having no active camera is an ordinary state, reported as -1 and not as an error.
    CCamera* camera = CameraManager_GetActiveCamera();
    CameraBuiltin_Real(result, camera ? Camera_GetId(camera) : -1);
}

static void F_CameraGetDefault(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    // Looked up on each call instead of returning g_DefaultCameraId directly, so an id whose
    // camera has been destroyed reads as -1.
    CCamera* camera = CameraManager_GetCamera(g_DefaultCameraId);
    CameraBuiltin_Real(result, camera ? Camera_GetId(camera) : -1);
}

static void F_CameraSetDefault(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    // Without an argument nothing changes, and no error is raised.
    if (argc < 1)
        return;
    int32_t id = ZyGetInt32(args, 0);
    // Only an id that finds a camera is stored; any other leaves the previous default in force.
    if (CameraManager_GetCamera(id))
        g_DefaultCameraId = id;
}

// The matrix argument of the two setters; false after raising the builtin's error.
static bool CameraBuiltin_MatrixArgument(const RValue* value, Matrix* out, const char* name)
{
    // A negative length means the value is no usable array, which gets its own message; an array
    // of 0 or 15 entries fails the next test instead.
    int32_t length = ScriptMatrix_Length(value);
    if (length < 0) {
        RaiseError("%s() - array invalid (has it been created properly?)", name);
        return false;
    }
    // The 16 entries are the four rows of four that Matrix holds.
    if (length != 16) {
        RaiseError("%s() - must be 16 entries in array", name);
        return false;
    }
    // A failed read is passed on as false, so the setters leave the camera as it was.
    return ScriptMatrix_Read(value, out);
}

static void F_CameraSetViewMat(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    CCamera* camera = CameraBuiltin_Camera(result, argc, args, 2, "camera_set_view_mat");
    Matrix matrix;
    // The order of the tests matters: a non-null camera proves that the count was 2, so args[1]
    // exists by the time its address is taken. The matrix is filled only when both tests pass.
    if (!camera || !CameraBuiltin_MatrixArgument(&args[1], &matrix, "camera_set_view_mat"))
        return;
    // Pending changes to the view fields are worked in first, so the script's matrix goes in last
    // and not ahead of a rebuild made from those older changes.
    if (Camera_IsDirty(camera))
        Camera_Rebuild(camera);
    Camera_SetViewMat(camera, &matrix);
}

static void F_CameraSetProjMat(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    CCamera* camera = CameraBuiltin_Camera(result, argc, args, 2, "camera_set_proj_mat");
    Matrix matrix;
    // As in camera_set_view_mat, the camera test guards the use of args[1].
    if (!camera || !CameraBuiltin_MatrixArgument(&args[1], &matrix, "camera_set_proj_mat"))
        return;
    // Same order as for the view matrix: the pending rebuild first, then the script's projection
    // on top of it.
    if (Camera_IsDirty(camera))
        Camera_Rebuild(camera);
    Camera_SetProjMat(camera, &matrix);
}

static void F_CameraSetUpdateScript(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // The value is handed on as it came, with no conversion or type check here;
    // camera_get_update_script reads it back through Camera_GetUpdateScript.
    if (CCamera* camera = CameraBuiltin_Camera(result, argc, args, 2, "camera_set_update_script"))
        Camera_SetUpdateScript(camera, &args[1]);
}

static void F_CameraSetBeginScript(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (CCamera* camera = CameraBuiltin_Camera(result, argc, args, 2, "camera_set_begin_script"))
        Camera_SetBeginScript(camera, &args[1]);
}

static void F_CameraSetEndScript(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (CCamera* camera = CameraBuiltin_Camera(result, argc, args, 2, "camera_set_end_script"))
        Camera_SetEndScript(camera, &args[1]);
}

static void F_CameraSetViewPos(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // The exact count of 3 covers the camera and both coordinates, so x cannot be changed without
    // y.
    if (CCamera* camera = CameraBuiltin_Camera(result, argc, args, 3, "camera_set_view_pos")) {
        Camera_SetViewX(camera, ZyGetFloat(args, 1));
        Camera_SetViewY(camera, ZyGetFloat(args, 2));
        // Defers the rebuild to whoever next needs the matrices. A script that calls
        // camera_set_view_pos, then camera_set_view_size, then camera_get_view_mat marks the
        // camera twice, and the getter does the rebuild for both.
        Camera_MarkDirty(camera);
    }
}

static void F_CameraSetViewSize(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (CCamera* camera = CameraBuiltin_Camera(result, argc, args, 3, "camera_set_view_size")) {
        Camera_SetViewWidth(camera, ZyGetFloat(args, 1));
        Camera_SetViewHeight(camera, ZyGetFloat(args, 2));
        // Without the mark the matrix getters would skip their rebuild and return matrices of the
        // old size.
        Camera_MarkDirty(camera);
    }
}

static void F_CameraSetViewSpeed(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // Speeds are stored without a dirty mark, unlike position, size and angle: the matrices stay
    // as they are when only a speed changes.
    if (CCamera* camera = CameraBuiltin_Camera(result, argc, args, 3, "camera_set_view_speed")) {
        Camera_SetSpeedX(camera, ZyGetFloat(args, 1));
        Camera_SetSpeedY(camera, ZyGetFloat(args, 2));
    }
}

static void F_CameraSetViewBorder(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // Like the speeds, borders are stored without asking for a rebuild.
    if (CCamera* camera = CameraBuiltin_Camera(result, argc, args, 3, "camera_set_view_border")) {
        Camera_SetBorderX(camera, ZyGetFloat(args, 1));
        Camera_SetBorderY(camera, ZyGetFloat(args, 2));
    }
}

static void F_CameraSetViewAngle(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (CCamera* camera = CameraBuiltin_Camera(result, argc, args, 2, "camera_set_view_angle")) {
        Camera_SetAngle(camera, ZyGetFloat(args, 1));
        // The angle goes into the matrices as the position and size do, so it needs the same mark.
        Camera_MarkDirty(camera);
    }
}

static void F_CameraSetViewTarget(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // Read as an integer, so a fractional argument does not reach the camera as such; no rebuild
    // is asked for.
    if (CCamera* camera = CameraBuiltin_Camera(result, argc, args, 2, "camera_set_view_target"))
        Camera_SetTarget(camera, ZyGetInt32(args, 1));
}

// Every field of the view in one call, for compiled code: not entered in the builtin table.
void F_CameraSetView(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // Eleven is the camera and its ten fields. The order differs from camera_create_view: here the
    // speeds and borders come before the angle and target, as arguments 5 to 8, while there the
    // angle and target are arguments 4 and 5.
    CCamera* camera = CameraBuiltin_Camera(result, argc, args, 11, "camera_set_view");
    if (!camera)
        return;
    Camera_SetViewX(camera, ZyGetFloat(args, 1)), Camera_SetViewY(camera, ZyGetFloat(args, 2));
    Camera_SetViewWidth(camera, ZyGetFloat(args, 3)), Camera_SetViewHeight(camera, ZyGetFloat(args, 4));
    Camera_SetSpeedX(camera, ZyGetFloat(args, 5)), Camera_SetSpeedY(camera, ZyGetFloat(args, 6));
    Camera_SetBorderX(camera, ZyGetFloat(args, 7)), Camera_SetBorderY(camera, ZyGetFloat(args, 8));
    Camera_SetAngle(camera, ZyGetFloat(args, 9));
    Camera_SetTarget(camera, ZyGetInt32(args, 10));
    // One mark after the last field serves for them all. It is set even when only a speed, border
    // or target differs, as the old values are not compared.
    Camera_MarkDirty(camera);
}

static void F_CameraGetViewMat(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    CCamera* camera = CameraBuiltin_Camera(result, argc, args, 1, "camera_get_view_mat");
    if (!camera)
        return;
    // Setters may have left the matrices behind the fields; rebuilding first makes the script see
    // a position set just before this call.
    if (Camera_IsDirty(camera))
        Camera_Rebuild(camera);
    Matrix view;
    Camera_GetViewMat(camera, &view);
    // The result still holds the preset -1 and is released before the array is made in its place.
    RValue_Release(&result);
    ScriptMatrix_Make(&result, &view);
}

static void F_CameraGetProjMat(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    CCamera* camera = CameraBuiltin_Camera(result, argc, args, 1, "camera_get_proj_mat");
    if (!camera)
        return;
    // Needed for the projection as for the view matrix, since a change of view size is only marked
    // by its setter.
    if (Camera_IsDirty(camera))
        Camera_Rebuild(camera);
    Matrix projection;
    Camera_GetProjMat(camera, &projection);
    // Negates the second entry of each row, m[1], m[5], m[9] and m[13], unless flipSign is -1.
    // With flipSign at 1 an m[5] of 2 is returned as -2. The change is made in the local copy, so
    // the camera's own projection keeps its sign and repeated calls give the same answer.
    if (g_Transform.flipSign != -1.0f)
        for (int32_t row = 0; row < 4; row++)
            projection.m[row * 4 + 1] = -projection.m[row * 4 + 1];
    RValue_Release(&result);
    ScriptMatrix_Make(&result, &projection);
}

// Common body of the three script getters, which differ only in the name for the error text and in
// the accessor passed as getter.
static void CameraBuiltin_Script(RValue& result, int argc, RValue* args, const char* name,
    const RValue* (*getter)(const CCamera*))
{
    CCamera* camera = CameraBuiltin_Camera(result, argc, args, 1, name);
    // Replaces the preset -1 with the stored script value; without a camera the -1 stays, so
    // scripts get a number there.
    if (camera)
        RValue_Assign(&result, getter(camera));
}

static void F_CameraGetUpdateScript(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    CameraBuiltin_Script(result, argc, args, "camera_get_update_script", Camera_GetUpdateScript);
}

static void F_CameraGetBeginScript(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    CameraBuiltin_Script(result, argc, args, "camera_get_begin_script", Camera_GetBeginScript);
}

static void F_CameraGetEndScript(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    CameraBuiltin_Script(result, argc, args, "camera_get_end_script", Camera_GetEndScript);
}

// The getter builtins of one float field each, with their names for the count error.
#define CAMERA_FLOAT_GETTER(function, name, getter)                                                                    \
    static void function(RValue& result, CInstance*, CInstance*, int argc, RValue* args)                             \
    {                                                                                                                  \
        if (CCamera* camera = CameraBuiltin_Camera(result, argc, args, 1, name))                                       \
            CameraBuiltin_Real(result, getter(camera));                                                                \
    }

// These getters read the fields directly and need no rebuild: after camera_set_view_pos the new x
// is returned at once, even while the matrices are still out of date. A wrong count or unknown
// camera leaves the preset -1, which a script cannot tell from a field that really is -1, such as
// the default speed.
CAMERA_FLOAT_GETTER(F_CameraGetViewX, "camera_get_view_x", Camera_GetViewX)
CAMERA_FLOAT_GETTER(F_CameraGetViewY, "camera_get_view_y", Camera_GetViewY)
CAMERA_FLOAT_GETTER(F_CameraGetViewWidth, "camera_get_view_width", Camera_GetViewWidth)
CAMERA_FLOAT_GETTER(F_CameraGetViewHeight, "camera_get_view_height", Camera_GetViewHeight)
CAMERA_FLOAT_GETTER(F_CameraGetViewSpeedX, "camera_get_view_speed_x", Camera_GetSpeedX)
CAMERA_FLOAT_GETTER(F_CameraGetViewSpeedY, "camera_get_view_speed_y", Camera_GetSpeedY)
CAMERA_FLOAT_GETTER(F_CameraGetViewBorderX, "camera_get_view_border_x", Camera_GetBorderX)
CAMERA_FLOAT_GETTER(F_CameraGetViewBorderY, "camera_get_view_border_y", Camera_GetBorderY)
CAMERA_FLOAT_GETTER(F_CameraGetViewAngle, "camera_get_view_angle", Camera_GetAngle)
CAMERA_FLOAT_GETTER(F_CameraGetViewTarget, "camera_get_view_target", Camera_GetTarget)

// The view builtins hand view n (argument 0) to the accessors of the view variables.
#define VIEW_GETTER(function, accessor)                                                                                \
    static void function(RValue& result, CInstance* self, CInstance*, int, RValue* args)                              \
    {                                                                                                                  \
        RValue_Release(&result);                                                                                       \
        accessor(self, ZyGetInt32(args, 0), &result);                                                                  \
    }

VIEW_GETTER(F_ViewGetCamera, GV_ViewCamera)
VIEW_GETTER(F_ViewGetVisible, GV_ViewVisible)
VIEW_GETTER(F_ViewGetXport, GV_ViewXport)
VIEW_GETTER(F_ViewGetYport, GV_ViewYport)
VIEW_GETTER(F_ViewGetWport, GV_ViewWport)
VIEW_GETTER(F_ViewGetHport, GV_ViewHport)
VIEW_GETTER(F_ViewGetSurfaceId, GV_ViewSurfaceId)

#define VIEW_SETTER(function, accessor)                                                                                \
    static void function(RValue&, CInstance* self, CInstance*, int, RValue* args)                                     \
    {                                                                                                                  \
        RValue value = {};                                                                                             \
        value.kind = VALUE_REAL;                                                                                       \
        value.real = ZyGetReal(args, 1);                                                                               \
        accessor(self, ZyGetInt32(args, 0), &value);                                                                   \
    }

VIEW_SETTER(F_ViewSetCamera, SV_ViewCamera)
VIEW_SETTER(F_ViewSetVisible, SV_ViewVisible)
VIEW_SETTER(F_ViewSetXport, SV_ViewXport)
VIEW_SETTER(F_ViewSetYport, SV_ViewYport)
VIEW_SETTER(F_ViewSetWport, SV_ViewWport)
VIEW_SETTER(F_ViewSetHport, SV_ViewHport)
VIEW_SETTER(F_ViewSetSurfaceId, SV_ViewSurfaceId)

struct CameraBuiltinRow {
    // The name scripts call; for the camera builtins it is also spelt out in their error texts, so
    // the two must be changed together.
    const char* name;
    // Has to have the common builtin signature: result, two instances, argument count and
    // arguments.
    BuiltinFunction function;
    // The argument count handed to Code_Function_Add. For camera_create_view it is the minimum of
    // 4, though the function accepts up to 10 and tests the count itself.
    int count;
};

// A new builtin needs a row here to be registered. The view rows depend on their counts more than
// the camera rows do: the view functions never look at argc, yet the getters read argument 0 and
// the setters arguments 0 and 1, so 1 and 2 must stay in step with the two macros.
static const CameraBuiltinRow CAMERA_BUILTINS[] = {
    {"camera_create", F_CameraCreate, 0},
    {"camera_create_view", F_CameraCreateView, 4},
    {"camera_destroy", F_CameraDestroy, 1},
    {"camera_apply", F_CameraApply, 1},
    {"camera_get_active", F_CameraGetActive, 0},
    {"camera_get_default", F_CameraGetDefault, 0},
    {"camera_set_default", F_CameraSetDefault, 1},
    {"camera_set_view_mat", F_CameraSetViewMat, 2},
    {"camera_set_proj_mat", F_CameraSetProjMat, 2},
    {"camera_set_update_script", F_CameraSetUpdateScript, 2},
    {"camera_set_begin_script", F_CameraSetBeginScript, 2},
    {"camera_set_end_script", F_CameraSetEndScript, 2},
    {"camera_set_view_pos", F_CameraSetViewPos, 3},
    {"camera_set_view_size", F_CameraSetViewSize, 3},
    {"camera_set_view_speed", F_CameraSetViewSpeed, 3},
    {"camera_set_view_border", F_CameraSetViewBorder, 3},
    {"camera_set_view_angle", F_CameraSetViewAngle, 2},
    {"camera_set_view_target", F_CameraSetViewTarget, 2},
    {"camera_get_view_mat", F_CameraGetViewMat, 1},
    {"camera_get_proj_mat", F_CameraGetProjMat, 1},
    {"camera_get_update_script", F_CameraGetUpdateScript, 1},
    {"camera_get_begin_script", F_CameraGetBeginScript, 1},
    {"camera_get_end_script", F_CameraGetEndScript, 1},
    {"camera_get_view_x", F_CameraGetViewX, 1},
    {"camera_get_view_y", F_CameraGetViewY, 1},
    {"camera_get_view_width", F_CameraGetViewWidth, 1},
    {"camera_get_view_height", F_CameraGetViewHeight, 1},
    {"camera_get_view_speed_x", F_CameraGetViewSpeedX, 1},
    {"camera_get_view_speed_y", F_CameraGetViewSpeedY, 1},
    {"camera_get_view_border_x", F_CameraGetViewBorderX, 1},
    {"camera_get_view_border_y", F_CameraGetViewBorderY, 1},
    {"camera_get_view_angle", F_CameraGetViewAngle, 1},
    {"camera_get_view_target", F_CameraGetViewTarget, 1},
    {"view_get_camera", F_ViewGetCamera, 1},
    {"view_get_visible", F_ViewGetVisible, 1},
    {"view_get_xport", F_ViewGetXport, 1},
    {"view_get_yport", F_ViewGetYport, 1},
    {"view_get_wport", F_ViewGetWport, 1},
    {"view_get_hport", F_ViewGetHport, 1},
    {"view_get_surface_id", F_ViewGetSurfaceId, 1},
    {"view_set_camera", F_ViewSetCamera, 2},
    {"view_set_visible", F_ViewSetVisible, 2},
    {"view_set_xport", F_ViewSetXport, 2},
    {"view_set_yport", F_ViewSetYport, 2},
    {"view_set_wport", F_ViewSetWport, 2},
    {"view_set_hport", F_ViewSetHport, 2},
    {"view_set_surface_id", F_ViewSetSurfaceId, 2},
};

void Camera_RegisterFunctions()
{
    // Walks the whole array, so adding or removing a row needs no separate count to be kept.
    for (const CameraBuiltinRow& row : CAMERA_BUILTINS)
        Code_Function_Add(row.name, row.function, row.count, true);
}
