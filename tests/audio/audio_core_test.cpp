// The audio core over a test-made context: ids, playing with priorities, stopping, pausing, gains,
// pitch, length, track position and channel counts.
#include "support/audio_core_fixture.h"
#include "audio/audio_debug.h"
#include "runner/frame_tick.h"
#include "runner/startup.h"
#include "audio/audio_setup.h"

namespace {

// Fills the buffer sound, queue and stream tables and leaves the plain sound table to the caller.
// The queue entry carries isQueue, and stream 1 is marked destroyed, so its slot is filled but a
// lookup must treat it as empty.
void FillQueueAndStreams()
{
    SoundTable_Resize(&g_SoundTables.bufferSounds, 2);
    g_SoundTables.bufferSounds.items[0] = SoundEntry_New();
    g_SoundTables.bufferSounds.items[1] = SoundEntry_New();
    SoundTable_Resize(&g_SoundTables.queues, 1);
    g_SoundTables.queues.items[0] = SoundEntry_New();
    g_SoundTables.queues.items[0]->isQueue = true;
    SoundTable_Resize(&g_SoundTables.streams, 2);
    g_SoundTables.streams.items[0] = SoundEntry_New();
    g_SoundTables.streams.items[1] = SoundEntry_New();
    g_SoundTables.streams.items[1]->destroyed = true;
}

} // namespace

TEST_F(AudioCoreTest, IdsResolveThroughTheFourTables)
{
    AddSound();
    AddSound();
    FillQueueAndStreams();
    const SoundTables& t = g_SoundTables;
    struct Case {
        int32_t id;
        SSoundEntry* entry;
    };
    // Each table owns a block of 100000 ids, and the index is what remains after the block's base:
    // 100001 is bufferSounds item 1, 300000 is streams item 0. The rows include the first id past
    // the end of each table, where a wrong bounds check would show. Ids from 400000 up belong to
    // instances, so no entry answers for them.
    const Case cases[] = {
        {0, t.sounds.items[0]},         {1, t.sounds.items[1]},        {2, nullptr},       {99999, nullptr},
        {100000, t.bufferSounds.items[0]}, {100001, t.bufferSounds.items[1]}, {100002, nullptr},
        {200000, t.queues.items[0]},    {200001, nullptr},             {300000, t.streams.items[0]},
        {300001, nullptr},  // destroyed
        {300002, nullptr},  {399999, nullptr}, {400000, nullptr}, {400001, nullptr}, {-1, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Audio_GetSound(c.id), c.entry) << c.id;

    // Every queue and stream id exists, filled or not; buffer sounds never do.
    EXPECT_TRUE(Audio_Exists(250000));
    EXPECT_TRUE(Audio_Exists(399999));
    // bufferSounds item 0 is filled at this point and Audio_GetSound finds it, yet the id does not
    // count as existing.
    EXPECT_FALSE(Audio_Exists(100000));
    EXPECT_TRUE(Audio_Exists(1));
    EXPECT_FALSE(Audio_Exists(2));
    EXPECT_FALSE(Audio_Exists(-1));
    EXPECT_FALSE(Audio_Exists(400000));
}

// Instance ids come from a counter that goes up by one with each play here, so an id kept after
// its sound stopped cannot match a later play that reuses the record.
TEST_F(AudioCoreTest, InstanceIdsNeverRepeatAndAStoppedOneFindsNothing)
{
    int32_t snd = AddSound();
    int32_t first = Audio_PlaySound(snd, 0, 1.0f);
    EXPECT_GT(first, 400000);
    EXPECT_TRUE(Audio_Exists(first));
    int32_t second = Audio_PlaySound(snd, 0, 1.0f);
    EXPECT_EQ(second, first + 1);
    // Changing the channel count drops the instances but must not restart the counter, or an id
    // held from before could name a new sound.
    Audio_SetChannelCount(8);
    int32_t third = Audio_PlaySound(snd, 0, 1.0f);
    EXPECT_EQ(third, second + 1);
    Audio_StopSound(third);
    EXPECT_EQ(Audio_FindInstance(third), nullptr);
    EXPECT_FALSE(Audio_Exists(third));
    // Two ticks complete the fading stop and free the record. The next play may then get that same
    // record, and the old id must still find nothing.
    Tick(16, 2);
    int32_t fourth = Audio_PlaySound(snd, 0, 1.0f);
    EXPECT_EQ(fourth, third + 1);
    EXPECT_EQ(Audio_FindInstance(third), nullptr);
    EXPECT_NE(Audio_FindInstance(fourth), nullptr);
}

// A play takes gain and pitch from the sound entry, and looping and priority from its arguments (1
// and 2.0 here).
TEST_F(AudioCoreTest, APlayConfiguresItsSource)
{
    int32_t snd = AddSound(0.5f);
    g_SoundTables.sounds.items[snd]->pitch = 1.5f;
    std::string out;
    int32_t id = 0;
    // Output runs the call and returns what it printed, so an empty string means the play raised
    // no message.
    out = Output([&] { id = Audio_PlaySound(snd, 1, 2.0f); });
    EXPECT_EQ(out, "");
    SSoundInstance* instance = Instance(id);
    ASSERT_NE(instance, nullptr);
    EXPECT_FLOAT_EQ(SourceF(instance, AL_MAX_DISTANCE), 100000.0f);
    EXPECT_FLOAT_EQ(Gain(instance), 0.5f);
    EXPECT_FLOAT_EQ(SourceF(instance, AL_PITCH), 1.5f);
    // A listener-relative source at position zero without velocity sounds the same wherever the
    // listener moves. A source used before for a positional play needs all of these values set
    // again.
    EXPECT_EQ(SourceI(instance, AL_SOURCE_RELATIVE), AL_TRUE);
    EXPECT_EQ(SourceI(instance, AL_LOOPING), AL_TRUE);
    EXPECT_EQ(SourceI(instance, AL_SOURCE_STATE), AL_PLAYING);
    EXPECT_EQ(SourceI(instance, AL_BUFFER), g_SoundTables.sounds.items[snd]->mixerBuffer);
    MixSource* s = MixOf(instance);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(s->position[i], 0.0f);
        EXPECT_EQ(s->velocity[i], 0.0f);
    }
    EXPECT_TRUE(instance->loop);
    EXPECT_FLOAT_EQ(instance->priority, 2.0f);
    EXPECT_TRUE(Audio_IsPlaying(id));
    // The same query accepts an instance id or a sound id; for a sound it answers for the
    // instances of that sound.
    EXPECT_TRUE(Audio_IsPlaying(snd));
    EXPECT_STREQ(Audio_GetName(id), "snd0");
}

