// Output and capture devices: the silent fallback, the device queries, and the refill and capture loops
// over a scripted double of the system library.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "mixer/mixer.h"
#include "core/thread.h"
#include "support/fake_openal.h"

// Polls in 5 ms steps; the bound (a minute) only ends a run that never gets there.
static bool WaitFor(const std::function<bool()>& done)
{
    for (int i = 0; i < 12000; i++) {
        if (done())
            return true;
        Thread_Sleep(5);
    }
    // One last look after the final sleep, so a condition met during that sleep still counts.
    return done();
}

// The mixer's clock in these tests, and how often it was read.
static std::atomic<int64_t> s_clock{0};
// The device's own thread reads the clock, so the counter is atomic. It is not reset between
// tests; compare it with an earlier reading, not with a fixed number.
static std::atomic<int> s_clockReads{0};

// Fixture that puts back the process-wide settings a test changes: the current context, the
// library names and the mixer's clock. The double is closed last, as the state pointer handed out
// by UseFake points into it.
class DeviceTest : public testing::Test {
public:
    void TearDown() override
    {
        alcMakeContextCurrent(nullptr);
        SystemAL_SetLibraryNames(nullptr, nullptr);
        Mixer_SetTimeFunction(nullptr);
        if (m_fake != nullptr)
            dlclose(m_fake);
    }

    // Loads the double directly, resets it and then gives the mixer the same path. Opening one
    // path twice yields the same loaded library, so the returned state is the one the mixer's
    // calls act on.
    FakeALState* UseFake()
    {
        m_fake = dlopen(VANTREL_FAKE_OPENAL, RTLD_NOW);
        EXPECT_NE(m_fake, nullptr) << dlerror();
        // The reset comes before any test use because dlclose need not unload a library, and
        // counters from an earlier test could otherwise survive.
        reinterpret_cast<FakeALResetFunction>(dlsym(m_fake, "FakeAL_Reset"))();
        SystemAL_SetLibraryNames(VANTREL_FAKE_OPENAL, VANTREL_FAKE_OPENAL);
        return reinterpret_cast<FakeALStateFunction>(dlsym(m_fake, "FakeAL_State"))();
    }

    static ALint SourceInt(ALuint s, ALenum param)
    {
        // Starting at -1 keeps a query that writes nothing apart from a real answer of 0.
        ALint v = -1;
        alGetSourcei(s, param, &v);
        return v;
    }

private:
    // Stays null in tests that do not call UseFake, and TearDown then has nothing to close.
    void* m_fake = nullptr;
};

// A pending error makes the open fall back; the silent device then keeps time by the mixer's clock.
TEST_F(DeviceTest, APendingErrorFallsBackToTheSilentDevice)
{
    s_clock = 0;
    Mixer_SetTimeFunction([] {
        s_clockReads++;
        return s_clock.load();
    });
    SystemAL_SetLibraryNames("/nonexistent/first.so", "/nonexistent/second.so");
    alSourcePlay(1);   // without a context: no error
    alcMakeContextCurrent(nullptr);
    ALCcontext* scratch = alcCreateContext(nullptr, nullptr);
    alcMakeContextCurrent(scratch);
    // No source has this name, so the call leaves an error pending. It outlives the scratch
    // context and is what the open below runs into.
    alSourcePlay(4242);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(scratch);

    testing::internal::CaptureStdout();
    ALCdevice* device = alcOpenDevice(nullptr);
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("Could not initialize audio output device.  Falling back to use dummy output.\n"),
              std::string::npos);
    ASSERT_NE(dynamic_cast<ALCdevice_null*>(device), nullptr);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);

    ALCcontext* context = alcCreateContext(device, nullptr);
    alcMakeContextCurrent(context);
    // 48,000 mono samples at 48,000 Hz last one second and take 96,000 bytes, the size passed to
    // alBufferData.
    std::vector<int16_t> second(48000, 100);
    ALuint buffer = 0, source = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_MONO16, second.data(), 96000, 48000);
    alGenSources(1, &source);
    alSourcei(source, AL_BUFFER, ALint(buffer));
    alSourcePlay(source);
    // The thread has taken its base time once it reads the clock again.
    int reads = s_clockReads;
    // One further read could still be the one that sets the base time; the second shows that it
    // has been taken. Moving the clock any earlier could put the half second into the base, and no
    // frames would be mixed for it.
    ASSERT_TRUE(WaitFor([&] { return s_clockReads.load() >= reads + 2; }));

    // Half a second is 15 steps of 1600 frames; the whole second is 30, and the buffer ends.
    s_clock = 500000;
    EXPECT_TRUE(WaitFor([&] { return SourceInt(source, AL_SAMPLE_OFFSET) == 24000; }));
    // The clock stands still here, so the offset must too: real time passing on the thread may not
    // move the source.
    Thread_Sleep(20);
    EXPECT_EQ(SourceInt(source, AL_SAMPLE_OFFSET), 24000);
    EXPECT_EQ(SourceInt(source, AL_SOURCE_STATE), AL_PLAYING);
    // The other half second brings 15 more steps, 30 x 1600 = 48,000 frames in all, which is the
    // whole buffer.
    s_clock = 1000000;
    EXPECT_TRUE(WaitFor([&] { return SourceInt(source, AL_SOURCE_STATE) == AL_STOPPED; }));

    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    EXPECT_EQ(alcCloseDevice(device), ALC_TRUE);
}

