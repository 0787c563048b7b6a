// A program the output tests run in a fresh process, so the system library reads the test's
// configuration when it is first loaded: it plays one case through the real output device and exits.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "audio/audio.h"
#include "mixer/mixer.h"
#include "audio/wav_reader.h"
#include "core/memory_manager.h"
#include "core/thread.h"
#include "gamedata/gamedata_audio.h"
#include "os/timing.h"
#include "support/openal_tap.h"
#include "support/process_watch.h"
#include "audio/audio_setup.h"

// What the mixer hands the system library, kept by the pass-through the parent names.
static OpenALTap s_tap;

static ALint State(ALuint s)
{
    ALint state = 0;
    alGetSourcei(s, AL_SOURCE_STATE, &state);
    return state;
}

// Waits, in 10 ms steps, until the source has stopped (the bound only catches a source that never stops).
static bool WaitStopped(ALuint s)
{
    for (int i = 0; i < 3000; i++) {
        if (State(s) == AL_STOPPED)
            return true;
        Thread_Sleep(10);
    }
    return false;
}

static void Play(ALuint s)
{
    g_AudioTickTime.store(Timing_Time());
    alSourcePlay(s);
}

// Waits for the process to end; false when it stays stuck (see process_watch.h) for a thousand looks 10 ms
// apart. The exit status through `status`.
static bool WaitUnlessStuck(pid_t pid, int* status)
{
    ProcessWatch watch;
    while (waitpid(pid, status, WNOHANG) != pid) {
        if (ProcessWatch_Stuck(&watch, pid, 1000))
            return false;
        Thread_Sleep(10);
    }
    return true;
}

constexpr size_t kMixedRate = 48000;

// Frames the mixer has handed on so far.
static size_t MixedFrames() { return s_tap.Samples() / 2; }

// Whether a frame handed on at or after `from` is not silent; the first such frame through `first`.
static bool FirstMixedSound(size_t from, size_t* first)
{
    std::vector<int16_t> samples = s_tap.Copy(2 * from);
    for (size_t i = 0; i < samples.size(); i++)
        if (samples[i] != 0) {
            *first = from + i / 2;
            return true;
        }
    return false;
}

// Ticks the audio core in 10 ms steps until the mixer has handed on `frames` frames: the mixer's count, not
// the clock, says how far the sound has played (the bound only catches a mixer that stopped).
static bool PlayUntilMixed(size_t frames)
{
    for (int i = 0; i < 3000; i++) {
        if (MixedFrames() >= frames)
            return true;
        Thread_Sleep(10);
        Audio_Tick();
    }
    return false;
}

// Waits until the output file has grown by `bytes` past its size now: what the device and the system
// library still held when the sound ended has then been written, however slowly their threads ran.
static void WaitForOutputFile(const char* path, long bytes)
{
    struct stat now {};
    long start = stat(path, &now) == 0 ? long(now.st_size) : 0;
    for (int i = 0; i < 6000; i++) {
        if (stat(path, &now) == 0 && long(now.st_size) >= start + bytes)
            return;
        Thread_Sleep(10);
    }
}

// The audio core's own start-up and play: a generated 440 Hz asset, shut down once the output file holds
// all of it.
static int PlayAsset(const char* outputFile)
{
    Audio_SetSwitches(false, true);
    Audio_Init();
    std::vector<int16_t> tone(4800);
    for (size_t i = 0; i < tone.size(); i++)
        tone[i] = int16_t(8192.0 * std::sin(2.0 * 3.14159265358979 * 440.0 * double(i) / 48000.0));
    std::vector<uint8_t> image = GD_WavImage16(tone, 1, 48000);
    SSoundEntry* entry = SoundEntry_New();
    entry->mixerBuffer = int32_t(WAV_CreateBuffer(image.data(), int64_t(image.size())));
    SoundTable_Resize(&g_SoundTables.sounds, 1);
    g_SoundTables.sounds.items[0] = entry;
    g_SoundTables.names = static_cast<char**>(MemoryManager::Alloc(sizeof(char*), __FILE__, __LINE__, true));
    Thread_Sleep(150);
    Audio_Tick();
    int32_t id = Audio_PlaySound(0, 0, 1.0f);
    std::printf("instance %d\n", id);
    int status = 3;
    for (int i = 0; i < 6000 && status != 0; i++) {
        Thread_Sleep(10);
        Audio_Tick();
        status = Audio_IsPlaying(id) ? 3 : 0;
    }
    // The four blocks the device keeps queued, the system library's own periods and the file's
    // buffering are well under 64 KB of 16-bit stereo.
    WaitForOutputFile(outputFile, 64 * 1024);
    Audio_CloseHardware();
    std::fflush(stdout);
    return status;
}

