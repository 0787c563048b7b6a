// Texture images decoded ahead on worker threads: what the main thread takes is what its own decode
// would have given (texels, size, the global scale, the largest side, the failure lines, in their
// place), whether the workers decoded the image, were still at it, or never started; images no page
// took are freed once the first frame is shown and when the queue stops.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <string>
#include <vector>

#include "core/memory_manager.h"
#include "core/thread.h"
#include "gpu/gpu_setup.h"
#include "gpu/image.h"
#include "gpu/texture_decode.h"
#include "gpu/texture_page.h"
#include "png_image.h"

namespace {

// How the workers run in a case.
enum WorkerMode {
    WORKERS_FINISH_FIRST,  // each worker has decoded all it takes before Start returns
    WORKERS_RUN_FREELY,    // the main thread may find an image queued, being decoded or done
    WORKERS_NEVER_START,   // thread creation fails: the main thread decodes every image
};

// Waits for the new thread's function to return (the wrapper clears `running` then), so every image
// a worker can take is decoded before Start goes on. The thread is left to be joined by the queue.
int CreateAndFinish(pthread_t* handle, const pthread_attr_t* attributes, void* (*entry)(void*), void* argument)
{
    int error = pthread_create(handle, attributes, entry, argument);
    if (error == 0)
        while (Thread::IsRunning(static_cast<Thread*>(argument)))
            sched_yield();
    return error;
}

int CreateNone(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)
{
    return 11; // EAGAIN
}

class TextureDecode : public ::testing::Test {
protected:
    void SetUp() override { GLTexture_SetMaxSize(2048); }
    void TearDown() override
    {
        TextureDecode_Stop();
        PNG_FreeDecoded();
        Thread::SetCreateFunction(nullptr);
        g_TextureGlobalScale = 1;
    }

    static void Use(WorkerMode mode)
    {
        Thread::SetCreateFunction(mode == WORKERS_FINISH_FIRST ? CreateAndFinish
                                  : mode == WORKERS_NEVER_START ? CreateNone
                                                                : nullptr);
    }

    static void Start(const std::vector<std::vector<uint8_t>>& images, int32_t limit = 2048)
    {
        std::vector<const uint8_t*> data;
        std::vector<int64_t> sizes;
        for (const std::vector<uint8_t>& image : images) {
            data.push_back(image.empty() ? nullptr : image.data());
            sizes.push_back(int64_t(image.size()));
        }
        TextureDecode_Start(data.data(), sizes.data(), int32_t(data.size()), limit);
    }

    struct Decoded {
        std::vector<uint8_t> texels;
        int32_t width = 0, height = 0;
        std::string log;
    };

    // One answer, copied and freed, with what it logged.
    static Decoded Answer(bool queued, const std::vector<uint8_t>& image, bool allowScale = true)
    {
        Decoded d;
        testing::internal::CaptureStdout();
        const uint8_t* texels =
            queued ? TextureDecode_Take(image.data(), int64_t(image.size()), &d.width, &d.height, allowScale)
                   : PNG_Decode(image.data(), int64_t(image.size()), &d.width, &d.height, allowScale);
        d.log = testing::internal::GetCapturedStdout();
        if (texels)
            d.texels.assign(texels, texels + size_t(d.width) * size_t(d.height) * 4);
        PNG_FreeDecoded();
        return d;
    }

    static void ExpectSame(const Decoded& got, const Decoded& want, const std::string& what)
    {
        EXPECT_EQ(got.width, want.width) << what;
        EXPECT_EQ(got.height, want.height) << what;
        EXPECT_EQ(got.log, want.log) << what;
        EXPECT_TRUE(got.texels == want.texels) << what;
    }

    static int64_t BytesInUse() { return MemoryManager::GetStats().bytesInUse; }
};

std::vector<uint8_t> Cut(std::vector<uint8_t> image, size_t keep)
{
    image.resize(keep);
    return image;
}

// Every kind of image in every way the workers may have left it: the answer and the lines logged
// with it are the main thread's own decode's, and nothing is logged before the image is asked for.
TEST_F(TextureDecode, WhatIsTakenIsWhatTheMainThreadWouldDecode)
{
    PngLayout palette;
    palette.width = 3;
    palette.colourType = PNG_COLOR_TYPE_PALETTE;
    palette.bitDepth = 8;
    palette.rows = {0, 1, 2};
    palette.palette = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}};
    palette.trns = {0};
    const std::vector<uint8_t> text = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'};
    const std::vector<std::vector<uint8_t>> images = {
        PngImage_Gradient(64, 32),
        PngImage(palette),
        text,
        Cut(PngImage_Gradient(16, 16), 60),
        PngImage_Gradient(5, 7),
    };
    const char* const names[] = {"gradient", "palette", "not a PNG", "cut short", "small"};
    for (WorkerMode mode : {WORKERS_FINISH_FIRST, WORKERS_RUN_FREELY, WORKERS_NEVER_START}) {
        Use(mode);
        testing::internal::CaptureStdout();
        Start(images);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "mode " << mode;
        // Asked for out of file order, as the first frame's draws ask.
        for (size_t i : {size_t(4), size_t(2), size_t(0), size_t(3), size_t(1)})
            ExpectSame(Answer(true, images[i]), Answer(false, images[i]),
                std::string(names[i]) + ", mode " + std::to_string(mode));
        // Taken once: the same image again is the main thread's decode, with the same answer.
        ExpectSame(Answer(true, images[0]), Answer(false, images[0]), "taken twice, mode " + std::to_string(mode));
        TextureDecode_Stop();
    }
}

