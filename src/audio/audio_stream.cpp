// Streams made by scripts from Ogg files, and their destruction.
#include "audio/audio_stream.h"

#include "audio/audio.h"
#include "audio/sound_entry.h"
#include "core/console.h"
#include "os/load_save.h"

// Turns an Ogg file of the save area or the bundle into a sound entry that scripts address by id,
// and later marks it for removal. Creation looks in the save area first, takes the lowest free
// slot of the shared stream table and returns AUDIO_STREAM_BASE plus that slot. Destruction stops
// the stream's playing instances and sets a flag. The entry itself is freed by COggAudio::Tick
// once no channel plays it, and its slot can then be taken again.
int32_t Audio_CreateStream(const char* name)
{
    char path[2048];
    path[0] = '\0';
    if (name != nullptr && LoadSave_SaveFileExists(name))
        LoadSave_ResolveSavePath(path, int(sizeof(path)), name);
    else if (name != nullptr && LoadSave_BundleFileExists(name))
        LoadSave_ResolveBundlePath(path, int(sizeof(path)), name);
    if (path[0] == '\0') {
        g_pLogConsole->Output("audio_create_stream : could not file file '%s'\n", name != nullptr ? name : "");
        return -1;
    }
    SoundTable& t = g_SoundTables.streams;
    // With slots 0 and 2 taken, slot 1 is used; the table grows, by one, only when no slot is
    // empty.
    int32_t slot = 0;
    while (slot < t.count && t.items[slot] != nullptr)
        slot++;
    if (slot == t.count)
        SoundTable_Resize(&t, t.count + 1);
    SSoundEntry* e = SoundEntry_New();
    e->mixerBuffer = 0;
    e->length = 0.0f;
    e->streamedFromFile = true;
    e->compressedInMemory = true;
    e->fileName = Audio_CopyText(path);
    e->resolvedPath = Audio_CopyText(path);
    t.items[slot] = e;
    g_pLogConsole->Output("create stream %d\n", AUDIO_STREAM_BASE + slot);
    return AUDIO_STREAM_BASE + slot;
}

int32_t Audio_DestroyStream(int32_t id)
{
    if (id < AUDIO_STREAM_BASE || id >= AUDIO_INSTANCE_BASE) {
        g_pLogConsole->Output("audio_destroy_stream : Invalid stream id: %d\n", id);
        return -1;
    }
    SoundTable& t = g_SoundTables.streams;
    int32_t slot = id - AUDIO_STREAM_BASE;
    // A stream already marked but not yet freed counts as gone, so destroying it twice gives -1.
    if (slot >= t.count || t.items[slot] == nullptr || t.items[slot]->destroyed)
        return -1;
    for (int32_t i = 0; i < g_Audio.instanceCount; i++) {
        SSoundInstance* instance = g_Audio.instances[i];
        if (instance->soundId == id && instance->playing)
            Audio_StopInstance(instance, true);
    }
    // A worker may still be decoding this entry, so it must outlive this call.
    t.items[slot]->destroyed = true;
    return 1;
}
