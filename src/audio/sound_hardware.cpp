// Sound start-up and shutdown: the output device/context pair, opened at most once per process.
#include "audio/sound_hardware.h"

#include "audio/audio.h"
#include "audio/audio_setup.h"
#include "core/console.h"

// Opens the default output device with one context, makes it current, and closes the pair again.
// Repeated Init calls reuse an open pair, which s_opened guards. Quit closes the music stream and
// calls Audio_Quit while the context is still current, and only then destroys it. With the
// no-audio switch set, both return at once.
static bool s_noAudio;
static bool s_initialised;
static bool s_opened;
static ALCcontext* s_context;

// The two flags are separate: active covers playback, while created says that the source and both
// buffers exist and must be deleted.
struct MusicStream {
    bool active;
    bool created;
    float gain;
    ALuint source;
    ALuint buffers[2];
};
static MusicStream s_music = {false, false, 1.0f, 0, {0, 0}};

void SoundHardware_PauseMusic()
{
    if (s_music.active)
        alSourcePause(s_music.source);
}

void SoundHardware_ResumeMusic()
{
    if (!s_music.active)
        return;
    ALint state = 0;
    alGetSourcei(s_music.source, AL_SOURCE_STATE, &state);
    // Playing a source that is already playing would restart it from the beginning, so only a
    // paused one is resumed.
    if (state == AL_PAUSED)
        alSourcePlay(s_music.source);
}

void SoundHardware_CloseMusic()
{
    if (s_music.active) {
        alSourceStop(s_music.source);
        ALint queued = 0;
        alGetSourcei(s_music.source, AL_BUFFERS_QUEUED, &queued);
        for (ALint i = 0; i < queued; i++) {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(s_music.source, 1, &buffer);
        }
        ALenum error = alGetError();
        if (error != AL_NO_ERROR)
            g_pLogConsole->Output("OpenAL error: %d\n", error);
        s_music.active = false;
    }
    if (s_music.created) {
        // The source goes first, because a buffer still attached to a source cannot be deleted.
        alDeleteSources(1, &s_music.source);
        alDeleteBuffers(2, s_music.buffers);
        s_music.created = false;
    }
}

void SoundHardware_SetNoAudio(bool noAudio) { s_noAudio = noAudio; }

bool SoundHardware_NoAudio() { return s_noAudio; }

bool SoundHardware_IsInitialised() { return s_initialised; }

ALCcontext* SoundHardware_Context() { return s_opened ? s_context : nullptr; }

void SoundHardware::Init()
{
    if (s_noAudio)
        return;
    // Set before the device is tried, so it says that Init ran, not that a device was found.
    s_initialised = true;
    if (!s_opened) {
        ALCdevice* device = alcOpenDevice(nullptr);
        if (device == nullptr)
            return;
        ALCcontext* context = alcCreateContext(device, nullptr);
        if (context != nullptr && alcMakeContextCurrent(context)) {
            s_context = context;
            s_opened = true;
        } else {
            // s_opened stays false after a failure, so a later Init tries again.
            alcDestroyContext(context);
            alcCloseDevice(device);
        }
    }
    ALenum error = alGetError();
    if (error != AL_NO_ERROR)
        g_pLogConsole->Output("AL Error : %08x(%d)\n", error, error);
}

void SoundHardware::Quit()
{
    if (s_noAudio || !s_initialised)
        return;
    SoundHardware_CloseMusic();
    Audio_Quit();
    // Closed: a later Init starts the layer as the first did.
    s_initialised = false;
    if (!s_opened)
        return;
    alcMakeContextCurrent(nullptr);
    // Asked for while the context still exists, because the device handle is not stored anywhere
    // else.
    ALCdevice* device = alcGetContextsDevice(s_context);
    alcDestroyContext(s_context);
    alcCloseDevice(device);
    s_context = nullptr;
    s_opened = false;
}