// Without the library a one-shot must still end: the silent device takes over.
TEST_F(DeviceTest, WithoutTheLibraryAOneShotStillEnds)
{
    SystemAL_SetLibraryNames("/nonexistent/first.so", "/nonexistent/second.so");
    testing::internal::CaptureStdout();
    ALCdevice* device = alcOpenDevice(nullptr);
    std::string printed = testing::internal::GetCapturedStdout();
    // The whole output is compared, so a second failure message for the second library name would
    // fail the test.
    EXPECT_EQ(printed, "dlopen failed to open libopenal.so, there will be no sound!\n"
                       "Could not initialize audio output device.  Falling back to use dummy output.\n");
    ALCcontext* context = alcCreateContext(device, nullptr);
    alcMakeContextCurrent(context);
    // 4800 samples at 48,000 Hz last a tenth of a second. No time function is set in this test, so
    // the silent device has to use up the sound by the mixer's default clock.
    std::vector<int16_t> shot(4800, 100);
    ALuint buffer = 0, source = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_MONO16, shot.data(), 9600, 48000);
    alGenSources(1, &source);
    alSourcei(source, AL_BUFFER, ALint(buffer));
    alSourcePlay(source);
    EXPECT_TRUE(WaitFor([&] { return SourceInt(source, AL_SOURCE_STATE) == AL_STOPPED; }));
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
}

TEST_F(DeviceTest, DeviceQueriesAnswerOrSayWhatTheyLack)
{
    EXPECT_EQ(alcGetString(nullptr, ALC_DEVICE_SPECIFIER), nullptr);
    // Built directly instead of through alcOpenDevice, so the queries run without any system
    // library or mixing thread.
    ALCdevice_struct* device = Device_New<ALCdevice_struct>();
    EXPECT_STREQ(alcGetString(device, ALC_DEVICE_SPECIFIER), "ZyOpenAL Device");
    // An unknown string query returns null and records no device error, as the next check shows.
    EXPECT_EQ(alcGetString(device, 0x1234), nullptr);
    EXPECT_EQ(alcGetError(device), ALC_NO_ERROR);

    testing::internal::CaptureStdout();
    EXPECT_EQ(alcGetString(device, ALC_CAPTURE_DEVICE_SPECIFIER), nullptr);
    ALCint value = 55;
    // 0x1007 is the 4103 of the printed message. An unsupported query reports itself and leaves
    // the caller's value alone, hence the 55 that is still there afterwards.
    alcGetIntegerv(device, 0x1007, 1, &value);
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "ZyOpenAl alcGetString currently does not support getting the name of a device\n"
                       "ZyOpenAl alcGetIntegerv currently does not support parameter 4103\n");
    EXPECT_EQ(value, 55);
    alcGetIntegerv(device, ALC_CAPTURE_SAMPLES, 1, &value);
    EXPECT_EQ(value, 0);
    Device_Delete(device);
}

