// The layer-script instance, and whether a script value needs it.
#include "room/layer_script.h"

#include "core/function_object.h"
#include "core/rvalue.h"
#include "core/value_convert.h"
#include "instance/instance.h"
#include "instance/object_table.h"
#include "room/layer_manager.h"
#include "room_record/layer.h"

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
