// The audio core over a test-made mixer context (a device without a thread) and a clock the test moves.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "audio/audio_emitter.h"
#include "audio/audio_group.h"
#include "audio/listener.h"
#include "audio/ogg_audio.h"
#include "audio/sound_hardware.h"
#include "core/memory_manager.h"
#include "core/thread.h"
#include "core/rvalue.h"
#include "data/ds_map.h"
#include "data/ds_native.h"
#include "support/mixer_fixture.h"
#include "data/async_post.h"
#include "net/net_setup.h"
#include "runner/async_pass.h"
#include "audio/audio_setup.h"

class AudioCoreTest : public MixerTest {
public:
    static inline int64_t s_now;
    static int64_t Now() { return s_now; }

    void SetUp() override
    {
        MixerTest::SetUp();
        s_now = 1000000;
        Mixer_SetTimeFunction(Now);
        Audio_SetSwitches(false, true);
        Audio_StartCore();
    }

    void TearDown() override
    {
        Audio_Quit();
        Audio_SetSwitches(false, false);
        AsyncQueue_FreeAll();
        DS_FreeAll();
        // The tick's stamps are the mixer's: later tests start sources from a clean clock.
        g_AudioTickTime.store(0);
        g_MixerLastBlockTime.store(0);
        MixerTest::TearDown();
    }

    // A sound-table entry over a mono 16-bit buffer of `frames` frames at 44100 Hz.
    int32_t AddSound(float gain = 1.0f, int32_t frames = 44100, int32_t group = 0)
    {
        SSoundEntry* e = SoundEntry_New();
        e->gain = gain;
        e->group = group;
        e->length = -1.0f;
        e->mixerBuffer = int32_t(Constant16(1000, frames, 44100));
        return AddEntry(e);
    }
    // A streamed entry (no mixer buffer): played through the stream manager.
    int32_t AddStreamed()
    {
        SSoundEntry* e = SoundEntry_New();
        e->compressedInMemory = true;
        return AddEntry(e);
    }
    int32_t AddEntry(SSoundEntry* e)
    {
        SoundTables& t = g_SoundTables;
        int32_t slot = t.sounds.count;
        SoundTable_Resize(&t.sounds, slot + 1);
        t.names = static_cast<char**>(
            MemoryManager::ReAlloc(t.names, sizeof(char*) * size_t(slot + 1), __FILE__, __LINE__, true));
        t.names[slot] = Audio_CopyText(("snd" + std::to_string(slot)).c_str());
        t.sounds.items[slot] = e;
        return slot;
    }

    // Ticks of `ms` each, the clock moving first.
    void Tick(int64_t ms = 16, int count = 1)
    {
        for (int i = 0; i < count; i++) {
            s_now += ms * 1000;
            Audio_Tick();
        }
    }

    SSoundInstance* Instance(int32_t id) { return Audio_FindInstance(id); }
    ALuint SourceOf(const SSoundInstance* instance) { return g_Audio.sources[instance->sourceIndex]; }
    MixSource* MixOf(const SSoundInstance* instance) { return Source(SourceOf(instance)); }
    float SourceF(const SSoundInstance* instance, ALenum param)
    {
        ALfloat v = -12345.0f;
        alGetSourcef(SourceOf(instance), param, &v);
        return v;
    }
    // The gain last set on the source (its AL_GAIN getter answers the gain the mixer applied).
    float Gain(const SSoundInstance* instance) { return MixOf(instance)->gain; }
    ALint SourceI(const SSoundInstance* instance, ALenum param)
    {
        ALint v = -12345;
        alGetSourcei(SourceOf(instance), param, &v);
        return v;
    }

    // A map entry's number (NaN when missing or not a number) or text ("<none>").
    static double MapReal(int32_t map, const char* key)
    {
        DsMapEntry* entry = MapEntry(map, key);
        return entry != nullptr && RValue_Kind(&entry->value) == VALUE_REAL ? entry->value.real : std::nan("");
    }
    static std::string MapText(int32_t map, const char* key)
    {
        DsMapEntry* entry = MapEntry(map, key);
        return entry != nullptr && RValue_Kind(&entry->value) == VALUE_STRING ? entry->value.str->text : "<none>";
    }
    static DsMapEntry* MapEntry(int32_t map, const char* key)
    {
        RValue k;
        RValue_InitString(&k, key);
        DsMapEntry* entry = DsMap_Get(map)->Find(&k);
        RValue_Release(&k);
        return entry;
    }

    // The main console's text while `action` runs.
    template <class Action> std::string Output(Action action)
    {
        testing::internal::CaptureStdout();
        action();
        return testing::internal::GetCapturedStdout();
    }
};