TEST_F(DeviceTest, TheCaptureListComesFromTheLibrary)
{
    UseFake();
    const char* list = alcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER);
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list, "Fake Microphone");
    // The list is a run of zero-terminated names. "Fake Microphone" has 15 characters and its
    // terminator, so the second name starts at 16.
    EXPECT_STREQ(list + 16, "Second Microphone");
    // New names must take effect on the next query, even though a library was already opened under
    // the old ones.
    SystemAL_SetLibraryNames("/nonexistent/first.so", "/nonexistent/second.so");
    EXPECT_EQ(alcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER), nullptr);
}

TEST_F(DeviceTest, EachProcessedSystemBufferIsRefilledWithOneBlock)
{
    FakeALState* fake = UseFake();
    // Capture spans the whole life of the device, since the expected messages come from the open,
    // the context switch and the mixing loop.
    testing::internal::CaptureStdout();
    ALCdevice* device = alcOpenDevice(nullptr);
    ASSERT_NE(dynamic_cast<ALCdevice_openal*>(device), nullptr);
    ALCcontext* context = alcCreateContext(device, nullptr);
    alcMakeContextCurrent(context);
    EXPECT_EQ(fake->bufferDataCalls, 4);   // the primed queue
    EXPECT_EQ(fake->playCalls, 1);

    std::vector<int16_t> loop(1000, 100);
    ALuint buffer = 0, source = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_MONO16, loop.data(), 2000, 48000);
    alGenSources(1, &source);
    alSourcei(source, AL_BUFFER, ALint(buffer));
    alSourcei(source, AL_LOOPING, 1);
    alSourcePlay(source);

    // Tells the refill loop that one system buffer has been played. It answers on its own thread,
    // so the result is waited for.
    fake->processed = 1;
    EXPECT_TRUE(WaitFor([&] { return SourceInt(source, AL_SAMPLE_OFFSET) == 800; }));
    EXPECT_EQ(fake->bufferDataCalls, 5);
    // One block is 800 frames of 2 channels at 2 bytes each, 3200 bytes.
    EXPECT_EQ(fake->lastBufferBytes, 3200);
    EXPECT_EQ(fake->unqueueCalls, 1);
    EXPECT_EQ(fake->playCalls, 1);

    // A system source that ran dry is played again after the refill.
    fake->sourceState = 0x1014;
    fake->processed = 1;
    EXPECT_TRUE(WaitFor([&] { return fake->playCalls.load() == 2; }));
    // The source loops over 1000 samples, so a second block takes it from 800 to 1600, which wraps
    // to 600.
    EXPECT_TRUE(WaitFor([&] { return SourceInt(source, AL_SAMPLE_OFFSET) == 600; }));
    // If the state stayed as it was, later refills would play the source again and the play count
    // of 3 checked further down would not hold.
    fake->sourceState = 0x1012;

    // A failed refill is reported and the sources stay where they are.
    fake->failNextBufferData = 1;
    fake->processed = 1;
    // The double clears the flag once the failure has happened. Waiting for both conditions
    // ensures that the buffer was taken off the queue and that its refill failed.
    EXPECT_TRUE(WaitFor([&] { return fake->unqueueCalls.load() == 3 && fake->failNextBufferData.load() == 0; }));
    Thread_Sleep(30);
    EXPECT_EQ(SourceInt(source, AL_SAMPLE_OFFSET), 600);

    // A source that ran dry holds all four buffers played: playing it again would start them over, so
    // each is refilled with the next block before the play.
    int filled = fake->bufferDataCalls.load();
    fake->sourceState = 0x1014;
    fake->processed = 4;
    EXPECT_TRUE(WaitFor([&] { return fake->playCalls.load() == 3; }));
    EXPECT_EQ(fake->unqueueCalls, 7);
    // Records how many buffers had been unqueued when play was called: 3 from before plus these 4,
    // so none was left for after the play.
    EXPECT_EQ(fake->unqueueCallsAtPlay, 7);
    EXPECT_EQ(fake->bufferDataCalls, filled + 4);
    // Four blocks advance the source by 3200 frames: 600 + 3200 = 3800, which wraps to 800.
    EXPECT_TRUE(WaitFor([&] { return SourceInt(source, AL_SAMPLE_OFFSET) == (600 + 4 * 800) % 1000; }));
    fake->sourceState = 0x1012;

    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("Opened libopenal.so...\n"), std::string::npos);
    EXPECT_NE(printed.find("g_context is set as current\n"), std::string::npos);
    EXPECT_NE(printed.find("Error buffering data in mixing loop\n"), std::string::npos);
}

