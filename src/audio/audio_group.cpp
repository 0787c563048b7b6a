// Audio groups: the table, loading a group's file on its own thread, the group tick and unloading.
#include "audio/audio_group.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "audio/audio.h"
#include "audio/audio_setup.h"
#include "audio/ogg_audio.h"
#include "core/console.h"
#include "core/memory_manager.h"
#include "core/thread.h"
#include "data/async_post.h"
#include "data/ds_native.h"
#include "format/game_reader.h"
#include "os/load_save.h"

// Keeps the table of audio groups and moves each group through unloaded, loading, loaded and
// unloading. AudioGroup_CreateAll must run first, then AudioGroup_AssignSounds, since a group
// without counted sounds cannot be loaded. AudioGroup_StartLoad reads the file and starts a thread
// that loads the sounds; AudioGroup_Unload only begins a fade. AudioGroup_Tick completes both,
// once the thread has ended or the group has fallen silent. Group 0 has no file of its own here:
// it counts as loaded at all times and can be neither loaded nor unloaded.
AudioGroupTable g_AudioGroups;

// Indexed by the AUDIO_GROUP_ state values, so the order must follow that enum.
static const char* const s_stateNames[] = {"Unloaded", "Loading...", "Loaded", "Unloading..."};

static void AudioGroup_SetState(SAudioGroup* g, int32_t state)
{
    g->state = state;
    g_pLogConsole->Output("Audio group %d -> %s\n", g->id, s_stateNames[state]);
}

static SAudioGroup* AudioGroup_Get(int32_t id)
{
    return id >= 0 && id < g_AudioGroups.count ? g_AudioGroups.groups[id] : nullptr;
}

void AudioGroup_CreateAll(int32_t count)
{
    AudioGroup_DestroyAll();
    if (count <= 0)
        return;
    g_AudioGroups.groups = static_cast<SAudioGroup**>(
        MemoryManager::Alloc(sizeof(SAudioGroup*) * size_t(count), __FILE__, __LINE__, true));
    for (int32_t i = 0; i < count; i++) {
        SAudioGroup* g =
            static_cast<SAudioGroup*>(MemoryManager::Alloc(sizeof(SAudioGroup), __FILE__, __LINE__, true));
        // Only the id is written. The counters are later incremented without being set and the
        // state must read as unloaded, so the record has to start out zeroed.
        g->id = i;
        g_AudioGroups.groups[i] = g;
    }
    // Set last: AudioGroup_Get checks against the count, so no lookup reaches a slot before it is
    // filled.
    g_AudioGroups.count = count;
}

// The group owns its copy of the text; AudioGroup_DestroyAll frees it.
void AudioGroup_SetName(SAudioGroup* g, const char* text)
{
    MemoryManager::Free(g->name);
    g->name = Audio_CopyText(text);
}

bool AudioGroup_TableEmpty() { return g_AudioGroups.count == 0; }

// Works in two passes, because each list is allocated at its exact size. Sounds in groups 1, 2, 1
// first give counts of 2 and 1, then fill lists of those sizes. Sounds whose group is not in the
// table are passed over.
void AudioGroup_AssignSounds()
{
    if (g_AudioGroups.count == 0)
        return;
    const SoundTable& sounds = g_SoundTables.sounds;
    for (int32_t i = 0; i < sounds.count; i++)
        if (sounds.items[i] != nullptr)
            if (SAudioGroup* g = AudioGroup_Get(sounds.items[i]->group))
                g->soundCount++;
    for (int32_t i = 0; i < sounds.count; i++) {
        SSoundEntry* e = sounds.items[i];
        SAudioGroup* g = e != nullptr ? AudioGroup_Get(e->group) : nullptr;
        if (g == nullptr)
            continue;
        if (g->sounds == nullptr)
            g->sounds = static_cast<SSoundEntry**>(
                MemoryManager::Alloc(sizeof(SSoundEntry*) * size_t(g->soundCount), __FILE__, __LINE__, true));
        if (g->listedCount < g->soundCount)
            g->sounds[g->listedCount++] = e;
    }
}

