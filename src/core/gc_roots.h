// The root container: the objects that nothing in the object graph holds but that must live.
#pragma once

#include "core/gc_generation.h"
#include "core/object_base.h"

constexpr int32_t GC_ROOT_SET_CAPACITY = 8;

class GCObjectContainer : public ZyObjectBase {
public:
    // Registers with the collector in the generation for new objects.
    explicit GCObjectContainer(uint32_t slotCount);
    ~GCObjectContainer() override;

    bool Mark(uint32_t* bitmap, int32_t bitCount) override;
    void Free(bool keepSmallMap) override;
    void ThreadFree(bool keepSmallMap, GCDeferredRelease* record) override;

    GCObjectSet* m_objects;
};

// Made by the game-data loader; null before it and after the globals are released.
extern GCObjectContainer* g_GCRootContainer;

void GC_AddRoot(ZyObjectBase* object);
void GC_RemoveRoot(ZyObjectBase* object);
