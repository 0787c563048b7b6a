// The per-step layer update: scrolling, background and sprite indices, sequence-backed sprites,
// tilemap frames, and the deactivated instance element that stops the rest of its layer.
#include "draw/draw_setup.h"
#include "instance/room_entry.h"
#include "room/room_operations.h"
#include "running_room_fixture.h"

#include <cmath>

#include "anim/sequence.h"
#include "anim/sequence_track.h"
#include "os/timing.h"
#include "room/background.h"
#include "sprite/sprite_table.h"

namespace {

// The sprite has 4 frames and the timer runs at 60 per second; the expected wraps and per-second
// speeds follow from these two numbers.
class LayerStep : public RunningRoomTest {
protected:
    void SetUp() override
    {
        RunningRoomTest::SetUp();
        Sprite_Init();
        m_sprite = Sprite_Create();
        Sprite_Data(m_sprite)->m_frameCount = 4;
        FrameTimer_SetFPS(&g_GameTimer, 60);
        GameData_NewFormat = true;
        m_layer = CLayerManager::AddLayer(&m_room, 0, "main");
        g_RunRoom = &m_room;
    }
    void TearDown() override
    {
        Sprite_Free();
        // The timer is global: without this the rate of 60 would carry over into later suites.
        g_GameTimer = FrameTimer{};
        RunningRoomTest::TearDown();
    }
    CLayerBackground* AddBackground(float index, float speed, int32_t speedType)
    {
        auto* e = CLayerManager::NewBackgroundElement();
        e->background = static_cast<CLayerBackground*>(
            MemoryManager::Alloc(sizeof(CLayerBackground), __FILE__, __LINE__, true));
        e->background->spriteIndex = m_sprite;
        e->background->imageIndex = index;
        e->background->imageSpeed = speed;
        e->background->speedType = speedType;
        CLayerManager::AddElement(&m_room, m_layer, e, false);
        return e->background;
    }
    CLayerSpriteElement* AddSprite(int32_t sprite, float speed)
    {
        auto* e = CLayerManager::NewSpriteElement();
        e->spriteIndex = sprite;
        e->imageSpeed = speed;
        e->speedType = 1;
        // Playback starts forwards, so a ping-pong that turns round shows as -1.
        e->direction = 1;
        CLayerManager::AddElement(&m_room, m_layer, e, false);
        return e;
    }
    // A sequence-backed sprite: 8 frames at 10 per second, keys covering [0, 2) image 5, [2, 4) none,
    // [4, 6) image 6 and, stretched, from 6 on image 7.
    CSequence* GiveSequence(int32_t loopMode)
    {
        auto* sequence = new CSequence();
        // Made a root so that the garbage collector does not take the sequence while the sprite
        // points at it.
        GC_AddRoot(sequence);
        sequence->length = 8;
        sequence->loopMode = loopMode;
        CSequenceBaseTrack* track = SequenceTrack_New(TRACK_SPRITE_FRAMES);
        SequenceTrack_AddKeyframe(track, 0, 2, 5);
        SequenceTrack_AddKeyframe(track, 4, 2, 6);
        SequenceTrack_AddKeyframe(track, 6, 1, 7);
        // With its length of 1 the last key would cover only [6, 7). Stretched, it reaches the
        // sequence's end at 8, so position 7 and the end itself still show image 7.
        track->keyframes->keyframes[2]->stretch = true;
        sequence->AddTrack(track);
        CSprite* sprite = Sprite_Data(m_sprite);
        sprite->m_sequence = sequence;
        // An element's image speed multiplies this: at 0.1 one update moves the position by 1.
        sprite->m_playbackSpeed = 10;
        sprite->m_playbackSpeedType = 1;
        return sequence;
    }
    int32_t m_sprite = -1;
    CLayer* m_layer = nullptr;
};

} // namespace

TEST_F(LayerStep, LayersScrollOnlyInCameraMode)
{
    m_layer->hspeed = 2;
    m_layer->vspeed = -0.5f;
    Room_UpdateLayers(&m_room);
    Room_UpdateLayers(&m_room);
    EXPECT_EQ(m_layer->x, 4);
    EXPECT_EQ(m_layer->y, -1);
    // With the flag off, a third update leaves x at 4 instead of taking it to 6.
    GameData_NewFormat = false;
    Room_UpdateLayers(&m_room);
    EXPECT_EQ(m_layer->x, 4);
}

TEST_F(LayerStep, BackgroundIndicesAdvanceAndWrapOnce)
{
    struct Case {
        float index, speed;
        int32_t speedType;
        float expected;
    };
    // A wrap adds or takes off the 4 frames once: 3.5 + 1 = 4.5 becomes 0.5, 0.5 - 1 = -0.5
    // becomes 3.5, and 1 + 9 = 10 becomes 6, not 2. At 30 frames per second one update adds 30 /
    // 60 = 0.5.
    const Case cases[] = {
        {1, 1, 1, 2},    // frames per game frame
        {1, 30, 0, 1.5f}, // frames per second at 60 fps
        {3.5f, 1, 1, 0.5f},
        {0.5f, -1, 1, 3.5f},
        {1, 9, 1, 6},   // past twice the count: one wrap leaves it above
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index + c.speed);
        CLayerBackground* b = AddBackground(c.index, c.speed, c.speedType);
        Room_UpdateLayers(&m_room);
        EXPECT_FLOAT_EQ(b->imageIndex, c.expected);
        // Each case removes its element, so the next one is again alone on the layer and is the
        // one that first points to.
        CLayerManager::RemoveElement(&m_room, m_layer->first->id, false, false);
    }
}

