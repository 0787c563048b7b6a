// The audio tick with every source busy against sixteen ticks of a few: its cost per instance must not
// grow with the number of sources or mixer buffers.
#include <benchmark/benchmark.h>

#include <vector>

#include "audio/audio.h"
#include "audio/audio_emitter.h"
#include "mixer/mixer.h"
#include "core/memory_manager.h"
#include "ratio_reporter.h"
#include "audio/audio_setup.h"

namespace {

constexpr int TICK_BENCH_BUFFERS = 400;

// A context over a device without a thread, the core started on it, 400 mixer buffers made and
// `playing` looping instances started, the first `onEmitters` of them spread over 4 emitters.
struct TickBench {
    TickBench(int playing, int onEmitters)
    {
        device = Device_New<ALCdevice_struct>();
        aluBuildPanning(device);
        context = alcCreateContext(device, nullptr);
        alcMakeContextCurrent(context);
        Audio_SetSwitches(false, true);
        Audio_StartCore();
        samples.assign(4410, 1000);
        std::vector<ALuint> buffers(TICK_BENCH_BUFFERS);
        alGenBuffers(TICK_BENCH_BUFFERS, buffers.data());
        for (ALuint b : buffers)
            alBufferData(b, AL_FORMAT_MONO16, samples.data(), ALsizei(samples.size() * 2), 44100);
        SSoundEntry* e = SoundEntry_New();
        e->mixerBuffer = int32_t(buffers[TICK_BENCH_BUFFERS / 2]);
        SoundTable_Resize(&g_SoundTables.sounds, 1);
        g_SoundTables.sounds.items[0] = e;
        g_SoundTables.names = static_cast<char**>(MemoryManager::Alloc(sizeof(char*), __FILE__, __LINE__, true));
        for (int i = 0; i < 4; i++)
            emitters[i] = Audio_EmitterCreate();
        for (int i = 0; i < playing; i++)
            if (i < onEmitters)
                Audio_PlaySoundOn(emitters[i % 4], 0, 1, 1.0f);
            else
                Audio_PlaySound(0, 1, 1.0f);
    }
    ~TickBench()
    {
        Audio_Quit();
        Audio_SetSwitches(false, false);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        Device_Delete(device);
    }
    void Move(float x)
    {
        for (int i = 0; i < 4; i++)
            Audio_EmitterSetPosition(emitters[i], x + float(i), 0.0f, 0.0f);
    }

    ALCdevice_struct* device;
    ALCcontext* context;
    std::vector<int16_t> samples;
    int32_t emitters[4];
};

void BM_TickAllSources(benchmark::State& state)
{
    TickBench bench(128, 16);
    float x = 0.0f;
    for (auto _ : state) {
        bench.Move(x += 1.0f);
        Audio_Tick();
    }
    state.counters["instances"] = double(g_Audio.instanceCount);
}
BENCHMARK(BM_TickAllSources);

void BM_SixteenTicksOfEight(benchmark::State& state)
{
    TickBench bench(8, 0);
    for (auto _ : state)
        for (int i = 0; i < 16; i++)
            Audio_Tick();
    state.counters["instances"] = double(g_Audio.instanceCount);
}
BENCHMARK(BM_SixteenTicksOfEight);

} // namespace

int main(int argc, char** argv)
{
    const RatioTarget targets[] = {
        {"BM_TickAllSources", "BM_SixteenTicksOfEight", 1.5},
    };
    return Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
}
