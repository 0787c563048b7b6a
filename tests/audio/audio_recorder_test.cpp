// Recording through the system-library double: device list, info, start and stop, and event 73.
#include <dlfcn.h>

#include "audio/audio_recorder.h"
#include "support/audio_core_fixture.h"
#include "data/buffer.h"
#include "support/fake_openal.h"
#include "data/http_req_context.h"

class Recording : public AudioCoreTest {
public:
    void SetUp() override
    {
        AudioCoreTest::SetUp();
        m_fake = dlopen(VANTREL_FAKE_OPENAL, RTLD_NOW);
        ASSERT_NE(m_fake, nullptr) << dlerror();
        // dlclose need not unload a library, so its state can survive from one test to the next;
        // without the reset the counters might not start at 0.
        reinterpret_cast<FakeALResetFunction>(dlsym(m_fake, "FakeAL_Reset"))();
        // The same path as in dlopen above yields the same loaded library, so the state the test
        // changes is the one the recorders see.
        SystemAL_SetLibraryNames(VANTREL_FAKE_OPENAL, VANTREL_FAKE_OPENAL);
        fake = reinterpret_cast<FakeALStateFunction>(dlsym(m_fake, "FakeAL_State"))();
    }
    void TearDown() override
    {
        // Recorders go first, while the library their devices call into is still loaded; dlclose
        // comes last.
        Audio_FreeRecorders();
        AudioCoreTest::TearDown();
        Buffer_FreeAll();
        SystemAL_SetLibraryNames(nullptr, nullptr);
        // Null when dlopen failed: the assertion in SetUp skips the test body, but TearDown still
        // runs.
        if (m_fake != nullptr)
            dlclose(m_fake);
    }
    // Event 73 posts on the request list: (map, buffer).
    static std::vector<std::pair<int32_t, int32_t>> Recorded()
    {
        HttpMutexGuard lock;
        std::vector<std::pair<int32_t, int32_t>> posted;
        for (HTTP_REQ_CONTEXT* c = g_HttpRequestList; c; c = c->next)
            if (c->onComplete == AsyncEventPost_Complete && c->userData) {
                const auto* post = static_cast<const AsyncEventPost*>(c->userData);
                // Other events may be on the list too, so they are passed over here.
                if (post->eventNumber == ASYNC_EVENT_AUDIO_RECORDING)
                    posted.push_back({post->map, post->buffer});
            }
        return posted;
    }
    FakeALState* fake = nullptr;

private:
    void* m_fake = nullptr;
};

TEST(RecorderBatches, OnlyMoreThanATenthOfASecondIsHandedOver)
{
    EXPECT_FALSE(Recorder_BatchReady(0, 16000));
    // A tenth of a second at 16000 Hz is 1600 samples, and exactly that many is not yet enough;
    // 1601 is.
    EXPECT_FALSE(Recorder_BatchReady(1600, 16000));
    EXPECT_TRUE(Recorder_BatchReady(1601, 16000));
}

TEST_F(Recording, DevicesInfoStartStopAndTheirMessages)
{
    ASSERT_EQ(Audio_GetRecorderCount(), 2);
    int32_t info = Audio_GetRecorderInfo(1);
    ASSERT_GE(info, 0);
    EXPECT_EQ(MapText(info, "name"), "Second Microphone");
    EXPECT_EQ(MapReal(info, "index"), 1.0);
    EXPECT_EQ(MapReal(info, "data_format"), 4.0);
    EXPECT_EQ(MapReal(info, "sample_rate"), 16000.0);
    EXPECT_EQ(MapReal(info, "channels"), 0.0);
    // With two devices the valid indices are 0 and 1. Index 2 and index 3 both return -1, but with
    // different messages.
    EXPECT_EQ(Output([&] { EXPECT_EQ(Audio_GetRecorderInfo(2), -1); }),
              "audio_get_recorder_info: device 2 no longer attached\n");
    EXPECT_EQ(Output([&] { EXPECT_EQ(Audio_GetRecorderInfo(3), -1); }),
              "audio_get_recorder_info: device 3 not available\n");

    EXPECT_EQ(Audio_StartRecording(0), 0);
    EXPECT_EQ(fake->captureStarts, 1);
    EXPECT_EQ(Output([&] { EXPECT_EQ(Audio_StartRecording(0), -1); }),
              "audio_start_recording: device 0 already recording\n");
    EXPECT_EQ(Audio_StartRecording(1), 1);
    EXPECT_EQ(Audio_StopRecording(0), 0);
    EXPECT_EQ(fake->captureCloses, 1);
    EXPECT_EQ(Output([&] { EXPECT_EQ(Audio_StopRecording(0), -1); }),
              "audio_stop_recording : recorder 0 is not currently recording\n");
    // The freed slot is the next recorder's.
    EXPECT_EQ(Audio_StartRecording(0), 0);

    fake->failCaptureOpen = 1;
    // Slot 1 must be stopped first, or the start would be refused as already recording and never
    // reach the failing open.
    Audio_StopRecording(1);
    EXPECT_EQ(Output([&] { EXPECT_EQ(Audio_StartRecording(1), -1); }),
              "audio_start_recording : Unable to open recording device 'Second Microphone'\n");
}

