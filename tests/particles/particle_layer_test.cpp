// Systems on layers: elements on dynamic and named layers, queued depth changes, clearing, carrying
// across rooms; the depth protocol of rooms without layers; and the builtins' registration.
#include "particle_fixture.h"

#include <string>
#include <vector>

#include "room/layer_manager.h"
#include "room_record/room.h"
#include "runner/pending_instances.h"
#include "script/builtin_table.h"
#include "support/scoped_room.h"
#include "support/builtin_calls.h"
#include "support/script_values.h"

namespace {

// Two rooms stand in for a game: the running one starts with the single layer "Effects" at depth
// 300, and the other is empty until a case adds layers to it. Cases create systems, then ask which
// layer holds a system's element, always through g_RunRoom, so the answer depends on the room that
// is current. ChangeRoom carries systems from the first room to the second. Layers must outlive
// the systems on them, which fixes the order of the teardown.
class ParticleLayers : public ParticleTest {
protected:
    void SetUp() override
    {
        // The base must run first: it saves GameData_NewFormat and sets it to false, so switching
        // layers on before it would be undone and the saved value would be wrong.
        ParticleTest::SetUp();
        GameData_NewFormat = true;
        CLayerManager::InitPools();
        g_RunRoom = &m_room;
        m_effects = CLayerManager::AddLayer(&m_room, 300, "Effects");
    }
    void TearDown() override
    {
        // A case may leave g_RunRoom null or at m_next. It points at a room again while the
        // particle tables are emptied, and the layers of both rooms are cleaned only after that.
        g_RunRoom = &m_room;
        Particle_Reset();
        CLayerManager::CleanRoomLayers(&m_room);
        CLayerManager::CleanRoomLayers(&m_next);
        g_RunRoom = nullptr;
        // Some cases register the particle builtins; freeing the function table keeps their rows
        // out of the next case.
        Code_Function_Free();
        ParticleTest::TearDown();
    }
    // The layer that holds the system's element in the running room, or null.
    static CLayer* LayerOf(int32_t system)
    {
        CLayer* layer = nullptr;
        const CParticleSystem* s = ParticleSystem_Get(system);
        // An unknown system skips the lookup and leaves layer null. When an element is found, its
        // kind and its systemIndex are checked too, so each use of LayerOf also tests that element
        // and system refer to each other.
        auto* e = s ? CLayerManager::GetElementFromID(g_RunRoom, s->elementId, &layer) : nullptr;
        if (e) {
            EXPECT_EQ(e->kind, uint32_t(LAYER_ELEMENT_PARTICLES));
            EXPECT_EQ(static_cast<CLayerParticleElement*>(e)->systemIndex, system);
        }
        return layer;
    }
    void ChangeRoom()
    {
        // RoomEnd has to see the old room and RoomStart the new one, so g_RunRoom changes between
        // the two calls.
        ParticleSystem_RoomEnd();
        g_RunRoom = &m_next;
        ParticleSystem_RoomStart();
    }
    // Calls the registered builtin of that name.
    static double Call(const char* name, std::vector<RValue> args)
    {
        // Only the number of the result is handed back, so this suits builtins that answer with a
        // real.
        return Builtin_Call(name, std::move(args)).real;
    }
    ScopedRoom m_room, m_next;
    CLayer* m_effects = nullptr;
};

TEST_F(ParticleLayers, ASystemGoesOnTheDynamicLayerOfDepthZero)
{
    int32_t s = ParticleSystem_Create(-1, true);
    ASSERT_GE(s, 0);
    CLayer* layer = LayerOf(s);
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->dynamic);
    EXPECT_EQ(layer->depth, 0);
    EXPECT_EQ(ParticleSystem_Get(s)->depth, 0.0f);
    EXPECT_EQ(ParticleSystem_GetLayer(s), layer->id);
    // Without a room nothing can hold the element: no system.
    g_RunRoom = nullptr;
    // The failed creation must not use up a slot either: the count stays at the one system made
    // above.
    EXPECT_EQ(ParticleSystem_Create(-1, true), -1);
    EXPECT_EQ(ParticleSystem_Count(), 1);
}