TEST_F(AudioCoreTest, AFullTableAtEqualPriorityRefusesSilently)
{
    int32_t snd = AddSound();
    for (int i = 0; i < 128; i++)
        ASSERT_GT(Audio_PlaySound(snd, 1, 0.0f), 400000) << i;
    EXPECT_EQ(g_Audio.instanceCount, 128);
    int32_t result = 0;
    // A voice is only given up to a play of strictly higher priority. Here 0.0 meets 0.0, so play
    // 129 gets -1, and no message is printed because a full table is an ordinary outcome.
    EXPECT_EQ(Output([&] { result = Audio_PlaySound(snd, 1, 0.0f); }), "");
    EXPECT_EQ(result, -1);
}

TEST_F(AudioCoreTest, AFullTableGivesUpTheLowestPriorityFirstAndTheLowerIndexOnTies)
{
    int32_t snd = AddSound();
    std::vector<int32_t> ids;
    for (int i = 0; i < 128; i++) {
        // Record 40 gets 2.0, records 70 and 90 get 1.0 and the rest 5.0. Plays at 3.0 then take
        // 70, 90 and 40 in that order: lowest priority first, lower index between equals.
        float priority = i == 40 ? 2.0f : (i == 70 || i == 90) ? 1.0f : 5.0f;
        ids.push_back(Audio_PlaySound(snd, 1, priority));
    }
    int32_t taken = Audio_PlaySound(snd, 1, 3.0f);
    ASSERT_GT(taken, 0);
    // The table was filled in order, so the loop index of a play is also its source index.
    EXPECT_EQ(Instance(taken)->sourceIndex, 70);
    EXPECT_EQ(Instance(ids[70]), nullptr);
    EXPECT_NE(Instance(ids[90]), nullptr);
    taken = Audio_PlaySound(snd, 1, 3.0f);
    EXPECT_EQ(Instance(taken)->sourceIndex, 90);
    taken = Audio_PlaySound(snd, 1, 3.0f);
    EXPECT_EQ(Instance(taken)->sourceIndex, 40);
    // What is left are voices at 5.0 and the three just placed at 3.0. None is below 3.0, so the
    // play is refused.
    EXPECT_EQ(Audio_PlaySound(snd, 1, 3.0f), -1);
}

TEST_F(AudioCoreTest, AnUncompressedSoundNeverTakesAStreamedVoice)
{
    int32_t snd = AddSound();
    int32_t streamed = AddStreamed();
    std::vector<int32_t> ids;
    // Voice 10 is the only streamed one and has the lowest priority, 0.0, so by priority alone it
    // would be the one to go.
    for (int i = 0; i < 128; i++)
        ids.push_back(i == 10 ? Audio_PlaySound(streamed, 1, 0.0f) : Audio_PlaySound(snd, 1, 5.0f));
    ASSERT_TRUE(Instance(ids[10])->streamed);
    // The uncompressed play at 3.0 must pass over voice 10, and the others at 5.0 outrank it. The
    // streamed play that follows with the same priority may take voice 10.
    EXPECT_EQ(Audio_PlaySound(snd, 1, 3.0f), -1);
    int32_t taken = Audio_PlaySound(streamed, 1, 3.0f);
    ASSERT_GT(taken, 0);
    EXPECT_EQ(Instance(taken)->sourceIndex, 10);
}

