// Sound entries, their four tables and the one id space that names them, and the asset name table.
#pragma once
#include <cstdint>

struct SSoundInstance;
class IBuffer;

constexpr int32_t AUDIO_BUFFER_SOUND_BASE = 100000;
constexpr int32_t AUDIO_QUEUE_BASE = 200000;
constexpr int32_t AUDIO_STREAM_BASE = 300000;
constexpr int32_t AUDIO_INSTANCE_BASE = 400000;

struct SSoundEntry {
    char* fileName;
    float gain;
    float pitch;
    const uint8_t* embedded;   // the AUDO record's bytes (after its count), inside a loaded file; null when none
    uint32_t embeddedSize;
    int32_t bufferIndex;
    int32_t audioIndex;
    int32_t mixerBuffer;       // 0 or -1: none
    float rampStartGain;
    float rampTargetGain;
    int64_t rampStartTime;
    int64_t rampEndTime;       // 0: no ramp
    bool streamedFromFile;
    bool compressedInMemory;
    bool decompressOnLoad;
    bool destroyed;
    const uint8_t* compressedData;
    uint32_t compressedSize;
    char* resolvedPath;
    float length;              // -1: not yet known
    int32_t sampleRate;
    int32_t channels;
    int64_t totalFrames;
    float startOffset;
    int32_t group;
    int32_t queueFormat;
    int32_t queueChannels;
    SSoundInstance* queueInstance;
    bool isQueue;
    IBuffer* heldBuffer;       // a buffer sound's script buffer, whose bytes the mixer plays in place
};

// A growable array of owned entries; a slot may be null.
struct SoundTable {
    SSoundEntry** items;
    int32_t count;
};

struct SoundTables {
    SoundTable sounds;          // ids 0 ..
    SoundTable bufferSounds;    // 100000 ..
    SoundTable queues;          // 200000 ..
    SoundTable streams;         // 300000 ..
    char** names;               // one per sound-table slot; null for an empty slot
};

extern SoundTables g_SoundTables;

// Streamed: played by the stream manager, from a file or from Ogg data in memory.
inline bool SoundEntry_IsStreamed(const SSoundEntry* e) { return e->streamedFromFile || e->compressedInMemory; }

// A new entry with the run-time defaults (gain and pitch 1, mixer buffer -1, channels 1, the rest 0).
SSoundEntry* SoundEntry_New();
// The entry's kind number sets its three playing flags.
void SoundEntry_SetKind(SSoundEntry* entry, int32_t kind);
// Grows or shrinks a table to `count` slots, freeing the entries cut off; new slots are null.
void SoundTable_Resize(SoundTable* table, int32_t count);
void SoundTable_Free(SoundTable* table);
// Frees the texts, deletes a valid mixer buffer, lets go of a held script buffer and clears the queue
// instance; the record stays.
void Audio_FreeSoundEntry(SSoundEntry* entry);
// Deletes a valid mixer buffer; the field then holds -1.
void Audio_ReleaseSoundBuffer(SSoundEntry* entry);

SSoundEntry* Audio_GetSound(int32_t id);
int32_t Audio_GetSoundCount();
const char* Audio_GetSoundName(int32_t index);
// The later of equal names wins; -1 when none matches.
int32_t Audio_FindSoundByName(const char* name);
// Makes the entry's audio ready when it belongs to `group` (or no groups exist).
void Audio_LoadSoundData(SSoundEntry* entry, int32_t group);
// Frees every entry of the four tables and the name table.
void SoundTables_FreeAll();

// A memory-manager copy of text, or null for null.
char* Audio_CopyText(const char* text);
