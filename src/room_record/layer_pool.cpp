// Pools of layer and element records: each kind has a free list, refilled in doubling batches, so
// making and removing layers and elements during play does not allocate.
#include <cstddef>

#include "core/memory_manager.h"
#include "format/game_file.h"
#include "room_record/layer_manager.h"
#include "room_record/layer_proxy.h"
#include "room_record/room.h"

// Recycles layer and element records through free lists, so that making one seldom needs an
// allocation. Taking a record builds the pools on first use, adds a batch when the list is empty,
// and returns the record reset to its starting values. Freeing a record releases its name and, for
// a layer, its proxy and scripts, then resets it and puts it at the front of its list. A record
// keeps its address until FreePools, which ends every pointer into the pools at once.
uint32_t g_TileGlobalMask = TILE_DEFAULT_MASK;

namespace {

struct PoolState {
    LayerPool pool;
    size_t recordBytes;
    int32_t initialCount;
    void** blocks; // every batch allocated, freed at process end
    int32_t blockCount;
};

// The rows follow the order of LayerPoolIndex, because the index alone picks the row. A row out of
// place would hand out records of the wrong size.
PoolState s_pools[LAYER_POOL_COUNT] = {
    {{}, sizeof(CLayer), 32, nullptr, 0},
    {{}, sizeof(CLayerBackgroundElement), 32, nullptr, 0},
    {{}, sizeof(CLayerInstanceElement), 256, nullptr, 0},
    {{}, sizeof(CLayerSpriteElement), 64, nullptr, 0},
    {{}, sizeof(CLayerTilemapElement), 32, nullptr, 0},
    {{}, sizeof(CLayerParticleElement), 32, nullptr, 0},
    {{}, sizeof(CLayerTileElement), 1024, nullptr, 0},
    {{}, sizeof(CLayerSequenceElement), 32, nullptr, 0},
};
bool s_poolsInitialised;

constexpr uint32_t POOL_KIND[LAYER_POOL_COUNT] = {0,
                                                  LAYER_ELEMENT_BACKGROUND,
                                                  LAYER_ELEMENT_INSTANCE,
                                                  LAYER_ELEMENT_SPRITE,
                                                  LAYER_ELEMENT_TILEMAP,
                                                  LAYER_ELEMENT_PARTICLES,
                                                  LAYER_ELEMENT_TILE,
                                                  LAYER_ELEMENT_SEQUENCE};

int32_t PoolOfKind(uint32_t kind)
{
    // Starts at 1 because slot 0 is the layer pool, which holds no element kind. Kind 0 therefore
    // finds nothing, and neither does kind 3, which has no pool.
    for (int32_t i = 1; i < LAYER_POOL_COUNT; i++)
        if (POOL_KIND[i] == kind)
            return i;
    return -1;
}

// The starting value of both script slots of a layer: a plain number, so a fresh layer needs no
// collector proxy.
RValue MinusOne()
{
    RValue v{};
    v.real = -1.0;
    v.kind = VALUE_REAL;
    return v;
}

// Overwrites the whole record, links and owned pointers included, and releases nothing, so
// whatever the record owns must be released before the call. The initialisers go by position: a
// field added to or moved within a record struct has to be matched here.
void Preset(void* record, int32_t pool)
{
    if (pool == LAYER_POOL_LAYER) {
        *static_cast<CLayer*>(record) = CLayer{-1,      0,       0,       0,       0, 0,  true, false, false,
                                               nullptr, MinusOne(), MinusOne(), -1, nullptr, nullptr, 0,
                                               nullptr, nullptr, nullptr};
        return;
    }
    // The id stays -1 and the layer null until the caller fills them in; taking a record does not
    // use up an element id.
    CLayerElementBase head{POOL_KIND[pool], -1, false, nullptr, nullptr, nullptr, nullptr};
    switch (pool) {
    case LAYER_POOL_BACKGROUND:
        *static_cast<CLayerBackgroundElement*>(record) = CLayerBackgroundElement{head, nullptr};
        break;
    case LAYER_POOL_INSTANCE:
        *static_cast<CLayerInstanceElement*>(record) = CLayerInstanceElement{head, -1, nullptr};
        break;
    case LAYER_POOL_SPRITE:
        *static_cast<CLayerSpriteElement*>(record) =
            CLayerSpriteElement{head, -1, 0, 1.0f, 0, 1.0f, 0, 1.0f, 1.0f, 0, 0xFFFFFFFFu, 1.0f, 0, 0};
        break;
    case LAYER_POOL_TILEMAP:
        *static_cast<CLayerTilemapElement*>(record) =
            CLayerTilemapElement{head, -1, 0, 0, 0, 0, 0, nullptr, 0x7FFFFFFFu};
        break;
    case LAYER_POOL_PARTICLES:
        *static_cast<CLayerParticleElement*>(record) = CLayerParticleElement{head, -1};
        break;
    case LAYER_POOL_TILE:
        *static_cast<CLayerTileElement*>(record) =
            CLayerTileElement{head, false, -1, 0, 0, 0, 0, 1.0f, 1.0f, 0, 0xFFFFFFFFu, 1.0f, 0, 0};
        break;
    case LAYER_POOL_SEQUENCE:
        *static_cast<CLayerSequenceElement*>(record) = CLayerSequenceElement{
            head, -1, -1, 1.0f, 0, 1.0f, 1.0f, 0, 0xFFFFFFFFu, 1.0f, 0, 0, 0, 0};
        break;
    default:
        break;
    }
}

// Free records are linked through their own next field.
void*& FreeLink(void* record, int32_t pool)
{
    if (pool == LAYER_POOL_LAYER)
        return *reinterpret_cast<void**>(&static_cast<CLayer*>(record)->next);
    return *reinterpret_cast<void**>(&static_cast<CLayerElementBase*>(record)->next);
}

void Push(int32_t pool, void* record)
{
    PoolState& p = s_pools[pool];
    // The preset clears the next field, so the free link has to be written after it. The record
    // must already be off its layer or room list, and pushing it twice would tie the free list
    // into a loop.
    Preset(record, pool);
    FreeLink(record, pool) = p.pool.free;
    p.pool.free = record;
    p.pool.freeCount++;
}

void Grow(int32_t pool, int32_t count)
{
    PoolState& p = s_pools[pool];
    // Each batch is a block of its own, so records in use never move when a pool grows. Only the
    // array of block pointers is reallocated.
    auto* block = static_cast<uint8_t*>(
        MemoryManager::Alloc(p.recordBytes * static_cast<size_t>(count), __FILE__, __LINE__, true));
    p.blocks = static_cast<void**>(MemoryManager::ReAlloc(
        p.blocks, sizeof(void*) * static_cast<size_t>(p.blockCount + 1), __FILE__, __LINE__));
    p.blocks[p.blockCount++] = block;
    // Pushed last to first so the first record of the batch is taken first.
    for (int32_t i = count - 1; i >= 0; i--)
        Push(pool, block + p.recordBytes * static_cast<size_t>(i));
    p.pool.allocated += count;
}

void* Take(int32_t pool)
{
    CLayerManager::InitPools();
    PoolState& p = s_pools[pool];
    if (!p.pool.free) {
        // Example for layers with none freed: the pool starts with 32, the 33rd take adds 32 more
        // and the 65th adds 64, which brings allocated to 128.
        Grow(pool, p.pool.growCount);
        p.pool.growCount *= 2;
    }
    void* record = p.pool.free;
    // The link is read before the preset below wipes it; the other way round, the rest of the free
    // list would be lost.
    p.pool.free = FreeLink(record, pool);
    p.pool.freeCount--;
    Preset(record, pool);
    return record;
}

} // namespace