TEST_F(AudioCoreTest, MissingSoundsAndUnloadedGroupsAreRefusedWithTheirMessages)
{
    AudioGroup_CreateAll(3);
    // Group 2 has been created but not loaded, so the entry exists while its audio does not. That
    // separates this refusal from the one for a missing id.
    int32_t snd = AddSound(1.0f, 100, 2);
    // Starts at 1 so that the 0 checked below must come from the call.
    int32_t result = 1;
    EXPECT_EQ(Output([&] { result = Audio_PlaySound(55, 0, 1.0f); }), "Error: no sound exists for soundid 55\n");
    EXPECT_EQ(result, 0);
    // An unloaded group gives -1 where a missing sound gives 0; callers of the plain play can tell
    // the two apart.
    EXPECT_EQ(Output([&] { result = Audio_PlaySound(snd, 0, 1.0f); }), "snd0: Audio Group 2 is not loaded\n");
    EXPECT_EQ(result, -1);
    // The positional plays answer 0 for both.
    int32_t e = Audio_EmitterCreate();
    EXPECT_EQ(Output([&] { result = Audio_PlaySoundOn(e, snd, 0, 1.0f); }), "snd0: Audio Group 2 is not loaded\n");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Output([&] { result = Audio_PlaySoundAt(77, 0, 0, 0, 0, 1, 2, 1, 1.0f); }),
              "Error: no sound exists for soundid 77\n");
    EXPECT_EQ(result, 0);
    // Each refusal happens before a record is claimed, so no failed play leaves a voice in use.
    EXPECT_EQ(g_Audio.instanceCount, 0);
}

TEST_F(AudioCoreTest, AnAssetsTrackPositionIsTheStartOfLaterPlays)
{
    int32_t snd = AddSound(1.0f, 44100);  // 1 s
    // With no instance to move, the position is stored in the entry as startOffset. Only positions
    // below the length are accepted, so a later play cannot start beyond the end of its data.
    Audio_SetTrackPos(snd, 0.25f);
    EXPECT_FLOAT_EQ(g_SoundTables.sounds.items[snd]->startOffset, 0.25f);
    EXPECT_FLOAT_EQ(Audio_GetTrackPos(snd), 0.25f);
    Audio_SetTrackPos(snd, 1.0f);   // at the length: ignored
    Audio_SetTrackPos(snd, 3.0f);   // past it: ignored
    EXPECT_FLOAT_EQ(Audio_GetTrackPos(snd), 0.25f);
    Audio_PlaySound(snd, 0, 1.0f);
    // Playing does not use the offset up: the next play would start at 0.25 s again.
    EXPECT_FLOAT_EQ(g_SoundTables.sounds.items[snd]->startOffset, 0.25f);
    Audio_SetTrackPos(snd, -2.0f);  // clamped to 0
    EXPECT_FLOAT_EQ(Audio_GetTrackPos(snd), 0.0f);
}

// A soft stop sets the gain to zero first and leaves the source running until the second tick, so
// the sound is silent before it is cut. The instance id stops answering at once, while the record
// stays in use until the fade is over.
TEST_F(AudioCoreTest, StoppingAnInstanceSilencesItAtOnceAndFreesItOnTheSecondTick)
{
    int32_t snd = AddSound();
    int32_t id = Audio_PlaySound(snd, 1, 1.0f);
    SSoundInstance* instance = Instance(id);
    Audio_StopSound(id);
    EXPECT_FLOAT_EQ(Gain(instance), 0.0f);
    EXPECT_FALSE(Audio_IsPlaying(id));
    // The counter runs 1 at the stop, 2 after the first tick, and the second tick ends the
    // instance and puts it back to 0.
    EXPECT_EQ(instance->stopCounter, 1);
    // The very low priority makes a fading voice the first one to be taken when a new play needs a
    // record.
    EXPECT_FLOAT_EQ(instance->priority, -1.0e9f);
    EXPECT_EQ(SourceI(instance, AL_SOURCE_STATE), AL_PLAYING);
    Tick();
    EXPECT_TRUE(instance->playing);
    EXPECT_EQ(SourceI(instance, AL_SOURCE_STATE), AL_PLAYING);
    Tick();
    EXPECT_FALSE(instance->playing);
    EXPECT_EQ(instance->stopCounter, 0);
    EXPECT_EQ(SourceI(instance, AL_SOURCE_STATE), AL_STOPPED);
    // The buffer is detached along with the stop, so an ended source holds no reference to the
    // sound's data.
    EXPECT_EQ(SourceI(instance, AL_BUFFER), 0);
}

