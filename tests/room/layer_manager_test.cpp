// Layers in depth order, element order and ids, the record pools, and the lists and maps agreeing
// through a random run of operations.
#include "support/room_fixture.h"

#include <algorithm>
#include <map>
#include <random>
#include <vector>

#include "room/layer_manager.h"
#include "support/scoped_room.h"

namespace {

// The tests share one room, m_room, and reach its layers both through the manager's calls and by
// walking the lists themselves.
class Layers : public RoomFixture {
protected:
    void SetUp() override
    {
        RoomFixture::SetUp();
        m_object = Object_Add("thing");
        // Layers and elements are taken from record pools, so these must be set up before a test
        // makes its first one.
        CLayerManager::InitPools();
    }
    void TearDown() override
    {
        // The layers go first, while the base fixture's room and the instances their elements
        // point to still stand.
        CLayerManager::CleanRoomLayers(&m_room);
        RoomFixture::TearDown();
    }
    std::vector<int32_t> Depths() const
    {
        std::vector<int32_t> depths;
        for (const CLayer* l = m_room.m_layerFirst; l; l = l->next)
            depths.push_back(l->depth);
        return depths;
    }
    std::vector<const CLayer*> Order() const
    {
        std::vector<const CLayer*> order;
        for (const CLayer* l = m_room.m_layerFirst; l; l = l->next)
            order.push_back(l);
        return order;
    }
    // Lists the elements from front to back by the next links alone, so a test can compare the
    // whole order at once.
    static std::vector<const CLayerElementBase*> Elements(const CLayer* layer)
    {
        std::vector<const CLayerElementBase*> list;
        for (const CLayerElementBase* e = layer->first; e; e = e->next)
            list.push_back(e);
        return list;
    }
    // An instance of the room placed on the layer through its element.
    CInstance* OnLayer(CLayer* layer, bool deactivated = false)
    {
        CInstance* instance = Add(m_object);
        // An element without an instance is placed behind the active instances that lead a list,
        // but not behind a deactivated one. The flag must therefore be set before later elements
        // join the layer.
        if (deactivated)
            instance->m_instanceFlags |= INSTANCE_FLAG_DEACTIVATED;
        CLayerManager::AddInstanceToLayer(&m_room, layer, instance);
        return instance;
    }
    // The element gets its id when it is added, so the returned pointer already carries it. A
    // sprite element stands for an element that has no instance.
    CLayerElementBase* Sprite(CLayer* layer)
    {
        CLayerSpriteElement* e = CLayerManager::NewSpriteElement();
        CLayerManager::AddElement(&m_room, layer, e, false);
        return e;
    }
    int32_t m_object = 0;
};

} // namespace

TEST_F(Layers, DepthOrderAndDepthChanges)
{
    CLayer* a = CLayerManager::AddLayer(&m_room, 100, "a");
    CLayer* b = CLayerManager::AddLayer(&m_room, 0, "b");
    CLayer* c = CLayerManager::AddLayer(&m_room, 100, "c");
    // A new layer goes behind those of equal depth: c joins a at 100 and lands after it.
    EXPECT_EQ(Order(), (std::vector<const CLayer*>{b, a, c}));
    // The lookup by name ignores case; a name that no layer has gives null.
    EXPECT_EQ(CLayerManager::GetLayerFromName(&m_room, "C"), c);
    EXPECT_EQ(CLayerManager::GetLayerFromName(&m_room, "d"), nullptr);

    // Smaller depth equal to another's: first among them. Greater: last among them.
    CLayerManager::SetLayerDepth(&m_room, c, 0, false);
    EXPECT_EQ(Order(), (std::vector<const CLayer*>{c, b, a}));
    // Going from 0 up to 100 puts c behind a, which is already there, so the first order comes
    // back.
    CLayerManager::SetLayerDepth(&m_room, c, 100, false);
    EXPECT_EQ(Order(), (std::vector<const CLayer*>{b, a, c}));
    CLayerManager::SetLayerDepth(&m_room, b, 100, false);
    EXPECT_EQ(Order(), (std::vector<const CLayer*>{a, c, b}));
    // Depths are signed, so -5 sorts ahead of the rest.
    CLayerManager::SetLayerDepth(&m_room, b, -5, false);
    EXPECT_EQ(Order(), (std::vector<const CLayer*>{b, a, c}));
    CLayerManager::SetLayerDepth(&m_room, a, 500, true); // no dynamic layers: merge changes nothing
    EXPECT_EQ(Order(), (std::vector<const CLayer*>{b, c, a}));
    EXPECT_EQ(Depths(), (std::vector<int32_t>{-5, 100, 500}));
    // A change of depth relinks the same layer, so the count stays at three after the moves.
    EXPECT_EQ(m_room.m_layerCount, 3);
}

