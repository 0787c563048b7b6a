// Camera scripts: storing script references, running them, and the proxy that keeps method scripts alive.
#include <cstring>

#include "core/builtin_record.h"
#include "core/gc.h"
#include "core/object_model.h"
#include "format/game_header.h"
#include "gpu/camera.h"
#include "instance/instance.h"
#include "object/js_call.h"
#include "script/code_variable.h"
#include "script/event.h"
#include "script/runtime_error.h"
#include "script/script.h"

// Stores a camera's begin, end and update scripts, each a script index or a method, and runs them
// on request. The setters share Camera_StoreScript, which checks the value and makes a proxy when
// the first method is stored. The proxy registers itself as a collector root, and marking it
// queues the camera's three script values. Camera_RunScript calls either kind with the event
// object set to the camera's id.
Camera_GCProxy::Camera_GCProxy(CCamera* camera) : ZyObjectBase(0, VALUE_UNSET), m_camera(camera)
{
    GC_RegisterNew(this);
    m_objectKind = OBJECT_KIND_CONTAINER;
    GC_AddRoot(this);
}

bool Camera_GCProxy::Mark(uint32_t* bitmap, int32_t bitCount)
{
    if (!ZyObjectBase::Mark(bitmap, bitCount))
        return false;
    if (m_camera)
        Camera_MarkScripts(m_camera);
    return true;
}

void Camera_GCProxy::Free(bool keepSmallMap)
{
    FreeSlots(this, keepSmallMap, nullptr);
    delete this;
}

void Camera_GCProxy::ThreadFree(bool keepSmallMap, GCDeferredRelease* record)
{
    FreeSlots(this, keepSmallMap, record);
    delete this;
}

// A new script field must be queued here too, or the collector could free a method the camera
// still holds.
void Camera_MarkScripts(CCamera* camera)
{
    GC_QueueValue(&camera->beginScript);
    GC_QueueValue(&camera->endScript);
    GC_QueueValue(&camera->updateScript);
}

static bool Camera_IsMethod(const RValue* value)
{
    return RValue_Kind(value) == VALUE_OBJECT && value->obj && JS_IsFunctionObject(value->obj);
}

static bool Camera_IsScriptReference(const RValue* value)
{
    switch (RValue_Kind(value)) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
        return true;
    default:
        return Camera_IsMethod(value);
    }
}

// The proxy is made before the value is stored and is kept if a number replaces the method later.
// A camera that has only ever had index scripts has none, and its context is null.
static void Camera_StoreScript(CCamera* camera, RValue* slot, const RValue* value, const char* name)
{
    if (!Camera_IsScriptReference(value))
        RaiseError("%s :: invalid script reference", name);
    if (Camera_IsMethod(value) && !camera->proxy)
        camera->proxy = new Camera_GCProxy(camera);
    GCContextScope context(camera->proxy);
    RValue_Assign(slot, value);
}

void Camera_SetBeginScript(CCamera* camera, const RValue* value, const char* name)
{
    Camera_StoreScript(camera, &camera->beginScript, value, name);
}

void Camera_SetEndScript(CCamera* camera, const RValue* value, const char* name)
{
    Camera_StoreScript(camera, &camera->endScript, value, name);
}

void Camera_SetUpdateScript(CCamera* camera, const RValue* value, const char* name)
{
    Camera_StoreScript(camera, &camera->updateScript, value, name);
}

// Restores the event object on every exit, script errors included.
class CameraEventScope {
public:
    // Scopes nest: if camera 5's script runs one of camera 2, the inner scope puts back 5 and the
    // outer one the value from before both.
    explicit CameraEventScope(int32_t id) : m_saved(g_EventObject) { g_EventObject = id; }
    ~CameraEventScope() { g_EventObject = m_saved; }
    // A copy would restore the saved value a second time.
    CameraEventScope(const CameraEventScope&) = delete;
    CameraEventScope& operator=(const CameraEventScope&) = delete;

private:
    int32_t m_saved;
};

bool Camera_RunScript(CCamera* camera, const RValue* value)
{
    if (!value || RValue_Kind(value) == VALUE_UNSET || RValue_Kind(value) == VALUE_UNDEFINED)
        return false;
    // The script may destroy the camera and with it the stored value: call through a counted copy.
    RValue script;
    RValue_InitCopy(&script, value);
    // Last use of the camera: the script may free it, so nothing below may read from it.
    CameraEventScope event(camera->id);
    CInstance* host = CameraManager_GetHostInstance();
    RValue result;
    // Starts as undefined because it is released at the end even when the call stores nothing.
    result.v64 = 0;
    result.flags = 0;
    result.kind = VALUE_UNDEFINED;
    bool ran = true;
    if (RValue_Kind(&script) == VALUE_OBJECT) {
        JS_CallIfFunction(host, &result, &script, 0, nullptr);
    } else {
        int32_t index = ZyGetInt32(&script, 0);
        // An index of -1 means no script and is reported as not run.
        if (index == -1) {
            ran = false;
        } else {
            // With the header flag set, the global object takes the place of self and no host is
            // needed. Otherwise an index script is called only while the host exists, from
            // CameraManager_RoomStart until CameraManager_RoomEnd or a clear.
            CInstance* self = (g_GameHeader.infoFlags & HEADER_FLAG_SCRIPT_OBJECTS)
                                  ? reinterpret_cast<CInstance*>(g_GlobalObject)
                                  : host;
            if (self) {
                ScriptArguments arguments{0, nullptr};
                Script_Perform(index, self, self, 0, result, &arguments);
            }
        }
    }
    RValue_Release(&result);
    RValue_Release(&script);
    return ran;
}

bool Camera_RunBeginScript(CCamera* camera)
{
    return Camera_RunScript(camera, &camera->beginScript);
}

bool Camera_RunEndScript(CCamera* camera)
{
    return Camera_RunScript(camera, &camera->endScript);
}
