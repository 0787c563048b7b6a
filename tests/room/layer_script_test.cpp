// Layer scripts: checked stores, the proxy that keeps a method alive, the layer-script instance, and
// the run data of sequence elements.
#include "support/collector_fixture.h"

#include <string>

#include "anim/sequence.h"
#include "anim/sequence_manager.h"
#include "core/function_object.h"
#include "room/layer_manager.h"
#include "room/layer_script.h"
#include "instance/instance.h"
#include "room_record/layer_proxy.h"
#include "room_record/room.h"
#include "support/scoped_room.h"
#include "support/script_values.h"

namespace {

// A native function for the method object in the test below. Only the object matters there, not
// what the function does.
void Nothing(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    result.kind = VALUE_UNDEFINED;
}

class LayerScripts : public CollectorTest {
protected:
    void SetUp() override
    {
        CollectorTest::SetUp();
        // Follows the base set-up; the tests take layers and elements straight from these pools.
        CLayerManager::InitPools();
    }
    // The suites sharing this process find the collector as a fresh process has it: no root container
    // of this fixture's (gone with it) and the start-up's settings.
    void TearDown() override
    {
        CollectorTest::TearDown();
        // The global is cleared before the container is deleted, so it does not point at freed
        // memory.
        g_GCRootContainer = nullptr;
        delete m_container;
        m_container = nullptr;
        g_GCSettings = GCSettings{true, false, 0, GC_DEFAULT_SLICE_BUDGET, 0, 0, false, -1, 0.0f, true, true};
    }
};

} // namespace

TEST_F(LayerScripts, OnlyNumbersAndFunctionsAreScripts)
{
    CLayer* layer = CLayerManager::NewLayer();
    RValue text{};
    RValue_InitString(&text, "scr_draw");
    EXPECT_EQ(Raised([&] { CLayer::SetScriptBegin(layer, &text); }), "layer_script_begin :: invalid script reference");
    EXPECT_EQ(Raised([&] { CLayer::SetScriptEnd(layer, &text); }), "layer_script_end :: invalid script reference");
    {
        // Inside this scope the error sets a flag and the call returns. The check after it shows
        // that the string was stored even so.
        CatchingScope catching;
        CLayer::SetScriptEnd(layer, &text);
        EXPECT_TRUE(g_ErrorFlag);
    }
    EXPECT_EQ(RValue_Kind(&layer->endScript), VALUE_STRING);
    RValue five = Real(5);
    EXPECT_EQ(Raised([&] { CLayer::SetScriptEnd(layer, &five); }), "<none>");
    EXPECT_EQ(layer->endScript.real, 5.0);
    // Only a method needs a proxy, so strings and numbers have not made one.
    EXPECT_EQ(layer->proxy, nullptr);
    RValue_Release(&text);
    CLayerManager::FreeLayer(layer);
}

TEST_F(LayerScripts, TheProxyKeepsTheMethodWhileTheLayerLives)
{
    CLayer* layer = CLayerManager::NewLayer();
    ZyObjectBase* method = FunctionObject_NewNative(Nothing, 0);
    RValue value{};
    value.obj = method;
    value.kind = VALUE_OBJECT;
    CLayer::SetScriptBegin(layer, &value);
    // Storing the method made the proxy, which is what the collector can follow from the layer to
    // the method.
    Layer_GCProxy* proxy = layer->proxy;
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->m_objectKind, 7);
    EXPECT_EQ(proxy->m_layer, layer);
    // The slots are noted while both objects live, since the objects themselves may be gone when
    // the later checks ask about them.
    int32_t methodSlot = method->m_collectorSlot, proxySlot = proxy->m_collectorSlot;
    GC_CollectAll();
    EXPECT_TRUE(Registered(method, methodSlot));
    EXPECT_TRUE(Registered(proxy, proxySlot));
    // A later number keeps the proxy.
    RValue none = Real(-1);
    CLayer::SetScriptEnd(layer, &none);
    EXPECT_EQ(layer->proxy, proxy);

    // Once the layer is freed nothing holds the proxy, and nothing else holds the method: the
    // local value above does not keep it alive. One collection takes both.
    CLayerManager::FreeLayer(layer);
    GC_CollectAll();
    EXPECT_FALSE(Registered(proxy, proxySlot));
    EXPECT_FALSE(Registered(method, methodSlot));
}

