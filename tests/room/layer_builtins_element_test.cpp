// Background, sprite and tile element builtins: creation, defaults, setters and getters, missing and
// foreign elements, destroying, and layer activation.
#include "draw/draw_setup.h"
#include "layer_builtins_fixture.h"

#include <cmath>
#include <limits>

#include "anim/sequence.h"
#include "anim/sequence_track.h"
#include "room/room_setup.h"
#include "room/room_table.h"
#include "runner/pending_instances.h"
#include "sprite/sprite.h"
#include "sprite/sprite_table.h"

namespace {

// Every test starts with one layer, "assets", that holds a background, a sprite and a tile made
// through the create builtins themselves. A fault in creation therefore shows up in every test
// here.
class LayerElements : public LayerBuiltinsFixture {
protected:
    void SetUp() override
    {
        // The base SetUp comes first: it prepares the pools and registers the builtins that the
        // creates below call by name.
        LayerBuiltinsFixture::SetUp();
        m_layer = CLayerManager::AddLayer(&m_room, 0, "assets");
        m_background = Real("layer_background_create", {V_String("assets"), V_Real(3)});
        m_sprite = Real("layer_sprite_create", {V_String("assets"), V_Real(5), V_Real(6), V_Real(2)});
        // After the layer come x and y, then the sprite, then the region: position (1, 2), sprite
        // 4, region left 16, top 32, size 8 by 8. TileElements reads these same numbers back.
        m_tile = Real("layer_tile_create", {V_String("assets"), V_Real(1), V_Real(2), V_Real(4), V_Real(16),
                                            V_Real(32), V_Real(8), V_Real(8)});
    }
    CLayer* m_layer = nullptr;
    // Ids are kept as doubles because the builtins return and take reals; ElementOf converts them
    // back to int32_t.
    double m_background = -1, m_sprite = -1, m_tile = -1;
};

// Must stay an id that no element in these tests gets, since the missing-element cases rely on the
// lookup failing.
const double MISSING = 123456;

} // namespace

