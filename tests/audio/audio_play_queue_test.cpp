// Play queues: pieces of script buffers played in order on one source, each handed back as event 74.
#include <set>
#include <tuple>
#include "audio/audio_buffer_sound.h"
#include "audio/audio_queue.h"
#include "support/audio_core_fixture.h"
#include "data/buffer.h"
#include "data/http_req_context.h"
#include "support/script_values.h"

// Checks that a play queue plays script buffers in order on one instance and gives each back
// through an event. Piece makes a buffer of one constant level, the tests queue such buffers, mix
// an exact number of frames and call Tick, and Pieces then reads the events from the shared
// request list. Those events stay on the list, so counts add up over a test.
class PlayQueues : public AudioCoreTest {
public:
    void TearDown() override
    {
        // Queued pieces keep script buffers in use, so the queues and buffer sounds are freed
        // before Buffer_FreeAll.
        SoundTable_Free(&g_SoundTables.queues);
        SoundTable_Free(&g_SoundTables.bufferSounds);
        Buffer_FreeAll();
        AudioCoreTest::TearDown();
    }
    int32_t Piece(int32_t frames, int16_t value)
    {
        int32_t b = Buffer_New(frames * 2, 1, 1);
        IBuffer* buffer = Buffer_Get(b);
        // The samples are written straight through m_data, so the used size is set by hand: 100
        // frames of mono 16-bit make 200 bytes.
        buffer->m_usedSize = frames * 2;
        for (int32_t i = 0; i < frames; i++)
            reinterpret_cast<int16_t*>(buffer->m_data)[i] = value;
        return b;
    }
    struct Posted {
        int32_t eventNumber;
        int32_t map;
    };
    // The events posted on the request list and not yet performed.
    static std::vector<Posted> PostedEvents()
    {
        HttpMutexGuard lock;
        std::vector<Posted> posted;
        for (HTTP_REQ_CONTEXT* c = g_HttpRequestList; c; c = c->next)
            if (c->onComplete == AsyncEventPost_Complete && c->userData) {
                const auto* post = static_cast<const AsyncEventPost*>(c->userData);
                posted.push_back({post->eventNumber, post->map});
            }
        return posted;
    }
    // Each posted event 74 as (queue_id, buffer_id, queue_shutdown), in any order the list holds them.
    static std::multiset<std::tuple<double, double, double>> Pieces()
    {
        // A multiset keeps duplicates, so a piece handed back twice shows up as a count of 2.
        std::multiset<std::tuple<double, double, double>> pieces;
        for (const Posted& p : PostedEvents()) {
            EXPECT_EQ(p.eventNumber, 74);
            pieces.insert({MapReal(p.map, "queue_id"), MapReal(p.map, "buffer_id"), MapReal(p.map, "queue_shutdown")});
        }
        return pieces;
    }
};

TEST_F(PlayQueues, PiecesPlayInOrderAndComeBackOneEventEach)
{
    int32_t q = -1;
    EXPECT_EQ(Output([&] { q = Audio_CreatePlayQueue(AUDIO_BUFFER_S16, 48000, 0); }), "create queue 200000\n");
    ASSERT_EQ(q, AUDIO_QUEUE_BASE);
    // Rising levels make the playing order audible in the mixed samples.
    int32_t pieces[3] = {Piece(100, 1000), Piece(100, 2000), Piece(100, 3000)};
    int32_t instance = -1;
    for (int32_t b : pieces) {
        int32_t id = Audio_QueueSound(q, b, 0, 0);
        ASSERT_GE(id, AUDIO_INSTANCE_BASE);
        // The first call sets the instance; the later ones must return the same id, since all
        // pieces share one source.
        EXPECT_TRUE(instance == -1 || id == instance);
        instance = id;
    }
    int32_t played = Audio_PlaySound(q, 0, 1.0f);
    ASSERT_GE(played, AUDIO_INSTANCE_BASE);
    EXPECT_EQ(Audio_PlaySound(q, 0, 1.0f), -1);   // already playing

    // Exactly the length of the first piece, so the tick after it has one finished piece to hand
    // back.
    std::vector<int16_t> first = MixAndAdvance(100);
    Tick();
    auto got = Pieces();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(*got.begin(), std::make_tuple(double(AUDIO_QUEUE_BASE), double(pieces[0]), 0.0));
    std::vector<int16_t> second = MixAndAdvance(100);
    EXPECT_GT(second[100], first[100]);   // the second piece is louder
    // The second and third pieces both end without a tick between them; the single Tick below must
    // return both, making three events with the earlier one.
    MixAndAdvance(100);
    Tick();
    got = Pieces();
    EXPECT_EQ(got.size(), 3u);
    for (int32_t b : pieces)
        EXPECT_EQ(got.count({double(AUDIO_QUEUE_BASE), double(b), 0.0}), 1u) << b;
    // The played pieces' buffers are free again.
    for (int32_t b : pieces)
        EXPECT_EQ(Buffer_Get(b)->m_asyncUserCount, 0);
}

TEST_F(PlayQueues, FreeingAQueueHandsBackWhatIsLeft)
{
    int32_t q = 0;
    Output([&] { q = Audio_CreatePlayQueue(AUDIO_BUFFER_S16, 48000, 0); });
    int32_t a = Piece(100, 100), b = Piece(100, 200);
    ASSERT_GE(Audio_QueueSound(q, a, 0, 0), AUDIO_INSTANCE_BASE);
    ASSERT_GE(Audio_QueueSound(q, b, 0, 0), AUDIO_INSTANCE_BASE);
    // Neither piece was played and no Tick follows: freeing the queue posts the events itself.
    EXPECT_EQ(Audio_FreePlayQueue(q), 1);
    auto got = Pieces();
    EXPECT_EQ(got.size(), 2u);
    // On shutdown queue_id reads 0 instead of 200000 and queue_shutdown is 1, so the piece is
    // recognised by its buffer_id.
    EXPECT_EQ(got.count({0.0, double(a), 1.0}), 1u);
    EXPECT_EQ(got.count({0.0, double(b), 1.0}), 1u);
    EXPECT_EQ(Audio_FreePlayQueue(q), 0);
    EXPECT_EQ(Buffer_Get(a)->m_asyncUserCount, 0);

    EXPECT_EQ(Raised([&] { Audio_CreatePlayQueue(AUDIO_BUFFER_S16, 48000, 3); }),
              "audio_create_play_queue: channels should be audio_mono, audio_stereo, or audio_3d");
    // Bad creation arguments raise a script error, while the unknown queue id below only prints a
    // message and returns -1.
    EXPECT_EQ(Raised([&] { Audio_CreatePlayQueue(2, 48000, 0); }),
              "audio_create_play_queue: unsupported format (use buffer_u8,buffer_s16)");
    EXPECT_EQ(Output([&] { EXPECT_EQ(Audio_QueueSound(AUDIO_QUEUE_BASE + 9, a, 0, 0), -1); }),
              "audio_queue_buffer_sound : Invalid queue id: 200009\n");
}