TEST_F(LayerScripts, TheLayerScriptInstanceIsMadeForIndices)
{
    // The instance is shared by the process, so the test starts by making sure there is none.
    CLayerManager::DropLayerScriptInstance();
    ScopedRoom definition;
    CLayer* layer = CLayerManager::AddLayer(&definition, 0, "a");
    // The number -1 stands for no script, so copying a layer with only this value makes no
    // instance.
    RValue none = Real(-1);
    CLayer::SetScriptBegin(layer, &none);
    ScopedRoom running;
    CLayerManager::CopyRoomLayers(&running, &definition);
    EXPECT_EQ(CLayerManager::LayerScriptInstance(), nullptr);
    EXPECT_EQ(running.m_layerFirst->proxy, nullptr);
    EXPECT_EQ(running.m_layerFirst->beginScript.real, -1.0);
    // A name outside the image is copied: each layer frees its own.
    EXPECT_STREQ(running.m_layerFirst->name, "a");
    EXPECT_NE(running.m_layerFirst->name, layer->name);
    // Index 0 is a real script, unlike -1, so the next copy needs the layer-script instance and
    // makes it.
    RValue index = Real(0);
    CLayer::SetScriptEnd(layer, &index);
    CLayerManager::CopyRoomLayers(&running, &definition);
    CInstance* instance = CLayerManager::LayerScriptInstance();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(running.m_layerFirst->endScript.real, 0.0);
    // While the room is current a collection leaves the instance alone.
    GC_CollectAll();
    EXPECT_EQ(CLayerManager::LayerScriptInstance(), instance);
    EXPECT_EQ(instance->i_id, 0);
    // Cleaning the room also drops the layer-script instance.
    CLayerManager::CleanRoom(&running);
    EXPECT_EQ(CLayerManager::LayerScriptInstance(), nullptr);
}

TEST_F(LayerScripts, SequenceElementsBuildAndClean)
{
    SequenceManager_SetSequence(3, new CSequence());
    ScopedRoom room;
    CLayer* layer = CLayerManager::AddLayer(&room, 0, nullptr);
    CLayerSequenceElement* e = CLayerManager::NewSequenceElement();
    // These are set before the element is added, because building copies them into the sequence
    // instance.
    e->sequenceIndex = 3;
    e->headPosition = 2.5f;
    e->speedScale = 0.5f;
    // With true as the last argument the element is built as it is added.
    int32_t id = CLayerManager::AddElement(&room, layer, e, true);
    ASSERT_TRUE(e->built);
    CSequenceInstance* instance = SequenceManager_GetInstance(e->instanceIndex);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->sequence, 3);
    EXPECT_EQ(instance->headPosition, 2.5f);
    EXPECT_EQ(instance->speedScale, 0.5f);
    // The create event counts as performed as soon as the instance is built.
    EXPECT_EQ(instance->performedEvents, 1u << SEQUENCE_EVENT_CREATE);
    ASSERT_EQ(room.m_sequenceElementCount, 1);
    EXPECT_EQ(room.m_sequenceElementIds[0], id);

    // The index is kept so that the old instance can be looked up after the clean has given it
    // back.
    int32_t index = e->instanceIndex;
    // Cleaning undoes the build but leaves the element on its layer, so it can be built again
    // below.
    CLayerManager::CleanElement(&room, e);
    EXPECT_FALSE(e->built);
    EXPECT_EQ(room.m_sequenceElementCount, 0);
    EXPECT_EQ(SequenceManager_GetInstance(index), nullptr);

    // With no instance to give, the element stays unbuilt until a later build finds one.
    std::vector<CSequenceInstance*> taken;
    // Takes instances until none is left, which makes the next build fail.
    while (CSequenceInstance* t = SequenceManager_CreateInstance())
        taken.push_back(t);
    testing::internal::CaptureStdout();
    CLayerManager::BuildElement(&room, layer, e);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Couldn't create new sequence instance for layer element\n");
    EXPECT_FALSE(e->built);
    EXPECT_EQ(room.m_sequenceElementCount, 0);
    SequenceManager_DestroyInstance(taken.back());
    // The destroyed instance leaves the list so that the loop below does not destroy it a second
    // time.
    taken.pop_back();
    CLayerManager::BuildElement(&room, layer, e);
    EXPECT_TRUE(e->built);
    for (CSequenceInstance* t : taken)
        SequenceManager_DestroyInstance(t);
    // The element is still built here, with an instance that is not in taken; cleaning the room
    // has to release it.
    CLayerManager::CleanRoom(&room);
    EXPECT_FALSE(e->built);
    // Empties the slot again, since the sequence table is not part of the room.
    SequenceManager_SetSequence(3, nullptr);
}