TEST_F(Layers, MergingDynamicLayers)
{
    // The dynamic layer already at the target depth survives the merge; the one that is moved
    // there disappears.
    CLayer* into = CLayerManager::AddDynamicLayer(&m_room, 10);
    // The elements are added in an order that leaves the sprite in front: it finds a deactivated
    // instance leading the list and so goes before it.
    CInstance* own = OnLayer(into);
    CInstance* ownAway = OnLayer(into, true);
    CLayerElementBase* ownSprite = Sprite(into);
    CLayer* moved = CLayerManager::AddDynamicLayer(&m_room, 5); // merging happens moving to a greater depth
    CInstance* away = OnLayer(moved, true);
    CInstance* here = OnLayer(moved);
    CLayerElementBase* sprite = Sprite(moved);
    // The id is saved because the merge removes this layer and its pointer must not be used
    // afterwards.
    int32_t movedId = moved->id;
    CLayerManager::SetLayerDepth(&m_room, moved, 10, true);
    EXPECT_EQ(CLayerManager::GetLayerFromID(&m_room, movedId), nullptr);
    EXPECT_EQ(m_room.m_layerCount, 1);
    // Three elements of its own and three moved ones make six.
    ASSERT_EQ(into->count, 6);
    // The cast does not check the kind, so it is applied only to places in the list where an
    // instance element is expected.
    auto instanceOf = [](const CLayerElementBase* e) { return static_cast<const CLayerInstanceElement*>(e)->instance; };
    std::vector<const CLayerElementBase*> list = Elements(into);
    // The other's own first, then the moved ones; deactivated instances' elements at the end.
    // The other's own list was [sprite, deactivated, active]: no active instance led it.
    EXPECT_EQ(list[0], ownSprite);
    EXPECT_EQ(instanceOf(list[1]), own);
    EXPECT_EQ(instanceOf(list[2]), here);
    // The moved layer held the active instance, the sprite behind it, then the deactivated
    // instance. The first two keep that order in the merged list.
    EXPECT_EQ(list[3], sprite);
    // The order of the two deactivated instances between themselves is left open, so each is
    // searched for in the last two places.
    std::vector<const CInstance*> last = {instanceOf(list[4]), instanceOf(list[5])};
    EXPECT_NE(std::find(last.begin(), last.end(), away), last.end());
    EXPECT_NE(std::find(last.begin(), last.end(), ownAway), last.end());
    // The merge must also update what points back: the layer id in the instance and the layer
    // pointer in the element.
    EXPECT_EQ(here->i_layer, into->id);
    EXPECT_EQ(sprite->layer, into);

    // Onto an empty dynamic layer the moved elements are its whole list.
    CLayer* empty = CLayerManager::AddDynamicLayer(&m_room, 70);
    CLayer* full = CLayerManager::AddDynamicLayer(&m_room, 65);
    CLayerElementBase* s1 = Sprite(full);
    CLayerElementBase* s2 = Sprite(full);
    CLayerManager::SetLayerDepth(&m_room, full, 70, true);
    // The second sprite was put in front of the first, and the merge keeps that order.
    EXPECT_EQ(Elements(empty), (std::vector<const CLayerElementBase*>{s2, s1}));
    // With no elements on the target, the moved head becomes the list's head and must have nothing
    // before it.
    EXPECT_EQ(empty->first->previous, nullptr);
    EXPECT_EQ(empty->count, 2);
    for (CInstance* instance : {own, ownAway, away, here})
        CLayerManager::RemoveInstance(&m_room, instance);
}

