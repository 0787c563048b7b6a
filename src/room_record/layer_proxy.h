// The collector proxy of a layer: it keeps the layer's begin and end script values alive while the
// layer holds a method value.
#pragma once

#include "core/object_model.h"

struct CLayer;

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