TEST_F(AudioCoreTest, StoppingBySoundOrAllFadesEveryInstance)
{
    int32_t a = AddSound();
    int32_t b = AddSound();
    SSoundInstance* a1 = Instance(Audio_PlaySound(a, 1, 1.0f));
    SSoundInstance* a2 = Instance(Audio_PlaySound(a, 1, 1.0f));
    SSoundInstance* b1 = Instance(Audio_PlaySound(b, 1, 1.0f));
    Audio_StopSound(a);
    EXPECT_EQ(a1->stopCounter, 1);
    EXPECT_EQ(a2->stopCounter, 1);
    EXPECT_EQ(b1->stopCounter, 0);
    // Both records of the sound still have their playing flag set; the query leaves out instances
    // that are being stopped.
    EXPECT_FALSE(Audio_IsPlaying(a));
    EXPECT_TRUE(Audio_IsPlaying(b));
    // The argument chooses the kind of stop: false starts the same fade as Audio_StopSound, true
    // ends the instances without waiting for a tick.
    Audio_StopAll(false);
    EXPECT_EQ(b1->stopCounter, 1);
    EXPECT_FLOAT_EQ(Gain(b1), 0.0f);
    EXPECT_TRUE(b1->playing);
    Tick(16, 2);
    EXPECT_FALSE(a1->playing || a2->playing || b1->playing);
    // A hard stop takes the buffer off at once.
    SSoundInstance* c = Instance(Audio_PlaySound(a, 1, 1.0f));
    Audio_StopAll(true);
    EXPECT_FALSE(c->playing);
    EXPECT_EQ(SourceI(c, AL_BUFFER), 0);
    EXPECT_EQ(SourceI(c, AL_SOURCE_STATE), AL_STOPPED);
}

TEST_F(AudioCoreTest, AStopCounterFoundAtThreeOrMoreGoesBackToZero)
{
    int32_t snd = AddSound();
    SSoundInstance* instance = Instance(Audio_PlaySound(snd, 1, 1.0f));
    // Written by hand, since a normal stop ends at the second tick. The tick resets such a counter
    // and lets the instance play on instead of ending it.
    instance->stopCounter = 3;
    Tick();
    EXPECT_EQ(instance->stopCounter, 0);
    EXPECT_TRUE(instance->playing);
}

TEST_F(AudioCoreTest, PauseAndResumeByInstanceBySoundAndForAll)
{
    int32_t a = AddSound();
    int32_t b = AddSound();
    int32_t a1 = Audio_PlaySound(a, 1, 1.0f);
    int32_t a2 = Audio_PlaySound(a, 1, 1.0f);
    int32_t b1 = Audio_PlaySound(b, 1, 1.0f);
    Audio_PauseSound(a1);
    EXPECT_TRUE(Audio_IsPaused(a1));
    EXPECT_FALSE(Audio_IsPaused(a2));
    // A sound id counts as paused as soon as one of its instances is, even though a2 is still
    // running.
    EXPECT_TRUE(Audio_IsPaused(a));
    EXPECT_TRUE(Audio_IsPlaying(a1));  // a paused instance still plays
    Audio_ResumeSound(a1);
    EXPECT_FALSE(Audio_IsPaused(a1));
    Audio_PauseSound(a);
    EXPECT_TRUE(Audio_IsPaused(a1) && Audio_IsPaused(a2));
    EXPECT_FALSE(Audio_IsPaused(b1));
    Audio_ResumeSound(a);
    EXPECT_FALSE(Audio_IsPaused(a));
    Audio_PauseAll();
    EXPECT_TRUE(Audio_IsPaused(a1) && Audio_IsPaused(a2) && Audio_IsPaused(b1));
    Audio_ResumeAll();
    EXPECT_FALSE(Audio_IsPaused(a1) || Audio_IsPaused(a2) || Audio_IsPaused(b1));
    // Resuming must restart the mixer source too, not just clear the paused answer.
    EXPECT_EQ(SourceI(Instance(b1), AL_SOURCE_STATE), AL_PLAYING);
}