TEST_F(LayerElements, BackgroundElements)
{
    // The room is running, so the element is built as part of its creation. The test of a room
    // that is not running expects the opposite.
    EXPECT_EQ(ElementOf<CLayerBackgroundElement>(m_background)->built, true);
    // Check runs the cases in list order on the same elements, so a setter's effect is seen by the
    // getter after it. Moving a case can change what later ones must expect.
    std::vector<LayerCase> cases;
    // A new element's values.
    cases.push_back({"layer_background_get_blend", {V_Real(m_background)}, -1});
    // Sprite 3 comes from the create call in SetUp.
    cases.push_back({"layer_background_get_sprite", {V_Real(m_background)}, 3});
    cases.push_back({"layer_background_get_visible", {V_Real(m_background)}, 1});
    cases.push_back({"layer_background_get_speed", {V_Real(m_background)}, 1});
    // A missing element, or another kind, gives the defaults.
    for (double id : {MISSING, m_sprite}) {
        // The defaults are not all zero: visible and xscale give 1, sprite and index give -1.
        // Blend gives 0 here, although a new background reads -1.
        cases.push_back({"layer_background_get_visible", {V_Real(id)}, 1});
        cases.push_back({"layer_background_get_htiled", {V_Real(id)}, 0});
        cases.push_back({"layer_background_get_index", {V_Real(id)}, -1});
        cases.push_back({"layer_background_get_xscale", {V_Real(id)}, 1});
        cases.push_back({"layer_background_get_blend", {V_Real(id)}, 0});
        cases.push_back({"layer_background_get_sprite", {V_Real(id)}, -1});
        // A setter returns -1 whether or not it found a background, so the result does not tell if
        // anything was stored. The check on the sprite's xscale after the table does that.
        cases.push_back({"layer_background_xscale", {V_Real(id), V_Real(7)}, -1});
        // The value of a missing element is never read: a text raises nothing.
        cases.push_back({"layer_background_alpha", {V_Real(id), V_String("not a number")}, -1});
    }
    // Alpha is not clamped to 0..1: 2.5 is stored and read back unchanged.
    cases.push_back({"layer_background_alpha", {V_Real(m_background), V_Real(2.5)}, -1});
    cases.push_back({"layer_background_get_alpha", {V_Real(m_background)}, 2.5});
    cases.push_back({"layer_background_htiled", {V_Real(m_background), V_Real(1)}, -1});
    cases.push_back({"layer_background_get_htiled", {V_Real(m_background)}, 1});
    cases.push_back({"layer_background_change", {V_Real(m_background), V_Real(9)}, -1});
    cases.push_back({"layer_background_get_sprite", {V_Real(m_background)}, 9});
    // Where a raised message is expected, Check compares only the message and the console output;
    // the 0 in the result column is never looked at. The message for layer_background_change
    // carries the name layer_background_sprite.
    cases.push_back({"layer_background_change", {V_Real(m_background)}, 0,
                     "layer_background_sprite() - wrong number of arguments"});
    cases.push_back({"layer_background_sprite", {}, 0, "layer_background_sprite() - wrong number of arguments"});
    cases.push_back({"layer_background_get_speed", {}, 0, "layer_background_get_speed() - wrong number of arguments"});
    // Creating on an unknown layer raises an error, unlike the getters and setters, which quietly
    // fall back to a default for an unknown element.
    cases.push_back({"layer_background_create", {V_String("gone"), V_Real(1)}, 0,
                     "layer_background_create() - could not find specified layer in current room"});
    cases.push_back({"layer_background_create", {V_String("assets")}, 0,
                     "layer_background_create() - wrong number of arguments"});
    Check(cases);
    // A sprite element has an xscale too. The 7 sent to layer_background_xscale with this sprite's
    // id would appear here if the setter did not check the element's kind.
    EXPECT_EQ(ElementOf<CLayerSpriteElement>(m_sprite)->xscale, 1.0f);

    // Any destroy removes any kind; the last element of a dynamic layer takes the layer with it.
    Release(Call("layer_background_destroy", {V_Real(m_sprite)}));
    EXPECT_EQ(ElementOf<CLayerElementBase>(m_sprite), nullptr);
    CLayer* dynamic = CLayerManager::AddDynamicLayer(&m_room, 50);
    // The id is copied now because destroying the only element also removes the layer, after which
    // the pointer must not be read.
    int32_t dynamicId = dynamic->id;
    double only = Real("layer_background_create", {V_Real(dynamicId), V_Real(1)});
    Release(Call("layer_background_destroy", {V_Real(only)}));
    EXPECT_EQ(CLayerManager::GetLayerFromID(&m_room, dynamicId), nullptr);
}

TEST_F(LayerElements, ElementsOfARoomThatIsNotRunning)
{
    int32_t index = Room_Add();
    CLayer* layer = CLayerManager::AddLayer(Room_Data(index), 0, "far");
    // From here the builtins resolve layer names in the stored room instead of the running one.
    // The setting is global, so it has to be put back.
    Layer_SetTargetRoomIndex(index);
    double id = Real("layer_background_create", {V_String("far"), V_Real(2)});
    EXPECT_EQ(Reals("layer_get_all_elements", {V_String("far")}), std::vector<double>{id});
    EXPECT_FALSE(layer->first->built); // built when that room starts
    // The target goes back to the running room before Room_Free drops the room it points at.
    Layer_SetTargetRoomIndex(-1);
    Room_Free();
}