TEST_F(ParticleLayers, ALayerSystemTakesItsDepthAndEndsWithTheRoomUnlessPersistent)
{
    Particle_RegisterFunctions();
    // The name is given in lower case although the layer is "Effects", so the lookup ignores case.
    // The persistent argument is left out, and the system then ends with the room.
    int32_t s = int32_t(Call("part_system_create_layer", {V_String("effects")}));
    ASSERT_GE(s, 0);
    EXPECT_EQ(LayerOf(s), m_effects);
    EXPECT_EQ(ParticleSystem_Get(s)->depth, 300.0f);
    EXPECT_EQ(Call("part_system_create_layer", {V_String("nowhere"), V_Real(1)}), -1.0);
    // The same builtin takes a layer id in place of a name; the 1 makes this system persistent.
    int32_t kept = int32_t(Call("part_system_create_layer", {V_Real(m_effects->id), V_Real(1)}));
    ChangeRoom();
    EXPECT_FALSE(ParticleSystem_Exists(s));
    EXPECT_TRUE(ParticleSystem_Exists(kept));
    EXPECT_EQ(ParticleSystem_Create(-1, true), s); // the index is free again
}

TEST_F(ParticleLayers, PersistentSystemsComeBackOnTheirLayersInTheNextRoom)
{
    // Three persistent systems cover three ways back: a named layer that the next room also has, a
    // named layer that it lacks, and a dynamic layer.
    int32_t named = ParticleSystem_Create(m_effects->id, true);
    int32_t missing = ParticleSystem_Create(CLayerManager::AddLayer(&m_room, -20, "Sparks")->id, true);
    int32_t dynamic = ParticleSystem_Create(-1, true);
    ParticleSystem_Depth(dynamic, 75);
    // The new depth is applied before the room changes, so the element already sits on a dynamic
    // layer of depth 75 when it is carried over.
    ParticleSystem_ApplyDepthChanges();
    // This layer differs from the old one in letter case and in depth, 10 against 300. The system
    // must still land on it, which shows that the match goes by name and not by depth.
    CLayer* nextEffects = CLayerManager::AddLayer(&m_next, 10, "EFFECTS");
    ChangeRoom();
    EXPECT_EQ(LayerOf(named), nextEffects);
    // The next room has no "Sparks", so one is made there with the old name and depth. It is an
    // ordinary layer, not a dynamic one.
    CLayer* sparks = LayerOf(missing);
    ASSERT_NE(sparks, nullptr);
    EXPECT_STREQ(sparks->name, "Sparks");
    EXPECT_EQ(sparks->depth, -20);
    EXPECT_FALSE(sparks->dynamic);
    CLayer* layer = LayerOf(dynamic);
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->dynamic);
    EXPECT_EQ(layer->depth, 75);
    // The old room lost its elements (and its emptied dynamic layer).
    for (const CLayer* l = m_room.m_layerFirst; l; l = l->next) {
        EXPECT_EQ(l->count, 0) << l->depth;
        EXPECT_FALSE(l->dynamic);
    }
}

TEST_F(ParticleLayers, DepthChangesAreQueuedOnceAndApplyAtTheEndOfThePass)
{
    int32_t s = ParticleSystem_Create(-1, true);
    CLayer* before = LayerOf(s);
    ParticleSystem_Depth(s, 40);
    ParticleSystem_Depth(s, 50);
    // Two changes to one system leave one queue entry, and the later depth, 50, wins. The stored
    // depth changes at once, while the element stays on its old layer until the queue is applied.
    EXPECT_EQ(ParticleSystem_PendingDepthCount(), 1);
    EXPECT_EQ(ParticleSystem_Get(s)->depth, 50.0f);
    EXPECT_EQ(LayerOf(s), before);
    // The pass over the queued instance changes also empties the depth queue, so no separate call
    // to ParticleSystem_ApplyDepthChanges is needed here.
    UpdateActiveLists();
    EXPECT_EQ(ParticleSystem_PendingDepthCount(), 0);
    ASSERT_NE(LayerOf(s), nullptr);
    EXPECT_EQ(LayerOf(s)->depth, 50);
    EXPECT_TRUE(LayerOf(s)->dynamic);
}