void CLayerManager::InitPools()
{
    // Every Take comes through here, so the flag limits the first batches to one per pool.
    // FreePools clears it, and a later take builds the pools again.
    if (s_poolsInitialised)
        return;
    s_poolsInitialised = true;
    g_TileGlobalMask = TILE_DEFAULT_MASK;
    for (int32_t i = 0; i < LAYER_POOL_COUNT; i++) {
        s_pools[i].pool.growCount = s_pools[i].initialCount;
        Grow(i, s_pools[i].initialCount);
    }
}

void CLayerManager::FreePools()
{
    // Whole blocks go, along with any records still in use; names and scripts held by those
    // records are not released here.
    for (PoolState& p : s_pools) {
        for (int32_t b = 0; b < p.blockCount; b++)
            MemoryManager::Free(p.blocks[b]);
        MemoryManager::Free(p.blocks);
        p.blocks = nullptr;
        p.blockCount = 0;
        p.pool = LayerPool{};
    }
    s_poolsInitialised = false;
}

const LayerPool* CLayerManager::Pool(int32_t index)
{
    return index >= 0 && index < LAYER_POOL_COUNT ? &s_pools[index].pool : nullptr;
}

CLayer* CLayerManager::NewLayer()
{
    return static_cast<CLayer*>(Take(LAYER_POOL_LAYER));
}
CLayerBackgroundElement* CLayerManager::NewBackgroundElement()
{
    return static_cast<CLayerBackgroundElement*>(Take(LAYER_POOL_BACKGROUND));
}
CLayerInstanceElement* CLayerManager::NewInstanceElement()
{
    return static_cast<CLayerInstanceElement*>(Take(LAYER_POOL_INSTANCE));
}
CLayerSpriteElement* CLayerManager::NewSpriteElement()
{
    return static_cast<CLayerSpriteElement*>(Take(LAYER_POOL_SPRITE));
}
CLayerTilemapElement* CLayerManager::NewTilemapElement()
{
    return static_cast<CLayerTilemapElement*>(Take(LAYER_POOL_TILEMAP));
}
CLayerParticleElement* CLayerManager::NewParticleSystemElement()
{
    return static_cast<CLayerParticleElement*>(Take(LAYER_POOL_PARTICLES));
}
CLayerTileElement* CLayerManager::NewTileElement()
{
    return static_cast<CLayerTileElement*>(Take(LAYER_POOL_TILE));
}
CLayerSequenceElement* CLayerManager::NewSequenceElement()
{
    return static_cast<CLayerSequenceElement*>(Take(LAYER_POOL_SEQUENCE));
}

// Does not unlink the layer or free its elements. The caller takes it out of the room's list and
// map first, since its next field becomes the free link.
void CLayerManager::FreeLayer(CLayer* layer)
{
    if (!layer)
        return;
    if (layer->name && !GameData_Contains(layer->name))
        MemoryManager::Free(const_cast<char*>(layer->name));
    // Detached before the scripts are released, because the proxy's Mark reads both slots through
    // its layer pointer and this record is about to be reused.
    if (layer->proxy)
        Layer_GCProxy::DetachLayer(layer->proxy);
    RValue_Release(&layer->beginScript);
    RValue_Release(&layer->endScript);
    Push(LAYER_POOL_LAYER, layer);
}

// Expects an element already unlinked from its layer. A background record or tile array it points
// to is not freed here, and the preset drops the pointer, so the caller deals with those first.
void CLayerManager::FreeElement(CLayerElementBase* element)
{
    if (!element)
        return;
    int32_t pool = PoolOfKind(element->kind);
    if (pool < 0)
        return;
    if (element->name && !GameData_Contains(element->name))
        MemoryManager::Free(const_cast<char*>(element->name));
    Push(pool, element);
}
