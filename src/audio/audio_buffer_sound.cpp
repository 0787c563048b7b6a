// Buffer sounds: made over a piece of a script buffer's bytes in place, freed with their instances.
#include "audio/audio_buffer_sound.h"

#include "audio/audio.h"
#include "audio/sound_entry.h"
#include "core/console.h"
#include "core/memory_manager.h"
#include "data/buffer.h"
#include "script/runtime_error.h"

// Turns a stretch of a script buffer into a sound entry with its own mixer buffer, and takes such
// entries apart again. Creating checks the arguments before it touches the table, fills the first
// empty slot of g_SoundTables.bufferSounds, uploads the bytes and only then counts itself as a
// user of the script buffer. The id handed out is AUDIO_BUFFER_SOUND_BASE plus the slot, so
// freeing subtracts the base to find the entry, stops its playing instances and empties the slot
// for reuse.
int32_t Audio_CreateBufferSound(int32_t b, int32_t format, int32_t rate, int32_t offset, int32_t length,
                                int32_t channels)
{
    if (format != AUDIO_BUFFER_U8 && format != AUDIO_BUFFER_S16) {
        RaiseError("audio_create_buffer_sound: unsupported format (use buffer_u8,buffer_s16)");
        return -1;
    }
    IBuffer* buffer = Buffer_Get(b);
    if (buffer == nullptr) {
        g_pLogConsole->Output("audio_create_buffer_sound: Invalid buffer id: %d\n", b);
        return -1;
    }
    int32_t size = buffer->m_usedSize;
    if (size == 0) {
        g_pLogConsole->Output("audio_create_buffer_sound: not queueing data, buffer %d is empty\n", b);
        return -1;
    }
    // A rate out of range is pulled in, not refused: 500 becomes 1000 and 96000 becomes 48000.
    rate = rate < 1000 ? 1000 : rate > 48000 ? 48000 : rate;
    // The unsigned cast catches negatives in the same test: -1 turns into 4294967295. Of the
    // values let through, 1 is stereo; 0 and 2 both make mono data.
    if (uint32_t(channels) > 2) {
        RaiseError("audio_create_buffer_sound: channels should be audio_mono, audio_stereo, or audio_3d");
        return -1;
    }
    if (offset < 0)
        offset = 0;
    // Summed in 64 bits so a large length cannot wrap past the check; a negative one never fits.
    if (length < 0 || int64_t(offset) + int64_t(length) > int64_t(size)) {
        g_pLogConsole->Output("audio_create_buffer_sound: not enough data in buffer to create sound with offset %d "
                              "length %d",
                              offset, length);
        return -1;
    }
    int32_t piece = length == 0 ? size - offset : length;
    bool stereo = channels == 1;
    ALenum mixerFormat = format == AUDIO_BUFFER_U8 ? (stereo ? AL_FORMAT_STEREO8 : AL_FORMAT_MONO8)
                                                   : (stereo ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16);

    SoundTable& t = g_SoundTables.bufferSounds;
    int32_t slot = 0;
    while (slot < t.count && t.items[slot] != nullptr)
        slot++;
    if (slot == t.count)
        SoundTable_Resize(&t, t.count + 16);
    SSoundEntry* e = SoundEntry_New();
    t.items[slot] = e;
    auto drop = [&] {
        Audio_FreeSoundEntry(e);
        MemoryManager::Free(e);
        t.items[slot] = nullptr;
    };
    // Empties the error left by earlier mixer calls, so the next check speaks for alGenBuffers
    // alone.
    alGetError();
    ALuint name = 0;
    alGenBuffers(1, &name);
    if (Audio_CheckError("Audio_CreateBufferSound(1)") != AL_NO_ERROR) {
        drop();
        return -1;
    }
    e->mixerBuffer = int32_t(name);
    alBufferData(name, mixerFormat, buffer->m_data + offset, piece, rate);
    if (Audio_CheckError("Audio_CreateBufferSound(2)") != AL_NO_ERROR) {
        drop();
        g_pLogConsole->Output("audio_create_buffer_sound: can't create buffer from this data - please check the "
                              "parameters");
        return -1;
    }
    e->channels = stereo ? 2 : 1;
    // The piece's frames over the rate: bytes per sample and channels both count.
    int32_t bytesPerFrame = (format == AUDIO_BUFFER_U8 ? 1 : 2) * e->channels;
    // 88200 bytes of 16-bit stereo at 44100 are 22050 frames of 4 bytes, so 0.5 seconds.
    e->length = float(double(piece / bytesPerFrame) / double(rate));
    e->sampleRate = rate;
    e->bufferIndex = b;
    e->heldBuffer = buffer;
    // Taken after both mixer checks, so the failing paths above have no user to give back.
    Buffer_AddUser(buffer);
    return AUDIO_BUFFER_SOUND_BASE + slot;
}

int32_t Audio_FreeBufferSound(int32_t id)
{
    SoundTable& t = g_SoundTables.bufferSounds;
    int32_t slot = id - AUDIO_BUFFER_SOUND_BASE;
    if (slot < 0 || slot >= t.count || t.items[slot] == nullptr)
        return 0;
    // Playing instances are stopped hard first, so that none still plays from the mixer buffer
    // when it is deleted below.
    for (int32_t i = 0; i < g_Audio.instanceCount; i++) {
        SSoundInstance* instance = g_Audio.instances[i];
        if (instance->soundId == id && instance->playing)
            Audio_StopInstance(instance, true);
    }
    SSoundEntry* e = t.items[slot];
    if (e->heldBuffer != nullptr && e->heldBuffer->m_asyncUserCount < 1)
        g_pLogConsole->Output("Decrementing buffer ref count to less than zero\n");
    // Deletes the mixer buffer, then lets go of the script buffer.
    Audio_FreeSoundEntry(e);
    MemoryManager::Free(e);
    t.items[slot] = nullptr;
    return 1;
}
