// Emitters, positional plays, the falloff model and the listener operations.
#include "support/audio_core_fixture.h"

TEST_F(AudioCoreTest, ACreatedEmitterTakesTheFirstFreeSlotWithEveryDefault)
{
    int32_t e = Audio_EmitterCreate();
    EXPECT_EQ(e, 0);
    EXPECT_EQ(g_Emitters.count, 8);
    // Every setting is moved off its default before the emitter is freed, so anything left over in
    // the reused slot would show in the checks below.
    Audio_EmitterSetPosition(e, 1, 2, 3);
    Audio_EmitterSetVelocity(e, 4, 5, 6);
    Audio_EmitterSetGain(e, 0.5f);
    Audio_EmitterSetPitch(e, 2.0f);
    Audio_EmitterSetFalloff(e, 10, 20, 3);
    Audio_EmitterSetListenerMask(e, 6);
    Audio_EmitterFree(e);
    EXPECT_FALSE(Audio_EmitterExists(e));
    // Freeing makes the slot available again, so the same id comes back for a different emitter;
    // an id kept after the free is not a lasting handle.
    EXPECT_EQ(Audio_EmitterCreate(), 0);
    EXPECT_TRUE(Audio_EmitterExists(0));
    const SAudioEmitter* d = g_Emitters.items[0];
    float x, y, z;
    Audio_EmitterGetPosition(0, &x, &y, &z);
    EXPECT_EQ(x + y + z, 0.0f);
    Audio_EmitterGetVelocity(0, &x, &y, &z);
    EXPECT_EQ(x + y + z, 0.0f);
    EXPECT_EQ(Audio_EmitterGetGain(0), 1.0f);
    EXPECT_EQ(Audio_EmitterGetPitch(0), 1.0f);
    EXPECT_EQ(d->referenceDistance, 100.0f);
    EXPECT_EQ(d->maxDistance, 100000.0f);
    EXPECT_EQ(d->factor, 1.0f);
    EXPECT_EQ(Audio_EmitterGetListenerMask(0), 1);
    // Eight slots, then the table grows by eight more.
    for (int32_t i = 1; i < 8; i++)
        EXPECT_EQ(Audio_EmitterCreate(), i);
    EXPECT_EQ(g_Emitters.count, 8);
    // Slots 0 to 7 are taken, so the ninth emitter forces the growth. Existing ids keep their
    // index.
    EXPECT_EQ(Audio_EmitterCreate(), 8);
    EXPECT_EQ(g_Emitters.count, 16);
    // Counts emitters in use, 9, while g_Emitters.count is the number of slots, 16.
    EXPECT_EQ(Audio_EmitterCount(), 9);
}

TEST_F(AudioCoreTest, AnEmptySlotInsideTheTableReadsAsOneOutside)
{
    Audio_EmitterCreate();
    // With one emitter in a table of eight, 3 and 7 are empty slots inside it, 8 is the first id
    // past the end and -1 lies before the start.
    for (int32_t id : {3, 7, 8, -1}) {
        SCOPED_TRACE(id);
        Audio_EmitterSetGain(id, 0.5f);
        Audio_EmitterSetPitch(id, 2.0f);
        Audio_EmitterSetListenerMask(id, 4);
        Audio_EmitterSetPosition(id, 1, 1, 1);
        EXPECT_FALSE(Audio_EmitterExists(id));
        // A missing emitter reads as silent, with neutral pitch and mask 1, and the setters above
        // must have had no effect.
        EXPECT_EQ(Audio_EmitterGetGain(id), 0.0f);
        EXPECT_EQ(Audio_EmitterGetPitch(id), 1.0f);
        EXPECT_EQ(Audio_EmitterGetListenerMask(id), 1);
        // Starts at -1 because the getter has to write zeros even when there is no emitter.
        float x = -1, y = -1, z = -1;
        Audio_EmitterGetPosition(id, &x, &y, &z);
        EXPECT_EQ(x + y + z, 0.0f);
    }
    // Setting values on an empty slot must not create an emitter there.
    EXPECT_EQ(Audio_EmitterCount(), 1);
}