// A looping Ogg stream through the audio core and its workers for 400 ms, then stopped.
static int PlayLoopingOgg(const char* path)
{
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return 4;
    std::vector<uint8_t> bytes;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
        bytes.push_back(uint8_t(c));
    std::fclose(file);
    Audio_SetSwitches(false, true);
    Audio_Init();
    SSoundEntry* entry = SoundEntry_New();
    entry->compressedInMemory = true;
    entry->compressedData = bytes.data();
    entry->compressedSize = uint32_t(bytes.size());
    SoundTable_Resize(&g_SoundTables.sounds, 1);
    g_SoundTables.sounds.items[0] = entry;
    g_SoundTables.names = static_cast<char**>(MemoryManager::Alloc(sizeof(char*), __FILE__, __LINE__, true));
    Thread_Sleep(150);
    Audio_Tick();
    size_t start = MixedFrames();
    int32_t id = Audio_PlaySound(0, 1, 1.0f);
    s_tap.HoldWhileStreamsRefill();
    // Until 0.4 s have been mixed after the first sound.
    size_t first = 0;
    for (int i = 0; i < 3000 && !FirstMixedSound(start, &first); i++) {
        Thread_Sleep(10);
        Audio_Tick();
    }
    int status = first > 0 && PlayUntilMixed(first + kMixedRate * 4 / 10) && Audio_IsPlaying(id) ? 0 : 3;
    s_tap.Release();
    Audio_StopSound(id);
    Thread_Sleep(150);
    entry->compressedData = nullptr;
    Audio_CloseHardware();
    std::fflush(stdout);
    return status;
}