// The global scale and the largest side are those in force when the page is uploaded, not when the
// image was queued; data never queued, or queued at another size, is decoded by the main thread.
TEST_F(TextureDecode, TheUploadsMomentDecidesScaleAndLimit)
{
    PngLayout wide;
    wide.width = 3000;
    wide.colourType = PNG_COLOR_TYPE_GRAY;
    wide.rows.assign(3000, 0x55);
    const std::vector<std::vector<uint8_t>> images = {PngImage_Gradient(64, 32), PngImage(wide),
                                                      PngImage_Gradient(40, 40)};
    const std::vector<uint8_t> unqueued = PngImage_Gradient(9, 9);
    Use(WORKERS_FINISH_FIRST);
    Start(images);
    g_TextureGlobalScale = 4;
    ExpectSame(Answer(true, images[0]), Answer(false, images[0]), "scaled after decoding");
    EXPECT_EQ(Answer(true, images[0]).width, 16);
    ExpectSame(Answer(true, images[0], false), Answer(false, images[0], false), "kept at full size");
    g_TextureGlobalScale = 1;
    // Beyond the side the workers were given, within the one the context grants now.
    GLTexture_SetMaxSize(4096);
    Decoded wider = Answer(true, images[1]);
    EXPECT_EQ(wider.width, 3000);
    ExpectSame(wider, Answer(false, images[1]), "beyond the workers' limit");
    // Within the workers' limit, beyond the context's.
    GLTexture_SetMaxSize(32);
    Decoded refused = Answer(true, images[2]);
    EXPECT_TRUE(refused.texels.empty());
    ExpectSame(refused, Answer(false, images[2]), "beyond the context's limit");
    GLTexture_SetMaxSize(2048);
    ExpectSame(Answer(true, unqueued), Answer(false, unqueued), "never queued");
    std::vector<uint8_t> longer = images[0];
    longer.push_back(0);
    ExpectSame(Answer(true, longer), Answer(false, longer), "the same bytes at another size");
}

// The decoded images wait for their pages until the first frame is shown; then those no page took
// are freed, and a page drawn later still gets its image, from the main thread. Stopping frees
// every image left.
TEST_F(TextureDecode, ImagesNoPageTookAreFreed)
{
    const std::vector<std::vector<uint8_t>> images = {PngImage_Gradient(256, 128), PngImage_Gradient(128, 256),
                                                      PngImage_Gradient(200, 100)};
    const int64_t image = 256 * 128 * 4, third = 200 * 100 * 4;
    int64_t before = BytesInUse();
    Use(WORKERS_FINISH_FIRST);
    Start(images);
    EXPECT_GE(BytesInUse() - before, 2 * image + third) << "all three decoded and held";
    ExpectSame(Answer(true, images[1]), Answer(false, images[1]), "taken before the first frame");
    EXPECT_GE(BytesInUse() - before, image + third);
    EXPECT_LT(BytesInUse() - before, 2 * image);
    TextureDecode_FrameShown();
    EXPECT_LT(BytesInUse() - before, third / 2) << "the two left are freed";
    ExpectSame(Answer(true, images[0]), Answer(false, images[0]), "drawn after the first frame");
    TextureDecode_FrameShown();
    TextureDecode_Stop();
    EXPECT_EQ(BytesInUse(), before);

    Start(images);
    Start(images); // the first queue is stopped, its images freed
    TextureDecode_Stop();
    EXPECT_EQ(BytesInUse(), before);
    TextureDecode_Stop();
}

// Freeing while workers may still be decoding: whatever a worker finishes after the first frame is
// freed by it, and nothing stays behind once the queue stops.
TEST_F(TextureDecode, FreeingWhileWorkersDecode)
{
    std::vector<std::vector<uint8_t>> images;
    for (uint32_t i = 0; i < 12; i++)
        images.push_back(PngImage_Gradient(300 + i, 200));
    int64_t before = BytesInUse();
    Use(WORKERS_RUN_FREELY);
    for (int round = 0; round < 3; round++) {
        Start(images);
        ExpectSame(Answer(true, images[size_t(round)]), Answer(false, images[size_t(round)]), "round " + std::to_string(round));
        TextureDecode_FrameShown();
        ExpectSame(Answer(true, images[11]), Answer(false, images[11]), "after the frame");
        TextureDecode_Stop();
        EXPECT_EQ(BytesInUse(), before) << "round " << round;
    }
}

} // namespace