TEST_F(LayerElements, SpriteElements)
{
    // The name is set straight on the element because layer_sprite_create takes none.
    CLayerSpriteElement* sprite = ElementOf<CLayerSpriteElement>(m_sprite);
    sprite->name = "Named";
    CLayer* other = CLayerManager::AddLayer(&m_room, 9, "other");
    std::vector<LayerCase> cases;
    // A new sprite's blend reads as 4294967295, the 32-bit value with all bits set, where a new
    // background reads -1.
    cases.push_back({"layer_sprite_get_blend", {V_Real(m_sprite)}, 4294967295.0});
    cases.push_back({"layer_sprite_get_x", {V_Real(m_sprite)}, 5});
    cases.push_back({"layer_sprite_get_y", {V_Real(m_sprite)}, 6});
    cases.push_back({"layer_sprite_get_sprite", {V_Real(m_sprite)}, 2});
    // Names match without regard to case: "named" finds "Named".
    cases.push_back({"layer_sprite_get_id", {V_String("assets"), V_String("named")}, m_sprite});
    cases.push_back({"layer_sprite_get_id", {V_String("assets"), V_String("absent")}, -1});
    // The element must be on the given layer and be a sprite. The right sprite asked for on
    // another layer gives 0, and so does a tile on the right layer.
    cases.push_back({"layer_sprite_exists", {V_String("assets"), V_Real(m_sprite)}, 1});
    cases.push_back({"layer_sprite_exists", {V_Real(other->id), V_Real(m_sprite)}, 0});
    cases.push_back({"layer_sprite_exists", {V_String("assets"), V_Real(m_tile)}, 0});
    cases.push_back({"layer_sprite_blend", {V_Real(m_sprite), V_Real(255)}, -1});
    cases.push_back({"layer_sprite_get_blend", {V_Real(m_sprite)}, 255});
    // The angle is kept as given: -45 is not turned into 315.
    cases.push_back({"layer_sprite_angle", {V_Real(m_sprite), V_Real(-45)}, -1});
    cases.push_back({"layer_sprite_get_angle", {V_Real(m_sprite)}, -45});
    cases.push_back({"layer_sprite_get_angle", {V_Real(m_tile)}, 0});
    cases.push_back({"layer_sprite_get_xscale", {V_Real(MISSING)}, 1});
    cases.push_back({"layer_sprite_get_index", {V_Real(MISSING)}, -1});
    cases.push_back({"layer_sprite_get_blend", {V_Real(MISSING)}, 0});
    cases.push_back({"layer_sprite_x", {V_Real(MISSING), V_String("text")}, -1});
    cases.push_back({"layer_sprite_x", {V_Real(m_sprite)}, 0, "layer_sprite_x() - wrong number of arguments"});
    // Messages are compared exactly. This one ends in a line break, while the one for
    // layer_background_create does not.
    cases.push_back({"layer_sprite_create", {V_String("gone"), V_Real(0), V_Real(0), V_Real(0)}, 0,
                     "layer_sprite_create() - could not find specified layer in current room\n"});
    cases.push_back(
        {"layer_sprite_create", {V_String("assets")}, 0, "layer_sprite_create() - wrong number of arguments"});
    Check(cases);

    // The first element of the name decides, whatever its kind; created ones have no name.
    double front = Real("layer_background_create", {V_String("assets"), V_Real(1)});
    // New elements go to the front of the layer, so a search by name meets this background before
    // the sprite. The test depends on that order, hence the ASSERT.
    ASSERT_EQ(m_layer->first->id, front);
    m_layer->first->name = "NAMED";
    // Both elements match "named", but the search ends at the background and gives -1 because it
    // is no sprite; it does not go on to the sprite behind it.
    EXPECT_EQ(Real("layer_sprite_get_id", {V_String("assets"), V_String("named")}), -1);
    // Both names point at string literals, so they are cleared before TearDown cleans up the layer
    // and its elements.
    m_layer->first->name = nullptr;
    sprite->name = nullptr;
}

