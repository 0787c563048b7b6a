// The audio builtins: each reads its arguments, calls one audio operation and stores a real or a text.
#include "audio/audio_setup.h"

#include "audio/audio.h"
#include "audio/audio_buffer_sound.h"
#include "audio/audio_emitter.h"
#include "audio/audio_group.h"
#include "audio/audio_queue.h"
#include "audio/audio_recorder.h"
#include "audio/audio_stream.h"
#include "audio/audio_sync_group.h"
#include "audio/ogg_audio.h"
#include "audio/listener.h"
#include "core/builtin_record.h"
#include "core/console.h"
#include "core/rvalue.h"
#include "core/text.h"
#include "data/builtin_result.h"
#include "script/builtin_table.h"

namespace {

// Connects script calls to the audio operations: Audio_RegisterFunctions enters a name, a wrapper
// and an argument count in the script table, and a call then reaches the wrapper with its
// arguments in args. In all but four wrappers Audio_NoAudio is asked before any argument is read,
// and when it is on, result stays as the caller left it. Wrappers with an answer write it to
// result; the plain setters leave result alone. No state is kept here. The macro leaves the two
// instances and the argument count unnamed, so a body cannot see how many arguments came.
#define AUDIO_BUILTIN(name) void name(RValue& result, CInstance*, CInstance*, int, RValue* args)

// Stores a text answer. What result held is released before the new string is written over it, and
// a null text becomes an empty one, so callers can pass a name lookup's return straight in.
void AudioBuiltin_ResultText(RValue& result, const char* text)
{
    RValue_Release(&result);
    RValue_InitString(&result, text != nullptr ? text : "");
}

// A real argument narrowed to float. Whole numbers stay exact up to 16777216; 16777217 comes out
// as 16777216, which matters for far-off coordinates.
float Rf(RValue* args, int i) { return float(ZyGetReal(args, i)); }
int32_t I(RValue* args, int i) { return ZyGetInt32(args, i); }

// The no-audio switch leaves the caller's result as it was.
#define NO_AUDIO_RETURN()       \
    do {                        \
        if (Audio_NoAudio())    \
            return;             \
    } while (false)

// The command is ignored and nothing is run; the script gets an empty text back. There is no
// no-audio test here, so that answer is written whatever the switch says.
AUDIO_BUILTIN(F_MCICommand)
{
    (void)args;
    AudioBuiltin_ResultText(result, "");
}
// Has no listener argument and addresses listener 0, so the coordinates start at argument 0.
// audio_listener_set_position takes the listener first and shifts them by one; the velocity,
// orientation and master gain pairs differ in the same way.
AUDIO_BUILTIN(F_AudioListenerPosition) { NO_AUDIO_RETURN(); Audio_ListenerSetPosition(0, Rf(args, 0), Rf(args, 1), Rf(args, 2)); (void)result; }
AUDIO_BUILTIN(F_AudioListenerVelocity) { NO_AUDIO_RETURN(); Audio_ListenerSetVelocity(0, Rf(args, 0), Rf(args, 1), Rf(args, 2)); (void)result; }
AUDIO_BUILTIN(F_AudioListenerOrientation)
{
    (void)result;
    NO_AUDIO_RETURN();
    Audio_ListenerSetOrientation(0, Rf(args, 0), Rf(args, 1), Rf(args, 2), Rf(args, 3), Rf(args, 4), Rf(args, 5));
}
// Ids are handed on as read: whether the emitter exists is for Audio_EmitterSetPosition to settle.
// The other wrappers that take an id do not check it either.
AUDIO_BUILTIN(F_AudioEmitterPosition) { (void)result; NO_AUDIO_RETURN(); Audio_EmitterSetPosition(I(args, 0), Rf(args, 1), Rf(args, 2), Rf(args, 3)); }
AUDIO_BUILTIN(F_AudioEmitterVelocity) { (void)result; NO_AUDIO_RETURN(); Audio_EmitterSetVelocity(I(args, 0), Rf(args, 1), Rf(args, 2), Rf(args, 3)); }
// 1 or 0 from Audio_IsAvailable, but only when the no-audio switch is off. With it on, result is
// not set to 0; it keeps what the caller put there.
AUDIO_BUILTIN(F_AudioSystem) { (void)args; NO_AUDIO_RETURN(); BuiltinResult_Real(result, Audio_IsAvailable() ? 1 : 0); }
AUDIO_BUILTIN(F_AudioEmitterCreate) { (void)args; NO_AUDIO_RETURN(); BuiltinResult_Real(result, Audio_EmitterCreate()); }
AUDIO_BUILTIN(F_AudioEmitterFree) { (void)result; NO_AUDIO_RETURN(); Audio_EmitterFree(I(args, 0)); }
// Scripts give sound, priority, loop; Audio_PlaySound wants sound, loop, priority. So arguments 5,
// 10, 1 become Audio_PlaySound(5, 1, 10.0). Changing one order without the other would still
// compile, since int and float convert silently.
AUDIO_BUILTIN(F_AudioPlaySound) { NO_AUDIO_RETURN(); BuiltinResult_Real(result, Audio_PlaySound(I(args, 0), I(args, 2), Rf(args, 1))); }
AUDIO_BUILTIN(F_AudioPlaySoundOn)
{
    NO_AUDIO_RETURN();
    BuiltinResult_Real(result, Audio_PlaySoundOn(I(args, 0), I(args, 1), I(args, 2), Rf(args, 3)));
}
AUDIO_BUILTIN(F_AudioPlaySoundAt)
{
    NO_AUDIO_RETURN();
    // Argument 7 is moved up to second place, as a whole number; 1 to 6 follow in their own order
    // as floats, and 8 closes the call as a float. A new argument has to be fitted to these
    // indices and to the count of 9 at registration.
    BuiltinResult_Real(result, Audio_PlaySoundAt(I(args, 0), I(args, 7), Rf(args, 1), Rf(args, 2), Rf(args, 3), Rf(args, 4),
                                          Rf(args, 5), Rf(args, 6), Rf(args, 8)));
}
AUDIO_BUILTIN(F_AudioFalloffSetModel) { (void)result; NO_AUDIO_RETURN(); Audio_FalloffSetModel(I(args, 0)); }
AUDIO_BUILTIN(F_AudioStopSound) { (void)result; NO_AUDIO_RETURN(); Audio_StopSound(I(args, 0)); }
AUDIO_BUILTIN(F_AudioPauseSound) { (void)result; NO_AUDIO_RETURN(); Audio_PauseSound(I(args, 0)); }
AUDIO_BUILTIN(F_AudioResumeSound) { (void)result; NO_AUDIO_RETURN(); Audio_ResumeSound(I(args, 0)); }
AUDIO_BUILTIN(F_AudioPauseAll) { (void)result; (void)args; NO_AUDIO_RETURN(); Audio_PauseAll(); }
AUDIO_BUILTIN(F_AudioResumeAll) { (void)result; (void)args; NO_AUDIO_RETURN(); Audio_ResumeAll(); }
// The bool is turned into 1 or 0 because the answer is stored as a real; the other yes-or-no
// wrappers do the same.
AUDIO_BUILTIN(F_AudioIsPlaying) { NO_AUDIO_RETURN(); BuiltinResult_Real(result, Audio_IsPlaying(I(args, 0)) ? 1 : 0); }
AUDIO_BUILTIN(F_AudioIsPaused) { NO_AUDIO_RETURN(); BuiltinResult_Real(result, Audio_IsPaused(I(args, 0)) ? 1 : 0); }
AUDIO_BUILTIN(F_AudioExists) { NO_AUDIO_RETURN(); BuiltinResult_Real(result, Audio_Exists(I(args, 0)) ? 1 : 0); }
// A constant 1, even under the no-audio switch. The state of the audio core is reported by
// audio_system, which asks Audio_IsAvailable.
AUDIO_BUILTIN(F_AudioSystemIsAvailable) { (void)args; BuiltinResult_Real(result, 1); }
// No no-audio test of its own: the existence check answers 0 then.
AUDIO_BUILTIN(F_AudioSoundIsPlayable) { BuiltinResult_Real(result, Audio_Exists(I(args, 0)) ? 1 : 0); }
AUDIO_BUILTIN(F_AudioMasterGain) { (void)result; NO_AUDIO_RETURN(); Audio_ListenerSetGain(0, Rf(args, 0)); }
AUDIO_BUILTIN(F_AudioEmitterExists) { NO_AUDIO_RETURN(); BuiltinResult_Real(result, Audio_EmitterExists(I(args, 0)) ? 1 : 0); }
AUDIO_BUILTIN(F_AudioGetType) { NO_AUDIO_RETURN(); BuiltinResult_Real(result, Audio_GetType(I(args, 0))); }
AUDIO_BUILTIN(F_AudioEmitterGain) { (void)result; NO_AUDIO_RETURN(); Audio_EmitterSetGain(I(args, 0), Rf(args, 1)); }
AUDIO_BUILTIN(F_AudioEmitterPitch) { (void)result; NO_AUDIO_RETURN(); Audio_EmitterSetPitch(I(args, 0), Rf(args, 1)); }
AUDIO_BUILTIN(F_AudioEmitterFalloff)
{
    (void)result;
    NO_AUDIO_RETURN();
    Audio_EmitterSetFalloff(I(args, 0), Rf(args, 1), Rf(args, 2), Rf(args, 3));
}
AUDIO_BUILTIN(F_AudioChannelNum) { (void)result; NO_AUDIO_RETURN(); Audio_SetChannelCount(I(args, 0)); }

// Makes a wrapper that does nothing but print. The text must be a string literal, because it is
// joined to the rest of the message at compile time, and it becomes part of the format string, so
// a percent sign in it would be taken as a format. The no-audio test comes before the output, so
// the switch silences the message as well; result is not written.
#define AUDIO_DEPRECATED(name, text)                        \
    AUDIO_BUILTIN(name)                                     \
    {                                                       \
        (void)result;                                       \
        (void)args;                                         \
        NO_AUDIO_RETURN();                                  \
        g_pLogConsole->Output(text " :: deprecated function\n"); \
    }
AUDIO_DEPRECATED(F_AudioPlayMusic, "audio_play_music")
AUDIO_DEPRECATED(F_AudioStopMusic, "audio_stop_music")
AUDIO_DEPRECATED(F_AudioPauseMusic, "audio_pause_music")
AUDIO_DEPRECATED(F_AudioResumeMusic, "audio_resume_music")
AUDIO_DEPRECATED(F_AudioMusicGain, "audio_music_gain")
AUDIO_BUILTIN(F_AudioMusicIsPlaying)
{
    (void)args;
    // Written out and not made by AUDIO_DEPRECATED because this one has an answer to store: a
    // fixed 0 after the message.
    NO_AUDIO_RETURN();
    g_pLogConsole->Output("audio_music_is_playing :: deprecated function\n");
    BuiltinResult_Real(result, 0);
}

// Argument 2 goes in as Audio_SoundGain's milliseconds, a whole number: one and a half seconds is
// 1500, not 1.5. The gain is read by ZyGetFloat directly, as are the sound pitch, track position
// and group gain, and not through Rf.
AUDIO_BUILTIN(F_AudioSoundGain) { (void)result; NO_AUDIO_RETURN(); Audio_SoundGain(I(args, 0), ZyGetFloat(args, 1), I(args, 2)); }
AUDIO_BUILTIN(F_AudioSoundPitch) { (void)result; NO_AUDIO_RETURN(); Audio_SoundPitch(I(args, 0), ZyGetFloat(args, 1)); }
// Passes false for hard; Audio_FreeBufferSound, which is about to delete a mixer buffer, stops its
// instances with hard true.
AUDIO_BUILTIN(F_AudioStopAll) { (void)result; (void)args; NO_AUDIO_RETURN(); Audio_StopAll(false); }
AUDIO_BUILTIN(F_AudioSoundLength) { NO_AUDIO_RETURN(); BuiltinResult_Real(result, Audio_GetSoundLength(I(args, 0))); }
AUDIO_BUILTIN(F_AudioEmitterGetGain) { NO_AUDIO_RETURN(); BuiltinResult_Real(result, Audio_EmitterGetGain(I(args, 0))); }
AUDIO_BUILTIN(F_AudioEmitterGetPitch) { NO_AUDIO_RETURN(); BuiltinResult_Real(result, Audio_EmitterGetPitch(I(args, 0))); }

// One coordinate of an emitter's position (0) or velocity (1).
void EmitterComponent(RValue& result, RValue* args, int vector, int axis)
{
    // Zeros first, so a getter that writes nothing makes the answer 0 and not whatever was on the
    // stack.
    float v[3] = {0.0f, 0.0f, 0.0f};
    // Each getter is given all three coordinates at once, so a script that reads x, y and z makes
    // three full calls of it. Any vector value but 0 means velocity.
    if (vector == 0)
        Audio_EmitterGetPosition(I(args, 0), &v[0], &v[1], &v[2]);
    else
        Audio_EmitterGetVelocity(I(args, 0), &v[0], &v[1], &v[2]);
    // axis indexes v directly and must be 0, 1 or 2; the callers below pass constants.
    BuiltinResult_Real(result, v[axis]);
}
// Vector 0 with axes 0, 1, 2 gives x, y, z, and vector 1 gives the velocity in the same way:
// audio_emitter_get_vy passes 1, 1 and gets v[1] of the velocity. EmitterComponent has no no-audio
// test, so each of these wrappers makes it before the call.
AUDIO_BUILTIN(F_AudioEmitterGetX) { NO_AUDIO_RETURN(); EmitterComponent(result, args, 0, 0); }
AUDIO_BUILTIN(F_AudioEmitterGetY) { NO_AUDIO_RETURN(); EmitterComponent(result, args, 0, 1); }
AUDIO_BUILTIN(F_AudioEmitterGetZ) { NO_AUDIO_RETURN(); EmitterComponent(result, args, 0, 2); }
AUDIO_BUILTIN(F_AudioEmitterGetVX) { NO_AUDIO_RETURN(); EmitterComponent(result, args, 1, 0); }
AUDIO_BUILTIN(F_AudioEmitterGetVY) { NO_AUDIO_RETURN(); EmitterComponent(result, args, 1, 1); }
AUDIO_BUILTIN(F_AudioEmitterGetVZ) { NO_AUDIO_RETURN(); EmitterComponent(result, args, 1, 2); }

AUDIO_BUILTIN(F_AudioListenerSetPosition)
{
    (void)result;
    NO_AUDIO_RETURN();
    // Argument 0 is the listener, so each coordinate sits one place later than in
    // audio_listener_position, and four arguments are registered instead of three.
    Audio_ListenerSetPosition(I(args, 0), Rf(args, 1), Rf(args, 2), Rf(args, 3));
}
AUDIO_BUILTIN(F_AudioListenerSetVelocity)
{
    (void)result;
    NO_AUDIO_RETURN();
    Audio_ListenerSetVelocity(I(args, 0), Rf(args, 1), Rf(args, 2), Rf(args, 3));
}
AUDIO_BUILTIN(F_AudioListenerSetOrientation)
{
    (void)result;
    NO_AUDIO_RETURN();
    Audio_ListenerSetOrientation(I(args, 0), Rf(args, 1), Rf(args, 2), Rf(args, 3), Rf(args, 4), Rf(args, 5),
                                 Rf(args, 6));
}
AUDIO_BUILTIN(F_AudioListenerGetData) { NO_AUDIO_RETURN(); BuiltinResult_Real(result, Audio_ListenerGetData(I(args, 0))); }
AUDIO_BUILTIN(F_AudioSetMasterGain) { (void)result; NO_AUDIO_RETURN(); Audio_ListenerSetGain(I(args, 0), Rf(args, 1)); }
AUDIO_BUILTIN(F_AudioGetMasterGain) { NO_AUDIO_RETURN(); BuiltinResult_Real(result, Audio_ListenerGetGain(I(args, 0))); }
AUDIO_BUILTIN(F_AudioSoundGetGain) { NO_AUDIO_RETURN(); BuiltinResult_Real(result, Audio_GetSoundGain(I(args, 0))); }
AUDIO_BUILTIN(F_AudioSoundGetPitch) { NO_AUDIO_RETURN(); BuiltinResult_Real(result, Audio_GetSoundPitch(I(args, 0))); }
// A null name comes back as an empty text, through AudioBuiltin_ResultText, so a script cannot
// tell a null name from an empty one.
AUDIO_BUILTIN(F_AudioGetName) { NO_AUDIO_RETURN(); AudioBuiltin_ResultText(result, Audio_GetName(I(args, 0))); }
AUDIO_BUILTIN(F_AudioSoundSetTrackPosition) { (void)result; NO_AUDIO_RETURN(); Audio_SetTrackPos(I(args, 0), ZyGetFloat(args, 1)); }
AUDIO_BUILTIN(F_AudioSoundGetTrackPosition) { NO_AUDIO_RETURN(); BuiltinResult_Real(result, Audio_GetTrackPos(I(args, 0))); }
AUDIO_BUILTIN(F_AudioGroupLoad) { NO_AUDIO_RETURN(); BuiltinResult_Real(result, AudioGroup_StartLoad(I(args, 0)) ? 1 : 0); }
AUDIO_BUILTIN(F_AudioGroupUnload) { NO_AUDIO_RETURN(); BuiltinResult_Real(result, AudioGroup_Unload(I(args, 0)) ? 1 : 0); }
AUDIO_BUILTIN(F_AudioGroupIsLoaded) { NO_AUDIO_RETURN(); BuiltinResult_Real(result, AudioGroup_IsLoaded(I(args, 0)) ? 1 : 0); }
AUDIO_BUILTIN(F_AudioGroupLoadProgress) { NO_AUDIO_RETURN(); BuiltinResult_Real(result, AudioGroup_GetProgress(I(args, 0))); }
AUDIO_BUILTIN(F_AudioGroupName) { NO_AUDIO_RETURN(); AudioBuiltin_ResultText(result, AudioGroup_GetName(I(args, 0))); }
AUDIO_BUILTIN(F_AudioGroupStopAll) { (void)result; NO_AUDIO_RETURN(); AudioGroup_StopAll(I(args, 0)); }
AUDIO_BUILTIN(F_AudioGroupSetGain)
{
    (void)result;
    NO_AUDIO_RETURN();
    AudioGroup_SetGain(I(args, 0), ZyGetFloat(args, 1), I(args, 2));
}
AUDIO_BUILTIN(F_AudioCreateBufferSound)
{
    NO_AUDIO_RETURN();
    // Arguments go through in order: buffer, format, rate, offset, length, channels. The script
    // gets 100000 plus the slot, for example 100003 for slot 3, or -1 on failure. The sound lasts
    // until audio_free_buffer_sound is given its id, and the script buffer counts one more user
    // for as long.
    BuiltinResult_Real(result, Audio_CreateBufferSound(I(args, 0), I(args, 1), I(args, 2), I(args, 3), I(args, 4), I(args, 5)));
}
// 0 means the id was below 100000, past the table or naming an empty slot. A freed slot can be
// given to the next buffer sound, so an old id kept by a script may come to name a different
// sound.
AUDIO_BUILTIN(F_AudioFreeBufferSound) { NO_AUDIO_RETURN(); BuiltinResult_Real(result, Audio_FreeBufferSound(I(args, 0))); }
AUDIO_BUILTIN(F_AudioCreatePlayQueue) { NO_AUDIO_RETURN(); BuiltinResult_Real(result, Audio_CreatePlayQueue(I(args, 0), I(args, 1), I(args, 2))); }
AUDIO_BUILTIN(F_AudioFreePlayQueue) { NO_AUDIO_RETURN(); BuiltinResult_Real(result, Audio_FreePlayQueue(I(args, 0))); }
AUDIO_BUILTIN(F_AudioQueueSound)
{
    NO_AUDIO_RETURN();
    BuiltinResult_Real(result, Audio_QueueSound(I(args, 0), I(args, 1), I(args, 2), I(args, 3)));
}
AUDIO_BUILTIN(F_AudioStartRecording) { NO_AUDIO_RETURN(); BuiltinResult_Real(result, Audio_StartRecording(I(args, 0))); }
// Runs with the no-audio switch on too.
AUDIO_BUILTIN(F_AudioStopRecording) { BuiltinResult_Real(result, Audio_StopRecording(I(args, 0))); }
AUDIO_BUILTIN(F_AudioGetRecorderCount) { (void)args; NO_AUDIO_RETURN(); BuiltinResult_Real(result, Audio_GetRecorderCount()); }
AUDIO_BUILTIN(F_AudioGetRecorderInfo) { NO_AUDIO_RETURN(); BuiltinResult_Real(result, Audio_GetRecorderInfo(I(args, 0))); }
// Listener masks are read and set at three levels: per sound here, per emitter in the next pair,
// and with no id through audio_get_listener_mask and audio_set_listener_mask.
AUDIO_BUILTIN(F_AudioSoundGetListenerMask) { NO_AUDIO_RETURN(); BuiltinResult_Real(result, Audio_GetInstanceListenerMask(I(args, 0))); }
AUDIO_BUILTIN(F_AudioSoundSetListenerMask) { (void)result; NO_AUDIO_RETURN(); Audio_SetInstanceListenerMask(I(args, 0), I(args, 1)); }
AUDIO_BUILTIN(F_AudioEmitterGetListenerMask) { NO_AUDIO_RETURN(); BuiltinResult_Real(result, Audio_EmitterGetListenerMask(I(args, 0))); }
AUDIO_BUILTIN(F_AudioEmitterSetListenerMask) { (void)result; NO_AUDIO_RETURN(); Audio_EmitterSetListenerMask(I(args, 0), I(args, 1)); }
AUDIO_BUILTIN(F_AudioGetListenerMask) { (void)args; NO_AUDIO_RETURN(); BuiltinResult_Real(result, Audio_GetListenerMask()); }
AUDIO_BUILTIN(F_AudioSetListenerMask) { (void)result; NO_AUDIO_RETURN(); Audio_SetListenerMask(I(args, 0)); }
AUDIO_BUILTIN(F_AudioGetListenerInfo) { NO_AUDIO_RETURN(); BuiltinResult_Real(result, Audio_GetListenerInfo(I(args, 0))); }
AUDIO_BUILTIN(F_AudioGetListenerCount) { (void)args; NO_AUDIO_RETURN(); BuiltinResult_Real(result, Audio_GetListenerCount()); }

AUDIO_BUILTIN(F_AudioCreateStream) { NO_AUDIO_RETURN(); BuiltinResult_Real(result, Audio_CreateStream(ZyGetString(args, 0))); }
AUDIO_BUILTIN(F_AudioDestroyStream) { NO_AUDIO_RETURN(); BuiltinResult_Real(result, Audio_DestroyStream(I(args, 0))); }

// The argument is a yes-or-no given as a number: above 0 counts as true, 0 and negative numbers as
// false. audio_debug reads its argument the same way.
AUDIO_BUILTIN(F_AudioCreateSyncGroup) { NO_AUDIO_RETURN(); BuiltinResult_Real(result, Audio_CreateSyncGroup(I(args, 0) > 0)); }
// Creating a group and playing into it go through Audio_ functions; destroy, start, pause, resume,
// stop and track position call g_OggAudio directly, so the group index reaches it exactly as it
// was read from the script.
AUDIO_BUILTIN(F_AudioDestroySyncGroup) { (void)result; NO_AUDIO_RETURN(); g_OggAudio.DestroySyncGroup(I(args, 0)); }
// The loop, offset and mask arguments are not read.
AUDIO_BUILTIN(F_AudioPlayInSyncGroup) { NO_AUDIO_RETURN(); BuiltinResult_Real(result, Audio_PlayInSyncGroup(I(args, 0), I(args, 1))); }
AUDIO_BUILTIN(F_AudioStartSyncGroup) { (void)result; NO_AUDIO_RETURN(); g_OggAudio.StartSyncGroup(I(args, 0)); }
AUDIO_BUILTIN(F_AudioPauseSyncGroup) { (void)result; NO_AUDIO_RETURN(); g_OggAudio.PauseSyncGroup(I(args, 0)); }
AUDIO_BUILTIN(F_AudioResumeSyncGroup) { (void)result; NO_AUDIO_RETURN(); g_OggAudio.ResumeSyncGroup(I(args, 0)); }
AUDIO_BUILTIN(F_AudioStopSyncGroup) { (void)result; NO_AUDIO_RETURN(); g_OggAudio.StopSyncGroup(I(args, 0)); }
AUDIO_BUILTIN(F_AudioSyncGroupGetTrackPos) { NO_AUDIO_RETURN(); BuiltinResult_Real(result, g_OggAudio.GetSyncGroupTrackPos(I(args, 0))); }
AUDIO_BUILTIN(F_AudioSyncGroupDebug) { (void)result; NO_AUDIO_RETURN(); Audio_SyncGroupDebug(I(args, 0)); }
AUDIO_BUILTIN(F_AudioSyncGroupIsPlaying)
{
    NO_AUDIO_RETURN();
    // Audio_IsAvailable is asked first, and when it says no the && skips g_OggAudio and the answer
    // is 0. The && binds tighter than the ?, so 1 needs both to hold.
    BuiltinResult_Real(result, Audio_IsAvailable() && g_OggAudio.IsSyncGroupPlaying(I(args, 0)) ? 1 : 0);
}
AUDIO_BUILTIN(F_AudioDebug) { (void)result; NO_AUDIO_RETURN(); Audio_DebugOverlay(I(args, 0) > 0); }

} // namespace

