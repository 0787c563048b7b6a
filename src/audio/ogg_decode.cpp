// Whole decodes of in-memory Ogg sounds into one mixer buffer, and the stream-info reader.
#include "audio/ogg_decode.h"

#include <cstdint>
#include <cstdio>

#include "audio/audio.h"
#include "audio/ogg_memory.h"
#include "audio/sound_entry.h"
#include "core/console.h"
#include "core/memory_manager.h"
#include "os/load_save.h"

namespace {

// Reads Ogg Vorbis sounds, either to learn their length and format or to turn a whole in-memory
// sound into one 16-bit mixer buffer. Both entry points open a decoder local to the call, take
// what they need and clear it before they return. The stream info goes into the sound entry; the
// decoded block stays with the mixer buffer on success and is freed otherwise.
const char* NameOf(const SSoundEntry* e) { return e->fileName != nullptr ? e->fileName : ""; }

} // namespace

void Ogg_ReadStreamInfo(SSoundEntry* e)
{
    OggVorbis_File vf;
    OggMemorySource memory = {e->compressedData, e->compressedSize, 0};
    if (e->streamedFromFile) {
        if (e->resolvedPath == nullptr) {
            char path[LOADSAVE_PATH_SIZE];
            path[0] = '\0';
            LoadSave_ResolveBundlePath(path, int(sizeof(path)), NameOf(e));
            // Only a path whose file exists is kept, so a failed lookup is tried again on the next
            // call.
            if (e->fileName == nullptr || !LoadSave_BundleFileExists(e->fileName)) {
                g_pLogConsole->Output("can't find file for %s at %s\n", NameOf(e), path);
                return;
            }
            e->resolvedPath = Audio_CopyText(path);
        }
        FILE* file = fopen(e->resolvedPath, "rb");
        if (file == nullptr)
            return;
        // A failed ov_open leaves the file with the caller; after a successful one the decoder
        // owns it.
        if (ov_open(file, &vf, nullptr, 0) < 0) {
            fclose(file);
            return;
        }
    } else {
        if (e->compressedData == nullptr || ov_open_callbacks(&memory, &vf, nullptr, 0, g_OggMemoryCallbacks) < 0)
            return;
    }
    ogg_int64_t total = ov_pcm_total(&vf, -1);
    vorbis_info* info = ov_info(&vf, -1);
    int32_t rate = info != nullptr ? int32_t(info->rate) : 0;
    // 66150 frames at 44100 Hz give 1.5 seconds; an unknown total or rate gives 0 and avoids a
    // division by zero.
    e->length = total == OV_EINVAL || rate <= 0 ? 0.0f : float(double(total) / double(rate));
    e->sampleRate = rate;
    e->channels = info != nullptr ? info->channels : 0;
    e->totalFrames = total;
    ov_clear(&vf);   // closes the file too
}

ALuint DecompressOgg(SSoundEntry* e)
{
    if (e->compressedData == nullptr || e->compressedSize == 0)
        return 0;
    g_pLogConsole->Output("Decoding ogg %s ...\n", NameOf(e));
    OggMemorySource memory = {e->compressedData, e->compressedSize, 0};
    OggVorbis_File vf;
    int code = ov_open_callbacks(&memory, &vf, nullptr, 0, g_OggMemoryCallbacks);
    if (code < 0) {
        g_pLogConsole->Output("Error %d opening ogg stream for %s\n", code, NameOf(e));
        return 0;
    }
    vorbis_info* info = ov_info(&vf, -1);
    int channels = info != nullptr ? info->channels : 0;
    ogg_int64_t frames = ov_pcm_total(&vf, -1);
    // One second of 44100 Hz stereo takes 44100 * 4 = 176400 bytes. An OV_EINVAL total is
    // negative, so the test below refuses it.
    int64_t expected = (channels == 1 ? 2 : 4) * int64_t(frames);
    // A stream that cannot tell its length, or one too long for a single buffer, cannot be held whole.
    if (info == nullptr || frames <= 0 || expected > INT32_MAX) {
        ov_clear(&vf);
        return 0;
    }
    char* pcm = static_cast<char*>(MemoryManager::Alloc(size_t(expected), "Files/Sound/Audio_Ogg", 667, true));
    if (pcm == nullptr) {
        g_pLogConsole->Output("ERROR: failed to allocate buffer of %d bytes for sound %s\n", int(expected), NameOf(e));
        ov_clear(&vf);
        return 0;
    }
    int64_t got = 0;
    while (got < expected) {
        int bitstream = 0;
        // One ov_read may return fewer bytes than asked for, so the loop goes on until the block
        // is full, the stream ends or an error comes.
        long n = ov_read(&vf, pcm + got, int(expected - got), &bitstream);
        if (n == 0)
            break;
        if (n < 0) {
            g_pLogConsole->Output("ov_read error: %d\n", int(n));
            break;
        }
        got += n;
    }
    if (got != expected)
        g_pLogConsole->Output("Ogg unexpected decompressed size: %d (expected: %d)\n", int(got), int(expected));
    // The info belongs to the decoder, so the rate is taken before ov_clear.
    ALsizei rate = ALsizei(info->rate);
    ov_clear(&vf);
    // A buffer of no frames, or one the mixer refused, would reach the mixer empty: give none.
    ALuint buffer = 0;
    if (got > 0) {
        // Drops an older error so that the check below sees only that of alGenBuffers.
        alGetError();
        alGenBuffers(1, &buffer);
        if (alGetError() != AL_NO_ERROR)
            buffer = 0;
        if (buffer != 0) {
            alBufferData(buffer, channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, pcm, ALsizei(got), rate);
            if (Audio_CheckError("DecompressOgg: alBufferData") != AL_NO_ERROR) {
                alDeleteBuffers(1, &buffer);
                buffer = 0;
            }
        }
    }
    if (buffer == 0)
        MemoryManager::Free(pcm);
    return buffer;
}
