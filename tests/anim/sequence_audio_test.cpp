// Audio tracks of playing sequences: an emitter per channel, the active key's sound played on it from
// the head's offset with the node's gain and place, kept while the head moves on, restarted at the same
// offset while it stands and when it turns back, stopped outside the key, and paused with the instance once.
#include "support/audio_core_fixture.h"

#include "anim/anim_setup.h"
#include "anim/sequence.h"
#include "anim/sequence_eval.h"
#include "anim/sequence_manager.h"
#include "anim/sequence_track.h"
#include "os/timing.h"
#include "room/layer_manager.h"
#include "room_record/layer.h"
#include "room_record/room.h"
#include "support/scoped_room.h"

namespace {

class SequenceAudio : public AudioCoreTest {
protected:
    void SetUp() override
    {
        AudioCoreTest::SetUp();
        CLayerManager::InitPools();
        FrameTimer_SetFPS(&g_GameTimer, 60.0);
    }
    void TearDown() override
    {
        CLayerManager::CleanRoomLayers(&m_room);
        SequenceManager_FreeAll();
        AudioCoreTest::TearDown();
    }
    ScopedRoom m_room;
};

TEST_F(SequenceAudio, TheActiveKeyPlaysOnItsChannelsEmitter)
{
    int32_t snd = AddSound(1.0f, 44100 * 4);
    auto* sequence = new CSequence();
    sequence->length = 60.0f;
    sequence->playbackSpeedType = 1;
    sequence->playbackSpeed = 1.0f;
    sequence->volume = 0.5f;
    SequenceManager_SetSequence(0, sequence);
    CSequenceBaseTrack* track = SequenceTrack_New(TRACK_AUDIO);
    SequenceTrack_AddKeyframe(track, 10.0f, 10.0f, float(snd));
    sequence->AddTrack(track);
    CLayer* layer = CLayerManager::AddLayer(&m_room, 0, "Sequences");
    CLayerSequenceElement* e = CLayerManager::NewSequenceElement();
    e->sequenceIndex = 0;
    e->speedScale = 1.0f;
    e->xscale = e->yscale = e->alpha = 1.0f;
    e->blend = 0xFFFFFF;
    e->x = 30.0f;
    e->y = 40.0f;
    int32_t emitters = Audio_EmitterCount();
    CLayerManager::AddElement(&m_room, layer, e, true);
    CSequenceInstance* instance = SequenceManager_GetInstance(e->instanceIndex);
    SequenceManager_Update(&m_room);
    EXPECT_EQ(Audio_EmitterCount(), emitters + 1);
    TrackEvalNode* node = instance->activeTracks;
    EXPECT_EQ(node->soundInstance, -1);

    // Standing inside the key: played from the head's offset, looping, with the node's values.
    instance->headPosition = 12.0f;
    instance->speedScale = 0.5f;
    SequenceManager_Update(&m_room); // the head moves to 12.5
    int32_t sound = node->soundInstance;
    ASSERT_NE(sound, -1);
    EXPECT_TRUE(Audio_IsPlaying(sound));
    EXPECT_NEAR(Audio_GetTrackPos(sound), 2.5f / 0.5f, 0.01f);
    EXPECT_FLOAT_EQ(Audio_EmitterGetGain(node->emitter), 0.5f);
    float x, y, z;
    Audio_EmitterGetPosition(node->emitter, &x, &y, &z);
    EXPECT_EQ(x, 30.0f);
    EXPECT_EQ(y, 40.0f);
    // Moving on in the start direction keeps it.
    SequenceManager_Update(&m_room); // 13
    EXPECT_EQ(node->soundInstance, sound);
    // A head that stands restarts it at the same offset on every update.
    instance->speedScale = 0.0f;
    for (int32_t update = 0; update < 2; update++) {
        SCOPED_TRACE(update);
        SequenceManager_Update(&m_room);
        EXPECT_NE(node->soundInstance, sound);
        EXPECT_NE(node->soundInstance, -1);
        EXPECT_FALSE(Audio_IsPlaying(sound));
        EXPECT_NEAR(Audio_GetTrackPos(node->soundInstance), 3.0f, 0.01f); // speed scale 0: offset in frames
        sound = node->soundInstance;
    }
    // Pausing twice pauses the sound once; playing resumes it.
    instance->Pause();
    instance->Pause();
    EXPECT_TRUE(Audio_IsPaused(sound));
    instance->Play();
    EXPECT_FALSE(Audio_IsPaused(sound));
    // Moving against the start direction restarts it.
    instance->speedScale = -1.0f;
    SequenceManager_Update(&m_room);
    EXPECT_NE(node->soundInstance, sound);
    EXPECT_NE(node->soundInstance, -1);
    // Past the key the sound stops.
    int32_t restarted = node->soundInstance;
    instance->headPosition = 25.0f;
    SequenceManager_Update(&m_room);
    EXPECT_EQ(node->soundInstance, -1);
    EXPECT_FALSE(Audio_IsPlaying(restarted));
}

} // namespace
