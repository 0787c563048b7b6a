// Layer begin and end scripts, and the collector proxy that keeps a layer's method values alive.
#pragma once

#include "core/object_base.h"

struct CLayer;
struct RValue;

// Raises "<name> :: invalid script reference" unless the value is a number, bool or function object.
void Script_CheckReference(const RValue* value, const char* name);

// True for a script index of 0 or more, or a function object: running it needs the layer-script instance.
bool Layer_ScriptNeedsInstance(const RValue* value);

class Layer_GCProxy : public ZyObjectBase {
public:
    // Registered with the collector and kept as a root until detached.
    explicit Layer_GCProxy(CLayer* layer);

    // Queues the layer's two script values when the proxy is newly marked.
    bool Mark(uint32_t* bitmap, int32_t bitCount) override;
    void Free(bool keepSmallMap) override;
    void ThreadFree(bool keepSmallMap, GCDeferredRelease* record) override;

    static void DetachLayer(Layer_GCProxy* proxy);

    CLayer* m_layer;
};
