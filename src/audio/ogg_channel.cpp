// Stream channels: opening Ogg sounds, filling their two mixer buffers chunk by chunk, closing them.
#include "audio/ogg_channel.h"

#include <cstdarg>
#include <cstdio>
#include <new>

#include "audio/audio.h"
#include "audio/sound_entry.h"
#include "core/console.h"
#include "core/memory_manager.h"
#include "core/thread.h"

// Decodes Ogg sounds into pairs of mixer buffers and collects the workers' messages for the
// console. A channel is Reset, given its source and buffers by Init, opened on currentSound, then
// filled one half at a time through FillBuffer and Decode, until Destroy releases everything.
// Messages gather in a locked text buffer, which OggMessages_Flush prints and empties.
void OggMessages_Log(OggMessages* m, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    OggMessages_LogV(m, format, args);
    va_end(args);
}

void OggMessages_LogV(OggMessages* m, const char* format, va_list args)
{
    char line[255];
    vsnprintf(line, sizeof(line), format, args);
    m->lock->Lock();
    // One byte is kept for the terminator. Text that does not fit is cut off, and once the buffer
    // is full further messages are lost until the next flush.
    int32_t room = int32_t(sizeof(m->text)) - 1 - m->length;
    int32_t n = 0;
    while (line[n] != '\0' && n < room)
        n++;
    for (int32_t i = 0; i < n; i++)
        m->text[m->length + i] = line[i];
    m->length += n;
    m->text[m->length] = '\0';
    m->pending.store(1, std::memory_order_release);
    m->lock->Unlock();
}

void OggMessages_Flush(OggMessages* m, int32_t threadNumber, bool prefix)
{
    // The pending flag is tested without the lock, so a flush with nothing to print costs the
    // workers no waiting. A null lock means there is nothing to flush.
    if (m->lock == nullptr || m->pending.load(std::memory_order_acquire) == 0)
        return;
    m->lock->Lock();
    if (prefix)
        g_pLogConsole->Output("(%d): %s", threadNumber, m->text);
    else
        g_pLogConsole->Output("%s", m->text);
    m->length = 0;
    m->text[0] = '\0';
    m->pending.store(0, std::memory_order_release);
    m->lock->Unlock();
}

// Only overwrites the fields and releases nothing, so a channel that owns buffers, pcm or an open
// decoder must go through Destroy first.
void SOggChannel::Reset()
{
    decoderOpen = false;
    streamChannels = 0;
    streamRate = 0;
    pcm = nullptr;
    currentHalf = 0;
    buffers[0] = buffers[1] = 0;
    source = 0;
    channelIndex = -1;
    currentSound = nullptr;
    memory = {nullptr, 0, 0};
    state = OGG_CLOSED;
    buffersCreated = false;
    seekMs = 0;
    active.store(0);
    pendingCommand = 0;
    pendingSound = nullptr;
    listenerMask = 0;
    buffersPlayed.store(0);
    seekSeconds = 0.0f;
    previousGain = 1.0f;
    memberLength = INT64_MAX;
}

void SOggChannel::Init(ALuint sourceName, int32_t index)
{
    source = sourceName;
    channelIndex = index;
    // Reports any older error first, so that it is not blamed on alGenBuffers.
    Audio_CheckError("SOggChannel before alGenBuffers");
    alGenBuffers(2, buffers);
    Audio_CheckError("SOggChannel alGenBuffers");
    buffersCreated = true;
    // One block holds both halves: buffer 0 uses the first OGG_CHUNK_BYTES and buffer 1 the rest.
    pcm = static_cast<uint8_t*>(MemoryManager::Alloc(2 * OGG_CHUNK_BYTES, __FILE__, __LINE__, true));
}

void SOggChannel::Destroy()
{
    // The buffers go before pcm is freed, because the mixer reads their samples straight from that
    // memory.
    if (buffersCreated)
        alDeleteBuffers(2, buffers);
    buffersCreated = false;
    MemoryManager::Free(pcm);
    pcm = nullptr;
    CloseDecoder();
}