// Runs on the loader thread. AudioGroup_StartLoad has refused groups without sounds, so the
// division is by at least 1; three sounds give a progress of 33, 66 and 100. The mutex is needed
// because AudioGroup_GetProgress reads the value from another thread.
static void* AudioGroup_LoadSounds(Thread* thread)
{
    SAudioGroup* g = static_cast<SAudioGroup*>(thread->data);
    const SoundTable& sounds = g_SoundTables.sounds;
    for (int32_t i = 0; i < sounds.count; i++) {
        SSoundEntry* e = sounds.items[i];
        if (e == nullptr || e->group != g->id)
            continue;
        Audio_LoadSoundData(e, g->id);
        g->loadedCount++;
        thread->stopLock->Lock();
        g->progress = g->loadedCount * 100 / g->soundCount;
        thread->stopLock->Unlock();
    }
    return nullptr;
}

// Returns true once loading has begun, not when it is done. Every failure before the state change
// leaves the group unloaded and frees the file data, so the call can be repeated.
bool AudioGroup_StartLoad(int32_t id)
{
    SAudioGroup* g = id > 0 ? AudioGroup_Get(id) : nullptr;
    if (g == nullptr || g->soundCount <= 0 || g->state != AUDIO_GROUP_UNLOADED)
        return false;
    char name[128];
    std::snprintf(name, sizeof(name), "audiogroup%d.dat", id);
    int64_t size = 0;
    uint8_t* data = LoadSave_ReadBundleFile(name, &size);
    if (data == nullptr) {
        g_pLogConsole->Output("Failed to load %s\n", name);
        return false;
    }
    uint32_t chunkSize = 0;
    if (size >= 16)
        std::memcpy(&chunkSize, data + 12, 4);
    // The tag sits at byte 8, the chunk size at 12 and the body at 16, so a file under 16 bytes is
    // rejected before the tag is compared.
    if (size < 16 || std::memcmp(data + 8, "AUDO", 4) != 0 || chunkSize == 0) {
        g_pLogConsole->Output("Format error loading %s\n", name);
        MemoryManager::Free(data);
        return false;
    }
    GameReader reader;
    GameReader_Init(&reader, data, size);
    reader.what = name;
    // The body is cut to what the file holds: a 100-byte file that declares 200 gets 84.
    int64_t body = size - 16 < int64_t(chunkSize) ? size - 16 : int64_t(chunkSize);
    GameReader_SetChunk(&reader, ChunkId("AUDO"), 16, body);
    if (!Audio_WAVs(&reader, id)) {
        g_pLogConsole->Output("Format error loading %s\n", name);
        MemoryManager::Free(data);
        return false;
    }
    // The file stays in memory after loading and belongs to the group until AudioGroup_Tick or
    // AudioGroup_DestroyAll frees it.
    g->fileData = data;
    g->fileSize = size;
    AudioGroup_SetState(g, AUDIO_GROUP_LOADING);
    g->loadedCount = 0;
    g->progress = 0;
    // The thread object and its mutex are made on the first load and reused by later ones. The
    // mutex must exist before the thread starts, as the loader locks it after each sound.
    if (g->loader == nullptr) {
        g->loader = new (MemoryManager::Alloc(sizeof(Thread), __FILE__, __LINE__, true)) Thread();
        g->loader->stopLock =
            new (MemoryManager::Alloc(sizeof(Mutex), __FILE__, __LINE__, false)) Mutex("TermMutex");
    }
    g->loaderJoinable = Thread::Start(g->loader, AudioGroup_LoadSounds, g, "Audio group load thread", false);
    return true;
}

// Accepts only a loaded group. The state changes before the sounds fade, so Audio_CheckGroupLoaded
// turns down new plays from here on, while the data stays until AudioGroup_Tick finds the group
// idle.
bool AudioGroup_Unload(int32_t id)
{
    SAudioGroup* g = id > 0 ? AudioGroup_Get(id) : nullptr;
    if (g == nullptr || g->state != AUDIO_GROUP_LOADED)
        return false;
    AudioGroup_SetState(g, AUDIO_GROUP_UNLOADING);
    AudioGroup_StopAll(id);
    return true;
}

bool AudioGroup_IsLoaded(int32_t id)
{
    if (id == 0)
        return true;
    SAudioGroup* g = AudioGroup_Get(id);
    return g != nullptr && g->state == AUDIO_GROUP_LOADED;
}

double AudioGroup_GetProgress(int32_t id)
{
    if (id == 0)
        return 100.0;
    SAudioGroup* g = AudioGroup_Get(id);
    if (g == nullptr)
        return 0.0;
    if (g->state == AUDIO_GROUP_LOADED)
        return 100.0;
    if (g->state != AUDIO_GROUP_LOADING || g->loader == nullptr)
        return 0.0;
    g->loader->stopLock->Lock();
    int32_t progress = g->progress;
    g->loader->stopLock->Unlock();
    return progress;
}

