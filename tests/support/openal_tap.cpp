// A pass-through of the system OpenAL library that keeps a copy of every block the mixer hands it. The
// library writes in real time and pads with silence whenever a starved process feeds it late; the copy
// holds exactly what the mixer made, sample for sample, however busy the machine. A test may also hold
// the mixer back (its device thread sees no block played) while the streams' workers catch up.
#include <dlfcn.h>
#include <pthread.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "support/openal_tap.h"

namespace {

// Stands between the mixer and the system OpenAL library by exporting functions of the same names
// and forwarding each call to the real one. Two calls do more: alBufferData first appends the
// block to a copy in memory, and alGetSourcei can report that no buffer has been played, which
// holds the mixer back. The first forwarded call loads the real library. Tests reach the copy and
// the hold through the OpenALTap functions, from a different thread than the mixer's, so one lock
// guards that shared state.
enum : int { kFormatStereo16 = 0x1103, kBuffersProcessed = 0x1016 };

using CreateContext = void* (*)(void*, const int*);
using OpenDevice = void* (*)(const char*);
using MakeCurrent = char (*)(void*);
using GenNames = void (*)(int, unsigned*);
using GetError = int (*)();
using BufferData = void (*)(unsigned, int, const void*, int, int);
using QueueBuffers = void (*)(unsigned, int, const unsigned*);
using SourceCall = void (*)(unsigned);
using GetSourcei = void (*)(unsigned, int, int*);
using UnqueueBuffers = void (*)(unsigned, int, unsigned*);
using DeleteNames = void (*)(int, const unsigned*);
using DeviceCall = void (*)(void*);
using CloseDevice = char (*)(void*);
using GetString = const char* (*)(void*, int);
using GetIntegerv = void (*)(void*, int, int, int*);
using CaptureOpen = void* (*)(const char*, unsigned, int, int);
using CaptureSamples = void (*)(void*, void*, int);

// Pointers into the real library, written once by Load and only read afterwards. An entry is null
// when the library or the symbol was not found.
struct Real {
    void* handle;
    CreateContext createContext;
    OpenDevice openDevice;
    MakeCurrent makeCurrent;
    GenNames genBuffers, genSources;
    GetError getError;
    BufferData bufferData;
    QueueBuffers queueBuffers;
    SourceCall play, stop;
    GetSourcei getSourcei;
    UnqueueBuffers unqueueBuffers;
    DeleteNames deleteSources, deleteBuffers;
    DeviceCall destroyContext, captureStart, captureStop;
    CloseDevice closeDevice, captureClose;
    GetString getString;
    GetIntegerv getIntegerv;
    CaptureOpen captureOpen;
    CaptureSamples captureSamples;
};

Real s_real;
pthread_once_t s_loaded = PTHREAD_ONCE_INIT;
// Guards s_samples, s_foreign and s_hold. s_real needs no lock because pthread_once orders its one
// writing before every use through R.
std::mutex s_lock;
// Only ever grows, so an index into it stays valid: a test can note the size now and later copy
// from there.
std::vector<int16_t> s_samples;
size_t s_foreign = 0;
OpenALTap_HoldFunction s_hold = nullptr;

// The type of the destination supplies the cast, so each symbol takes the signature of the field
// it is stored in.
template <typename F> void Find(F* out, const char* name)
{
    *out = s_real.handle != nullptr ? reinterpret_cast<F>(dlsym(s_real.handle, name)) : nullptr;
}

void Load()
{
    // RTLD_LOCAL keeps the library's names out of the global scope, since the tap defines the same
    // ones. Looking symbols up through this handle reaches the library's functions and not the
    // tap's own.
    s_real.handle = dlopen("libopenal.so.1", RTLD_NOW | RTLD_LOCAL);
    Find(&s_real.createContext, "alcCreateContext");
    Find(&s_real.openDevice, "alcOpenDevice");
    Find(&s_real.makeCurrent, "alcMakeContextCurrent");
    Find(&s_real.genBuffers, "alGenBuffers");
    Find(&s_real.genSources, "alGenSources");
    Find(&s_real.getError, "alGetError");
    Find(&s_real.bufferData, "alBufferData");
    Find(&s_real.queueBuffers, "alSourceQueueBuffers");
    Find(&s_real.play, "alSourcePlay");
    Find(&s_real.stop, "alSourceStop");
    Find(&s_real.getSourcei, "alGetSourcei");
    Find(&s_real.unqueueBuffers, "alSourceUnqueueBuffers");
    Find(&s_real.deleteSources, "alDeleteSources");
    Find(&s_real.deleteBuffers, "alDeleteBuffers");
    Find(&s_real.destroyContext, "alcDestroyContext");
    Find(&s_real.closeDevice, "alcCloseDevice");
    Find(&s_real.getString, "alcGetString");
    Find(&s_real.getIntegerv, "alcGetIntegerv");
    Find(&s_real.captureOpen, "alcCaptureOpenDevice");
    Find(&s_real.captureClose, "alcCaptureCloseDevice");
    Find(&s_real.captureStart, "alcCaptureStart");
    Find(&s_real.captureStop, "alcCaptureStop");
    Find(&s_real.captureSamples, "alcCaptureSamples");
}

const Real& R()
{
    // Whichever thread comes first does the loading, and others wait here until the table is
    // complete.
    pthread_once(&s_loaded, Load);
    return s_real;
}

} // namespace