TEST_F(AudioCoreTest, EmitterGainIsHeardFromTheNextTickAndPitchAtOnce)
{
    int32_t snd = AddSound(0.8f);
    g_SoundTables.sounds.items[snd]->pitch = 1.5f;
    int32_t e = Audio_EmitterCreate();
    SSoundInstance* instance = Instance(Audio_PlaySoundOn(e, snd, 1, 1.0f));
    ASSERT_NE(instance, nullptr);
    EXPECT_FLOAT_EQ(Gain(instance), 0.8f);
    EXPECT_FLOAT_EQ(SourceF(instance, AL_PITCH), 1.5f);
    Audio_EmitterSetGain(e, 0.5f);
    EXPECT_FLOAT_EQ(Gain(instance), 0.8f);
    Tick();
    // The tick multiplies the sound's gain by the emitter's: 0.8 * 0.5 = 0.4.
    EXPECT_FLOAT_EQ(Gain(instance), 0.4f);
    Audio_EmitterSetGain(e, -1.0f);
    // A negative emitter gain is ignored and the old value stays, unlike Audio_SoundGain, which
    // turns it into 0.
    EXPECT_FLOAT_EQ(Audio_EmitterGetGain(e), 0.5f);
    Audio_EmitterSetPitch(e, 2.0f);
    // The setter itself walks to the playing source: 1.5 * 2.0 = 3.0 with no tick between. A
    // negative pitch is ignored like a negative gain.
    EXPECT_FLOAT_EQ(SourceF(instance, AL_PITCH), 3.0f);
    Audio_EmitterSetPitch(e, -2.0f);
    EXPECT_FLOAT_EQ(Audio_EmitterGetPitch(e), 2.0f);
}

TEST_F(AudioCoreTest, APlayOnAnEmitterFollowsItAndTakesItsSettings)
{
    int32_t snd = AddSound();
    int32_t e = Audio_EmitterCreate();
    Audio_EmitterSetPosition(e, 10, 20, 30);
    Audio_EmitterSetVelocity(e, 1, 2, 3);
    Audio_EmitterSetFalloff(e, 50, 500, 2);
    Audio_EmitterSetListenerMask(e, 6);
    SSoundInstance* instance = Instance(Audio_PlaySoundOn(e, snd, 1, 1.0f));
    ASSERT_NE(instance, nullptr);
    MixSource* s = MixOf(instance);
    EXPECT_EQ(instance->listenerMask, 6);
    // The record points at the emitter, which is how later ticks find the new position.
    EXPECT_EQ(instance->emitter, g_Emitters.items[e]);
    // Unlike a plain play, a positional one is placed in the world, so the listener's own position
    // matters.
    EXPECT_FALSE(s->sourceRelative);
    EXPECT_EQ(s->maxDistance, 500.0f);
    EXPECT_EQ(s->referenceDistance, 50.0f);
    EXPECT_EQ(s->rolloffFactor, 2.0f);
    EXPECT_EQ(s->position[0], 10.0f);
    EXPECT_EQ(s->velocity[2], 3.0f);
    // Before any model is chosen positional plays get AL_NONE, whatever the context's model.
    EXPECT_EQ(s->distanceModel, AL_NONE);
    EXPECT_EQ(context->distanceModel, AL_INVERSE_DISTANCE);

    Audio_EmitterSetPosition(e, -5, 6, 7);
    EXPECT_EQ(s->position[0], 10.0f);
    // The setter only stores the position; the tick passes it to the source.
    Tick();
    EXPECT_EQ(s->position[0], -5.0f);
    EXPECT_EQ(s->position[2], 7.0f);

    // A play at a position keeps the mask the record had.
    Audio_StopInstance(instance, true);
    // The hard stop cuts the link to the emitter and frees the record at once, so the next play
    // gets the same one.
    EXPECT_EQ(instance->emitter, nullptr);
    // The arguments after the sound are loop, the position (1, 2, 3), reference distance 10,
    // maximum 20, factor 1 and priority.
    SSoundInstance* at = Instance(Audio_PlaySoundAt(snd, 0, 1, 2, 3, 10, 20, 1, 1.0f));
    ASSERT_EQ(at, instance);
    EXPECT_EQ(at->listenerMask, 6);
    EXPECT_EQ(s->position[1], 2.0f);
    EXPECT_EQ(s->maxDistance, 20.0f);
    EXPECT_EQ(s->distanceModel, AL_NONE);
}

TEST_F(AudioCoreTest, AnUnknownFalloffModelIsStoredAndPassedOnAsMinusOne)
{
    int32_t snd = AddSound();
    Audio_FalloffSetModel(3);
    EXPECT_EQ(context->distanceModel, AL_LINEAR_DISTANCE);
    SSoundInstance* linear = Instance(Audio_PlaySoundAt(snd, 1, 0, 0, 0, 1, 2, 1, 1.0f));
    EXPECT_EQ(MixOf(linear)->distanceModel, AL_LINEAR_DISTANCE);
    // The unknown number is kept as the chosen model while the context stays on its last valid
    // one, so the two disagree from here on.
    EXPECT_EQ(Output([] { Audio_FalloffSetModel(9); }), "Attempting to set audio falloff to unknown model\n");
    EXPECT_EQ(context->distanceModel, AL_LINEAR_DISTANCE);
    SSoundInstance* unknown = nullptr;
    // The play itself is not refused: it reports the model and goes ahead with -1 on its source.
    EXPECT_EQ(Output([&] { unknown = Instance(Audio_PlaySoundAt(snd, 1, 0, 0, 0, 1, 2, 1, 1.0f)); }),
              "Audio falloff is an unknown model\n");
    EXPECT_EQ(MixOf(unknown)->distanceModel, -1);
}