// These queries take a record pointer instead of an id, so they must cope with a null pointer, a
// record whose instance has ended and a record whose sound no longer resolves.
TEST_F(AudioCoreTest, TheInstanceQueriesAnswerForTheRecordTheyAreGiven)
{
    int32_t snd = AddSound();
    SSoundInstance* paused = Instance(Audio_PlaySound(snd, 1, 1.0f));
    SSoundInstance* playing = Instance(Audio_PlaySound(snd, 1, 1.0f));
    SSoundInstance* streamed = Instance(Audio_PlaySound(AddStreamed(), 1, 1.0f));
    SSoundInstance* ended = Instance(Audio_PlaySound(snd, 1, 1.0f));
    ASSERT_TRUE(paused && playing && streamed && ended);
    Audio_PauseInstance(paused);
    Audio_PauseInstance(ended);
    // The source state alone would still say paused, so the answer has to depend on the playing
    // flag as well.
    ended->playing = false;   // its record ended; the source still holds its paused state
    ASSERT_EQ(SourceI(ended, AL_SOURCE_STATE), AL_PAUSED);
    // A copy of a playing record that differs only in its sound id, so the entry lookup is the one
    // thing that can fail for it.
    SSoundInstance orphan = *playing;
    orphan.soundId = 77;   // no entry behind it

    struct Row {
        const char* name;
        const SSoundInstance* record;
        bool paused;
        bool streamed;
    };
    const Row rows[] = {
        {"none", nullptr, false, false},
        {"paused", paused, true, false},
        {"playing", playing, false, false},
        {"streamed", streamed, false, true},
        {"ended while paused", ended, false, false},
        {"no entry", &orphan, false, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Audio_IsInstancePaused(row.record), row.paused) << row.name;
        EXPECT_EQ(Audio_IsStreamed(row.record), row.streamed) << row.name;
    }
    // Only the no-audio switch hides a stream; unavailable audio does not.
    Audio_SetSwitches(false, false);
    EXPECT_TRUE(Audio_IsStreamed(streamed));
    EXPECT_TRUE(Audio_IsInstancePaused(paused));
    // The first argument is the no-audio switch and the second says whether audio is available.
    // The pause query ignores both.
    Audio_SetSwitches(true, true);
    EXPECT_FALSE(Audio_IsStreamed(streamed));
    EXPECT_TRUE(Audio_IsInstancePaused(paused));
    Audio_SetSwitches(false, true);
    // Puts the flag back so the record agrees with its paused source again.
    ended->playing = true;
}

TEST_F(AudioCoreTest, ASoundGainRampsOverItsTime)
{
    int32_t snd = AddSound(1.0f);
    SSoundInstance* instance = Instance(Audio_PlaySound(snd, 1, 1.0f));
    Audio_SoundGain(snd, 0.5f, 1000);
    // Two ticks of 125 ms make 250 of the 1000 ms, a quarter of the way from 1.0 to 0.5: 1.0 - 0.5
    // * 0.25 = 0.875.
    Tick(125, 2);
    EXPECT_FLOAT_EQ(Audio_GetSoundGain(snd), 0.875f);
    EXPECT_FLOAT_EQ(Gain(instance), 0.875f);
    Tick(125, 6);   // exactly at the end: the ramp still runs
    EXPECT_FLOAT_EQ(Audio_GetSoundGain(snd), 0.5f);
    // A ramp ends only once the time has passed its end, so one more millisecond is needed. A
    // rampEndTime of 0 means no ramp is running.
    Tick(1);
    EXPECT_FLOAT_EQ(Gain(instance), 0.5f);
    EXPECT_EQ(g_SoundTables.sounds.items[snd]->rampEndTime, 0);
}

TEST_F(AudioCoreTest, AGainOfZeroTimeEndsARampAtOnceEvenAtTheSameGain)
{
    int32_t snd = AddSound(1.0f);
    SSoundInstance* instance = Instance(Audio_PlaySound(snd, 1, 1.0f));
    // The first pass asks for the gain the ramp is heading to, the second for the gain it started
    // from. Skipping the call because either value looks unchanged would leave the ramp running.
    for (float target : {0.5f, 0.25f}) {
        Audio_SoundGain(snd, target, 1000);
        Tick(500);
        float midway = target == 0.5f ? 0.75f : 0.375f;
        EXPECT_FLOAT_EQ(Audio_GetSoundGain(snd), midway);
        Audio_SoundGain(snd, 0.5f, 0);
        EXPECT_FLOAT_EQ(Audio_GetSoundGain(snd), 0.5f);
        EXPECT_FLOAT_EQ(Gain(instance), 0.5f);
        EXPECT_EQ(g_SoundTables.sounds.items[snd]->rampEndTime, 0);
        // Goes on to the time the cancelled ramp would have ended. In the second pass a ramp still
        // alive would have reached 0.25 by now.
        Tick(500);
        EXPECT_FLOAT_EQ(Audio_GetSoundGain(snd), 0.5f);
    }
}

