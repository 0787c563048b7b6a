// Stream decoding: the stream channel's chunk fills for 32 looping 44.1 kHz stereo streams over 10 s of
// audio, against Tremor's own ov_read decoding the same data straight into one block; and a sync group's
// ramped mix of 8 members into one chunk, against a plain loop of the same arithmetic.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "mixer/mixer.h"
#include "audio/ogg_channel.h"
#include "audio/ogg_sync.h"
#include "audio/sound_entry.h"
#include "core/memory_manager.h"
#include "core/thread.h"
#include "ratio_reporter.h"

namespace {

// Holds two pairs of benchmarks, each setting the engine's audio code beside a plain loop that
// does equivalent work. The decoding pair shares the bytes of one Ogg file, loaded once by
// StreamBytes, and both sides produce CHUNKS chunks per stream in each iteration. The mixing pair
// shares the generated values of MemberChunks and clears its target before each iteration. Setup
// and teardown stay outside the timed loops.
constexpr int STREAMS = 32;
constexpr int64_t BYTES_PER_STREAM = int64_t(10) * 44100 * 4;   // 10 s of stereo 16-bit
// Rounds up, so a last partial chunk counts as a whole one and at least 10 s are decoded.
constexpr int CHUNKS = int((BYTES_PER_STREAM + OGG_CHUNK_BYTES - 1) / OGG_CHUNK_BYTES);

const std::string& StreamBytes()
{
    // Read once and kept until the program ends, since the sound entry and the memory sources
    // point into these bytes instead of copying them. A file that cannot be opened gives an empty
    // string, which makes both decoding benchmarks skip with an error.
    static std::string bytes = [] {
        std::ifstream in(std::string(VANTREL_OGG_FIXTURES) + "/member_4s.ogg", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    return bytes;
}

void BM_FillBufferThirtyTwoStreams(benchmark::State& state)
{
    const std::string& data = StreamBytes();
    if (data.empty()) {
        state.SkipWithError("the Ogg test sounds are not built");
        return;
    }
    ALCdevice_struct* device = Device_New<ALCdevice_struct>();
    aluBuildPanning(device);
    ALCcontext* context = alcCreateContext(device, nullptr);
    alcMakeContextCurrent(context);
    Mutex lock("OggMutex");
    OggMessages messages;
    messages.lock = &lock;
    messages.length = 0;
    messages.text[0] = '\0';
    messages.pending.store(0);
    SSoundEntry* e = SoundEntry_New();
    e->compressedInMemory = true;
    e->compressedData = reinterpret_cast<const uint8_t*>(data.data());
    e->compressedSize = uint32_t(data.size());
    std::vector<SOggChannel*> channels;
    for (int i = 0; i < STREAMS; i++) {
        // The channel is constructed in memory from MemoryManager, so plain delete does not fit:
        // the teardown calls the destructor by hand and then gives the block back with
        // MemoryManager::Free.
        SOggChannel* ch = new (MemoryManager::Alloc(sizeof(SOggChannel), __FILE__, __LINE__, true)) SOggChannel();
        ch->Reset();
        ch->Init(0, i);
        ch->currentSound = e;
        ch->Open(&messages);
        channels.push_back(ch);
    }
    int64_t total = 0;
    for (auto _ : state) {
        for (SOggChannel* ch : channels) {
            // Back to the start of the stream, so that each iteration decodes the same audio.
            ov_raw_seek(&ch->vf, 0);
            for (int k = 0; k < CHUNKS; k++)
                total += ch->FillBuffer(&messages, k & 1, true);
        }
    }
    benchmark::DoNotOptimize(total);
    // Channels go first, while the entry they point at, its bytes and the mixer context still
    // exist.
    for (SOggChannel* ch : channels) {
        ch->Destroy();
        ch->~SOggChannel();
        MemoryManager::Free(ch);
    }
    // The bytes belong to the static string in StreamBytes, so the entry lets go of them before it
    // is freed.
    e->compressedData = nullptr;
    Audio_FreeSoundEntry(e);
    MemoryManager::Free(e);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    Device_Delete(device);
}
BENCHMARK(BM_FillBufferThirtyTwoStreams)->Unit(benchmark::kMillisecond);

// The floor: the same decodes with ov_read into one block per stream, rewinding at the end.
void BM_OvReadFloor(benchmark::State& state)
{
    const std::string& data = StreamBytes();
    if (data.empty()) {
        state.SkipWithError("the Ogg test sounds are not built");
        return;
    }
    // Both vectors get their full size up front. Each open file keeps a pointer to its source, so
    // growing the vector later would leave those pointers dangling.
    std::vector<OggMemorySource> sources(STREAMS);
    std::vector<OggVorbis_File> files(STREAMS);
    for (int i = 0; i < STREAMS; i++) {
        sources[size_t(i)] = {reinterpret_cast<const uint8_t*>(data.data()), uint32_t(data.size()), 0};
        ov_open_callbacks(&sources[size_t(i)], &files[size_t(i)], nullptr, 0, g_OggMemoryCallbacks);
    }
    std::vector<char> block(size_t(CHUNKS) * OGG_CHUNK_BYTES);
    for (auto _ : state) {
        for (OggVorbis_File& vf : files) {
            ov_raw_seek(&vf, 0);
            int64_t got = 0;
            // ov_read may return fewer bytes than asked, so the loop goes on until the block is
            // full. A positive result moves the write position, 0 means the end of the stream and
            // rewinds it, and a negative result is an error that ends this stream's turn.
            while (got < int64_t(block.size())) {
                int section = 0;
                long n = ov_read(&vf, block.data() + got, int(int64_t(block.size()) - got), &section);
                if (n > 0)
                    got += n;
                else if (n == 0)
                    ov_raw_seek(&vf, 0);
                else
                    break;
            }
            benchmark::DoNotOptimize(block.data());
        }
    }
    for (OggVorbis_File& vf : files)
        ov_clear(&vf);
}
BENCHMARK(BM_OvReadFloor)->Unit(benchmark::kMillisecond);

constexpr int MEMBERS = 8;
constexpr int CHUNK_VALUES = OGG_CHUNK_BYTES / 2;

// Eight members' chunks of varied 16-bit values, loud enough that some sums clamp.
const std::vector<int16_t>& MemberChunks()
{
    static std::vector<int16_t> chunks = [] {
        std::vector<int16_t> v(size_t(MEMBERS) * CHUNK_VALUES);
        uint32_t x = 12345;
        for (int16_t& s : v) {
            // A linear congruential step on unsigned values, where overflow simply wraps. The
            // upper 16 bits become the sample because the low bits of such a generator repeat
            // after short periods.
            x = x * 1103515245u + 12345u;
            s = int16_t(x >> 16);
        }
        return v;
    }();
    return chunks;
}

void BM_SyncMixEightMembers(benchmark::State& state)
{
    const std::vector<int16_t>& chunks = MemberChunks();
    alignas(128) static int16_t halves[2][CHUNK_VALUES];
    COggSyncThread g;
    g.Construct();
    g.halves[0] = halves[0];
    g.halves[1] = halves[1];
    for (auto _ : state) {
        // Mixing adds to what the half already holds, so without the clear each iteration would
        // pile onto the last one.
        std::memset(halves[0], 0, sizeof(halves[0]));
        for (int m = 0; m < MEMBERS; m++)
            g.MixSamples(chunks.data() + size_t(m) * CHUNK_VALUES, OGG_CHUNK_BYTES, 0.25f, 0.75f);
        benchmark::DoNotOptimize(halves[0]);
    }
    g.Destruct();
}
BENCHMARK(BM_SyncMixEightMembers);

// The floor: the same ramp, truncation and clamp in a plain loop over the 8 chunks.
void BM_PlainRampedSum(benchmark::State& state)
{
    const std::vector<int16_t>& chunks = MemberChunks();
    alignas(128) static int16_t mix[CHUNK_VALUES];
    for (auto _ : state) {
        std::memset(mix, 0, sizeof(mix));
        for (int m = 0; m < MEMBERS; m++) {
            const int16_t* in = chunks.data() + size_t(m) * CHUNK_VALUES;
            for (int i = 0; i < CHUNK_VALUES; i++) {
                // The gain climbs from 0.25 at the first value through 0.5 halfway to just under
                // 0.75 at the last.
                float gain = 0.25f + (float(i) / float(CHUNK_VALUES)) * 0.5f;
                // The cast cuts the fraction off toward zero, and the sum is clamped after each
                // member, not once at the end. A sample of 30000 at gain 0.5 over a mix of 20000
                // gives 35000, stored as 32767. The lower bound is -32767, so -32768 does not
                // occur in the mix.
                int32_t v = int32_t(float(in[i]) * gain + float(mix[i]));
                mix[i] = int16_t(v < -32767 ? -32767 : v > 32767 ? 32767 : v);
            }
        }
        benchmark::DoNotOptimize(mix);
    }
}
BENCHMARK(BM_PlainRampedSum);

} // namespace

int main(int argc, char** argv)
{
    const RatioTarget targets[] = {
        {"BM_FillBufferThirtyTwoStreams", "BM_OvReadFloor", 1.2},
        {"BM_SyncMixEightMembers", "BM_PlainRampedSum", 1.5},
    };
    return Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
}