TEST_F(AudioCoreTest, PlayingOnAnInactiveOrMissingEmitterIsRefused)
{
    int32_t snd = AddSound();
    int32_t e = Audio_EmitterCreate();
    Audio_EmitterFree(e);
    int32_t result = 0;
    // The freed slot 0 and the empty slot 3 lie inside the table and print the message. Ids
    // outside it return the same -1 without text, as the loop below shows.
    EXPECT_EQ(Output([&] { result = Audio_PlaySoundOn(e, snd, 0, 1.0f); }),
              "Audio_PlaySound Attempting to play sound on inactive emitter 0\n");
    EXPECT_EQ(result, -1);
    EXPECT_EQ(Output([&] { result = Audio_PlaySoundOn(3, snd, 0, 1.0f); }),
              "Audio_PlaySound Attempting to play sound on inactive emitter 3\n");
    EXPECT_EQ(result, -1);
    for (int32_t outside : {8, 100, -1}) {
        EXPECT_EQ(Output([&] { result = Audio_PlaySoundOn(outside, snd, 0, 1.0f); }), "");
        EXPECT_EQ(result, -1);
    }
}

TEST_F(AudioCoreTest, FreeingAnEmitterFadesItsSoundsAndAStoppedSoundLeavesItsList)
{
    int32_t snd = AddSound();
    int32_t e = Audio_EmitterCreate();
    SSoundInstance* a = Instance(Audio_PlaySoundOn(e, snd, 1, 1.0f));
    SSoundInstance* b = Instance(Audio_PlaySoundOn(e, snd, 1, 1.0f));
    // A sound that stopped by itself is released by the tick's emitter pass.
    alSourceStop(SourceOf(b));
    // The tick notices that the source has stopped and ends the record, with no call from the
    // game.
    Tick();
    EXPECT_FALSE(b->playing);
    EXPECT_EQ(b->emitter, nullptr);
    // The slot in the emitter's list is cleared in place, so a reader of the list must expect null
    // entries.
    EXPECT_EQ(g_Emitters.items[e]->instances[1], nullptr);
    Audio_EmitterFree(e);
    // Freeing uses the soft stop, so the sound needs two more ticks to end and must hold no link
    // to the emitter afterwards.
    EXPECT_EQ(a->stopCounter, 1);
    Tick(16, 2);
    EXPECT_FALSE(a->playing);
    EXPECT_EQ(a->emitter, nullptr);
}

TEST_F(AudioCoreTest, TheListenerIsReadAsAMapAndReachesTheMixerOnTheTick)
{
    Audio_ListenerSetPosition(0, 1, 2, 3);
    Audio_ListenerSetVelocity(0, 4, 5, 6);
    Audio_ListenerSetOrientation(0, 7, 8, 9, 10, 11, 12);
    // Only listener 0 exists. This call must change nothing, or the 99s would turn up in the map
    // and in the mixer.
    Audio_ListenerSetPosition(1, 99, 99, 99);
    // Nothing has been passed on yet: the setters store the values, and the tick sends them to the
    // context.
    EXPECT_EQ(context->listenerPosition[0], 0.0f);
    int32_t map = Audio_ListenerGetData(0);
    ASSERT_GE(map, 0);
    EXPECT_EQ(DsMap_Get(map)->Size(), 12);
    // The keys stand in the order the setters were given 1 to 12, so key i must hold i + 1.
    const char* keys[12] = {"x", "y", "z", "vx", "vy", "vz", "lookat_x", "lookat_y", "lookat_z", "up_x", "up_y", "up_z"};
    for (int i = 0; i < 12; i++)
        EXPECT_EQ(MapReal(map, keys[i]), double(i + 1)) << keys[i];
    EXPECT_EQ(Audio_ListenerGetData(1), -1);
    Tick();
    EXPECT_EQ(context->listenerPosition[2], 3.0f);
    EXPECT_EQ(context->listenerVelocity[0], 4.0f);

    int32_t info = Audio_GetListenerInfo(0);
    EXPECT_EQ(DsMap_Get(info)->Size(), 3);
    EXPECT_EQ(MapText(info, "name"), "default");
    EXPECT_EQ(MapReal(info, "mask"), 1.0);
    EXPECT_EQ(MapReal(info, "index"), 0.0);
    EXPECT_EQ(Audio_GetListenerInfo(1), -1);
    EXPECT_EQ(Audio_GetListenerCount(), 1);

    Audio_ListenerSetGain(0, -2.0f);
    EXPECT_EQ(Audio_ListenerGetGain(0), 0.0f);
    Audio_ListenerSetGain(0, 0.5f);
    // The gain skips the tick and reaches the context at once, unlike position and velocity.
    EXPECT_EQ(context->listenerGain, 0.5f);
    EXPECT_EQ(Audio_ListenerGetGain(1), 0.0f);
}