TEST_F(AudioCoreTest, AnInstanceRampChangesThatInstanceOnlyAndNegativeGainIsZero)
{
    int32_t snd = AddSound(0.5f);
    int32_t a = Audio_PlaySound(snd, 1, 1.0f);
    int32_t b = Audio_PlaySound(snd, 1, 1.0f);
    Audio_SoundGain(a, 0.0f, 1000);
    Tick(500);
    EXPECT_FLOAT_EQ(Audio_GetSoundGain(a), 0.5f);
    // An instance's own gain is multiplied with its sound's: halfway down the ramp it is 0.5,
    // times the sound's 0.5 gives 0.25. The other instance keeps its own factor of 1.0.
    EXPECT_FLOAT_EQ(Gain(Instance(a)), 0.25f);
    EXPECT_FLOAT_EQ(Gain(Instance(b)), 0.5f);
    EXPECT_FLOAT_EQ(Audio_GetSoundGain(snd), 0.5f);
    Audio_SoundGain(b, -3.0f, 0);
    EXPECT_FLOAT_EQ(Audio_GetSoundGain(b), 0.0f);
    EXPECT_FLOAT_EQ(Gain(Instance(b)), 0.0f);
    Audio_SoundGain(snd, -1.0f, 0);
    EXPECT_FLOAT_EQ(Audio_GetSoundGain(snd), 0.0f);
}

TEST_F(AudioCoreTest, PitchIsClampedAndReachesTheSources)
{
    int32_t snd = AddSound();
    int32_t plain = Audio_PlaySound(snd, 1, 1.0f);
    int32_t e = Audio_EmitterCreate();
    Audio_EmitterSetPitch(e, 2.0f);
    int32_t onEmitter = Audio_PlaySoundOn(e, snd, 1, 1.0f);
    struct Case {
        float asked, stored;
    };
    // The limits are 0.0039 and 256: asking for 0 or 1000 stores the nearest limit, and 1.25
    // passes unchanged. The stored value reaches playing sources without a tick.
    for (Case c : {Case{0.0f, 0.0039f}, Case{1000.0f, 256.0f}, Case{1.25f, 1.25f}}) {
        Audio_SoundPitch(snd, c.asked);
        EXPECT_FLOAT_EQ(Audio_GetSoundPitch(snd), c.stored);
        EXPECT_FLOAT_EQ(SourceF(Instance(plain), AL_PITCH), c.stored);
        // The emitter's factor is applied after the clamp and is not limited again: a stored 256
        // arrives at the source as 512.
        EXPECT_FLOAT_EQ(SourceF(Instance(onEmitter), AL_PITCH), c.stored * 2.0f);
    }
    // An instance pitch goes to the source as it is, without the emitter's.
    Audio_SoundPitch(onEmitter, 0.75f);
    EXPECT_FLOAT_EQ(SourceF(Instance(onEmitter), AL_PITCH), 0.75f);
    EXPECT_FLOAT_EQ(Audio_GetSoundPitch(onEmitter), 0.75f);
    // Still the value of the last case: setting an instance's pitch does not write to its sound.
    EXPECT_FLOAT_EQ(Audio_GetSoundPitch(snd), 1.25f);
}

TEST_F(AudioCoreTest, LengthComesFromTheBufferAndAnUnfilledBufferKeepsTheStoredLength)
{
    int32_t snd = AddSound(1.0f, 22050);
    EXPECT_FLOAT_EQ(Audio_GetSoundLength(snd), 0.5f);
    // The computed length, 22050 samples at 44100 per second, is also written back to the entry.
    EXPECT_FLOAT_EQ(g_SoundTables.sounds.items[snd]->length, 0.5f);
    int32_t id = Audio_PlaySound(snd, 0, 1.0f);
    EXPECT_FLOAT_EQ(Audio_GetSoundLength(id), 0.5f);
    // A generated buffer never filled has neither channels nor bits.
    SSoundEntry* empty = SoundEntry_New();
    // Without channels or bits the sample count cannot be worked out, as the formula would divide
    // by zero, so the stored length must be returned.
    ALuint name = 0;
    alGenBuffers(1, &name);
    empty->mixerBuffer = int32_t(name);
    empty->length = -1.0f;
    int32_t unfilled = AddEntry(empty);
    EXPECT_FLOAT_EQ(Audio_GetSoundLength(unfilled), -1.0f);
    // An id with no entry also gives -1, here as the answer for an unknown sound.
    EXPECT_FLOAT_EQ(Audio_GetSoundLength(9999), -1.0f);
}

