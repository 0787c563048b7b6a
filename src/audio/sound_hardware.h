// The sound-hardware object: opens the output device and its context once per process.
#pragma once
#include "mixer/al_api.h"

class SoundHardware {
public:
    float masterVolume = 1.0f;

    void Init();
    static void Quit();
};

// The "-noaudio" switch, as the command line set it.
void SoundHardware_SetNoAudio(bool noAudio);
bool SoundHardware_NoAudio();
bool SoundHardware_IsInitialised();
// The context of the open device/context pair, or null.
ALCcontext* SoundHardware_Context();

// The music stream of the sound layer: nothing opens it, so it stays inactive and these do nothing
// until it is; the audio core's hardware pause and resume call the first two.
void SoundHardware_PauseMusic();
void SoundHardware_ResumeMusic();
void SoundHardware_CloseMusic();