static int PlayCase(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const char* which = argv[1];
    if (std::strcmp(which, "asset") == 0 && argc > 2)
        return PlayAsset(argv[2]);
    if (std::strcmp(which, "ogg-loop") == 0 && argc > 2)
        return PlayLoopingOgg(argv[2]);
    if (std::strcmp(which, "exit-playing") == 0) {
        // The process ends with the output device still fed by its thread.
        Audio_SetSwitches(false, true);
        Audio_Init();
        Thread_Sleep(100);
        std::fflush(stdout);
        std::exit(0);
    }
    if (std::strcmp(which, "fork-exit-playing") == 0) {
        // A forked copy of a playing process has no device thread: its exit must not wait for one (a join
        // of a thread the copy does not have never returns) nor tear down a device it does not run. Such a
        // hang is told from a slow exit by the copy's progress, not by the clock.
        Audio_SetSwitches(false, true);
        Audio_Init();
        Thread_Sleep(100);
        std::fflush(stdout);
        pid_t copy = fork();
        if (copy == 0)
            std::exit(0);
        int status = 0;
        if (WaitUnlessStuck(copy, &status))
            return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 4;
        kill(copy, SIGKILL);
        waitpid(copy, nullptr, 0);
        std::fprintf(stderr, "the forked copy stopped moving before it exited\n");
        return 3;
    }
    ALCdevice* device = alcOpenDevice(nullptr);
    ALCcontext* context = alcCreateContext(device, nullptr);
    alcMakeContextCurrent(context);
    std::fflush(stdout);
    int status = 0;

    std::vector<int16_t> tone(4800);
    for (size_t i = 0; i < tone.size(); i++)
        tone[i] = int16_t(8192.0 * std::sin(2.0 * 3.14159265358979 * double(i) / 48.0));
    std::vector<int16_t> constant(4800, 16384);
    ALuint buffer = 0;
    ALuint source = 0;
    alGenBuffers(1, &buffer);
    alGenSources(1, &source);
    Thread_Sleep(150);

    if (std::strcmp(which, "tone") == 0 || std::strcmp(which, "right") == 0 || std::strcmp(which, "pitch") == 0) {
        alBufferData(buffer, AL_FORMAT_MONO16, tone.data(), ALsizei(tone.size() * 2), 48000);
        alSourcei(source, AL_BUFFER, ALint(buffer));
        if (std::strcmp(which, "right") == 0)
            alSource3f(source, AL_POSITION, 10.0f, 0.0f, 0.0f);
        if (std::strcmp(which, "pitch") == 0)
            alSourcef(source, AL_PITCH, 2.0f);
        Play(source);
        status = WaitStopped(source) ? 0 : 3;
    } else if (std::strcmp(which, "loud") == 0) {
        // Sixteen voices of one full-scale tone, started together at gain 1: their sum is far beyond full scale.
        std::vector<int16_t> loud(tone.size());
        for (size_t i = 0; i < loud.size(); i++)
            loud[i] = int16_t(tone[i] * 4 > 32767 ? 32767 : tone[i] * 4 < -32768 ? -32768 : tone[i] * 4);
        alBufferData(buffer, AL_FORMAT_MONO16, loud.data(), ALsizei(loud.size() * 2), 48000);
        ALuint voices[16];
        alGenSources(16, voices);
        for (ALuint v : voices)
            alSourcei(v, AL_BUFFER, ALint(buffer));
        g_AudioTickTime.store(Timing_Time());
        alSourcePlayv(16, voices);
        status = WaitStopped(voices[15]) ? 0 : 3;
        alDeleteSources(16, voices);
    } else if (std::strcmp(which, "ramp") == 0) {
        alBufferData(buffer, AL_FORMAT_MONO16, constant.data(), ALsizei(constant.size() * 2), 48000);
        alSourcei(source, AL_BUFFER, ALint(buffer));
        alSourcei(source, AL_LOOPING, 1);
        alSourcei(source, AL_SOURCE_NO_PANNING, 1);
        // The gain drops 150 ms of mixing after the start and plays on 150 ms more.
        Play(source);
        status = PlayUntilMixed(MixedFrames() + kMixedRate * 15 / 100) ? 0 : 3;
        alSourcef(source, AL_GAIN, 0.5f);
        status = status == 0 && PlayUntilMixed(MixedFrames() + kMixedRate * 15 / 100) ? 0 : 3;
        alSourceStop(source);
    }
    Thread_Sleep(150);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
    std::fflush(stdout);
    return status;
}

// With VANTREL_OPENAL_TAP the system library is reached through the pass-through, and what the mixer
// handed on is written, as interleaved 16-bit samples, to the file VANTREL_MIXED_OUT names.
int main(int argc, char** argv)
{
    const char* tap = std::getenv("VANTREL_OPENAL_TAP");
    const char* mixed = std::getenv("VANTREL_MIXED_OUT");
    if (tap != nullptr && !s_tap.Load(tap))
        return 5;
    int status = PlayCase(argc, argv);
    if (tap != nullptr && s_tap.ForeignBlocks() != 0) {
        std::fprintf(stderr, "%zu blocks handed on not as 48 kHz 16-bit stereo\n", s_tap.ForeignBlocks());
        status = 6;
    }
    if (tap != nullptr && mixed != nullptr) {
        std::vector<int16_t> samples = s_tap.Copy(0);
        FILE* out = std::fopen(mixed, "wb");
        if (out == nullptr || (!samples.empty() && std::fwrite(samples.data(), sizeof(int16_t), samples.size(), out) != samples.size()))
            status = 7;
        if (out != nullptr)
            std::fclose(out);
    }
    return status;
}
