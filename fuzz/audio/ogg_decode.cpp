// Fuzz target over Ogg data read from memory: a whole decode into a mixer buffer, a looping stream
// channel's fills and a sync member's aligned mixes must neither read outside the data nor spin on data
// that gives no samples.
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "mixer/mixer.h"
#include "audio/ogg_channel.h"
#include "audio/ogg_decode.h"
#include "audio/ogg_sync.h"
#include "audio/sound_entry.h"
#include "core/memory_manager.h"
#include "core/thread.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly the input's size, so a read past the data is caught.
    std::vector<uint8_t> bytes(data, data + size);
    ALCdevice_struct* device = Device_New<ALCdevice_struct>();
    aluBuildPanning(device);
    ALCcontext* context = alcCreateContext(device, nullptr);
    alcMakeContextCurrent(context);

    SSoundEntry* e = SoundEntry_New();
    e->compressedInMemory = true;
    e->compressedData = bytes.data();
    e->compressedSize = uint32_t(bytes.size());
    ALuint buffer = DecompressOgg(e);
    if (buffer != 0) {
        alBufferOwnsData(buffer);
        alDeleteBuffers(1, &buffer);
    }

    // A looping channel over the same data: a few fills, each bounded by its chunk.
    Mutex lock("OggMutex");
    OggMessages messages;
    messages.lock = &lock;
    messages.length = 0;
    messages.text[0] = '\0';
    messages.pending.store(0);
    SOggChannel* ch = new (MemoryManager::Alloc(sizeof(SOggChannel), __FILE__, __LINE__, true)) SOggChannel();
    ch->Reset();
    ch->Init(0, 0);
    ch->currentSound = e;
    if (ch->Open(&messages))
        for (int i = 0; i < 4; i++)
            if (ch->FillBuffer(&messages, i & 1, true) <= 0)
                break;
    ch->Destroy();
    ch->~SOggChannel();
    MemoryManager::Free(ch);

    // One looping sync member, mixed at positions that wrap round its length and seek inside it.
    alignas(128) static int16_t halves[2][OGG_CHUNK_BYTES / 2];
    COggSyncThread* group = new (MemoryManager::Alloc(sizeof(COggSyncThread), __FILE__, __LINE__, true)) COggSyncThread();
    group->Construct();
    group->messages.lock = &lock;
    group->halves[0] = halves[0];
    group->halves[1] = halves[1];
    group->looping = true;
    SOggChannel* member = new (MemoryManager::Alloc(sizeof(SOggChannel), __FILE__, __LINE__, true)) SOggChannel();
    member->Reset();
    member->pcm = static_cast<uint8_t*>(MemoryManager::Alloc(2 * OGG_CHUNK_BYTES, __FILE__, __LINE__, true));
    member->currentSound = e;
    if (member->Open(nullptr)) {
        int64_t length = ov_pcm_total(&member->vf, -1);
        if (length > 0) {
            member->memberLength = length;
            member->active.store(1);
            group->members = member;
            group->capacity = 1;
            const int64_t positions[] = {0, 4096, length - 1, length + 7, 3 * length / 2};
            for (int64_t p : positions) {
                group->mixPosition = p;
                group->ReadMembers(1);
            }
        }
    }
    group->members = nullptr;
    group->capacity = 0;
    group->messages.lock = nullptr;
    group->Destruct();
    group->~COggSyncThread();
    MemoryManager::Free(group);
    member->Destroy();
    member->~SOggChannel();
    MemoryManager::Free(member);
    e->compressedData = nullptr;
    Audio_FreeSoundEntry(e);
    MemoryManager::Free(e);

    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    Device_Delete(device);
    return 0;
}
