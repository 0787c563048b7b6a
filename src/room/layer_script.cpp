// The layer-script instance, whether a script value needs it, and running a layer's begin or end script.
#include "room/layer_script.h"

#include "core/object_model.h"
#include "core/run_state.h"
#include "core/rvalue.h"
#include "gpu/camera.h"
#include "instance/instance.h"
#include "instance/object_table.h"
#include "object/js_call.h"
#include "room/layer_manager.h"
#include "room_record/layer.h"
#include "script/event.h"
#include "script/script.h"

static CInstance* s_layerScriptInstance;

bool Layer_ScriptNeedsInstance(const RValue* value)
{
    uint32_t kind = RValue_Kind(value);
    if (kind == VALUE_OBJECT)
        return value->obj && JS_IsFunctionObject(value->obj);
    // The index the drawing will run: the value's int32 as the argument getters take it.
    if (kind == VALUE_REAL || kind == VALUE_BOOL)
        return Int64_Low32(Number_TruncInt64(value->real)) >= 0;
    if (kind == VALUE_INT32)
        return value->v32 >= 0;
    if (kind == VALUE_INT64)
        return Int64_Low32(value->v64) >= 0;
    return false;
}

CInstance* CLayerManager::LayerScriptInstance()
{
    return s_layerScriptInstance;
}

// An instance of the runner's internal object, in no list. Rooted while it exists when the collector knows it: a
// collection never frees it under a running layer script.
void CLayerManager::EnsureLayerScriptInstance()
{
    if (s_layerScriptInstance)
        return;
    s_layerScriptInstance = new CInstance(0, 0, 0, Object_GetInternalIndex(), false);
    if (s_layerScriptInstance->m_collectorSlot >= 0)
        Instance_AddRoot(s_layerScriptInstance);
}

// An instance the collector keeps in its table is left to it; one it does not know goes at once.
void CLayerManager::DropLayerScriptInstance()
{
    CInstance* instance = s_layerScriptInstance;
    if (!instance)
        return;
    s_layerScriptInstance = nullptr;
    if (instance->m_collectorSlot >= 0)
        Instance_RemoveRoot(instance);
    else
        delete instance;
}

void Layer_RunScript(int32_t layerId, const RValue* script, int32_t type, int32_t number)
{
    if (!script)
        return;
    uint32_t kind = RValue_Kind(script);
    if (kind == VALUE_UNDEFINED || kind == VALUE_UNSET)
        return;
    int32_t savedObject = g_EventObject, savedType = g_EventType, savedNumber = g_EventNumber;
    g_EventObject = layerId, g_EventType = type, g_EventNumber = number;
    RValue result{};
    result.kind = VALUE_UNDEFINED;
    if (kind == VALUE_OBJECT) {
        JS_CallIfFunction(CameraManager_GetHostInstance(), &result, script, 0, nullptr);
    } else {
        int32_t index = ZyGetInt32(script, 0);
        if (index != -1) {
            if (GameData_ScriptObjects && g_GlobalObject) {
                CInstance* global = static_cast<CInstance*>(g_GlobalObject);
                Script_Perform(index, global, global, 0, result, nullptr);
            } else {
                CLayerManager::EnsureLayerScriptInstance();
                CInstance* self = CLayerManager::LayerScriptInstance();
                self->i_layer = layerId;
                self->m_instanceFlags |= INSTANCE_FLAG_ON_LAYER;
                Script_Perform(index, self, self, 0, result, nullptr);
                if ((self = CLayerManager::LayerScriptInstance())) {
                    self->m_instanceFlags &= ~uint32_t(INSTANCE_FLAG_ON_LAYER);
                    self->i_layer = -1;
                }
            }
        }
    }
    RValue_Release(&result);
    g_EventObject = savedObject, g_EventType = savedType, g_EventNumber = savedNumber;
}