TEST_F(Layers, IdsOfLayersAndElements)
{
    // The counter is shared by the whole process and other tests may have raised it, so the checks
    // are relative to its value now.
    int32_t highest = CLayerManager::HighestLayerId();
    CLayerManager::SetHighestLayerId(highest + 25);
    CLayer* first = CLayerManager::AddLayer(&m_room, 0, nullptr);
    CLayer* second = CLayerManager::AddDynamicLayer(&m_room, 0);
    EXPECT_GT(first->id, highest + 25);
    // Plain and dynamic layers are numbered from the same counter, one after the other.
    EXPECT_EQ(second->id, first->id + 1);

    // Element ids rise in every room and are never handed out again.
    ScopedRoom other;
    CLayer* elsewhere = CLayerManager::AddLayer(&other, 0, nullptr);
    int32_t a = Sprite(first)->id;
    // The Sprite helper adds only to m_room, so this element is made and added by hand.
    CLayerSpriteElement* b = CLayerManager::NewSpriteElement();
    int32_t bId = CLayerManager::AddElement(&other, elsewhere, b, false);
    // The other room's element takes the very next id: there is one counter for both rooms.
    EXPECT_EQ(bId, a + 1);
    CLayerManager::RemoveElement(&m_room, a, false, false);
    EXPECT_EQ(CLayerManager::GetElementFromID(&m_room, a), nullptr);
    // The removed id is not used again. The ids so far are a and a + 1, so the next is a + 2.
    EXPECT_EQ(Sprite(first)->id, a + 2);
    // A lookup covers only the room it is given, even though the id is in use in another.
    EXPECT_EQ(CLayerManager::GetElementFromID(&m_room, bId), nullptr);
    CLayer* found = nullptr;
    // The optional last argument receives the layer that holds the element.
    EXPECT_EQ(CLayerManager::GetElementFromID(&other, bId, &found), b);
    EXPECT_EQ(found, elsewhere);
}

TEST_F(Layers, PoolsGrowByDoublingAndReuseTheLastFreed)
{
    const LayerPool* pool = CLayerManager::Pool(LAYER_POOL_INSTANCE);
    // Counts the records in use before the test takes any. The exact sizes below hold only when
    // that is zero.
    int32_t inUse = pool->allocated - pool->freeCount;
    std::vector<CLayerInstanceElement*> taken;
    // Draining the free records makes the next request the one that has to grow the pool.
    while (pool->freeCount > 0)
        taken.push_back(CLayerManager::NewInstanceElement());
    int32_t allocated = pool->allocated;
    int32_t grow = pool->growCount;
    taken.push_back(CLayerManager::NewInstanceElement());
    // The pool grows by the old step and the step then doubles. From a fresh pool of 256 the
    // growth adds 256 and the next step is 512.
    EXPECT_EQ(pool->allocated, allocated + grow);
    EXPECT_EQ(pool->growCount, grow * 2);
    if (inUse == 0) {
        EXPECT_EQ(allocated, 256);
        EXPECT_EQ(pool->growCount, 512);
    }
    CLayerInstanceElement* last = taken[5];
    // These values are set so that the checks can show that a reused record is reset.
    last->instanceId = 77;
    last->id = 12;
    // The order of freeing matters: the record freed last is handed out first, so taken[5] comes
    // back before taken[3].
    CLayerManager::FreeElement(taken[3]);
    CLayerManager::FreeElement(last);
    CLayerInstanceElement* again = CLayerManager::NewInstanceElement();
    EXPECT_EQ(again, last);
    // A reused record comes back with its ids at -1, not with the 77 and 12 left in it.
    EXPECT_EQ(again->instanceId, -1);
    EXPECT_EQ(again->id, -1);
    EXPECT_EQ(again->kind, LAYER_ELEMENT_INSTANCE);
    EXPECT_EQ(CLayerManager::NewInstanceElement(), taken[3]);
    // The two reused records are the same pointers that already stand in taken, so the loop frees
    // each record once.
    for (CLayerInstanceElement* e : taken)
        CLayerManager::FreeElement(e);
}

