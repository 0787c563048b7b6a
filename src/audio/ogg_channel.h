// One stream channel: a Vorbis decoder over a file or in-memory sound, two mixer buffers over the two
// halves of its PCM block, and the fields the main thread writes under its worker's lock.
#pragma once
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <tremor/ivorbisfile.h>

#include "mixer/al_api.h"
#include "audio/ogg_memory.h"

struct SSoundEntry;
class Mutex;
class COggSyncThread;

constexpr int32_t OGG_CHUNK_BYTES = 16384;

// Worker messages: collected on the worker under `lock`, printed by the main thread's tick.
struct OggMessages {
    Mutex* lock;
    char text[2048];
    int32_t length;
    std::atomic<uint8_t> pending;
};
// Formats into a 255-byte line and appends it under the lock (2047 characters in all, the rest cut).
void OggMessages_Log(OggMessages* messages, const char* format, ...) __attribute__((format(printf, 2, 3)));
void OggMessages_LogV(OggMessages* messages, const char* format, va_list args);
// Prints "(%d): " and the collected text, then empties it.
void OggMessages_Flush(OggMessages* messages, int32_t threadNumber, bool prefix);

enum OggCommand : uint8_t {
    OGG_PLAY = 0x01,
    OGG_LOOP = 0x02,
    OGG_PAUSED = 0x04,
    OGG_STOP = 0x08,
    OGG_SEEK = 0x10,
};

enum OggState : int32_t { OGG_CLOSED = 0, OGG_ONCE = 1, OGG_LOOPING = 2, OGG_DRAINING = 3 };

struct SOggChannel {
    OggVorbis_File vf;
    bool decoderOpen;
    int32_t streamChannels;   // of the open stream
    int32_t streamRate;
    uint8_t* pcm;             // two halves of OGG_CHUNK_BYTES
    int32_t currentHalf;
    ALuint buffers[2];
    ALuint source;            // 0 for a sync-group member
    int32_t channelIndex;     // -1 for a sync-group member
    SSoundEntry* currentSound;
    OggMemorySource memory;
    int32_t state;
    bool buffersCreated;
    int32_t seekMs;
    // Written by the main thread under the worker's lock.
    std::atomic<uint8_t> active;
    uint8_t pendingCommand;
    SSoundEntry* pendingSound;
    int32_t listenerMask;
    std::atomic<int32_t> buffersPlayed;
    float seekSeconds;
    // Sync-group members only.
    float previousGain;
    int64_t memberLength;

    // A closed channel: index -1, previous gain 1, member length the largest.
    void Reset();
    // With a source: two mixer buffers and the PCM block.
    void Init(ALuint sourceName, int32_t index);
    void Destroy();
    // Opens the current sound; false (with the message logged, unless messages is null) when it cannot be decoded.
    bool Open(OggMessages* messages);
    void CloseDecoder();
    // Decodes up to one chunk into the half of `bufferIndex` and uploads it; the bytes, 0 at the end of a
    // one-shot stream, on a read error or when a rewound stream gives nothing.
    int32_t FillBuffer(OggMessages* messages, int32_t bufferIndex, bool loop);
    // Decodes up to `bytes` into `target`, looping as asked; the bytes, 0 on a read error.
    int32_t Decode(OggMessages* messages, uint8_t* target, int32_t bytes, bool loop);
    // Sync-group members: decodes the next chunk and adds it into the group's current mix half with a gain
    // ramp; the bytes read, 0 at its end or on an error.
    int32_t MixInto(COggSyncThread* group, bool loop);
};
