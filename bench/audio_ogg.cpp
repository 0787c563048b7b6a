// Stream decoding: the stream channel's chunk fills for 32 looping 44.1 kHz stereo streams over 10 s of
// audio, against Tremor's own ov_read decoding the same data straight into one block.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "audio/mixer/mixer.h"
#include "audio/ogg_channel.h"
#include "audio/sound_entry.h"
#include "core/memory_manager.h"
#include "core/mutex.h"
#include "ratio_reporter.h"

namespace {

// Measures what the stream channel adds on top of the decoder itself. StreamBytes loads one Ogg
// file, and both benchmarks open 32 independent decoders over those shared bytes. One side fills
// chunks through SOggChannel, the other calls ov_read directly, and each decodes CHUNKS *
// OGG_CHUNK_BYTES bytes per stream in an iteration. Opening and closing the decoders is not timed.
constexpr int STREAMS = 32;
constexpr int64_t BYTES_PER_STREAM = int64_t(10) * 44100 * 4;   // 10 s of stereo 16-bit
// Adding OGG_CHUNK_BYTES - 1 before the division rounds the count up, so the chunks cover the full
// 10 s.
constexpr int CHUNKS = int((BYTES_PER_STREAM + OGG_CHUNK_BYTES - 1) / OGG_CHUNK_BYTES);

const std::string& StreamBytes()
{
    // The lambda runs on the first call only. The string has to outlive every decoder, because
    // they read straight from it; if the file is missing it stays empty and the callers skip.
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
    // Declared before the channels are opened, since messages carries a pointer to this lock into
    // Open and FillBuffer.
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
            // Without this rewind an iteration would carry on where the previous one stopped and
            // decode a different stretch of the stream.
            ov_raw_seek(&ch->vf, 0);
            for (int k = 0; k < CHUNKS; k++)
                total += ch->FillBuffer(&messages, k & 1, true);
        }
    }
    benchmark::DoNotOptimize(total);
    // Teardown runs in reverse of the setup: channels, then the entry they refer to, then the
    // context and its device. Each channel was built by placement new, hence the explicit
    // destructor call before its memory is freed.
    for (SOggChannel* ch : channels) {
        ch->Destroy();
        ch->~SOggChannel();
        MemoryManager::Free(ch);
    }
    // Detaches the borrowed bytes, which the static string owns, before the entry is released.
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
    // Sized once and never grown, because each decoder holds the address of its element in
    // sources.
    std::vector<OggMemorySource> sources(STREAMS);
    std::vector<OggVorbis_File> files(STREAMS);
    for (int i = 0; i < STREAMS; i++) {
        sources[size_t(i)] = {reinterpret_cast<const uint8_t*>(data.data()), uint32_t(data.size()), 0};
        ov_open_callbacks(&sources[size_t(i)], &files[size_t(i)], nullptr, 0, g_OggMemoryCallbacks);
    }
    // One block serves all the streams in turn, each overwriting the one before.
    std::vector<char> block(size_t(CHUNKS) * OGG_CHUNK_BYTES);
    for (auto _ : state) {
        for (OggVorbis_File& vf : files) {
            ov_raw_seek(&vf, 0);
            int64_t got = 0;
            while (got < int64_t(block.size())) {
                int section = 0;
                // Asks for all the room that is left and advances by what came back. On 0 the
                // stream has ended and starts again from the beginning, which is how a short sound
                // fills 10 s; a negative result gives up on this stream for the iteration.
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

} // namespace

int main(int argc, char** argv)
{
    const RatioTarget targets[] = {
        {"BM_FillBufferThirtyTwoStreams", "BM_OvReadFloor", 1.2},
    };
    return Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
}
