// The system OpenAL library mixing the benchmark's voices through its loopback device. Every entry is
// reached through dlsym on the library's own handle: a call by name would land in the runtime's mixer.
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <dlfcn.h>

#include "audio_mix.h"

namespace {

// Loads the system OpenAL library at run time and keeps its handle, device, context and needed
// entry points in one global. MixBench_OpenLoopback fills it step by step and starts the shared
// voices, MixBench_RenderLoopback pulls finished blocks from the device, and
// MixBench_CloseLoopback undoes however much was set up. Open has to succeed before rendering, and
// close has to follow open whether or not it succeeded.
struct Loopback {
    void* handle = nullptr;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    LPALCRENDERSAMPLESSOFT render = nullptr;
    LPALCMAKECONTEXTCURRENT makeCurrent = nullptr;
    LPALCDESTROYCONTEXT destroyContext = nullptr;
    LPALCCLOSEDEVICE closeDevice = nullptr;
    ALuint buffers[MIX_BENCH_VOICES] = {};
    ALuint sources[MIX_BENCH_VOICES] = {};
};

Loopback g_loopback;

// Looks in the library's own handle, so the handle must be set first. A name that is not found
// gives a null pointer.
template <class F> F Symbol(const char* name) { return reinterpret_cast<F>(dlsym(g_loopback.handle, name)); }

}  // namespace

// Each early return leaves in g_loopback what was obtained so far, for MixBench_CloseLoopback to
// release.
bool MixBench_OpenLoopback()
{
    Loopback& l = g_loopback;
    // RTLD_NOW resolves the library's symbols at load time, so an unresolved one fails here and
    // not in the middle of a benchmark.
    l.handle = dlopen("libopenal.so.1", RTLD_NOW);
    if (l.handle == nullptr)
        return false;
    auto getProc = Symbol<LPALCGETPROCADDRESS>("alcGetProcAddress");
    auto createContext = Symbol<LPALCCREATECONTEXT>("alcCreateContext");
    l.makeCurrent = Symbol<LPALCMAKECONTEXTCURRENT>("alcMakeContextCurrent");
    l.destroyContext = Symbol<LPALCDESTROYCONTEXT>("alcDestroyContext");
    l.closeDevice = Symbol<LPALCCLOSEDEVICE>("alcCloseDevice");
    auto genBuffers = Symbol<LPALGENBUFFERS>("alGenBuffers");
    auto genSources = Symbol<LPALGENSOURCES>("alGenSources");
    auto bufferData = Symbol<LPALBUFFERDATA>("alBufferData");
    auto sourcei = Symbol<LPALSOURCEI>("alSourcei");
    auto sourcef = Symbol<LPALSOURCEF>("alSourcef");
    auto play = Symbol<LPALSOURCEPLAY>("alSourcePlay");
    if (getProc == nullptr || createContext == nullptr || genBuffers == nullptr || play == nullptr)
        return false;
    // The loopback functions belong to an extension, so they are asked for by name through
    // alcGetProcAddress. The device is null because none is open yet.
    auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(getProc(nullptr, "alcLoopbackOpenDeviceSOFT"));
    l.render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(getProc(nullptr, "alcRenderSamplesSOFT"));
    if (openLoopback == nullptr || l.render == nullptr)
        return false;
    l.device = openLoopback(nullptr);
    if (l.device == nullptr)
        return false;
    // Pairs of name and value, ended by a zero. They must match the buffer given to
    // MixBench_RenderLoopback: 16-bit stereo at 48 kHz.
    const ALCint attributes[] = {ALC_FREQUENCY, MIX_BENCH_OUTPUT_RATE, ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT,
                                 ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT, 0};
    l.context = createContext(l.device, attributes);
    // The context must be current before the buffer and source calls below, which work on the
    // current one.
    if (l.context == nullptr || !l.makeCurrent(l.context))
        return false;
    const MixBenchVoices& voices = MixBench_Voices();
    genBuffers(MIX_BENCH_VOICES, l.buffers);
    genSources(MIX_BENCH_VOICES, l.sources);
    for (int v = 0; v < MIX_BENCH_VOICES; v++) {
        bufferData(l.buffers[v], AL_FORMAT_STEREO16, voices.samples[size_t(v)].data(),
                   ALsizei(voices.samples[size_t(v)].size() * 2), MIX_BENCH_SOURCE_RATE);
        sourcei(l.sources[v], AL_BUFFER, ALint(l.buffers[v]));
        sourcei(l.sources[v], AL_LOOPING, AL_TRUE);
        sourcef(l.sources[v], AL_GAIN, voices.gains[size_t(v)]);
        play(l.sources[v]);
    }
    return true;
}

void MixBench_RenderLoopback(int16_t* out)
{
    // 60 blocks of 1,600 values each: the last starts at 59 * 1600 = 94,400 and ends at 96,000, so
    // the caller's buffer must hold that many.
    for (int block = 0; block < MIX_BENCH_OUTPUT_RATE / MIX_BENCH_BLOCK; block++)
        g_loopback.render(g_loopback.device, out + block * MIX_BENCH_BLOCK * 2, MIX_BENCH_BLOCK);
}

void MixBench_CloseLoopback()
{
    Loopback& l = g_loopback;
    // The null checks let this run after an open that stopped halfway. The order runs backwards
    // through the setup, and the library is unloaded last because the function pointers lead into
    // it.
    if (l.makeCurrent != nullptr)
        l.makeCurrent(nullptr);
    if (l.context != nullptr)
        l.destroyContext(l.context);
    if (l.device != nullptr)
        l.closeDevice(l.device);
    if (l.handle != nullptr)
        dlclose(l.handle);
    // Clears the pointers, so a second close does nothing and a later open starts from empty
    // fields.
    l = Loopback();
}