TEST_F(AudioCoreTest, AnInstancesTrackPositionIsItsSourceOffset)
{
    int32_t snd = AddSound(1.0f, 44100);
    int32_t id = Audio_PlaySound(snd, 0, 1.0f);
    Audio_SetTrackPos(id, 0.5f);
    // The position is turned into samples: 0.5 s * 44100 = 22050.
    EXPECT_EQ(MixOf(Instance(id))->offset, 22050u);
    EXPECT_FLOAT_EQ(Audio_GetTrackPos(id), 0.5f);
    // Moves the mixer's offset directly, which shows that reading goes to the source and not to a
    // remembered value: 11025 / 44100 = 0.25 s.
    MixOf(Instance(id))->offset = 11025;
    EXPECT_FLOAT_EQ(Audio_GetTrackPos(id), 0.25f);
    // No instance has this id, and the answer is 0 rather than an error value.
    EXPECT_FLOAT_EQ(Audio_GetTrackPos(id + 1000), 0.0f);
}

TEST_F(AudioCoreTest, TheChannelCountFollowsItsRuleAndRemakesTheSources)
{
    struct Case {
        int32_t asked, count;
    };
    // The count is the asked number plus its remainder by 4, with a minimum of 4: 7 + 3 = 10, 65 +
    // 1 = 66, and 1 + 1 = 2 is raised to 4. Multiples of 4 stay as they are.
    const Case cases[] = {{1, 4}, {2, 4}, {3, 6}, {5, 6}, {8, 8}, {64, 64}, {65, 66}, {6, 8}, {7, 10}};
    int32_t snd = AddSound();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        SSoundInstance* playing = Instance(Audio_PlaySound(snd, 1, 1.0f));
        ALuint oldSource = SourceOf(playing);
        std::string out = Output([&] { Audio_SetChannelCount(c.asked); });
        EXPECT_EQ(out, "Audio setting channel count to " + std::to_string(c.count) + "\n");
        EXPECT_EQ(g_Audio.channelCount, c.count);
        EXPECT_EQ(g_Audio.instanceLimit, c.count);
        EXPECT_EQ(g_Audio.instanceCount, 0);
        // The old name may be gone or may have been given to a new source; either way nothing may
        // be playing on it.
        EXPECT_EQ(Source(oldSource) != nullptr && Source(oldSource)->state == AL_PLAYING, false);
        for (int32_t i = 0; i < c.count; i++)
            EXPECT_NE(Source(g_Audio.sources[i]), nullptr);
        // The current count prints nothing and keeps the instances.
        int32_t kept = Audio_PlaySound(snd, 1, 1.0f);
        // The comparison is made on the resulting count, not the asked one: asking for 7 again
        // gives 10, which is already set, so the instances survive.
        EXPECT_EQ(Output([&] { Audio_SetChannelCount(c.asked); }), "");
        EXPECT_NE(Instance(kept), nullptr);
        // Back to 128, so that the next case starts with a real change and its message.
        Audio_SetChannelCount(128);
    }
}

// With a count that is no multiple of 4 the last sources have no stream channel: a streamed sound
// never gets one, free or taken by priority.
TEST_F(AudioCoreTest, AStreamedSoundNeverGetsASourceWithoutAStreamChannel)
{
    Audio_SetChannelCount(5);  // 6 sources, 4 stream channels
    ASSERT_EQ(g_OggAudio.ChannelCount(), 4);
    int32_t snd = AddSound();
    int32_t streamed = AddStreamed();
    for (int i = 0; i < 4; i++)
        ASSERT_GT(Audio_PlaySound(streamed, 1, 5.0f), 0);
    // Records 4 and 5 are free, but the search for a stream ends at the channel count of 4, where
    // every voice has the same priority of 5.0.
    EXPECT_EQ(Audio_PlaySound(streamed, 1, 5.0f), -1);  // sources 4 and 5 are not for streams
    EXPECT_EQ(g_Audio.instanceCount, 4);
    int32_t low4 = Audio_PlaySound(snd, 1, 0.0f);
    int32_t low5 = Audio_PlaySound(snd, 1, 0.0f);
    EXPECT_EQ(Instance(low4)->sourceIndex, 4);
    EXPECT_EQ(Instance(low5)->sourceIndex, 5);
    // Only streamed voices of equal priority below index 4: nothing to take.
    EXPECT_EQ(Audio_PlaySound(streamed, 1, 3.0f), -1);
    // Both have priority 0.0, below the asked 3.0, and would be taken if the priority search went
    // past the stream channels.
    EXPECT_NE(Instance(low4), nullptr);
    EXPECT_NE(Instance(low5), nullptr);
    // Free records from D up are passed over too.
    Audio_StopAll(true);
    // The stream workers take the stops on their next cycle; the tick then ends the instances.
    auto streamsPlaying = [] {
        // The four streamed plays hold the first four records, so these are the ones to wait for.
        for (int i = 0; i < 4; i++)
            if (g_Audio.instances[i]->playing)
                return true;
        return false;
    };
    // A streamed voice needs both sides: the sleep lets the worker threads act on the stop, the
    // tick then ends the record. The bound of 30000 rounds turns a stop that never comes into a
    // failure instead of a hang.
    for (int i = 0; i < 30000 && streamsPlaying(); i++) {
        Thread_Sleep(2);
        Tick();
    }
    ASSERT_FALSE(streamsPlaying());
    for (int i = 0; i < 4; i++)
        EXPECT_LT(Instance(Audio_PlaySound(snd, 1, 9.0f))->sourceIndex, 4);
    // Makes sure record 4 is really free, so the refusal that follows comes from the missing
    // stream channel and not from a full table.
    ASSERT_FALSE(g_Audio.instances[4]->playing);
    EXPECT_EQ(Audio_PlaySound(streamed, 1, 9.0f), -1);
    EXPECT_EQ(Instance(Audio_PlaySound(snd, 1, 9.0f))->sourceIndex, 4);
}

