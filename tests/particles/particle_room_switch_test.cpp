// Particles in the running game: the step's particle pass after End Step, depth changes applied with the
// pass's queued changes, and systems carried or ended by a room switch.
#include "support/run_loop_fixture.h"

#include "particles/particle_system.h"
#include "room/layer_manager.h"
#include "instance/instance_ops.h"
#include "runner/step.h"
#include "particles/particles_setup.h"

namespace {

// Runs particles inside the real step and room switch instead of calling their update by hand. A
// case adds its objects and event handlers, calls Start to build two rooms and begin the game, and
// then creates its systems. The particle tables are emptied on both sides of each case.
class ParticleRun : public RunLoopFixture {
protected:
    void SetUp() override
    {
        RunLoopFixture::SetUp();
        Particle_Reset();
    }
    void TearDown() override
    {
        Particle_Reset();
        RunLoopFixture::TearDown();
        GameData_NewFormat = false;
    }
    void Start(bool layers)
    {
        // The format is chosen before the pools, rooms and game start are set up, so all of them
        // see the same value.
        GameData_NewFormat = layers;
        CLayerManager::InitPools();
        Link();
        MakeRooms(2);
        Run_StartGame();
    }
    static CLayer* LayerOf(int32_t system)
    {
        CLayer* layer = nullptr;
        // The system must exist, as its record is read without a null check; a case checks that
        // first where a switch may have ended it.
        CLayerManager::GetElementFromID(g_RunRoom, ParticleSystem_Get(system)->elementId, &layer);
        return layer;
    }
};

TEST_F(ParticleRun, TheStepAgesParticlesAfterEndStep)
{
    int32_t a = AddObject("a");
    int32_t system = -1, type = -1;
    int32_t seenAtEndStep = -1;
    // The handler captures by reference, so it reads the index that system gets after Start. It
    // records an age of 0, and the age is 1 once the step has finished.
    On(a, EVENT_STEP, 2, [&](CInstance*) {
        seenAtEndStep = ParticleSystem_Get(system)->particles[0]->age;
    });
    Start(false);
    system = ParticleSystem_Create(-1, true);
    type = ParticleType_Create();
    ParticleSystem_CreateParticles(system, type, 0, 0, 1);
    Run_InstanceCreate(a, 0, 0);
    DoAStep();
    EXPECT_EQ(seenAtEndStep, 0);
    EXPECT_EQ(ParticleSystem_Get(system)->particles[0]->age, 1);
}

TEST_F(ParticleRun, ARoomSwitchEndsLayerSystemsAndCarriesPersistentOnes)
{
    int32_t a = AddObject("a");
    int32_t moved = -1;
    // The depth change is queued from a step event and must be in force when that same step
    // returns.
    On(a, EVENT_STEP, 0, [&](CInstance*) { ParticleSystem_Depth(moved, -40); });
    Start(true);
    CLayer* effects = CLayerManager::AddLayer(g_RunRoom, 300, "Effects");
    int32_t ending = ParticleSystem_Create(effects->id, false);
    int32_t kept = ParticleSystem_Create(effects->id, true);
    moved = ParticleSystem_Create(-1, true);
    EXPECT_EQ(ParticleSystem_Get(kept)->depth, 300.0f);
    Run_InstanceCreate(a, 0, 0);
    DoAStep();
    ASSERT_NE(LayerOf(moved), nullptr);
    EXPECT_EQ(LayerOf(moved)->depth, -40);
    SwitchRoom(1);
    EXPECT_FALSE(ParticleSystem_Exists(ending));
    ASSERT_TRUE(ParticleSystem_Exists(kept));
    // "Effects" was added to the first room only, so the switch has to make the layer again in the
    // second, with its name and depth.
    CLayer* layer = LayerOf(kept);
    ASSERT_NE(layer, nullptr);
    EXPECT_STREQ(layer->name, "Effects");
    EXPECT_EQ(layer->depth, 300);
    ASSERT_NE(LayerOf(moved), nullptr);
    EXPECT_TRUE(LayerOf(moved)->dynamic);
    EXPECT_EQ(LayerOf(moved)->depth, -40);
    // The ended system's index is the first to be handed out again.
    EXPECT_EQ(ParticleSystem_Create(-1, true), ending);
}

} // namespace