TEST_F(LayerElements, SpriteIndexFollowsTheFrameSequence)
{
    Sprite_Init();
    int32_t framedIndex = Sprite_Create();
    int32_t plainIndex = Sprite_Create();
    CSprite* framed = Sprite_Data(framedIndex);
    CSequence* sequence = new CSequence();
    CSequenceBaseTrack* track = SequenceTrack_New(SEQUENCE_TRACK_SPRITE_FRAMES);
    // Four keys start at 0, 10, 20 and 30 and last 4 each. The start is ten times the key number
    // and the length is not 10, so a position worked out without the keys would come out wrong.
    for (int key = 0; key < 4; key++)
        SequenceTrack_AddKeyframe(track, float(key * 10), 4.0f, float(key));
    sequence->AddTrack(track);
    framed->m_sequence = sequence;
    // Registered as a root so that the garbage collector keeps the sequence while the sprite uses
    // it.
    GC_AddRoot(sequence);
    CLayerSpriteElement* element = ElementOf<CLayerSpriteElement>(m_sprite);

    // One call of layer_sprite_index: the element's sprite, the index passed in, then the
    // imageIndex and framePosition expected afterwards.
    struct Row {
        int32_t sprite;
        double index;
        float stored;
        float position;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The index is wrapped by the 4 keys, then its whole part picks a key and its fraction a point
    // within that key's length. 7.5 becomes 3.5, so 30 + 0.5 * 4 = 32; -0.5 also wraps to 3.5;
    // 1.25 gives 10 + 0.25 * 4 = 11. The sprite without a sequence keeps 7.5 unwrapped. Infinity
    // and NaN are stored as they are and leave the position alone.
    for (Row r : {Row{framedIndex, 7.5, 3.5f, 32.0f}, Row{framedIndex, -0.5, 3.5f, 32.0f},
                  Row{framedIndex, 1.25, 1.25f, 11.0f}, Row{plainIndex, 7.5, 7.5f, 99.0f},
                  // Wrapping a value just below 0 rounds up to the count: it reads as the first key.
                  Row{framedIndex, -1e-9, 0.0f, 0.0f},
                  Row{framedIndex, std::numeric_limits<double>::infinity(), INFINITY, 99.0f},
                  Row{framedIndex, double(nan), nan, 99.0f}}) {
        element->spriteIndex = r.sprite;
        // A marker outside the track, whose last key ends at 34. A row that expects 99 shows that
        // the position was not written.
        element->framePosition = 99.0f;
        Release(Call("layer_sprite_index", {V_Real(m_sprite), V_Real(r.index)}));
        // NaN never equals itself, so EXPECT_EQ would fail even on the right result.
        if (std::isnan(r.stored))
            EXPECT_TRUE(std::isnan(element->imageIndex));
        else
            EXPECT_EQ(element->imageIndex, r.stored) << r.index;
        EXPECT_EQ(element->framePosition, r.position) << r.index;
    }

    // Keys counted along a link beyond the own store: the last own key is read.
    CSequenceBaseTrack* longer = SequenceTrack_New(SEQUENCE_TRACK_SPRITE_FRAMES);
    for (int key = 0; key < 8; key++)
        SequenceTrack_AddKeyframe(longer, float(key * 10), 2.0f, float(key));
    // With the link the key count is 8, so 6.5 is no longer wrapped to 2.5. Key 6 does not exist
    // in the track's own four, so the last of them is used: 30 + 0.5 * 4 = 32.
    track->AddTag(TRACK_TAG_LINK, longer->id);
    element->spriteIndex = framedIndex;
    Release(Call("layer_sprite_index", {V_Real(m_sprite), V_Real(6.5)}));
    EXPECT_EQ(element->imageIndex, 6.5f);
    EXPECT_EQ(element->framePosition, 32.0f); // half of the 4th own key
    track->hasLink = false;
    Sprite_Init();
}

TEST_F(LayerElements, LayerActivation)
{
    CLayer* layer = CLayerManager::AddLayer(&m_room, 20, "crowd");
    // Each instance goes to the front of the layer, so adding a, b, c gives the order c, b, a.
    CInstance* a = OnLayer(layer);
    CInstance* b = OnLayer(layer);
    CInstance* c = OnLayer(layer);
    // The elements run c, b, a: the walk from the front stops at the first deactivated one.
    b->SetDeactivated(true);
    EXPECT_EQ(Real("instance_deactivate_layer", {V_String("crowd")}), 0);
    EXPECT_TRUE(c->m_instanceFlags & INSTANCE_FLAG_DEACTIVATED);
    EXPECT_FALSE(a->m_instanceFlags & INSTANCE_FLAG_DEACTIVATED);
    // Only c was queued. a is still active behind b, and deactivating b directly through
    // SetDeactivated adds nothing to the list.
    EXPECT_EQ(Run_PendingActivations.count, 1);
    EXPECT_EQ(Run_PendingActivations.items[0], c);
    // Again in the same step: it stops at the first element at once.
    Release(Call("instance_deactivate_layer", {V_String("crowd")}));
    EXPECT_EQ(Run_PendingActivations.count, 1);
    // Activating walks from the back: a is active, so nothing changes.
    Release(Call("instance_activate_layer", {V_String("crowd")}));
    EXPECT_EQ(Run_PendingActivations.count, 1);
    // Now the back element is deactivated too, so the walk passes through all three. They add
    // three entries to the one already there, which makes 4; c is in the list twice.
    a->SetDeactivated(true);
    Release(Call("instance_activate_layer", {V_String("crowd")}));
    EXPECT_FALSE(a->m_instanceFlags & INSTANCE_FLAG_DEACTIVATED);
    EXPECT_FALSE(b->m_instanceFlags & INSTANCE_FLAG_DEACTIVATED);
    EXPECT_FALSE(c->m_instanceFlags & INSTANCE_FLAG_DEACTIVATED);
    EXPECT_EQ(Run_PendingActivations.count, 4);
    // Emptied so that the count of 0 checked below proves the next calls queued nothing.
    PendingInstanceList_Clear(&Run_PendingActivations);

    // A layer of sprites and backgrounds, and a room that is not running: nothing.
    EXPECT_EQ(Real("instance_deactivate_layer", {V_String("assets")}), 0);
    int32_t index = Room_Add();
    // This layer has the same name as the one in the running room, whose instances are active
    // again. Had the name been resolved there, c would have been queued.
    CLayer* far = CLayerManager::AddLayer(Room_Data(index), 0, "crowd");
    Layer_SetTargetRoomIndex(index);
    EXPECT_EQ(Real("instance_deactivate_layer", {V_String("crowd")}), 0);
    EXPECT_EQ(Run_PendingActivations.count, 0);
    Layer_SetTargetRoomIndex(-1);
    (void)far;
    Room_Free();
    // The instances leave the layer before the fixture tears the room down.
    for (CInstance* i : {a, b, c})
        CLayerManager::RemoveInstance(&m_room, i);
}

TEST_F(LayerElements, TileElements)
{
    std::vector<LayerCase> cases;
    // With one argument an element of any kind counts, so the sprite gives 1. With a layer as
    // well, it must be a tile on that layer, and the same sprite gives 0.
    cases.push_back({"layer_tile_exists", {V_Real(m_sprite)}, 1});
    cases.push_back({"layer_tile_exists", {V_String("assets"), V_Real(m_sprite)}, 0});
    cases.push_back({"layer_tile_exists", {V_String("assets"), V_Real(m_tile)}, 1});
    cases.push_back({"layer_tile_exists", {V_Real(MISSING)}, 0});
    cases.push_back({"layer_tile_exists", {V_Real(1), V_Real(2), V_Real(3)}, 0,
                     "layer_tile_exists() - takes one or two parameters"});
    // Here an unknown layer prints the message and returns -1; the background and sprite versions
    // raise an error instead.
    cases.push_back({"layer_tile_create",
                     {V_String("gone"), V_Real(0), V_Real(0), V_Real(0), V_Real(0), V_Real(0), V_Real(0), V_Real(0)},
                     -1, nullptr, "layer_tile_create() - could not find specified layer in current room\n"});
    cases.push_back({"layer_tile_create", {V_String("assets")}, 0, "layer_tile_create() - wrong number of arguments"});
    cases.push_back({"layer_tile_get_blend", {V_Real(m_tile)}, 4294967295.0});
    cases.push_back({"layer_tile_get_visible", {V_Real(m_tile)}, 1});
    cases.push_back({"layer_tile_visible", {V_Real(m_tile), V_Real(0)}, -1});
    cases.push_back({"layer_tile_get_visible", {V_Real(m_tile)}, 0});
    // Visibility is a test against zero, not a rounding: 0.2 turns the tile visible.
    cases.push_back({"layer_tile_visible", {V_Real(m_tile), V_Real(0.2)}, -1});
    cases.push_back({"layer_tile_get_visible", {V_Real(m_tile)}, 1});
    // Hidden again first, so that the next getter can show that NaN counts as true.
    cases.push_back({"layer_tile_visible", {V_Real(m_tile), V_Real(0)}, -1});
    cases.push_back({"layer_tile_visible", {V_Real(m_tile), V_Real(std::nan(""))}, -1});
    cases.push_back({"layer_tile_get_visible", {V_Real(m_tile)}, 1});
    cases.push_back({"layer_tile_blend", {V_Real(m_tile), V_Real(16777215)}, -1});
    cases.push_back({"layer_tile_get_blend", {V_Real(m_tile)}, 16777215});
    // Blend is stored in 32 bits and read back unsigned, so -1 returns as 4294967295.
    cases.push_back({"layer_tile_blend", {V_Real(m_tile), V_Real(-1)}, -1});
    cases.push_back({"layer_tile_get_blend", {V_Real(m_tile)}, 4294967295.0});
    // Values without a 32-bit form have fixed results: NaN gives 0, 1e300 gives 0, and 1e19, just
    // past the 64-bit signed range, gives 4294967295.
    cases.push_back({"layer_tile_blend", {V_Real(m_tile), V_Real(std::nan(""))}, -1});
    cases.push_back({"layer_tile_get_blend", {V_Real(m_tile)}, 0});
    cases.push_back({"layer_tile_blend", {V_Real(m_tile), V_Real(1e300)}, -1});
    cases.push_back({"layer_tile_get_blend", {V_Real(m_tile)}, 0});
    cases.push_back({"layer_tile_blend", {V_Real(m_tile), V_Real(1e19)}, -1});
    cases.push_back({"layer_tile_get_blend", {V_Real(m_tile)}, 4294967295.0});
    cases.push_back({"layer_tile_get_x", {V_Real(m_tile)}, 1});
    cases.push_back({"layer_tile_get_sprite", {V_Real(m_tile)}, 4});
    cases.push_back({"layer_tile_get_xscale", {V_Real(m_sprite)}, 1});
    cases.push_back({"layer_tile_get_alpha", {V_Real(MISSING)}, 0});
    // For a missing tile the result is the plain number -1, not an array, so a caller has to check
    // the kind before indexing. The array form is checked after the table.
    cases.push_back({"layer_tile_get_region", {V_Real(MISSING)}, -1});
    // Some tile builtins put their name in quotes inside the message and others, such as
    // layer_tile_region, do not. The text is compared exactly.
    cases.push_back({"layer_tile_get_x", {}, 0, "\"layer_tile_get_x\"() - wrong number of arguments"});
    cases.push_back({"layer_tile_change", {V_Real(m_tile)}, 0, "\"layer_tile_change\"() - wrong number of arguments"});
    cases.push_back({"layer_tile_region", {V_Real(m_tile)}, 0, "layer_tile_region() - wrong number of arguments"});
    cases.push_back({"layer_tile_get_region", {}, 0, "layer_tile_get_region() - wrong number of arguments"});
    cases.push_back({"layer_tile_destroy", {}, 0, "layer_tile_destroy() - wrong number of arguments"});
    Check(cases);
    EXPECT_EQ(Reals("layer_tile_get_region", {V_Real(m_tile)}), (std::vector<double>{16, 32, 8, 8}));
    // A negative width is kept as it is, neither clamped nor flipped.
    Release(Call("layer_tile_region", {V_Real(m_tile), V_Real(1), V_Real(2), V_Real(-3), V_Real(4)}));
    EXPECT_EQ(Reals("layer_tile_get_region", {V_Real(m_tile)}), (std::vector<double>{1, 2, -3, 4}));
    Release(Call("layer_tile_destroy", {V_Real(m_tile)}));
    // The one-argument form accepts every kind of element, so 0 here means the id itself is gone.
    EXPECT_EQ(Real("layer_tile_exists", {V_Real(m_tile)}), 0);
}