// The frame tick runs the audio tick each frame: a fading stop completes over two frames.
TEST_F(AudioCoreTest, TheFrameTickRunsTheAudioTick)
{
    int32_t snd = AddSound();
    SSoundInstance* instance = Instance(Audio_PlaySound(snd, 1, 1.0f));
    Audio_StopSound(instance->instanceId);
    s_now += 16000;
    Run_Tick();
    // The audio tick takes its time from the same clock as the frame.
    EXPECT_EQ(g_AudioTickTime.load(), s_now);
    EXPECT_EQ(instance->stopCounter, 2);
    // The clock has not moved since the last frame, yet the stop completes: it counts ticks, not
    // elapsed time.
    Run_Tick();
    EXPECT_FALSE(instance->playing);
}

// The end of a pass stops the sound layer before it frees the game's data: nothing plays from freed
// entries, and the next pass starts with the first pass's counts.
TEST_F(AudioCoreTest, TheEndOfAPassQuitsTheAudioFirst)
{
    int32_t snd = AddSound();
    SSoundInstance* instance = Instance(Audio_PlaySound(snd, 1, 1.0f));
    ALuint source = SourceOf(instance);
    // Moves the counts away from their starting values, so the checks after the quit can see them
    // restored.
    Audio_SetChannelCount(8);
    Audio_PlaySound(snd, 1, 1.0f);
    Runner_FreeAll();
    EXPECT_EQ(Source(source), nullptr);
    EXPECT_EQ(g_Audio.sources, nullptr);
    EXPECT_EQ(g_Audio.instanceCount, 0);
    EXPECT_EQ(g_Audio.channelCount, 128);
    // At the start the limit is one below the channel count, whereas Audio_SetChannelCount makes
    // the two equal.
    EXPECT_EQ(g_Audio.instanceLimit, 127);
    EXPECT_EQ(g_SoundTables.sounds.count, 0);
}

// The overlay names the buffer of a source whose instance plays; a stopped instance's source shows none.
TEST_F(AudioCoreTest, TheOverlayNamesTheBufferOfAPlayingInstance)
{
    int32_t a = AddSound();
    int32_t b = AddSound();
    g_SoundTables.sounds.items[a]->fileName = Audio_CopyText("hit.wav");
    int32_t playing = Audio_PlaySound(a, 1, 1.0f);
    int32_t stopped = Audio_PlaySound(b, 1, 1.0f);
    SSoundInstance* gone = Instance(stopped);
    gone->playing = false;  // a record the core has let go, its source still playing
    const AudioDebugMetrics metrics = {24, 40, 64, 14};
    AudioDebugItem items[64];
    int32_t count = AudioDebug_Build(metrics, items, 64);
    // Finds a text by its exact place. Comparing floats with == works because these coordinates
    // are small whole numbers.
    auto textAt = [&](float x, float y) -> std::string {
        for (int32_t i = 0; i < count; i++)
            if (!items[i].box && items[i].x == x && items[i].y == y)
                return items[i].text;
        return "<missing>";
    };
    // Rows are 14 high and follow the source index: the first source is at y = 128 and the second
    // at 142. The name column starts at x = 10 + 4 * 24 + 40 = 146.
    float first = 100 + 2 * 14, second = first + 14;
    EXPECT_EQ(textAt(10, first), std::to_string(SourceOf(Instance(playing))));
    EXPECT_EQ(textAt(10 + 24, first), std::to_string(g_SoundTables.sounds.items[a]->mixerBuffer));
    // Names are padded with spaces to ten characters, so both expected texts have that length.
    EXPECT_EQ(textAt(10 + 4 * 24 + 40, first), "hit.wav   ");
    EXPECT_EQ(textAt(10 + 24, second), "-1");
    EXPECT_EQ(textAt(10 + 4 * 24 + 40, second), "none      ");
}
