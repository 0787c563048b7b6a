// Sound entries: the four tables, the id lookup, the name table and making an entry's audio ready.
#include "audio/sound_entry.h"

#include <cstring>

#include "audio/audio.h"
#include "audio/audio_group.h"
#include "audio/audio_setup.h"
#include "audio/ogg_audio.h"
#include "audio/sound_hardware.h"
#include "audio/wav_reader.h"
#include "core/memory_manager.h"
#include "data/buffer.h"

// Keeps sound entries in four tables and makes their audio ready to play. An id selects a table by
// its range, and Audio_GetSound subtracts that table's base to reach the slot. Tables own their
// entries, so shrinking one frees the entries cut off. Audio_PrepareSounds has groups assigned and
// then passes each sound to Audio_LoadSoundData, where the flags set by SoundEntry_SetKind decide
// between streaming, decoding at once and a WAV buffer.
SoundTables g_SoundTables;

char* Audio_CopyText(const char* text)
{
    if (text == nullptr)
        return nullptr;
    size_t length = std::strlen(text) + 1;
    char* copy = static_cast<char*>(MemoryManager::Alloc(length, __FILE__, __LINE__, false));
    std::memcpy(copy, text, length);
    return copy;
}

SSoundEntry* SoundEntry_New()
{
    SSoundEntry* e = static_cast<SSoundEntry*>(MemoryManager::Alloc(sizeof(SSoundEntry), __FILE__, __LINE__, true));
    e->gain = 1.0f;
    e->pitch = 1.0f;
    e->mixerBuffer = -1;
    e->channels = 1;
    return e;
}

void SoundEntry_SetKind(SSoundEntry* e, int32_t kind)
{
    // Kinds 1 to 100 set the first two flags, 102 only the second and 103 only the third. Other
    // numbers, such as 0 or 101, clear all three, and the entry is then loaded as a WAV image.
    e->streamedFromFile = kind >= 1 && kind <= 100;
    e->compressedInMemory = (kind >= 1 && kind <= 100) || kind == 102;
    e->decompressOnLoad = kind == 103;
}

static bool SoundEntry_HasBuffer(const SSoundEntry* e) { return e->mixerBuffer > 0; }

void Audio_ReleaseSoundBuffer(SSoundEntry* e)
{
    if (SoundEntry_HasBuffer(e)) {
        ALuint name = static_cast<ALuint>(e->mixerBuffer);
        alDeleteBuffers(1, &name);
    }
    e->mixerBuffer = -1;
}

void Audio_FreeSoundEntry(SSoundEntry* e)
{
    MemoryManager::Free(e->fileName);
    e->fileName = nullptr;
    MemoryManager::Free(e->resolvedPath);
    e->resolvedPath = nullptr;
    Audio_ReleaseSoundBuffer(e);
    // Only after the mixer buffer that reads its bytes is gone.
    if (e->heldBuffer != nullptr)
        Buffer_ReleaseUser(e->heldBuffer);
    e->heldBuffer = nullptr;
    e->queueInstance = nullptr;
}

void SoundTable_Resize(SoundTable* table, int32_t count)
{
    // Must come before the reallocation, which drops these slots. Going from 5 slots to 3 frees
    // entries 3 and 4; growing skips the loop.
    for (int32_t i = count; i < table->count; i++)
        if (table->items[i] != nullptr) {
            Audio_FreeSoundEntry(table->items[i]);
            MemoryManager::Free(table->items[i]);
        }
    if (count == 0) {
        MemoryManager::Free(table->items);
        table->items = nullptr;
    } else {
        table->items = static_cast<SSoundEntry**>(
            MemoryManager::ReAlloc(table->items, sizeof(SSoundEntry*) * size_t(count), __FILE__, __LINE__, true));
        // table->count still holds the old size here, so growing from 3 to 5 clears slots 3 and 4.
        // That is why the count is updated last.
        for (int32_t i = table->count; i < count; i++)
            table->items[i] = nullptr;
    }
    table->count = count;
}

void SoundTable_Free(SoundTable* table) { SoundTable_Resize(table, 0); }

