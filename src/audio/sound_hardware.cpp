// Sound start-up and shutdown: the output device/context pair, opened at most once per process.
#include "audio/sound_hardware.h"

#include "core/console.h"

static bool s_noAudio;
static bool s_initialised;
static bool s_opened;
static ALCcontext* s_context;

void SoundHardware_SetNoAudio(bool noAudio) { s_noAudio = noAudio; }

bool SoundHardware_IsInitialised() { return s_initialised; }

ALCcontext* SoundHardware_Context() { return s_opened ? s_context : nullptr; }

void SoundHardware::Init()
{
    if (s_noAudio)
        return;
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
            alcDestroyContext(context);
            alcCloseDevice(device);
        }
    }
    ALenum error = alGetError();
    if (error != AL_NO_ERROR)
        g_pLogConsole->Output("AL Error : %08x(%d)\n", error, error);
}

// least real: the music stream is closed and the audio core's Audio_Quit runs here once those exist.
void SoundHardware::Quit()
{
    if (s_noAudio || !s_initialised || !s_opened)
        return;
    alcMakeContextCurrent(nullptr);
    ALCdevice* device = alcGetContextsDevice(s_context);
    alcDestroyContext(s_context);
    alcCloseDevice(device);
    s_context = nullptr;
    s_opened = false;
}
