// Writers of the audio chunks ("SOND", "AGRP", "AUDO"), of an "audiogroup%d.dat" file and of WAV images.
#pragma once
#include <cstdint>
#include <vector>

#include "gamedata/gamedata_writer.h"

// One slot of the sound table; an absent slot is written as offset 0.
struct GDSound {
    bool present = true;
    const char* name = "snd";
    int32_t kind = 0;             // 0 uncompressed, 1..100 streamed from file, 102 in memory, 103 decoded on load
    const char* fileName = nullptr;
    float gain = 1.0f;
    float pitch = 1.0f;           // written, never read: an entry's pitch is always 1
    int32_t group = 0;
    int32_t audioIndex = 0;
};
void GD_WriteSounds(GDWriter& w, const std::vector<GDSound>& sounds);

// The group names in order; a null name writes a record whose name offset is 0.
void GD_WriteAudioGroups(GDWriter& w, const std::vector<const char*>& names);

// One AUDO record: its bytes; `present` false writes offset 0 in the table.
struct GDAudio {
    bool present = true;
    std::vector<uint8_t> bytes;
};
// The "AUDO" chunk: count, record offsets (from the start of the file), records {u32 size, bytes}.
void GD_WriteAudio(GDWriter& w, const std::vector<GDAudio>& records);
// A whole "audiogroup%d.dat": "FORM", size, then the "AUDO" chunk with offsets from byte 0.
std::vector<uint8_t> GD_AudioGroupFile(const std::vector<GDAudio>& records);

// A RIFF WAVE image of 16-bit PCM samples (interleaved when stereo).
std::vector<uint8_t> GD_WavImage16(const std::vector<int16_t>& samples, uint16_t channels, uint32_t rate);