void SoundTables_FreeAll()
{
    // The name table has no length of its own and relies on sounds.count, so it has to go before
    // SoundTable_Free sets that count to 0.
    for (int32_t i = 0; i < g_SoundTables.sounds.count; i++)
        MemoryManager::Free(g_SoundTables.names[i]);
    MemoryManager::Free(g_SoundTables.names);
    g_SoundTables.names = nullptr;
    SoundTable_Free(&g_SoundTables.sounds);
    SoundTable_Free(&g_SoundTables.bufferSounds);
    SoundTable_Free(&g_SoundTables.queues);
    SoundTable_Free(&g_SoundTables.streams);
}

static SSoundEntry* SoundTable_At(const SoundTable& table, int32_t index)
{
    return index >= 0 && index < table.count ? table.items[index] : nullptr;
}

SSoundEntry* Audio_GetSound(int32_t id)
{
    const SoundTables& t = g_SoundTables;
    if (id >= 0 && id < t.sounds.count)
        return t.sounds.items[id];
    // Id 100003 is slot 3 of this table. A null result can also mean an empty slot within the
    // range.
    if (id - AUDIO_BUFFER_SOUND_BASE >= 0 && id - AUDIO_BUFFER_SOUND_BASE < t.bufferSounds.count)
        return t.bufferSounds.items[id - AUDIO_BUFFER_SOUND_BASE];
    if (id - AUDIO_QUEUE_BASE >= 0 && id - AUDIO_QUEUE_BASE < t.queues.count)
        return t.queues.items[id - AUDIO_QUEUE_BASE];
    if (id - AUDIO_STREAM_BASE >= 0 && id - AUDIO_STREAM_BASE < t.streams.count) {
        SSoundEntry* e = SoundTable_At(t.streams, id - AUDIO_STREAM_BASE);
        // An entry marked destroyed still occupies its slot but is no longer found by id.
        return e != nullptr && !e->destroyed ? e : nullptr;
    }
    return nullptr;
}

int32_t Audio_GetSoundCount() { return g_SoundTables.sounds.count; }

// The index is not checked and must be below Audio_GetSoundCount; the name is null for an empty
// slot.
const char* Audio_GetSoundName(int32_t index) { return g_SoundTables.names[index]; }

int32_t Audio_FindSoundByName(const char* name)
{
    if (name == nullptr)
        return -1;
    for (int32_t i = g_SoundTables.sounds.count - 1; i >= 0; i--) {
        const char* n = g_SoundTables.names[i];
        if (n != nullptr && std::strcmp(n, name) == 0)
            return i;
    }
    return -1;
}

void Audio_LoadSoundData(SSoundEntry* e, int32_t group)
{
    if (Audio_NoAudio() || e->embedded == nullptr)
        return;
    // Without groups the entry is put into group 0 and loaded whatever group was asked for.
    // Otherwise an entry of another group waits for a call with its own.
    if (AudioGroup_TableEmpty())
        e->group = 0;
    else if (e->group != group)
        return;
    // Tested before compressedInMemory, because kinds 1 to 100 set both flags. No audio is loaded
    // here, only the resolved path is dropped.
    if (e->streamedFromFile) {
        MemoryManager::Free(e->resolvedPath);
        e->resolvedPath = nullptr;
    } else if (e->decompressOnLoad) {
        e->compressedData = e->embedded;
        e->compressedSize = e->embeddedSize;
        e->mixerBuffer = static_cast<int32_t>(DecompressOgg(e));
        if (e->mixerBuffer > 0)
            alBufferOwnsData(static_cast<ALuint>(e->mixerBuffer));
    } else if (e->compressedInMemory) {
        // Points at the embedded bytes without copying them, so the file that holds them must stay
        // loaded while the entry is in use.
        e->compressedData = e->embedded;
        e->compressedSize = e->embeddedSize;
    } else {
        ALuint buffer = WAV_CreateBuffer(e->embedded, e->embeddedSize);
        // On failure mixerBuffer keeps its earlier value, which is -1 in a new entry.
        if (buffer != 0 && alGetError() == AL_NO_ERROR)
            e->mixerBuffer = static_cast<int32_t>(buffer);
    }
}

void Audio_PrepareSounds()
{
    if (!Audio_Active())
        return;
    // Has to precede the loop, since loading compares each entry's group. The 0 passed below loads
    // only group 0 when groups exist.
    AudioGroup_AssignSounds();
    for (int32_t i = 0; i < g_SoundTables.sounds.count; i++)
        if (g_SoundTables.sounds.items[i] != nullptr)
            Audio_LoadSoundData(g_SoundTables.sounds.items[i], 0);
}
