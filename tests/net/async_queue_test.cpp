// The request list and its pass: posting order, async_load, ids, buffers, completion rules, threads
// and freeing at shutdown.
#include "data/async_post.h"
#include "runner/async_pass.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "support/async_fixture.h"
#include "data/buffer.h"
#include "data/ds_native.h"
#include "net/http_request.h"
#include "net/net_setup.h"

namespace {

using AsyncQueue = AsyncFixture;

// Drives the request list from outside and checks what the script's handlers saw. Tests post maps
// or build contexts, which join g_HttpRequestList, and Async_ProcessRequests turns the finished
// ones into events. The fixture records each performed event in s_seen and then runs s_during
// inside the handler, so a test can post, free or replace things in the middle of a pass.
// g_AsyncLoadMap names the current map during an event and is back at -1 after the pass. Callbacks
// given to a context are plain functions without captures, so they share results with the tests
// through statics and globals that each test sets first.
int32_t NewMap(const char* key, const char* text)
{
    return CreateDsMap(1, key, 0.0, text);
}

TEST_F(AsyncQueue, PostedMapsArePerformedNextPassInPostingOrderAndThenDestroyed)
{
    int32_t first = NewMap("name", "first");
    int32_t second = NewMap("name", "second");
    Async_PostEventWithMap(first, ASYNC_EVENT_NETWORKING);
    Async_PostEventWithMap(second, ASYNC_EVENT_SYSTEM);
    // Posting only queues the maps: no handler has run yet, and async_load still names no map.
    EXPECT_TRUE(s_seen.empty());
    EXPECT_EQ(g_AsyncLoadMap, -1);

    Async_ProcessRequests();
    ASSERT_EQ(s_seen.size(), 2u);
    EXPECT_EQ(s_seen[0].number, 68);
    EXPECT_EQ(s_seen[0].asyncLoad, first);
    EXPECT_EQ(s_seen[0].entries, (MapEntries{{"name", "first"}}));
    EXPECT_EQ(s_seen[1].number, 75);
    EXPECT_EQ(s_seen[1].asyncLoad, second);
    EXPECT_EQ(s_seen[1].entries, (MapEntries{{"name", "second"}}));
    EXPECT_EQ(g_AsyncLoadMap, -1);
    // The pass owns a posted map from the post onwards, so both handles are dead once their events
    // are over.
    EXPECT_EQ(DsMap_Get(first), nullptr);
    EXPECT_EQ(DsMap_Get(second), nullptr);
    EXPECT_EQ(g_HttpRequestList, nullptr);

    // A second pass finds an empty list; the count staying at 2 shows that no event is performed
    // twice.
    Async_ProcessRequests();
    EXPECT_EQ(s_seen.size(), 2u);
}

TEST_F(AsyncQueue, MapPostedFromAHandlerIsPerformedInTheSamePass)
{
    Async_PostEventWithMap(NewMap("name", "outer"), ASYNC_EVENT_NETWORKING);
    s_during = [] {
        // The event is recorded before this runs, so the size is 1 only for the outer map. Without
        // the test the inner event would post another one, and as the same pass also performs new
        // posts, it would never end.
        if (s_seen.size() == 1)
            Async_PostEventWithMap(NewMap("name", "inner"), ASYNC_EVENT_STEAM);
    };
    Async_ProcessRequests();
    ASSERT_EQ(s_seen.size(), 2u);
    EXPECT_EQ(s_seen[1].number, 69);
    EXPECT_EQ(s_seen[1].entries, (MapEntries{{"name", "inner"}}));
}

// Each event is a pass of its own over the instances: one made by a handler misses that event only,
// and a destroyed one gets none after it.
TEST_F(AsyncQueue, InstancesMadeDuringAnEventWaitForTheNextOneAndDestroyedOnesGetNone)
{
    // Added after the fixture's own instance, so it would be next in line when that one's handler
    // marks it destroyed.
    CInstance* doomed = Add(m_object);
    std::vector<CInstance*> performedOn;
    SetBody(0, [&](CInstance* self, CInstance*) {
        performedOn.push_back(self);
        // True in the very first call only, so just one instance is added over both events.
        if (performedOn.size() == 1) {
            Add(m_object);
            doomed->m_instanceFlags |= INSTANCE_FLAG_DESTROYED;
        }
    });
    Async_PostEventWithMap(NewMap("n", "1"), ASYNC_EVENT_NETWORKING);
    Async_PostEventWithMap(NewMap("n", "2"), ASYNC_EVENT_NETWORKING);
    Async_ProcessRequests();
    // The first event reaches m_instance alone, as doomed is destroyed by then and the new
    // instance has to wait. The second reaches m_instance and the new one: 1 + 2 = 3 calls.
    ASSERT_EQ(performedOn.size(), 3u);
    EXPECT_EQ(performedOn[0], m_instance);
    EXPECT_EQ(performedOn[1], m_instance);
    EXPECT_NE(performedOn[2], m_instance);
    EXPECT_NE(performedOn[2], doomed);
}

// A handler that destroys the map and makes a new one gets the same lowest handle (often the same
// memory too); the pass and the post's clean-up must leave that new map alone.
TEST_F(AsyncQueue, MapReplacedByTheHandlerSurvivesThePass)
{
    int32_t posted = NewMap("name", "posted");
    Async_PostEventWithMap(posted, ASYNC_EVENT_NETWORKING);
    int32_t made = -1;
    // Destroying the map frees its handle just before NewMap asks for one, which forces the reuse
    // this test is about.
    s_during = [&made] {
        DsMap_Destroy(g_AsyncLoadMap);
        made = NewMap("name", "kept");
    };
    Async_ProcessRequests();
    ASSERT_EQ(s_seen.size(), 1u);
    // A precondition rather than a result: with a different handle the check below would pass
    // without testing reuse.
    ASSERT_EQ(made, posted);
    EXPECT_EQ(Map_Entries(made), (MapEntries{{"name", "kept"}}));
}

TEST_F(AsyncQueue, ReplacedHeaderMapSurvivesItsContext)
{
    // A completion callback hands the header map to the event; the script destroys it and makes its own.
    static int32_t headerMap;
    // Static because the callback below captures nothing; it is reset so that a handle from an
    // earlier run cannot linger.
    headerMap = -1;
    Async_PostCompleted(
        [](HTTP_REQ_CONTEXT* context, void*, int32_t* asyncLoad) {
            headerMap = context->headersMap;
            *asyncLoad = CreateDsMap(1, "headers", static_cast<double>(context->headersMap), nullptr);
            // The returned number is the event to perform, with the map stored through asyncLoad
            // as its async_load.
            return 62;
        },
        nullptr);
    int32_t made = -1;
    s_during = [&made] {
        // The header map was made with the context, before the async_load map, so its handle is
        // the lower one and NewMap takes it again.
        DsMap_Destroy(headerMap);
        made = NewMap("mine", "yes");
    };
    Async_ProcessRequests();
    ASSERT_EQ(s_seen.size(), 1u);
    ASSERT_EQ(made, headerMap);
    EXPECT_EQ(Map_Entries(made), (MapEntries{{"mine", "yes"}}));
}

TEST_F(AsyncQueue, IdsRiseByOneAcrossPostsCompletionsAndHttpRequests)
{
    int32_t first = Async_PostEventWithMap(NewMap("a", "1"), ASYNC_EVENT_SYSTEM);
    int32_t second = Async_PostCompleted(nullptr, nullptr);
    auto* context = new HTTP_REQ_CONTEXT("http://127.0.0.1/", 16, nullptr, nullptr, nullptr, true);
    // One counter serves every kind of context, so a post, a completion and an HTTP request made
    // in a row get neighbouring ids.
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(context->id, first + 2);
    EXPECT_EQ(Async_PostEventWithMapAndBuffer(NewMap("b", "2"), -1, ASYNC_EVENT_SYSTEM), first + 3);
    // Four contexts were made, first to first + 3, so the counter already holds the id of the next
    // one.
    EXPECT_EQ(g_HttpNextId, first + 4);
}

// Every context takes a map handle for its response headers, posted events included.
TEST_F(AsyncQueue, EveryContextReservesAHeaderMapHandle)
{
    int32_t posted = NewMap("a", "1");
    Async_PostEventWithMap(posted, ASYNC_EVENT_SYSTEM);
    // The posted map takes handle n, the context's header map n + 1, and so the next map a script
    // makes gets n + 2.
    EXPECT_EQ(g_HttpRequestList->headersMap, posted + 1);
    EXPECT_EQ(NewMap("b", "2"), posted + 2);
}

// The first context of a process has id 0: checked in a fresh process of this test alone.
TEST_F(AsyncQueue, FirstContextOfTheProcessHasIdZero)
{
    // In this style the child starts the test program afresh and runs only this test, so no
    // earlier test has moved the id counter.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child's memory is not shared with the parent, so the verdict travels as the exit code: 0
    // when the id was 0, otherwise 1. _Exit ends the child at once, without running static
    // destructors.
    EXPECT_EXIT(
        {
            int32_t id = Async_PostEventWithMap(NewMap("a", "1"), ASYNC_EVENT_SYSTEM);
            std::_Exit(id == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(AsyncQueue, ContextStartsWithItsDocumentedFields)
{
    auto* sized = new HTTP_REQ_CONTEXT("http://x/", 8, nullptr, nullptr, nullptr, false);
    auto* empty = new HTTP_REQ_CONTEXT(nullptr, 0, nullptr, nullptr, nullptr, false);
    // The constructor links a new context in at the head, so the list reads newest first here,
    // although posted maps are performed in posting order.
    EXPECT_EQ(g_HttpRequestList, empty);
    EXPECT_EQ(empty->next, sized);
    // A capacity of 0 allocates no data and a null url stays null, so code that reads either must
    // allow for null.
    EXPECT_EQ(empty->data, nullptr);
    EXPECT_EQ(empty->url, nullptr);
    ASSERT_NE(sized->data, nullptr);
    // Fresh data is filled with 0xFF, not zeros, so it is not a terminated string until something
    // writes one.
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(sized->data[i], 0xFF);
    EXPECT_STREQ(sized->url, "http://x/");
    EXPECT_EQ(sized->status, 1);
    EXPECT_EQ(sized->active, 1);
    EXPECT_EQ(sized->httpStatus, 200);
    EXPECT_EQ(sized->contentLength, -1);
    EXPECT_EQ(sized->dataCapacity, 8);
    EXPECT_NE(DsMap_Get(sized->headersMap), nullptr);
    EXPECT_NE(sized->headersMap, empty->headersMap);
}

TEST_F(AsyncQueue, AttachedBufferLivesDuringTheEventAndIsFreedAfter)
{
    int32_t buffer = Buffer_New(16, BUFFER_GROW, 1);
    bool presentDuringEvent = false;
    // Looked up inside the handler, since after the pass the buffer is gone and its presence could
    // no longer be seen.
    s_during = [&] { presentDuringEvent = Buffer_Get(buffer) != nullptr; };
    Async_PostEventWithMapAndBuffer(NewMap("kind", "data"), buffer, ASYNC_EVENT_AUDIO_RECORDING);
    EXPECT_NE(Buffer_Get(buffer), nullptr);
    Async_ProcessRequests();
    ASSERT_EQ(s_seen.size(), 1u);
    EXPECT_EQ(s_seen[0].number, 73);
    EXPECT_TRUE(presentDuringEvent);
    EXPECT_EQ(Buffer_Get(buffer), nullptr);
}

TEST_F(AsyncQueue, BufferFreedByTheHandlerIsNotFreedAgain)
{
    int32_t buffer = Buffer_New(16, BUFFER_GROW, 1);
    // The handler gets there first, so the clean-up after the event meets a handle that no longer
    // has a buffer.
    s_during = [buffer] { Buffer_Free(buffer); };
    Async_PostEventWithMapAndBuffer(NewMap("kind", "data"), buffer, ASYNC_EVENT_AUDIO_RECORDING);
    Async_ProcessRequests();
    ASSERT_EQ(s_seen.size(), 1u);
    EXPECT_EQ(Buffer_Get(buffer), nullptr);
}

// A handler that frees the posted buffer and makes another takes the same slot, and the memory
// manager may hand it the same address: the new buffer is the script's, and stays.
TEST_F(AsyncQueue, ABufferRemadeInThePostedSlotByTheHandlerStays)
{
    int32_t buffer = Buffer_New(16, BUFFER_GROW, 1);
    int32_t remade = -1;
    s_during = [&] {
        Buffer_Free(buffer);
        remade = Buffer_New(16, BUFFER_GROW, 1);
    };
    Async_PostEventWithMapAndBuffer(NewMap("kind", "data"), buffer, ASYNC_EVENT_AUDIO_RECORDING);
    Async_ProcessRequests();
    ASSERT_EQ(s_seen.size(), 1u);
    ASSERT_EQ(remade, buffer) << "the lowest empty slot is taken again";
    EXPECT_NE(Buffer_Get(remade), nullptr);
    // The pass left this buffer alone, so the test has to free it itself.
    Buffer_Free(remade);
}

// What a completion callback returns decides the event; the map it made, the header map, the clean-up
// and the context go in every case.
struct CompletionCase {
    int32_t returned;
    bool performed;
};

// Gives the parameterised cases the same recording fixture as the other tests.
class CompletionRules : public AsyncFixture, public testing::WithParamInterface<CompletionCase> {};

int32_t g_ReturnedEvent;
int32_t g_CallbackMap;
int32_t g_HeaderMap;
int g_Cleanups;

// Leaves the handles of both maps in globals, so the test can look them up after the pass has
// destroyed the context that held them. The event number comes from g_ReturnedEvent, which must be
// set before the pass.
int32_t ReturnEvent(HTTP_REQ_CONTEXT* context, void*, int32_t* asyncLoad)
{
    g_HeaderMap = context->headersMap;
    g_CallbackMap = CreateDsMap(1, "made", 0.0, "yes");
    *asyncLoad = g_CallbackMap;
    return g_ReturnedEvent;
}

void CountCleanup(HTTP_REQ_CONTEXT*)
{
    g_Cleanups++;
}

TEST_P(CompletionRules, EventMapHeaderMapCleanupAndContext)
{
    g_ReturnedEvent = GetParam().returned;
    g_Cleanups = 0;
    auto* context = new HTTP_REQ_CONTEXT(nullptr, 0, ReturnEvent, CountCleanup, nullptr, false);
    // Setting the status by hand stands for a finished transfer: the next pass calls the callback
    // without any network traffic.
    context->status = HTTP_REQ_COMPLETE;
    Async_ProcessRequests();
    if (GetParam().performed) {
        ASSERT_EQ(s_seen.size(), 1u);
        EXPECT_EQ(s_seen[0].number, GetParam().returned);
        EXPECT_EQ(s_seen[0].entries, (MapEntries{{"made", "yes"}}));
    } else {
        EXPECT_TRUE(s_seen.empty());
    }
    // Checked for the silent cases too: a map the callback made must not leak because its return
    // value performed no event.
    EXPECT_EQ(DsMap_Get(g_CallbackMap), nullptr);
    EXPECT_EQ(DsMap_Get(g_HeaderMap), nullptr);
    EXPECT_EQ(g_Cleanups, 1);
    EXPECT_EQ(g_HttpRequestList, nullptr);
    EXPECT_EQ(g_AsyncLoadMap, -1);
}

// The pairs 59 and 60, and 75 and 76, test both sides of each end of the accepted range, while 65
// lies inside it and still performs nothing.
INSTANTIATE_TEST_SUITE_P(Returned, CompletionRules,
                         testing::Values(CompletionCase{59, false}, CompletionCase{65, false},
                                         CompletionCase{76, false}, CompletionCase{60, true},
                                         CompletionCase{75, true}, CompletionCase{62, true}));

// Without a callback there is no event number and no map, but the context still leaves the list
// and its clean-up runs once.
TEST_F(AsyncQueue, NullCallbackCompletesSilentlyWithItsCleanup)
{
    g_Cleanups = 0;
    auto* context = new HTTP_REQ_CONTEXT(nullptr, 0, nullptr, CountCleanup, nullptr, false);
    int32_t headers = context->headersMap;
    context->status = HTTP_REQ_COMPLETE;
    Async_ProcessRequests();
    EXPECT_TRUE(s_seen.empty());
    EXPECT_EQ(g_Cleanups, 1);
    EXPECT_EQ(DsMap_Get(headers), nullptr);
    EXPECT_EQ(g_HttpRequestList, nullptr);
}

TEST_F(AsyncQueue, ProgressStatusPerformsEvent62EveryPassAndProcessRunsWhileActive)
{
    static int processed;
    processed = 0;
    auto* context = new HTTP_REQ_CONTEXT("http://p/", 32, ReturnEvent, nullptr, nullptr, false);
    context->onProcess = [](HTTP_REQ_CONTEXT*) { processed++; };
    // While this status lasts, each pass builds a fresh map from the context's fields. ReturnEvent
    // is not called: the entries below hold no "made" key.
    context->status = HTTP_REQ_PROGRESS;
    context->contentLength = 500;
    context->dataSize = 120;
    Async_ProcessRequests();
    Async_ProcessRequests();
    ASSERT_EQ(s_seen.size(), 2u);
    for (const SeenEvent& seen : s_seen) {
        EXPECT_EQ(seen.number, 62);
        EXPECT_EQ(seen.entries, (MapEntries{{"id", std::to_string(context->id)},
                                            {"status", "1"},
                                            {"url", "http://p/"},
                                            {"contentLength", "500"},
                                            {"sizeDownloaded", "120"}}));
        EXPECT_EQ(DsMap_Get(seen.asyncLoad), nullptr);
    }
    EXPECT_EQ(processed, 2);
    // Progress does not finish a request, so the context stays listed for the next pass.
    EXPECT_EQ(g_HttpRequestList, context);

    // An inactive context is skipped altogether: neither onProcess nor the progress event runs,
    // and both counts stay at 2.
    context->active = 0;
    Async_ProcessRequests();
    EXPECT_EQ(processed, 2);
    EXPECT_EQ(s_seen.size(), 2u);

    // onProcess may finish the work itself: the same pass then completes the context.
    context->active = 1;
    context->onProcess = [](HTTP_REQ_CONTEXT* c) {
        processed++;
        c->status = HTTP_REQ_COMPLETE;
    };
    // Now the callback does run, and 72 tells its event apart from the 62 of a progress event.
    g_ReturnedEvent = 72;
    Async_ProcessRequests();
    EXPECT_EQ(processed, 3);
    ASSERT_EQ(s_seen.size(), 3u);
    EXPECT_EQ(s_seen[2].number, 72);
    EXPECT_EQ(g_HttpRequestList, nullptr);
}

TEST_F(AsyncQueue, CompleteByIdCopiesTextIntoAContextMadeWithoutData)
{
    auto* context = new HTTP_REQ_CONTEXT(nullptr, 0, nullptr, nullptr, nullptr, false);
    auto* other = new HTTP_REQ_CONTEXT(nullptr, 4, nullptr, nullptr, nullptr, false);
    const std::string text(1000, 'd');
    // The context has no data of its own, so completing it must make room for the text. The second
    // argument ends up in httpStatus and the last one picks the context.
    Http_CompleteById(text.c_str(), 3, context->id);
    EXPECT_EQ(context->status, 7);
    EXPECT_EQ(context->httpStatus, 3);
    // The size counts the terminating zero: 1000 characters give 1001, and "ok" below gives 3.
    ASSERT_EQ(context->dataSize, 1001);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(context->data)), text);
    // Only the context with the given id is completed; its neighbour in the list keeps its
    // starting status.
    EXPECT_EQ(other->status, 1);
    Http_CompleteById("ok", 1, other->id);
    EXPECT_STREQ(reinterpret_cast<const char*>(other->data), "ok");
    EXPECT_EQ(other->dataSize, 3);
}

TEST_F(AsyncQueue, FreeAllRunsEveryCleanupWithoutAnEvent)
{
    g_Cleanups = 0;
    int32_t posted = NewMap("name", "never");
    Async_PostEventWithMap(posted, ASYNC_EVENT_SYSTEM);
    // Never completed, so it stands for a request still under way at shutdown: its clean-up must
    // run although its callback does not.
    auto* waiting = new HTTP_REQ_CONTEXT("http://w/", 64, ReturnEvent, CountCleanup, nullptr, false);
    int32_t headers = waiting->headersMap;
    AsyncQueue_FreeAll();
    EXPECT_TRUE(s_seen.empty());
    EXPECT_EQ(g_Cleanups, 1);
    EXPECT_EQ(g_HttpRequestList, nullptr);
    // Maps waiting for an event that will never come are destroyed with their contexts, and so are
    // the header maps.
    EXPECT_EQ(DsMap_Get(posted), nullptr);
    EXPECT_EQ(DsMap_Get(headers), nullptr);
    // The list works again afterwards, new posts joining at the tail.
    Async_PostEventWithMap(NewMap("name", "again"), ASYNC_EVENT_SYSTEM);
    Async_PostEventWithMap(NewMap("name", "later"), ASYNC_EVENT_SYSTEM);
    Async_ProcessRequests();
    ASSERT_EQ(s_seen.size(), 2u);
    EXPECT_EQ(s_seen[0].entries.at("name"), "again");
    EXPECT_EQ(s_seen[1].entries.at("name"), "later");
}

// Four threads post while the main thread runs passes whose handlers make and destroy maps. Two of
// them build and post their maps holding "DsMutex", as networking code does, and so take "HttpMutex"
// first: with the pass taking the locks in the same order, nobody waits for ever.
TEST_F(AsyncQueue, ThreadsPostingDuringPassesHaveEveryEventPerformedOnceInTheirOrder)
{
    constexpr int kThreads = 4;
    constexpr int kPosts = 2500;
    // Making and destroying a map in every handler has the main thread use the map list in the
    // middle of a pass, while the others add to it.
    s_during = [] { DsMap_Destroy(CreateDsMap(1, "scratch", 1.0, nullptr)); };
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++) {
        threads.emplace_back([t, &finished] {
            for (int i = 0; i < kPosts; i++) {
                // Even threads let each call do its own locking; odd threads hold both mutexes
                // from building the map to posting it.
                if (t % 2 == 0) {
                    int32_t map = CreateDsMap(2, "thread", static_cast<double>(t), nullptr, "seq",
                                              static_cast<double>(i), nullptr);
                    Async_PostEventWithMap(map, ASYNC_EVENT_NETWORKING);
                } else {
                    // Taken before "DsMutex" and released after it, as guards unwind in reverse.
                    // Swapping the two lines could leave this thread and the pass each waiting for
                    // the other's lock.
                    HttpMutexGuard httpLock;
                    DsMutexGuard dsLock;
                    int32_t map = CreateDsMap(1, "thread", static_cast<double>(t), nullptr);
                    DsMap_AddRealLocked(map, "seq", static_cast<double>(i));
                    Async_PostEventWithMap(map, ASYNC_EVENT_NETWORKING);
                }
            }
            finished++;
        });
    }
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Passes keep running while threads are still posting, for 60 seconds at most.
    while (finished.load() < kThreads && std::chrono::steady_clock::now() < end)
        Async_ProcessRequests();
    for (std::thread& thread : threads)
        thread.join();
    // Picks up what was posted after the last pass of the loop began; with the threads joined,
    // nothing more can arrive.
    Async_ProcessRequests();

    ASSERT_EQ(s_seen.size(), static_cast<size_t>(kThreads * kPosts));
    // The next "seq" expected from each thread. Threads may interleave freely, but a lost,
    // repeated or swapped post within one thread breaks its count.
    int next[kThreads] = {};
    for (const SeenEvent& seen : s_seen) {
        int t = std::stoi(seen.entries.at("thread"));
        ASSERT_GE(t, 0);
        ASSERT_LT(t, kThreads);
        ASSERT_EQ(std::stoi(seen.entries.at("seq")), next[t]) << "thread " << t;
        next[t]++;
    }
    EXPECT_EQ(g_HttpRequestList, nullptr);
    // Posted maps, header maps and the handlers' scratch maps must all be gone after 10000 events.
    EXPECT_EQ(DsMap_CountLive(), 0);
}

} // namespace
