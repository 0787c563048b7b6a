// The audio chunk readers: sound records, audio-group names and the embedded audio table.
#include "audio/audio_setup.h"

#include "audio/audio_group.h"
#include "audio/sound_entry.h"
#include "core/console.h"
#include "core/memory_manager.h"
#include "format/game_reader.h"

// A record's nine words: name, kind, -, file name, -, gain, -, group, audio index.
static bool Audio_InitSoundEntry(GameReader* r, SSoundEntry* e, int64_t record, const char** name)
{
    int32_t kind = 0, group = 0, audioIndex = 0;
    uint32_t nameOffset = 0, fileOffset = 0;
    float gain = 0.0f;
    const char* fileName = nullptr;
    // The size check covers all nine words (9 * 4 = 36 bytes) before any is read. Nothing is
    // written to the entry until every read has worked, so a bad record leaves it as
    // SoundEntry_New made it.
    if (!GameReader_Check(r, record, 36) || !GameReader_U32(r, record, &nameOffset)
        || !GameReader_I32(r, record + 4, &kind) || !GameReader_U32(r, record + 12, &fileOffset)
        || !GameReader_F32(r, record + 20, &gain) || !GameReader_I32(r, record + 28, &group)
        || !GameReader_I32(r, record + 32, &audioIndex) || !GameReader_Text(r, nameOffset, name)
        || !GameReader_Text(r, fileOffset, &fileName))
        return false;
    e->fileName = Audio_CopyText(fileName);
    e->gain = gain;
    e->pitch = 1.0f;
    e->audioIndex = audioIndex;
    e->mixerBuffer = 0;
    e->length = -1.0f;
    e->channels = 1;
    e->group = group;
    SoundEntry_SetKind(e, kind);
    return true;
}

bool Audio_Load(GameReader* r)
{
    g_pStartupConsole->Output("Audio_Load()\n");
    uint32_t count = 0;
    // The chunk is a count followed by that many 4-byte record offsets; the fit check stops a bad
    // count before it sizes the tables below.
    if (!GameReader_ChunkU32(r, 0, &count) || !GameReader_CountFits(r, count, 4, 4))
        return false;
    SoundTables& t = g_SoundTables;
    // The name table has no length of its own, so the old names are freed while sounds.count still
    // gives the old one.
    for (int32_t i = 0; i < t.sounds.count; i++)
        MemoryManager::Free(t.names[i]);
    SoundTable_Resize(&t.sounds, int32_t(count));
    t.names = static_cast<char**>(
        MemoryManager::ReAlloc(t.names, sizeof(char*) * (count > 0 ? count : 1), __FILE__, __LINE__, true));
    // After the ReAlloc the name slots may still hold freed pointers. All are cleared before the
    // first record is read, so an early return leaves null slots, not dangling ones.
    for (uint32_t i = 0; i < count; i++) {
        t.names[i] = nullptr;
        if (t.sounds.items[i] != nullptr) {
            Audio_FreeSoundEntry(t.sounds.items[i]);
            MemoryManager::Free(t.sounds.items[i]);
            t.sounds.items[i] = nullptr;
        }
    }
    for (uint32_t i = 0; i < count; i++) {
        uint32_t record = 0;
        if (!GameReader_ChunkU32(r, 4 + 4 * int64_t(i), &record))
            return false;
        // A zero offset is an empty slot: entry and name stay null, and later sounds keep their
        // ids.
        if (record == 0)
            continue;
        SSoundEntry* e = SoundEntry_New();
        // The table takes the entry before it is filled, so a failed record does not leak it.
        t.sounds.items[i] = e;
        const char* name = nullptr;
        if (!Audio_InitSoundEntry(r, e, record, &name))
            return false;
        t.names[i] = Audio_CopyText(name);
    }
    return true;
}

bool AudioGroup_Load(GameReader* r)
{
    g_pStartupConsole->Output("AudioGroup_Load()\n");
    uint32_t count = 0;
    if (!GameReader_ChunkU32(r, 0, &count) || !GameReader_CountFits(r, count, 4, 4))
        return false;
    AudioGroup_CreateAll(int32_t(count));
    for (uint32_t i = 0; i < count; i++) {
        uint32_t record = 0, nameOffset = 0;
        const char* name = nullptr;
        if (!GameReader_ChunkU32(r, 4 + 4 * int64_t(i), &record))
            return false;
        // A zero offset does not skip the group: it is still named, with null.
        if (record != 0
            && (!GameReader_U32(r, record, &nameOffset) || !GameReader_Text(r, nameOffset, &name)))
            return false;
        AudioGroup_SetName(g_AudioGroups.groups[i], name);
    }
    return true;
}

void Audio_FreeChunks()
{
    // Destroying the groups joins their loaders, so none is still running when the sound tables
    // go.
    AudioGroup_DestroyAll();
    SoundTables_FreeAll();
}

bool Audio_WAVs(GameReader* r, int32_t group)
{
    g_pStartupConsole->Output("Audio_WAVs()\n");
    uint32_t count = 0;
    if (!GameReader_ChunkU32(r, 0, &count) || !GameReader_CountFits(r, count, 4, 4))
        return false;
    bool noGroups = AudioGroup_TableEmpty();
    const SoundTable& sounds = g_SoundTables.sounds;
    for (int32_t i = 0; i < sounds.count; i++) {
        SSoundEntry* e = sounds.items[i];
        if (e == nullptr)
            continue;
        // Without a group table the entry itself is moved to group 0, so a call for group 0
        // reaches every sound and a call for another group reaches none.
        if (noGroups)
            e->group = 0;
        if (e->group != group)
            continue;
        // Cleared before the index and offset tests, so an entry skipped there keeps no pointer
        // from an earlier load.
        e->embedded = nullptr;
        e->embeddedSize = 0;
        // An index outside the table (a sound streamed from disk carries any) gives no data.
        if (e->audioIndex < 0 || uint32_t(e->audioIndex) >= count)
            continue;
        uint32_t record = 0, size = 0;
        if (!GameReader_ChunkU32(r, 4 + 4 * int64_t(e->audioIndex), &record))
            return false;
        if (record == 0)
            continue;
        // A record is a 4-byte size and then its data: record 1000 with size 500 needs bytes 1004
        // to 1503 inside the file.
        if (!GameReader_U32(r, record, &size) || !GameReader_Check(r, int64_t(record) + 4, size))
            return false;
        // This points into the reader's file without a copy, so that memory must outlive every use
        // of the entry's data.
        e->embedded = r->file + record + 4;
        e->embeddedSize = size;
    }
    return true;
}