TEST_F(LayerStep, ADeactivatedInstanceElementStopsTheRestOfItsLayer)
{
    CLayerSpriteElement* before = AddSprite(m_sprite, 1);
    CInstance* instance = RoomEntry_CreateInstanceOnLayer(&m_room, m_layer, m_object, 0, 0);
    instance->SetDeactivated(true);
    Room_ApplyActivation(&m_room);
    // After the instance's element, where an element moved in later can land.
    auto* after = CLayerManager::NewSpriteElement();
    after->id = 900000;
    after->spriteIndex = m_sprite;
    after->imageSpeed = 1;
    after->speedType = 1;
    CLayerManager::InsertElement(&m_room, m_layer, after, true);
    // The test proves something only if the instance's element lies between the two sprites.
    ASSERT_EQ(m_layer->first, before);
    ASSERT_EQ(static_cast<CLayerInstanceElement*>(before->next)->instance, instance);

    Room_UpdateLayers(&m_room);
    // The update walks from the first element on: the sprite ahead of the instance moves, then the
    // deactivated instance ends the walk and the sprite behind it stays at 0.
    EXPECT_EQ(before->imageIndex, 1);
    EXPECT_EQ(after->imageIndex, 0);
    // Clearing the flag is enough: Room_ApplyActivation is not called again, and the next update
    // gets past the instance.
    instance->SetDeactivated(false);
    Room_UpdateLayers(&m_room);
    EXPECT_EQ(after->imageIndex, 1);
}

TEST_F(LayerStep, SequenceSpritesTakeTheCoveringKeysFrame)
{
    struct Case {
        int32_t loopMode;
        float start, speed;
        float position, index, direction;
    };
    // Each update moves by speed x 10. From 5, a speed of 1 gives 15, cut to the length of 8; from
    // 7, a speed of 0.2 gives 9, which ends at 8, 1 or 7 depending on the loop mode.
    const Case cases[] = {
        {SEQUENCE_LOOP_ONCE, 0, 0.1f, 1, 5, 1},      // 0.1 x 10 frames per second
        {SEQUENCE_LOOP_ONCE, 2, 0.1f, 3, -1, 1},     // between keys
        {SEQUENCE_LOOP_ONCE, 7, 0.2f, 8, 7, 1},      // the stretched key ends with the sequence
        {SEQUENCE_LOOP_ONCE, 5, 1, 8, 7, 1},         // clamped at the end
        {SEQUENCE_LOOP_REPEAT, 7, 0.2f, 1, 5, 1},    // 9 wraps to 1
        {SEQUENCE_LOOP_PINGPONG, 7, 0.2f, 7, 7, -1}, // 9 reflects to 7 and turns round
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start * 100 + c.loopMode);
        GiveSequence(c.loopMode);
        CLayerSpriteElement* e = AddSprite(m_sprite, c.speed);
        e->framePosition = c.start;
        Room_UpdateLayers(&m_room);
        EXPECT_FLOAT_EQ(e->framePosition, c.position);
        // The image index is taken from the key that covers the new position and does not count up
        // by itself; -1 means no key covers it.
        EXPECT_EQ(e->imageIndex, c.index);
        EXPECT_EQ(e->direction, c.direction);
        CLayerManager::RemoveElement(&m_room, e->id, false, false);
    }
}

TEST_F(LayerStep, TilemapFramesAdvanceByTheTilesetsFrameTime)
{
    CBackground tileset{};
    tileset.framesPerTile = 4;
    tileset.frameTime = 250000;
    float frame = 0;
    // A frame time of 250000 microseconds is 4 frames per second, so at 60 fps each step adds 1/15
    // and 15 steps add 1.
    for (int step = 0; step < 15; step++)
        frame = Room_TilemapFrame(frame, &tileset, 60);
    EXPECT_NEAR(frame, 1.0f, 1e-5f);
    // 3.95 + 1/15 is about 4.017; taking off the 4 frames leaves about 0.017.
    EXPECT_NEAR(Room_TilemapFrame(3.95f, &tileset, 60), 3.95f + 1 / 15.0f - 4, 1e-5f);

    // Nothing to divide by: the frame stays as it was rather than going infinite or NaN.
    struct Case {
        int32_t frames;
        int64_t time;
        double fps;
    };
    for (Case c : {Case{4, 0, 60}, Case{0, 250000, 60}, Case{4, 250000, 0}, Case{-1, 250000, 60}}) {
        tileset.framesPerTile = c.frames;
        tileset.frameTime = c.time;
        float result = Room_TilemapFrame(2.0f, &tileset, c.fps);
        EXPECT_EQ(result, 2.0f);
    }
    EXPECT_EQ(Room_TilemapFrame(2.0f, nullptr, 60), 2.0f);
}