// C linkage keeps the names unmangled so that dlsym can find them, and default visibility exports
// them even in a build that hides symbols.
#define TAP_EXPORT extern "C" __attribute__((visibility("default")))

// Counts single 16-bit values, not frames: a block of 512 stereo frames adds 1024.
TAP_EXPORT size_t OpenALTap_Samples()
{
    std::lock_guard<std::mutex> hold(s_lock);
    return s_samples.size();
}

TAP_EXPORT size_t OpenALTap_Copy(int16_t* out, size_t from, size_t count)
{
    std::lock_guard<std::mutex> hold(s_lock);
    // This test must come before the subtraction below, which is unsigned and would wrap if from
    // lay past the end.
    if (from >= s_samples.size())
        return 0;
    // With 1000 samples held, from 900 and count 500, 100 are copied and returned.
    count = std::min(count, s_samples.size() - from);
    std::memcpy(out, s_samples.data() + from, count * sizeof(int16_t));
    return count;
}

TAP_EXPORT size_t OpenALTap_ForeignBlocks()
{
    std::lock_guard<std::mutex> hold(s_lock);
    return s_foreign;
}

TAP_EXPORT void OpenALTap_SetHold(OpenALTap_HoldFunction hold)
{
    std::lock_guard<std::mutex> guard(s_lock);
    s_hold = hold;
}

TAP_EXPORT void* alcCreateContext(void* device, const int* attributes) { return R().createContext(device, attributes); }
// Gives null when the library did not load, so the caller sees a device that fails to open. The
// other forwarders do not check their pointer and need a loaded library.
TAP_EXPORT void* alcOpenDevice(const char* name) { return R().openDevice ? R().openDevice(name) : nullptr; }
TAP_EXPORT char alcMakeContextCurrent(void* context) { return R().makeCurrent(context); }
TAP_EXPORT void alGenBuffers(int n, unsigned* names) { R().genBuffers(n, names); }
TAP_EXPORT void alGenSources(int n, unsigned* names) { R().genSources(n, names); }
TAP_EXPORT int alGetError() { return R().getError(); }
TAP_EXPORT void alBufferData(unsigned buffer, int format, const void* data, int size, int frequency)
{
    {
        // The inner scope drops the lock before the real call, so a test reading the copy does not
        // wait for the library.
        std::lock_guard<std::mutex> hold(s_lock);
        if (format == kFormatStereo16 && frequency == 48000 && size >= 0) {
            const int16_t* samples = static_cast<const int16_t*>(data);
            // size is in bytes and the copy holds 16-bit values, so 2048 bytes append 1024
            // samples.
            s_samples.insert(s_samples.end(), samples, samples + size / 2);
        } else {
            // A block of another format would spoil the sample count, so it is only counted here.
            // It still goes on to the library.
            s_foreign++;
        }
    }
    R().bufferData(buffer, format, data, size, frequency);
}
TAP_EXPORT void alSourceQueueBuffers(unsigned source, int n, const unsigned* names) { R().queueBuffers(source, n, names); }
TAP_EXPORT void alSourcePlay(unsigned source) { R().play(source); }
TAP_EXPORT void alSourceStop(unsigned source) { R().stop(source); }
TAP_EXPORT void alGetSourcei(unsigned source, int parameter, int* value)
{
    // The real answer is fetched first, so every other parameter passes through unchanged.
    R().getSourcei(source, parameter, value);
    if (parameter != kBuffersProcessed)
        return;
    OpenALTap_HoldFunction hold;
    {
        // The pointer is copied under the lock but called after it is released, because the
        // function may take locks of its own, as the client's does in the mixer's entry points.
        std::lock_guard<std::mutex> guard(s_lock);
        hold = s_hold;
    }
    // A count of zero leaves the mixer no buffer to refill. The library's own count is untouched,
    // so the played buffers show up again in the first query after the hold ends.
    if (hold != nullptr && hold())
        *value = 0;
}
TAP_EXPORT void alSourceUnqueueBuffers(unsigned source, int n, unsigned* names) { R().unqueueBuffers(source, n, names); }
TAP_EXPORT void alDeleteSources(int n, const unsigned* names) { R().deleteSources(n, names); }
TAP_EXPORT void alDeleteBuffers(int n, const unsigned* names) { R().deleteBuffers(n, names); }
TAP_EXPORT void alcDestroyContext(void* context) { R().destroyContext(context); }
TAP_EXPORT char alcCloseDevice(void* device) { return R().closeDevice(device); }
TAP_EXPORT const char* alcGetString(void* device, int parameter) { return R().getString(device, parameter); }
TAP_EXPORT void alcGetIntegerv(void* device, int parameter, int size, int* values)
{
    R().getIntegerv(device, parameter, size, values);
}
TAP_EXPORT void* alcCaptureOpenDevice(const char* name, unsigned frequency, int format, int size)
{
    return R().captureOpen(name, frequency, format, size);
}
TAP_EXPORT char alcCaptureCloseDevice(void* device) { return R().captureClose(device); }
TAP_EXPORT void alcCaptureStart(void* device) { R().captureStart(device); }
TAP_EXPORT void alcCaptureStop(void* device) { R().captureStop(device); }
// Recorded input goes straight to the caller; the copy holds only what was passed to alBufferData.
TAP_EXPORT void alcCaptureSamples(void* device, void* buffer, int samples) { R().captureSamples(device, buffer, samples); }