// Fills the script table with the audio names. The wrappers sit in an unnamed namespace, so other
// source files can reach them only through what is entered here. The number is the argument count
// and has to cover the highest index the wrapper reads: audio_play_sound_at reads args 0 to 8 and
// is entered with 9. When a wrapper starts to read one more argument, its count here must grow
// with it.
void Audio_RegisterFunctions()
{
    Code_Function_Add("MCI_command", F_MCICommand, 1, false);
    Code_Function_Add("audio_listener_position", F_AudioListenerPosition, 3, false);
    Code_Function_Add("audio_listener_velocity", F_AudioListenerVelocity, 3, false);
    Code_Function_Add("audio_listener_orientation", F_AudioListenerOrientation, 6, false);
    Code_Function_Add("audio_emitter_position", F_AudioEmitterPosition, 4, false);
    Code_Function_Add("audio_emitter_velocity", F_AudioEmitterVelocity, 4, false);
    Code_Function_Add("audio_system", F_AudioSystem, 0, false);
    Code_Function_Add("audio_emitter_create", F_AudioEmitterCreate, 0, false);
    Code_Function_Add("audio_emitter_free", F_AudioEmitterFree, 1, false);
    Code_Function_Add("audio_play_sound", F_AudioPlaySound, 3, false);
    Code_Function_Add("audio_play_sound_on", F_AudioPlaySoundOn, 4, false);
    Code_Function_Add("audio_play_sound_at", F_AudioPlaySoundAt, 9, false);
    Code_Function_Add("audio_falloff_set_model", F_AudioFalloffSetModel, 1, false);
    Code_Function_Add("audio_stop_sound", F_AudioStopSound, 1, false);
    Code_Function_Add("audio_pause_sound", F_AudioPauseSound, 1, false);
    Code_Function_Add("audio_resume_sound", F_AudioResumeSound, 1, false);
    Code_Function_Add("audio_pause_all", F_AudioPauseAll, 0, false);
    Code_Function_Add("audio_resume_all", F_AudioResumeAll, 0, false);
    Code_Function_Add("audio_is_playing", F_AudioIsPlaying, 1, false);
    Code_Function_Add("audio_is_paused", F_AudioIsPaused, 1, false);
    Code_Function_Add("audio_exists", F_AudioExists, 1, false);
    Code_Function_Add("audio_system_is_available", F_AudioSystemIsAvailable, 0, false);
    Code_Function_Add("audio_sound_is_playable", F_AudioSoundIsPlayable, 1, false);
    Code_Function_Add("audio_master_gain", F_AudioMasterGain, 1, false);
    Code_Function_Add("audio_emitter_exists", F_AudioEmitterExists, 1, false);
    Code_Function_Add("audio_get_type", F_AudioGetType, 1, false);
    Code_Function_Add("audio_emitter_gain", F_AudioEmitterGain, 2, false);
    Code_Function_Add("audio_emitter_pitch", F_AudioEmitterPitch, 2, false);
    Code_Function_Add("audio_emitter_falloff", F_AudioEmitterFalloff, 4, false);
    Code_Function_Add("audio_channel_num", F_AudioChannelNum, 1, false);
    // The music wrappers read none of their arguments, so the counts of 2 for play and gain serve
    // only the script side of the call.
    Code_Function_Add("audio_play_music", F_AudioPlayMusic, 2, false);
    Code_Function_Add("audio_stop_music", F_AudioStopMusic, 0, false);
    Code_Function_Add("audio_pause_music", F_AudioPauseMusic, 0, false);
    Code_Function_Add("audio_resume_music", F_AudioResumeMusic, 0, false);
    Code_Function_Add("audio_music_is_playing", F_AudioMusicIsPlaying, 0, false);
    Code_Function_Add("audio_music_gain", F_AudioMusicGain, 2, false);
    Code_Function_Add("audio_sound_gain", F_AudioSoundGain, 3, false);
    Code_Function_Add("audio_sound_pitch", F_AudioSoundPitch, 2, false);
    Code_Function_Add("audio_stop_all", F_AudioStopAll, 0, false);
    Code_Function_Add("audio_sound_length", F_AudioSoundLength, 1, false);
    Code_Function_Add("audio_emitter_get_gain", F_AudioEmitterGetGain, 1, false);
    Code_Function_Add("audio_emitter_get_pitch", F_AudioEmitterGetPitch, 1, false);
    // All wrappers share one signature, so pairing a name with the wrong one would compile without
    // a word; here it would quietly return another axis or the other vector.
    Code_Function_Add("audio_emitter_get_x", F_AudioEmitterGetX, 1, false);
    Code_Function_Add("audio_emitter_get_y", F_AudioEmitterGetY, 1, false);
    Code_Function_Add("audio_emitter_get_z", F_AudioEmitterGetZ, 1, false);
    Code_Function_Add("audio_emitter_get_vx", F_AudioEmitterGetVX, 1, false);
    Code_Function_Add("audio_emitter_get_vy", F_AudioEmitterGetVY, 1, false);
    Code_Function_Add("audio_emitter_get_vz", F_AudioEmitterGetVZ, 1, false);
    Code_Function_Add("audio_listener_set_position", F_AudioListenerSetPosition, 4, false);
    Code_Function_Add("audio_listener_set_velocity", F_AudioListenerSetVelocity, 4, false);
    Code_Function_Add("audio_listener_set_orientation", F_AudioListenerSetOrientation, 7, false);
    Code_Function_Add("audio_listener_get_data", F_AudioListenerGetData, 1, false);
    Code_Function_Add("audio_set_master_gain", F_AudioSetMasterGain, 2, false);
    Code_Function_Add("audio_get_master_gain", F_AudioGetMasterGain, 1, false);
    Code_Function_Add("audio_sound_get_gain", F_AudioSoundGetGain, 1, false);
    Code_Function_Add("audio_sound_get_pitch", F_AudioSoundGetPitch, 1, false);
    Code_Function_Add("audio_get_name", F_AudioGetName, 1, false);
    Code_Function_Add("audio_sound_set_track_position", F_AudioSoundSetTrackPosition, 2, false);
    Code_Function_Add("audio_sound_get_track_position", F_AudioSoundGetTrackPosition, 1, false);
    Code_Function_Add("audio_group_load", F_AudioGroupLoad, 1, false);
    Code_Function_Add("audio_group_unload", F_AudioGroupUnload, 1, false);
    Code_Function_Add("audio_group_is_loaded", F_AudioGroupIsLoaded, 1, false);
    Code_Function_Add("audio_group_load_progress", F_AudioGroupLoadProgress, 1, false);
    Code_Function_Add("audio_group_name", F_AudioGroupName, 1, false);
    Code_Function_Add("audio_group_stop_all", F_AudioGroupStopAll, 1, false);
    Code_Function_Add("audio_group_set_gain", F_AudioGroupSetGain, 3, false);
    Code_Function_Add("audio_create_buffer_sound", F_AudioCreateBufferSound, 6, false);
    Code_Function_Add("audio_free_buffer_sound", F_AudioFreeBufferSound, 1, false);
    Code_Function_Add("audio_create_play_queue", F_AudioCreatePlayQueue, 3, false);
    Code_Function_Add("audio_free_play_queue", F_AudioFreePlayQueue, 1, false);
    Code_Function_Add("audio_queue_sound", F_AudioQueueSound, 4, false);
    Code_Function_Add("audio_start_recording", F_AudioStartRecording, 1, false);
    Code_Function_Add("audio_stop_recording", F_AudioStopRecording, 1, false);
    Code_Function_Add("audio_get_recorder_count", F_AudioGetRecorderCount, 0, false);
    Code_Function_Add("audio_get_recorder_info", F_AudioGetRecorderInfo, 1, false);
    Code_Function_Add("audio_sound_get_listener_mask", F_AudioSoundGetListenerMask, 1, false);
    Code_Function_Add("audio_sound_set_listener_mask", F_AudioSoundSetListenerMask, 2, false);
    Code_Function_Add("audio_emitter_get_listener_mask", F_AudioEmitterGetListenerMask, 1, false);
    Code_Function_Add("audio_emitter_set_listener_mask", F_AudioEmitterSetListenerMask, 2, false);
    Code_Function_Add("audio_get_listener_mask", F_AudioGetListenerMask, 0, false);
    Code_Function_Add("audio_set_listener_mask", F_AudioSetListenerMask, 1, false);
    Code_Function_Add("audio_get_listener_info", F_AudioGetListenerInfo, 1, false);
    Code_Function_Add("audio_get_listener_count", F_AudioGetListenerCount, 0, false);
    Code_Function_Add("audio_create_sync_group", F_AudioCreateSyncGroup, 1, false);
    Code_Function_Add("audio_destroy_sync_group", F_AudioDestroySyncGroup, 1, false);
    // The count is wider than what the wrapper reads, which is args 0 and 1 alone; the values
    // after them have no effect.
    Code_Function_Add("audio_play_in_sync_group", F_AudioPlayInSyncGroup, 4, false);
    Code_Function_Add("audio_start_sync_group", F_AudioStartSyncGroup, 1, false);
    Code_Function_Add("audio_pause_sync_group", F_AudioPauseSyncGroup, 1, false);
    Code_Function_Add("audio_resume_sync_group", F_AudioResumeSyncGroup, 1, false);
    Code_Function_Add("audio_stop_sync_group", F_AudioStopSyncGroup, 1, false);
    Code_Function_Add("audio_sync_group_get_track_pos", F_AudioSyncGroupGetTrackPos, 1, false);
    Code_Function_Add("audio_sync_group_debug", F_AudioSyncGroupDebug, 1, false);
    Code_Function_Add("audio_sync_group_is_playing", F_AudioSyncGroupIsPlaying, 1, false);
    Code_Function_Add("audio_create_stream", F_AudioCreateStream, 1, false);
    Code_Function_Add("audio_destroy_stream", F_AudioDestroyStream, 1, false);
    Code_Function_Add("audio_debug", F_AudioDebug, 1, false);
}