void SOggChannel::CloseDecoder()
{
    if (decoderOpen)
        ov_clear(&vf);   // closes the file of a file sound
    decoderOpen = false;
}

// Opens currentSound from its file or from memory, closing any earlier stream first. On failure
// decoderOpen stays false, so a later CloseDecoder does not touch vf.
bool SOggChannel::Open(OggMessages* messages)
{
    CloseDecoder();
    SSoundEntry* e = currentSound;
    if (e == nullptr)
        return false;
    int code;
    if (e->streamedFromFile) {
        FILE* file = e->resolvedPath != nullptr ? fopen(e->resolvedPath, "rb") : nullptr;
        if (file == nullptr) {
            if (messages != nullptr)
                OggMessages_Log(messages, "Could not open Ogg file %s\n", e->resolvedPath != nullptr ? e->resolvedPath : "");
            return false;
        }
        code = ov_open(file, &vf, nullptr, 0);
        if (code < 0) {
            if (messages != nullptr)
                OggMessages_Log(messages, "ov_open error %d\n", code);
            // ov_open takes over the file only when it succeeds; after a failure it must be closed
            // here.
            fclose(file);
            return false;
        }
    } else {
        // The callbacks read through the address of this member, starting at position 0, so the
        // channel must not move while the decoder is open.
        memory = {e->compressedData, e->compressedSize, 0};
        code = e->compressedData != nullptr ? ov_open_callbacks(&memory, &vf, nullptr, 0, g_OggMemoryCallbacks)
                                            : OV_EFAULT;
        if (code < 0) {
            if (messages != nullptr)
                OggMessages_Log(messages, "ov_open_callbacks error %d\n", code);
            return false;
        }
    }
    decoderOpen = true;
    vorbis_info* info = ov_info(&vf, -1);
    streamChannels = info != nullptr ? info->channels : 1;
    streamRate = info != nullptr ? int32_t(info->rate) : 0;
    return true;
}

// Repeats ov_read until the target is full, since one call may return less than asked. Without
// looping, a short total means the sound ended within this chunk, and 0 means nothing was left.
int32_t SOggChannel::Decode(OggMessages* messages, uint8_t* target, int32_t bytes, bool loop)
{
    int32_t total = 0;
    bool rewound = false;
    while (total < bytes) {
        int bitstream = 0;
        long n = ov_read(&vf, reinterpret_cast<char*>(target + total), bytes - total, &bitstream);
        if (n > 0) {
            total += int32_t(n);
            rewound = false;
        } else if (n < 0) {
            OggMessages_Log(messages, "ov_read error: %d\n", int(n));
            // An error also discards what this call had already decoded.
            return 0;
        } else if (!loop) {
            break;
        } else if (rewound) {
            // A stream without samples would rewind and read for ever.
            return 0;
        } else {
            // Looping goes back to the start within the same chunk, so the sound's end and its
            // beginning sit side by side in one buffer with no gap.
            int code = ov_raw_seek(&vf, 0);
            if (code != 0) {
                OggMessages_Log(messages, "ov_raw_seek error %d\n", code);
                break;
            }
            rewound = true;
        }
    }
    return total;
}

int32_t SOggChannel::FillBuffer(OggMessages* messages, int32_t bufferIndex, bool loop)
{
    // Each mixer buffer stays over its own half: the mixer reads the bytes in place.
    uint8_t* target = pcm + bufferIndex * OGG_CHUNK_BYTES;
    int32_t total = Decode(messages, target, OGG_CHUNK_BYTES, loop);
    // With nothing decoded the mixer buffer keeps its old contents, and the caller learns of it
    // from the 0 returned.
    if (total > 0)
        alBufferData(buffers[bufferIndex], streamChannels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, target, total,
                     streamRate);
    // Flips between 0 and 1 after each call, even when nothing was decoded.
    currentHalf ^= 1;
    return total;
}