const char* AudioGroup_GetName(int32_t id)
{
    SAudioGroup* g = AudioGroup_Get(id);
    return g != nullptr && g->name != nullptr ? g->name : "<undefined>";
}

// The flag makes sure a started thread is joined once, whether the tick or the teardown gets there
// first.
static void AudioGroup_JoinLoader(SAudioGroup* g)
{
    if (g->loaderJoinable)
        Thread::Join(g->loader);
    g->loaderJoinable = false;
}

static SSoundEntry* AudioGroup_EntryOf(const SSoundInstance* instance) { return Audio_GetSound(instance->soundId); }

// A fading instance still has its playing flag set and counts as busy, which keeps its data alive
// until it has really ended.
bool AudioGroup_IsIdle(int32_t id)
{
    for (int32_t i = 0; i < g_Audio.instanceCount; i++) {
        SSoundInstance* instance = g_Audio.instances[i];
        if (!instance->playing)
            continue;
        SSoundEntry* e = AudioGroup_EntryOf(instance);
        if (e != nullptr && e->group == id)
            return false;
    }
    // Sync members decode from the group's data without an instance.
    return !g_OggAudio.SyncMembersUseGroup(id);
}

void AudioGroup_StopAll(int32_t id)
{
    if (!Audio_Active())
        return;
    for (int32_t i = 0; i < g_Audio.instanceCount; i++) {
        SSoundInstance* instance = g_Audio.instances[i];
        if (!instance->playing || instance->stopCounter != 0)
            continue;
        SSoundEntry* e = AudioGroup_EntryOf(instance);
        if (e != nullptr && e->group == id)
            Audio_FadeInstance(instance);
    }
}

void AudioGroup_SetGain(int32_t id, float gain, int32_t milliseconds)
{
    const SoundTable& sounds = g_SoundTables.sounds;
    for (int32_t i = 0; i < sounds.count; i++)
        if (sounds.items[i] != nullptr && sounds.items[i]->group == id)
            Audio_SoundGain(i, gain, milliseconds);
}

void AudioGroup_Tick()
{
    for (int32_t id = 1; id < g_AudioGroups.count; id++) {
        SAudioGroup* g = g_AudioGroups.groups[id];
        if (g == nullptr)
            continue;
        if (g->state == AUDIO_GROUP_LOADING && g->loader != nullptr && !Thread::IsRunning(g->loader)) {
            // The state changes before the event is posted, so whoever handles the event finds the
            // group loaded.
            AudioGroup_SetState(g, AUDIO_GROUP_LOADED);
            AudioGroup_JoinLoader(g);
            int32_t map = CreateDsMap(2, "type", 0.0, "audiogroup_load", "group_id", double(id), nullptr);
            Async_PostEventWithMap(map, 72);
        } else if (g->state == AUDIO_GROUP_UNLOADING && AudioGroup_IsIdle(id)) {
            for (int32_t i = 0; i < g->listedCount; i++)
                Audio_ReleaseSoundBuffer(g->sounds[i]);
            MemoryManager::Free(g->fileData);
            // Cleared so that AudioGroup_DestroyAll does not free the same data again.
            g->fileData = nullptr;
            g->fileSize = 0;
            AudioGroup_SetState(g, AUDIO_GROUP_UNLOADED);
        }
    }
}

void AudioGroup_DestroyAll()
{
    for (int32_t id = 0; id < g_AudioGroups.count; id++) {
        SAudioGroup* g = g_AudioGroups.groups[id];
        if (g == nullptr)
            continue;
        // A loader still running writes its progress under the mutex and reads the file: it ends first.
        if (g->loader != nullptr) {
            AudioGroup_JoinLoader(g);
            // Both objects were built by placement new in MemoryManager memory, so their
            // destructors are called by hand. The mutex goes first because it is reached through
            // the loader.
            g->loader->stopLock->~Mutex();
            MemoryManager::Free(g->loader->stopLock);
            g->loader->~Thread();
            MemoryManager::Free(g->loader);
        }
        MemoryManager::Free(g->sounds);
        MemoryManager::Free(g->fileData);
        MemoryManager::Free(g->name);
        MemoryManager::Free(g);
    }
    // Leaves an empty table, so a second call, or the one that opens AudioGroup_CreateAll, does
    // nothing harmful.
    MemoryManager::Free(g_AudioGroups.groups);
    g_AudioGroups.groups = nullptr;
    g_AudioGroups.count = 0;
}