TEST_F(Layers, ElementOrderBesideInstances)
{
    CLayer* layer = CLayerManager::AddLayer(&m_room, 0, nullptr);
    CLayerElementBase* tile = CLayerManager::NewTileElement();
    CLayerManager::AddElement(&m_room, layer, tile, false);
    CInstance* a = OnLayer(layer);
    CInstance* b = OnLayer(layer);
    CLayerElementBase* sprite = Sprite(layer);
    // The instances lead, then the sprite, then the tile. The sprite was added last but goes
    // behind the active instances, and still ahead of the older tile.
    std::vector<const CLayerElementBase*> list = Elements(layer);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[2], sprite);
    EXPECT_EQ(list[3], tile);

    CLayer* other = CLayerManager::AddLayer(&m_room, 5, nullptr);
    // A deactivated instance does not hold the front, so the sprite added next becomes the first
    // element.
    CInstance* away = OnLayer(other, true);
    CLayerElementBase* first = Sprite(other);
    EXPECT_EQ(other->first, first);
    for (CInstance* instance : {a, b, away})
        CLayerManager::RemoveInstance(&m_room, instance);
    // The sprite and the tile remain after the two instances are gone.
    EXPECT_EQ(layer->count, 2);
}

TEST_F(Layers, NothingJoinsALayerBeingRemoved)
{
    CLayer* layer = CLayerManager::AddLayer(&m_room, 40, nullptr);
    layer->beingRemoved = true; // as while its instances' Destroy events run
    CLayerSpriteElement* sprite = CLayerManager::NewSpriteElement();
    // A refused element gives -1 and still belongs to the caller, which has to free it.
    EXPECT_EQ(CLayerManager::AddElement(&m_room, layer, sprite, false), -1);
    CLayerManager::FreeElement(sprite);
    CInstance* instance = Add(m_object);
    CLayerManager::AddInstanceToLayer(&m_room, layer, instance);
    EXPECT_EQ(layer->count, 0);
    // Unlike an element, the instance is not refused: it lands on another, dynamic layer at the
    // same depth of 40, and its i_layer names that one.
    CLayer* taken = CLayerManager::GetLayerFromID(&m_room, instance->i_layer);
    ASSERT_NE(taken, nullptr);
    EXPECT_NE(taken, layer);
    EXPECT_TRUE(taken->dynamic);
    EXPECT_EQ(taken->depth, 40);
    // The flag is cleared so that the layer accepts an instance again and can be removed in the
    // ordinary way.
    layer->beingRemoved = false;
    // Removing a layer destroys the instances on it.
    CInstance* victim = OnLayer(layer);
    CLayerManager::RemoveLayer(&m_room, layer->id);
    // The instance is marked as destroyed but can still be read, and it no longer names a layer.
    EXPECT_NE(victim->m_instanceFlags & INSTANCE_FLAG_DESTROYED, 0u);
    EXPECT_EQ(victim->i_layer, -1);
    CLayerManager::RemoveInstance(&m_room, instance);
}

