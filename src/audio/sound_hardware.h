// The sound-hardware object: opens the output device and its context once per process.
#pragma once
#include "audio/mixer/al_api.h"

class SoundHardware {
public:
    float masterVolume = 1.0f;

    void Init();
    static void Quit();
};

// The "-noaudio" switch, as the command line set it.
void SoundHardware_SetNoAudio(bool noAudio);
bool SoundHardware_IsInitialised();
// The context of the open device/context pair, or null.
ALCcontext* SoundHardware_Context();
