// A running room with one sequence element whose sequence instance the tests play step by step, and
// builders for tracks, keys and parameter sub-tracks.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "anim/sequence.h"
#include "anim/sequence_eval.h"
#include "anim/sequence_manager.h"
#include "anim/sequence_track.h"
#include "draw/draw_setup.h"
#include "os/timing.h"
#include "room/layer_manager.h"
#include "room_record/layer.h"
#include "support/room_fixture.h"
#include "support/gc_test_roots.h"
#include "sprite/sprite_table.h"
#include "anim/anim_setup.h"

struct PlaybackKey {
    float frame, length;
    int32_t value = -1; // the asset index of channel 0
    bool stretch = false;
};

// A track of the kind with keys naming assets through channel 0.
inline CSequenceBaseTrack* PlaybackTrack(int32_t type, std::initializer_list<PlaybackKey> keys = {})
{
    CSequenceBaseTrack* track = Keep(SequenceTrack_New(type));
    for (const PlaybackKey& k : keys) {
        SequenceTrack_AddKeyframe(track, k.frame, k.length, float(k.value));
        for (int32_t i = 0; i < track->keyframes->count; i++)
            if (track->keyframes->keyframes[i]->frame == k.frame)
                track->keyframes->keyframes[i]->stretch = k.stretch;
    }
    return track;
}

// A real parameter sub-track of the parameter number holding the channel values from frame 0 on.
inline CSequenceBaseTrack* ParameterTrack(CSequenceBaseTrack* parent, int32_t parameter, std::vector<float> values)
{
    CSequenceBaseTrack* track = Keep(SequenceTrack_New(TRACK_REAL));
    track->subType = parameter;
    ChannelMap map{};
    for (size_t c = 0; c < values.size(); c++) {
        auto* data = Keep(new CTrackKeyBase(TRACK_REAL));
        data->channel = int32_t(c);
        data->value = values[c];
        ChannelMap_Insert(&map, int32_t(c), data);
    }
    track->keyframes->AddKeyframe(0.0f, 1.0f, true, false, &map);
    parent->AddTrack(track);
    return track;
}

class SequencePlaybackFixture : public RoomFixture {
protected:
    void SetUp() override
    {
        RoomFixture::SetUp();
        CLayerManager::InitPools();
        FrameTimer_SetFPS(&g_GameTimer, 60.0);
        m_sequence = Keep(new CSequence()); // held by the test until the manager's table roots it
        m_sequence->length = 60.0f;
        m_sequence->playbackSpeed = 30.0f;
        m_sequence->playbackSpeedType = 0;
        SequenceManager_SetSequence(0, m_sequence);
        m_layer = CLayerManager::AddLayer(&m_room, 0, "Sequences");
    }
    void TearDown() override
    {
        CLayerManager::CleanRoomLayers(&m_room);
        SequenceManager_FreeAll();
        Sprite_Init();
        RoomFixture::TearDown();
    }

    // Puts an element playing the sequence of that index on the layer; its instance.
    CSequenceInstance* Play(int32_t sequenceIndex = 0, float head = 0.0f)
    {
        m_element = CLayerManager::NewSequenceElement();
        m_element->sequenceIndex = sequenceIndex;
        m_element->headPosition = head;
        m_element->speedScale = 1.0f;
        m_element->xscale = m_element->yscale = 1.0f;
        m_element->alpha = 1.0f;
        m_element->blend = 0xFFFFFF;
        CLayerManager::AddElement(&m_room, m_layer, m_element, true);
        return SequenceManager_GetInstance(m_element->instanceIndex);
    }
    void Update(int32_t steps = 1)
    {
        for (int32_t i = 0; i < steps; i++)
            SequenceManager_Update(&m_room);
    }
    int32_t Sprite(int32_t xorigin, int32_t yorigin, int32_t frames = 1)
    {
        int32_t index = Sprite_Create();
        CSprite* sprite = Sprite_Data(index);
        sprite->m_xOrigin = xorigin;
        sprite->m_yOrigin = yorigin;
        sprite->m_frameCount = frames;
        return index;
    }

    GCTestRootContainer m_roots; // made before SetUp, gone after TearDown
    CSequence* m_sequence = nullptr;
    CLayer* m_layer = nullptr;
    CLayerSequenceElement* m_element = nullptr;
};
