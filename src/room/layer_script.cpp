// Layer scripts: checked stores, the layer proxy and the layer-script instance.
#include "room/layer_script.h"

#include "core/function_object.h"
#include "core/gc.h"
#include "core/rvalue.h"
#include "core/value_convert.h"
#include "instance/instance.h"
#include "instance/object_table.h"
#include "room/layer_manager.h"
#include "room_record/layer.h"
#include "script/runtime_error.h"

static CInstance* s_layerScriptInstance;

void Script_CheckReference(const RValue* value, const char* name)
{
    uint32_t kind = RValue_Kind(value);
    if (kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL)
        return;
    if (kind == VALUE_OBJECT && value->obj && JS_IsFunctionObject(value->obj))
        return;
    RaiseError("%s :: invalid script reference", name);
}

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

static void Layer_StoreScript(CLayer* layer, RValue* slot, const RValue* value, const char* name)
{
    if (!layer || !value)
        return;
    Script_CheckReference(value, name);
    if (RValue_Kind(value) == VALUE_OBJECT && !layer->proxy)
        layer->proxy = new Layer_GCProxy(layer);
    GCContextScope context(layer->proxy);
    RValue copy;
    RValue_InitCopy(&copy, value);
    RValue_Release(slot);
    *slot = copy;
}

void CLayer::SetScriptBegin(CLayer* layer, const RValue* value)
{
    Layer_StoreScript(layer, layer ? &layer->beginScript : nullptr, value, "layer_script_begin");
}

void CLayer::SetScriptEnd(CLayer* layer, const RValue* value)
{
    Layer_StoreScript(layer, layer ? &layer->endScript : nullptr, value, "layer_script_end");
}

Layer_GCProxy::Layer_GCProxy(CLayer* layer) : ZyObjectBase(0, VALUE_UNSET), m_layer(layer)
{
    GC_RegisterNew(this);
    m_objectKind = OBJECT_KIND_CONTAINER;
    GC_AddRoot(this);
}

bool Layer_GCProxy::Mark(uint32_t* bitmap, int32_t bitCount)
{
    if (!ZyObjectBase::Mark(bitmap, bitCount))
        return false;
    if (m_layer) {
        GC_QueueValue(&m_layer->beginScript);
        GC_QueueValue(&m_layer->endScript);
    }
    return true;
}

void Layer_GCProxy::Free(bool keepSmallMap)
{
    FreeSlots(this, keepSmallMap, nullptr);
    delete this;
}

void Layer_GCProxy::ThreadFree(bool keepSmallMap, GCDeferredRelease* record)
{
    FreeSlots(this, keepSmallMap, record);
    delete this;
}

void Layer_GCProxy::DetachLayer(Layer_GCProxy* proxy)
{
    if (!proxy)
        return;
    if (proxy->m_layer)
        proxy->m_layer->proxy = nullptr;
    proxy->m_layer = nullptr;
    GC_RemoveRoot(proxy);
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