TEST_F(DeviceTest, CaptureMovesWholeBlocksIntoTheRing)
{
    FakeALState* fake = UseFake();
    // The rate, format and size asked for here do not reach the system: the checks below expect
    // 16,000 Hz, mono 16-bit and 65,536 whatever the caller passes.
    ALCdevice* device = alcCaptureOpenDevice("mic", 44100, AL_FORMAT_STEREO16, 999);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(fake->captureFrequency, 16000);
    EXPECT_EQ(fake->captureFormat, AL_FORMAT_MONO16);
    EXPECT_EQ(fake->captureSize, 65536);

    alcCaptureStart(device);
    EXPECT_EQ(fake->captureStarts, 1);
    // One sample short of a 1024-sample block. Three polls must go by without anything being
    // moved.
    fake->captureReady = 1023;
    EXPECT_TRUE(WaitFor([&] { return fake->capturePolls.load() >= 3; }));
    ALCint available = -1;
    alcGetIntegerv(device, ALC_CAPTURE_SAMPLES, 1, &available);
    EXPECT_EQ(available, 0);

    fake->captureReady = 1500;
    EXPECT_TRUE(WaitFor([&] { return fake->capturedSamples.load() == 1024; }));
    // The double counts the samples as they are handed over, which may be before they are in the
    // ring, so the ring is waited for separately.
    EXPECT_TRUE(WaitFor([&] { return device->AvailableSamples() == 1024; }));
    int polls = fake->capturePolls;
    EXPECT_TRUE(WaitFor([&] { return fake->capturePolls.load() >= polls + 3; }));
    EXPECT_EQ(fake->capturedSamples, 1024);   // 476 left are fewer than a block
    int16_t samples[4] = {0, 0, 0, 0};
    alcCaptureSamples(device, samples, 4);
    // The double's samples count up from 0, so 0 and 3 show that reading starts at the oldest
    // sample and keeps the order.
    EXPECT_EQ(samples[0], 0);
    EXPECT_EQ(samples[3], 3);
    alcGetIntegerv(device, ALC_CAPTURE_SAMPLES, 1, &available);
    EXPECT_EQ(available, 1020);

    // A full ring holds 64,000 bytes and drops the rest.
    fake->captureReady = 1000000;
    // By then far more has been delivered than fits: 1020 samples were left and 39 more blocks add
    // 39,936. The ring stops at 64,000 bytes, or 32,000 samples of 2 bytes.
    EXPECT_TRUE(WaitFor([&] { return fake->capturedSamples.load() >= 40 * 1024; }));
    alcGetIntegerv(device, ALC_CAPTURE_SAMPLES, 1, &available);
    EXPECT_EQ(available, 32000);

    EXPECT_EQ(alcCaptureCloseDevice(device), ALC_TRUE);
    EXPECT_EQ(fake->captureCloses, 1);
}

TEST_F(DeviceTest, AFailedSystemCaptureOpenGivesNoDevice)
{
    FakeALState* fake = UseFake();
    fake->failCaptureOpen = 1;
    EXPECT_EQ(alcCaptureOpenDevice(nullptr, 16000, AL_FORMAT_MONO16, 1024), nullptr);
    SystemAL_SetLibraryNames("/nonexistent/first.so", "/nonexistent/second.so");
    EXPECT_EQ(alcCaptureOpenDevice(nullptr, 16000, AL_FORMAT_MONO16, 1024), nullptr);
}
