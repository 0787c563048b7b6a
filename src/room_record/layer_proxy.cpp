// A layer's begin and end scripts, stored checked, and the collector proxy that keeps their method values
// alive.
#include "room_record/layer_proxy.h"

#include "core/gc.h"
#include "core/object_model.h"
#include "core/rvalue.h"
#include "room_record/layer.h"
#include "script/runtime_error.h"

// Raises "<name> :: invalid script reference" unless the value is a number, bool or function object.
static void LayerScript_CheckReference(const RValue* value, const char* name)
{
    uint32_t kind = RValue_Kind(value);
    // Only the kind is tested: any number passes, including the preset -1, whether or not a script
    // has that index.
    if (kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL)
        return;
    if (kind == VALUE_OBJECT && value->obj && JS_IsFunctionObject(value->obj))
        return;
    RaiseError("%s :: invalid script reference", name);
}

static void LayerScript_Store(CLayer* layer, RValue* slot, const RValue* value, const char* name)
{
    if (!layer || !value)
        return;
    LayerScript_CheckReference(value, name);
    // Only an object value needs the collector, so the proxy is made at the first one. It stays
    // when a number later replaces the script.
    if (RValue_Kind(value) == VALUE_OBJECT && !layer->proxy)
        layer->proxy = new Layer_GCProxy(layer);
    GCContextScope context(layer->proxy);
    // Copied before the slot is released, so a value that lives in the slot itself, or is kept
    // alive only by it, survives the exchange.
    RValue copy;
    RValue_InitCopy(&copy, value);
    RValue_Release(slot);
    *slot = copy;
}

void CLayer::SetScriptBegin(CLayer* layer, const RValue* value)
{
    LayerScript_Store(layer, layer ? &layer->beginScript : nullptr, value, "layer_script_begin");
}

void CLayer::SetScriptEnd(CLayer* layer, const RValue* value)
{
    LayerScript_Store(layer, layer ? &layer->endScript : nullptr, value, "layer_script_end");
}

Layer_GCProxy::Layer_GCProxy(CLayer* layer) : ZyObjectBase(0, VALUE_UNSET), m_layer(layer)
{
    GC_RegisterNew(this);
    m_objectKind = OBJECT_KIND_CONTAINER;
    // As a root, the proxy is marked without anything else referring to it, until DetachLayer
    // removes it.
    GC_AddRoot(this);
}

bool Layer_GCProxy::Mark(uint32_t* bitmap, int32_t bitCount)
{
    if (!ZyObjectBase::Mark(bitmap, bitCount))
        return false;
    // Reads the slots as they are at marking time, so replacing a script needs no new
    // registration. A detached proxy has no layer and queues nothing.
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

// Cuts the link on both sides and drops the root, but does not delete the proxy: that is left to
// Free or ThreadFree.
void Layer_GCProxy::DetachLayer(Layer_GCProxy* proxy)
{
    if (!proxy)
        return;
    if (proxy->m_layer)
        proxy->m_layer->proxy = nullptr;
    proxy->m_layer = nullptr;
    GC_RemoveRoot(proxy);
}