// Applies 600 random operations and checks the complete structure after each, so a failure points
// to the step that broke it.
TEST_F(Layers, ARandomRunKeepsListsAndMapsInStep)
{
    // The seed is fixed and the engine's output is set by the C++ standard, so a failing step can
    // be repeated. Picking by remainder avoids the library distributions, whose results differ
    // between implementations.
    std::mt19937 random(2026);
    std::vector<CInstance*> instances;
    for (int i = 0; i < 12; i++)
        instances.push_back(Add(m_object));
    // Holds ids instead of pointers. Each id here must stay findable through depth changes, merges
    // and moves between layers until case 2 removes it.
    std::vector<int32_t> sprites;
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); };
    for (int step = 0; step < 600; step++) {
        SCOPED_TRACE(step);
        // Gives one of six depths, from -20 to 30 in steps of ten. So few values make equal
        // depths, and with them merges, frequent.
        int32_t depth = (pick(6) - 2) * 10;
        switch (pick(7)) {
        case 0:
            CLayerManager::AddLayer(&m_room, depth, nullptr);
            break;
        case 1: {
            CLayerSpriteElement* e = CLayerManager::NewSpriteElement();
            sprites.push_back(CLayerManager::AddElementAtDepth(&m_room, depth, e, false, true));
            break;
        }
        case 2:
            if (!sprites.empty()) {
                size_t i = static_cast<size_t>(pick(static_cast<int>(sprites.size())));
                CLayerManager::RemoveElement(&m_room, sprites[i], pick(2) == 0, false);
                // The id is dropped in the same step as the element, because the check at the end
                // of the step expects each listed id to be found.
                sprites.erase(sprites.begin() + static_cast<ptrdiff_t>(i));
            }
            break;
        case 3: {
            CInstance* instance = instances[static_cast<size_t>(pick(12))];
            // The flag decides between taking the instance off and putting it on, so an instance
            // already on a layer is not added again.
            if (instance->m_instanceFlags & INSTANCE_FLAG_ON_LAYER) {
                CLayerManager::RemoveInstance(&m_room, instance);
            } else if (m_room.m_layerFirst) {
                CLayer* l = m_room.m_layerFirst;
                // The pick is at most the count less one, so the walk stops at the last layer at
                // the latest.
                for (int k = pick(m_room.m_layerCount); k > 0; k--)
                    l = l->next;
                CLayerManager::AddInstanceToLayer(&m_room, l, instance);
            }
            break;
        }
        // Two of the seven cases change a depth, so this is drawn twice as often as each other
        // operation.
        case 4:
        case 5:
            if (m_room.m_layerFirst) {
                CLayer* l = m_room.m_layerFirst;
                for (int k = pick(m_room.m_layerCount); k > 0; k--)
                    l = l->next;
                // With merging on, this can remove the layer, so l is not used afterwards.
                CLayerManager::SetLayerDepth(&m_room, l, depth, pick(2) == 0);
            }
            break;
        case 6:
            if (!sprites.empty() && m_room.m_layerFirst) {
                CLayerElementBase* e =
                    CLayerManager::GetElementFromID(&m_room, sprites[static_cast<size_t>(pick(static_cast<int>(sprites.size())))]);
                // The element may already be on the last layer, so a move to its own layer is
                // tried as well.
                CLayerManager::MoveElementToLayer(&m_room, e, m_room.m_layerLast);
            }
            break;
        }
        // Lists and maps agree; counts equal lengths; each instance on a layer has exactly one element.
        int32_t layers = 0, elements = 0;
        std::map<int32_t, int> perInstance;
        // The lowest int32 lets the first layer pass the depth check whatever its depth is.
        int32_t previousDepth = INT32_MIN;
        const CLayer* previous = nullptr;
        for (const CLayer* l = m_room.m_layerFirst; l; l = l->next) {
            layers++;
            ASSERT_EQ(l->previous, previous);
            previous = l;
            ASSERT_GE(l->depth, previousDepth);
            previousDepth = l->depth;
            ASSERT_EQ(CLayerManager::GetLayerFromID(&m_room, l->id), l);
            int32_t n = 0;
            for (const CLayerElementBase* e = l->first; e; e = e->next) {
                n++;
                elements++;
                ASSERT_EQ(e->layer, l);
                ASSERT_EQ(m_room.m_elementMap.Find(e->id)->value, e);
                if (e->kind == LAYER_ELEMENT_INSTANCE) {
                    auto* ie = static_cast<const CLayerInstanceElement*>(e);
                    perInstance[ie->instanceId]++;
                    ASSERT_EQ(m_room.m_instanceElementMap.Find(ie->instanceId)->value, ie);
                    ASSERT_EQ(ie->instance->i_layer, l->id);
                }
            }
            ASSERT_EQ(n, l->count);
            ASSERT_EQ(l->last ? l->last->next : nullptr, nullptr);
        }
        // For an empty room both sides are null.
        ASSERT_EQ(previous, m_room.m_layerLast);
        ASSERT_EQ(layers, m_room.m_layerCount);
        // Each listed layer was found in the map, so equal counts also mean that the map holds no
        // entries for layers that are gone. The same holds for the elements.
        ASSERT_EQ(m_room.m_layerMap.m_count, layers);
        ASSERT_EQ(m_room.m_elementMap.m_count, elements);
        for (CInstance* instance : instances) {
            bool on = (instance->m_instanceFlags & INSTANCE_FLAG_ON_LAYER) != 0;
            // An instance that was not met on the walk reads as 0 here, because the map creates
            // the missing entry.
            ASSERT_EQ(perInstance[instance->i_id], on ? 1 : 0);
        }
        for (int32_t id : sprites)
            ASSERT_NE(CLayerManager::GetElementFromID(&m_room, id), nullptr);
    }
    // This runs for all twelve, whether or not an instance is on a layer at the end.
    for (CInstance* instance : instances)
        CLayerManager::RemoveInstance(&m_room, instance);
}
