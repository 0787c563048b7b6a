// Recording: capture devices of the mixer opened by scripts, their samples handed over as event 73.
#pragma once
#include <cstdint>

#include "mixer/al_api.h"

struct SAudioRecorder {
    uint32_t sampleRate;
    uint32_t format;
    char* deviceName;
    bool recording;
    ALCdevice* device;
};

// Rebuilds the device-name list from the mixer's capture devices; the number of names.
int32_t Audio_GetRecorderCount();
// A ds_map describing device d, or -1.
int32_t Audio_GetRecorderInfo(int32_t d);
// The recorder's slot, or -1.
int32_t Audio_StartRecording(int32_t d);
// 0 when the recorder was recording and is now gone; -1 otherwise.
int32_t Audio_StopRecording(int32_t r);
SAudioRecorder* Audio_GetRecorder(int32_t id);
// The recorder whose device name is the name list's entry d; null when none.
SAudioRecorder* Audio_FindRecorderForDevice(int32_t d);
// Captured audio is handed over only in batches of more than a tenth of a second.
inline bool Recorder_BatchReady(int32_t samples, uint32_t rate) { return float(samples) / float(rate) > 0.1f; }
// Once per tick: each recorder with a batch ready posts it as a new buffer with event 73.
void Audio_PollRecorders();
// Stops every recording recorder; an idle slot says so.
void Audio_StopAllRecorders();
// Frees the recorders and the name list (audio shutdown).
void Audio_FreeRecorders();