TEST_F(ParticleLayers, ClearingKeepsADepthZeroElementAndMovesAnyOther)
{
    CLayer* zero = CLayerManager::AddLayer(&m_room, 0, "Zero");
    int32_t atZero = ParticleSystem_Create(zero->id, true);
    int32_t onEffects = ParticleSystem_Create(m_effects->id, true);
    ParticleSystem_CreateParticles(atZero, ParticleType_Create(), 0, 0, 3);
    // Reset removes the three particles but leaves the element on "Zero", as that layer already
    // has depth 0.
    ParticleSystem_Reset(atZero, true);
    ParticleSystem_Reset(onEffects, true);
    EXPECT_EQ(LayerOf(atZero), zero);
    EXPECT_EQ(ParticleSystem_ParticleCount(atZero), 0);
    ASSERT_NE(LayerOf(onEffects), nullptr);
    EXPECT_EQ(LayerOf(onEffects)->depth, 0);
    // The element from "Effects" goes to a dynamic layer of depth 0 even though the named layer
    // "Zero" has that depth: a move by depth does not pick a named layer here.
    EXPECT_TRUE(LayerOf(onEffects)->dynamic);
    EXPECT_EQ(m_effects->count, 0);
}

TEST_F(ParticleLayers, TheLayerBuiltinAnswersMinusOneEvenWhenItMoved)
{
    Particle_RegisterFunctions();
    int32_t s = ParticleSystem_Create(-1, true);
    // The result cannot tell success from failure, so the move is confirmed through the element's
    // layer, the depth of 300 taken from it, and part_system_get_layer.
    EXPECT_EQ(Call("part_system_layer", {V_Real(s), V_String("Effects")}), -1.0);
    EXPECT_EQ(LayerOf(s), m_effects);
    EXPECT_EQ(ParticleSystem_Get(s)->depth, 300.0f);
    EXPECT_EQ(Call("part_system_get_layer", {V_Real(s)}), double(m_effects->id));
    EXPECT_EQ(Call("part_system_get_layer", {V_Real(s + 1)}), -1.0);
}

TEST_F(ParticleLayers, DestroyingRemovesTheElementAndFreesTheIndex)
{
    int32_t s = ParticleSystem_Create(m_effects->id, true);
    // The emitter is there so that destroying a system that owns one is covered as well.
    ParticleEmitter_Create(s);
    ParticleSystem_Destroy(s);
    EXPECT_EQ(m_effects->count, 0);
    EXPECT_FALSE(ParticleSystem_Exists(s));
    EXPECT_EQ(ParticleSystem_Count(), 0);
    EXPECT_EQ(ParticleSystem_Create(-1, true), s);
}

// These cases read the builtin table itself. The table is shared by the whole program, so it is
// freed after each case.
class ParticleRegistration : public ParticleTest {
protected:
    void TearDown() override
    {
        Code_Function_Free();
        ParticleTest::TearDown();
    }
    // The names come in table order, so a case can check a row's position as well as its presence.
    static std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (int32_t i = 0; i < g_BuiltinFunctions.count; i++)
            names.push_back(g_BuiltinFunctions.rows[i].name);
        return names;
    }
};