TEST_F(Recording, ADeviceFindsTheRecorderOfItsName)
{
    ASSERT_EQ(Audio_GetRecorderCount(), 2);
    // Device 1 lands in slot 0, so a lookup that confused slot and device numbers would fail the
    // rows below.
    ASSERT_EQ(Audio_StartRecording(1), 0);
    SAudioRecorder* second = Audio_GetRecorder(0);
    ASSERT_NE(second, nullptr);
    struct Row {
        int32_t device;
        SAudioRecorder* want;
    };
    // Device 0 exists but has no recorder; -1, 2 and 3 are out of range. All four must give null.
    for (const Row& row : {Row{-1, nullptr}, Row{0, nullptr}, Row{1, second}, Row{2, nullptr}, Row{3, nullptr}})
        EXPECT_EQ(Audio_FindRecorderForDevice(row.device), row.want) << row.device;
    // A recorder that stopped without a free slot behind it is restarted in its own slot.
    second->recording = false;
    EXPECT_EQ(Audio_StartRecording(1), 0);
    EXPECT_EQ(fake->captureStarts, 2);
}

TEST_F(Recording, ABatchComesAsANewBufferWithEvent73)
{
    ASSERT_EQ(Audio_GetRecorderCount(), 2);
    ASSERT_EQ(Audio_StartRecording(0), 0);
    SAudioRecorder* r = Audio_GetRecorder(0);
    fake->captureReady = 1024;
    // The samples arrive from another thread, so this polls for up to about 60 seconds; the
    // assertion after the loop reports a timeout.
    for (int i = 0; i < 30000 && r->device->AvailableSamples() < 1024; i++)
        Thread_Sleep(2);
    ASSERT_EQ(r->device->AvailableSamples(), 1024);
    Tick();
    EXPECT_TRUE(Recorded().empty());   // 1024 samples are not a tenth of a second
    // The first 1024 samples were left in place, so this delivery brings the total to 2048, above
    // the limit of 1600.
    fake->captureReady = 1024;
    for (int i = 0; i < 30000 && r->device->AvailableSamples() < 2048; i++)
        Thread_Sleep(2);
    ASSERT_EQ(r->device->AvailableSamples(), 2048);
    Tick();
    auto posted = Recorded();
    ASSERT_EQ(posted.size(), 1u);
    int32_t map = posted[0].first, buffer = posted[0].second;
    EXPECT_EQ(MapReal(map, "buffer_id"), double(buffer));
    EXPECT_EQ(MapReal(map, "channel_index"), 0.0);
    // The length is in bytes: 2048 samples x 2.
    EXPECT_EQ(MapReal(map, "data_len"), 4096.0);
    IBuffer* b = Buffer_Get(buffer);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->m_usedSize, 4096);
    EXPECT_EQ(b->m_type, BUFFER_FAST);
    EXPECT_EQ(reinterpret_cast<int16_t*>(b->m_data)[3], 3);
    // Handing the batch over drains the device, so the same samples are not delivered again.
    EXPECT_EQ(r->device->AvailableSamples(), 0);
}