TEST_F(ParticleRegistration, RowsFollowTheTableAndTheLayerRowsNeedLayers)
{
    // The table starts empty, so its size counts the particle rows alone: 58 without layers, and
    // 61 once the three layer rows join them.
    Code_Function_Free();
    GameData_NewFormat = false;
    Particle_RegisterFunctions();
    std::vector<std::string> older = Names();
    EXPECT_EQ(older.size(), 58u);
    for (const char* name : {"part_system_create_layer", "part_system_get_layer", "part_system_layer"})
        EXPECT_EQ(std::find(older.begin(), older.end(), name), older.end()) << name;
    // Registration reads the format flag, so the table has to be emptied and filled again after
    // the flag changes.
    Code_Function_Free();
    GameData_NewFormat = true;
    Particle_RegisterFunctions();
    std::vector<std::string> names = Names();
    ASSERT_EQ(names.size(), 61u);
    EXPECT_EQ(names.front(), "part_type_create");
    // The layer row sits at index 42 and not at the end. effect_clear, last at index 60 here,
    // cannot have that index among 58 rows, so a function's index depends on the format.
    EXPECT_EQ(names[42], "part_system_create_layer");
    EXPECT_EQ(names.back(), "effect_clear");
    struct Row {
        const char* name;
        int32_t count;
    } rows[] = {{"part_type_sprite", 5}, {"part_type_color_rgb", 7}, {"part_type_orientation", 6},
        {"part_emitter_region", 8}, {"part_particles_create_colour", 6}, {"effect_create_above", 5},
        {"part_system_create_layer", 2}};
    for (const Row& r : rows) {
        int32_t index = -1;
        ASSERT_TRUE(Code_Function_Find(r.name, &index)) << r.name;
        // No row in the list expects -5, so a count that was never written fails the comparison.
        int32_t count = -5;
        Function_GetInfo(index, nullptr, nullptr, &count);
        EXPECT_EQ(count, r.count) << r.name;
    }
    // The two spellings are one function.
    for (const char* stem : {"part_type_col%s2", "part_type_col%s_mix", "part_particles_create_col%s"}) {
        char us[64], uk[64];
        // The stem's %s becomes "or" or "our": the first stem gives part_type_color2 and
        // part_type_colour2. The names have separate rows, so the function pointers are compared
        // and not the indices.
        snprintf(us, sizeof us, stem, "or");
        snprintf(uk, sizeof uk, stem, "our");
        int32_t a = -1, b = -1;
        ASSERT_TRUE(Code_Function_Find(us, &a));
        ASSERT_TRUE(Code_Function_Find(uk, &b));
        BuiltinFunction fa = nullptr, fb = nullptr;
        Function_GetInfo(a, nullptr, &fa, nullptr);
        Function_GetInfo(b, nullptr, &fb, nullptr);
        EXPECT_EQ(fa, fb) << us;
    }
}

// Rooms without layers: no elements, and systems drawn among the instances by depth.
TEST_F(ParticleTest, OlderFormatSystemsHaveNoElementsAndAnswerTheDepthProtocol)
{
    // With no system at all the answer is the same marker that later ends the walk through the
    // depths.
    EXPECT_EQ(ParticleSystem_GetMaxDepth(), PARTICLE_NO_DEPTH);
    int32_t a = ParticleSystem_Create(-1, true), b = ParticleSystem_Create(-1, true);
    int32_t hidden = ParticleSystem_Create(-1, true);
    ParticleSystem_Depth(a, 100);
    ParticleSystem_Depth(b, -5);
    ParticleSystem_Depth(hidden, 500);
    ParticleSystem_AutomaticDraw(hidden, false);
    ParticleSystem_ApplyDepthChanges(); // nothing to move without layers
    // The hidden system has the greater depth, 500, but its automatic drawing is off, so the walk
    // begins at 100. Each next depth is the greatest one below the depth given: 100 leads to -5,
    // and -5 to the end marker.
    EXPECT_EQ(ParticleSystem_GetMaxDepth(), 100.0f);
    EXPECT_EQ(ParticleSystem_GetNextDepth(100), -5.0f);
    EXPECT_EQ(ParticleSystem_GetNextDepth(-5), PARTICLE_NO_DEPTH);
    ParticleSystem_RoomEnd(); // room changes leave them alone
    ParticleSystem_RoomStart();
    EXPECT_EQ(ParticleSystem_Count(), 3);
}

} // namespace
