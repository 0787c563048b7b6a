// HTTP requests against the loopback server: one transfer at a time, replies and header maps, request
// bodies, large bodies and the body cap, stalled servers, and shutdown.
#include "net/http_request.h"
#include "net/net_setup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/async_fixture.h"
#include "support/loopback_http_server.h"

namespace {

// Runs the request layer directly, without the builtins, against a loopback server. Tests queue
// requests with Http_Get, Http_Post or Http_Request and then run passes until enough of them have
// completed. On completion RecordHttp copies what the context holds into g_Results and fills the
// map for the event, so tests compare copies and not the contexts themselves. The time limits, the
// body cap and g_HttpInUse are global, so the fixture sets them before each test and restores them
// afterwards.
struct HttpResult {
    int32_t id;
    int32_t httpStatus;
    std::string body;
    MapEntries headers;
    int64_t capacity;
};

std::vector<HttpResult> g_Results;
int g_HttpCleanups;

// Completion callback. It stores the new map's handle in asyncLoad and returns the number of the
// event that will carry it.
int32_t RecordHttp(HTTP_REQ_CONTEXT* context, void*, int32_t* asyncLoad)
{
    // The body is built from pointer and size, so zero bytes inside it are kept.
    g_Results.push_back(HttpResult{context->id, context->httpStatus,
                                   std::string(reinterpret_cast<const char*>(context->data),
                                               static_cast<size_t>(context->dataSize)),
                                   Map_Entries(context->headersMap), context->dataCapacity});
    *asyncLoad = CreateDsMap(2, "id", static_cast<double>(context->id), nullptr, "http_status",
                             static_cast<double>(context->httpStatus), nullptr);
    return ASYNC_EVENT_HTTP;
}

// Counts the contexts released. Only requests made through Get pass it; the others pass null and
// are not counted.
void CountHttpCleanup(HTTP_REQ_CONTEXT*)
{
    g_HttpCleanups++;
}

size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        count++;
    return count;
}

// Fixture for the request tests. Results and cleanup counts are globals because the callbacks are
// plain functions, so SetUp resets them. TearDown shuts the HTTP layer down first, which also
// frees requests that a test left unfinished.
class HttpRequests : public AsyncFixture {
protected:
    void SetUp() override
    {
        AsyncFixture::SetUp();
        ASSERT_GT(m_server.Port(), 0);
        g_Results.clear();
        g_HttpCleanups = 0;
        g_HttpInUse = false;
        Http_SetTimeLimits(30, 60);
        // 256 << 20 is 268,435,456 bytes, well above the largest body sent under this cap, 64 MiB.
        Http_SetBodyCap(int64_t{256} << 20);
    }
    void TearDown() override
    {
        testing::internal::CaptureStdout();
        Http_Shutdown();
        testing::internal::GetCapturedStdout();
        Http_SetTimeLimits(30, 60);
        Http_SetBodyCap(int64_t{256} << 20);
        g_HttpInUse = false;
        AsyncFixture::TearDown();
    }

    int32_t Get(const std::string& path)
    {
        return Http_Get(m_server.Url(path).c_str(), 0, RecordHttp, CountHttpCleanup, nullptr);
    }
    // Passes until count requests have completed; what the back end printed meanwhile.
    std::string WaitFor(size_t count, double seconds = 30.0)
    {
        testing::internal::CaptureStdout();
        bool done = PumpUntil([count] { return g_Results.size() >= count; }, seconds);
        // The capture ends before the check, so a failure message still reaches the console.
        // Captures cannot be nested, so a caller must not have one open.
        std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(done) << "only " << g_Results.size() << " of " << count << " requests completed";
        return printed;
    }

    LoopbackHttpServer m_server;
};

TEST_F(HttpRequests, ThreeRequestsRunOneAtATimeInIssueOrder)
{
    // The first reply is the slow one. If the transfers ran side by side, the other two would
    // complete before it and the order below would differ.
    int32_t first = Get("/slow/150");
    int32_t second = Get("/chunked");
    int32_t third = Get("/status/404");
    std::string printed = WaitFor(3);
    ASSERT_EQ(g_Results.size(), 3u);
    EXPECT_EQ(g_Results[0].id, first);
    EXPECT_EQ(g_Results[1].id, second);
    EXPECT_EQ(g_Results[2].id, third);
    std::vector<LoopbackRequest> log = m_server.Requests();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].path, "/slow/150");
    EXPECT_EQ(log[1].path, "/chunked");
    EXPECT_EQ(log[2].path, "/status/404");
    EXPECT_EQ(m_server.MostSimultaneous(), 1);
    // Each request used a connection of its own here; nothing was reused.
    EXPECT_EQ(m_server.ConnectionCount(), 3);
    // Each with its own event, carrying its id.
    ASSERT_EQ(s_seen.size(), 3u);
    for (size_t i = 0; i < 3; i++) {
        EXPECT_EQ(s_seen[i].number, 62);
        EXPECT_EQ(s_seen[i].entries.at("id"), std::to_string(g_Results[i].id));
    }
    // "done 1" appears once for the whole queue and as its last line, not once per request.
    EXPECT_EQ(Occurrences(printed, "done 1\n"), 1u);
    EXPECT_EQ(printed.substr(printed.size() - 7), "done 1\n");

    // The multi handle was released: the next request makes a new one and ends the same way.
    Get("/hello");
    printed = WaitFor(4);
    ASSERT_EQ(g_Results.size(), 4u);
    EXPECT_EQ(g_Results[3].httpStatus, 200);
    EXPECT_EQ(g_Results[3].body, "hello");
    EXPECT_EQ(printed, "done 1\n");
}

// One reply and what must come of it: the status, the body, and whether an error line is printed.
struct ReplyCase {
    const char* path;  // null: a port where nothing listens
    int32_t status;
    const char* body;
    bool errorPrinted;
};

// Adds a parameter to the request fixture, so each ReplyCase runs with a fresh server and empty
// results.
class HttpReplies : public HttpRequests, public testing::WithParamInterface<ReplyCase> {};

TEST_P(HttpReplies, StatusBodyAndErrorText)
{
    const ReplyCase& c = GetParam();
    std::string url = c.path ? m_server.Url(c.path)
                             : "http://127.0.0.1:" + std::to_string(LoopbackHttp_UnusedPort()) + "/";
    // The cleanup callback may be null.
    Http_Get(url.c_str(), 0, RecordHttp, nullptr, nullptr);
    std::string printed = WaitFor(1);
    ASSERT_EQ(g_Results.size(), 1u);
    EXPECT_EQ(g_Results[0].httpStatus, c.status);
    EXPECT_EQ(g_Results[0].body, c.body);
    // A 404 or 500 is a completed transfer and prints no error. The line appears when the transfer
    // itself fails, and the status is then 0.
    EXPECT_EQ(printed.find("Http Error: ") != std::string::npos, c.errorPrinted) << printed;
}

INSTANTIATE_TEST_SUITE_P(
    Loopback, HttpReplies,
    testing::Values(ReplyCase{"/chunked", 200, "chunk one and two", false},
                    ReplyCase{"/redirect", 302, "moved", false},
                    ReplyCase{"/status/404", 404, "status 404", false},
                    ReplyCase{"/status/500", 500, "status 500", false},
                    ReplyCase{nullptr, 0, "", true},
                    // Cut mid-body: no status to trust, but the bytes that came are kept.
                    ReplyCase{"/cut", 0, "cccccccccccccccccccccccccccccccccccccccccccccccccc"
                                         "cccccccccccccccccccccccccccccccccccccccccccccccccc",
                              true}));

TEST_F(HttpRequests, RedirectIsNotFollowedAndKeepsItsLocation)
{
    Get("/redirect");
    WaitFor(1);
    ASSERT_EQ(g_Results.size(), 1u);
    // The Location header is left for the caller to act on. The server's log of one request shows
    // that nothing was fetched from /hello.
    EXPECT_EQ(g_Results[0].headers.at("Location"), "/hello");
    EXPECT_EQ(m_server.Requests().size(), 1u);
}

TEST_F(HttpRequests, HeaderLinesWithColonAndSpaceAreStoredFirstValueKept)
{
    Get("/headers");
    WaitFor(1);
    ASSERT_EQ(g_Results.size(), 1u);
    const MapEntries& headers = g_Results[0].headers;
    // X-Twice is sent twice, and the later value does not replace the stored one.
    EXPECT_EQ(headers.at("X-Twice"), "first");
    EXPECT_EQ(headers.at("Content-Length"), "1");
    EXPECT_EQ(headers.at("Connection"), "close");
    // A line is split at a colon followed by a space. X:1 has no such place, so it is stored
    // neither under X nor whole as a key.
    EXPECT_EQ(headers.count("X"), 0u);
    EXPECT_EQ(headers.count("X:1"), 0u);
    // libcurl passes the status line to the header callback as well, and it must not end up in the
    // map as a header.
    for (const auto& [key, value] : headers)
        EXPECT_EQ(key.find("HTTP/"), std::string::npos) << key;
}

// A keep-alive server leaves the connection open after a HEAD answer, so the transfer must not wait
// for the body its Content-Length announces.
TEST_F(HttpRequests, HeadOnAKeepAliveServerEndsWithItsHeadAndTheNextRequestRuns)
{
    m_server.KeepAlive(0);
    Http_Request(m_server.Url("/xtest").c_str(), "HEAD", nullptr, nullptr, RecordHttp, nullptr, nullptr, 0);
    // Queued behind the HEAD request, it runs only if that transfer ends, so its result shows that
    // the queue was not blocked.
    Get("/hello");
    std::string printed = WaitFor(2);
    ASSERT_EQ(g_Results.size(), 2u);
    EXPECT_EQ(g_Results[0].httpStatus, 200);
    EXPECT_EQ(g_Results[0].body, "");
    EXPECT_EQ(g_Results[0].headers.at("X-Test"), "1");
    // The header announces one byte although none is sent, which is what would keep a transfer
    // waiting that expects a body.
    EXPECT_EQ(g_Results[0].headers.at("Content-Length"), "1");
    EXPECT_EQ(g_Results[1].httpStatus, 200);
    EXPECT_EQ(g_Results[1].body, "hello");
    std::vector<LoopbackRequest> log = m_server.Requests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].method, "HEAD");
    EXPECT_EQ(log[1].method, "GET");
    EXPECT_EQ(printed.find("Http Error"), std::string::npos) << printed;
}

// libcurl retries a request whose reused connection the server reset; the attempt's error text is
// no failure of the request, which completes on a fresh connection.
TEST_F(HttpRequests, AResetReusedConnectionIsRetriedWithoutAnErrorLine)
{
    m_server.KeepAlive(1);
    Get("/hello");
    Get("/xtest");
    Get("/status/404");
    std::string printed = WaitFor(3);
    ASSERT_EQ(g_Results.size(), 3u);
    EXPECT_EQ(g_Results[0].httpStatus, 200);
    EXPECT_EQ(g_Results[0].body, "hello");
    EXPECT_EQ(g_Results[1].httpStatus, 200);
    EXPECT_EQ(g_Results[1].body, "x");
    EXPECT_EQ(g_Results[2].httpStatus, 404);
    // The second and third requests each met a reset connection first, then were sent again.
    EXPECT_EQ(m_server.Requests().size(), 5u);
    // The first request uses connection 1. The second is reset on it and sent again on connection
    // 2, the third is reset there and sent again on connection 3. That makes 1 + 2 + 2 = 5
    // requests on 3 connections.
    EXPECT_EQ(m_server.ConnectionCount(), 3);
    EXPECT_EQ(printed.find("Http Error"), std::string::npos) << printed;
}

TEST_F(HttpRequests, PostSendsItsTextAndAnEmptyPostSendsNoBody)
{
    Http_Post(m_server.Url("/echo").c_str(), "name=value&x=1", RecordHttp, nullptr, nullptr);
    Http_Post(m_server.Url("/echo").c_str(), "", RecordHttp, nullptr, nullptr);
    // A null text is accepted and treated like an empty one: still a POST, with no body.
    Http_Post(m_server.Url("/echo").c_str(), nullptr, RecordHttp, nullptr, nullptr);
    WaitFor(3);
    std::vector<LoopbackRequest> log = m_server.Requests();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].method, "POST");
    EXPECT_EQ(log[0].body, "name=value&x=1");
    EXPECT_EQ(g_Results[0].body, "name=value&x=1");
    for (size_t i = 1; i < 3; i++) {
        EXPECT_EQ(log[i].method, "POST");
        EXPECT_EQ(log[i].body, "");
        // The length header may be missing or zero, since both tell the server that no body
        // follows.
        EXPECT_TRUE(log[i].Header("Content-Length").empty() || log[i].Header("Content-Length") == "0");
    }
    EXPECT_EQ(log[0].Header("User-Agent"), "libcurl-agent/1.0");
}

TEST_F(HttpRequests, LargeByteAndTextBodiesArriveWhole)
{
    std::string bytes(300000, '\0');
    // Every 256th byte is zero, so this body would be cut short if its length were taken from a
    // terminator.
    for (size_t i = 0; i < bytes.size(); i++)
        bytes[i] = static_cast<char>((i * 7) & 0xFF);
    std::string text(300000, 't');
    // A different letter every 1,000 characters makes a lost or misplaced piece visible in text
    // that is otherwise all the same.
    for (size_t i = 0; i < text.size(); i += 1000)
        text[i] = static_cast<char>('a' + (i / 1000) % 26);
    // The header text has an empty line in the middle. Sent as it stands it would end the request
    // head, so it has to be skipped, and B must still arrive as a header.
    Http_Request(m_server.Url("/echo").c_str(), "PUT", "A: 1\r\n\r\nB: 2", bytes.data(), RecordHttp, nullptr,
                 nullptr, static_cast<int64_t>(bytes.size()));
    // A size of -1 means that the body is text and its length is found from the terminator.
    Http_Request(m_server.Url("/echo").c_str(), "POST", nullptr, text.c_str(), RecordHttp, nullptr, nullptr, -1);
    WaitFor(2);
    std::vector<LoopbackRequest> log = m_server.Requests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].method, "PUT");
    EXPECT_EQ(log[0].Header("A"), "1");
    EXPECT_EQ(log[0].Header("B"), "2");
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both 300,000-byte strings.
    EXPECT_TRUE(log[0].body == bytes);
    EXPECT_EQ(log[1].method, "POST");
    EXPECT_TRUE(log[1].body == text);
    ASSERT_EQ(g_Results.size(), 2u);
    EXPECT_TRUE(g_Results[0].body == bytes);
    EXPECT_EQ(g_Results[1].body.size(), text.size());
}

TEST_F(HttpRequests, SixtyFourMebibytePatternArrivesByteExact)
{
    constexpr int64_t kSize = int64_t{64} << 20;
    Get("/pattern/" + std::to_string(kSize));
    WaitFor(1, 120.0);
    ASSERT_EQ(g_Results.size(), 1u);
    EXPECT_EQ(g_Results[0].httpStatus, 200);
    const std::string& body = g_Results[0].body;
    // Fatal on purpose, because the loop below reads kSize bytes of the body.
    ASSERT_EQ(static_cast<int64_t>(body.size()), kSize);
    int64_t wrong = 0;
    // Wrong bytes are counted and checked once, since a check per byte could report up to
    // 67,108,864 failures.
    for (int64_t i = 0; i < kSize; i++)
        wrong += static_cast<uint8_t>(body[static_cast<size_t>(i)]) != LoopbackHttp_PatternByte(i);
    EXPECT_EQ(wrong, 0);
}

// Every printed growth size, in order.
std::vector<int64_t> GrowthSizes(const std::string& printed)
{
    std::vector<int64_t> sizes;
    const std::string prefix = "Growing http buffer to ";
    for (size_t at = printed.find(prefix); at != std::string::npos; at = printed.find(prefix, at + 1))
        sizes.push_back(std::stoll(printed.substr(at + prefix.size())));
    return sizes;
}

TEST_F(HttpRequests, GrowthIsPrintedOnlyWhileHttpIsInUse)
{
    Get("/pattern/600000");
    std::string quiet = WaitFor(1);
    // The flag changes nothing but the printing: the same path is fetched again and the body must
    // be equal.
    g_HttpInUse = true;
    Get("/pattern/600000");
    std::string loud = WaitFor(2);
    ASSERT_EQ(g_Results.size(), 2u);
    EXPECT_EQ(g_Results[1].body, g_Results[0].body);
    EXPECT_EQ(quiet.find("Growing http buffer"), std::string::npos);
    // Each growth makes room for the total so far plus 128 KiB, so the last block is at most
    // 128 KiB above the body and every step is at least 128 KiB.
    std::vector<int64_t> sizes = GrowthSizes(loud);
    // Must be fatal, because the first and last elements are read next.
    ASSERT_FALSE(sizes.empty()) << loud;
    // The block starts at 131,072 bytes and grows when the total reaches that, so the first new
    // size is at least 131,072 + 131,072 = 262,144.
    EXPECT_GE(sizes[0], 2 * HTTP_BUFFER_SIZE);
    for (size_t i = 1; i < sizes.size(); i++)
        EXPECT_GE(sizes[i], sizes[i - 1] + HTTP_BUFFER_SIZE) << loud;
    EXPECT_EQ(sizes.back(), g_Results[1].capacity);
    EXPECT_GT(g_Results[1].capacity, 600000);
    // The total never exceeds 600,000, so the capacity is at most 600,000 + 131,072 = 731,072.
    EXPECT_LE(g_Results[1].capacity - HTTP_BUFFER_SIZE, 600000);
}

// State of a block before a write, the size of the write, and the capacity expected after it.
struct GrowthCase {
    int64_t dataSize;   // bytes already held in a 128 KiB block
    int64_t chunk;      // bytes of the next write
    int64_t capacity;   // the block's size after the write
};

class HttpGrowth : public HttpRequests, public testing::WithParamInterface<GrowthCase> {};

// The total must stay below the capacity to fit; a chunk that exactly fills the block already grows it.
TEST_P(HttpGrowth, BlockGrowsToTheTotalPlus128KiBWhenTheTotalReachesTheCapacity)
{
    // No transfer is started: the context is filled by hand and the write callback is called as
    // libcurl would call it, with an element size of 1. This gives exact chunk sizes, which a real
    // connection does not.
    const GrowthCase& c = GetParam();
    auto* context = new HTTP_REQ_CONTEXT_LINUX("http://127.0.0.1/", "GET", nullptr, nullptr, 0, nullptr, nullptr,
                                               nullptr);
    // The loop below writes up to 131,000 bytes straight into the block, so its starting size is
    // checked first.
    ASSERT_EQ(context->dataCapacity, HTTP_BUFFER_SIZE);
    for (int64_t i = 0; i < c.dataSize; i++)
        context->data[i] = static_cast<uint8_t>(i * 7);
    context->dataSize = c.dataSize;
    std::string chunk(static_cast<size_t>(c.chunk), 'c');
    g_HttpInUse = true;
    testing::internal::CaptureStdout();
    size_t taken = Http_WriteCallback(chunk.data(), 1, chunk.size(), context);
    std::string printed = testing::internal::GetCapturedStdout();
    // libcurl aborts a transfer when the callback reports fewer bytes than it was given, so the
    // full count must come back even when the block had to grow.
    EXPECT_EQ(taken, chunk.size());
    EXPECT_EQ(context->dataCapacity, c.capacity);
    EXPECT_EQ(context->dataSize, c.dataSize + c.chunk);
    if (c.capacity == HTTP_BUFFER_SIZE)
        EXPECT_EQ(printed, "");
    else
        EXPECT_EQ(printed, "Growing http buffer to " + std::to_string(c.capacity) + " bytes\n");
    int64_t wrong = 0;
    // The bytes held before the write must survive the move to a larger block, and the new ones
    // must follow them without a gap.
    for (int64_t i = 0; i < c.dataSize; i++)
        wrong += context->data[i] != static_cast<uint8_t>(i * 7);
    for (int64_t i = c.dataSize; i < c.dataSize + c.chunk; i++)
        wrong += context->data[i] != 'c';
    EXPECT_EQ(wrong, 0);
    // The context is freed with the list when the fixture ends.
}

// 100,000 + 31,071 = 131,071 stays below 131,072 and fits; one byte more reaches it and gives
// 131,072 + 131,072 = 262,144. For the large chunk, 131,000 + 200,000 = 331,000, plus 131,072 is
// 462,072, so a single growth is enough. An empty write leaves the block alone.
INSTANTIATE_TEST_SUITE_P(Writes, HttpGrowth,
                         testing::Values(GrowthCase{0, 131071, 131072}, GrowthCase{0, 131072, 262144},
                                         GrowthCase{100000, 31071, 131072}, GrowthCase{100000, 31072, 262144},
                                         GrowthCase{131000, 200000, 462072}, GrowthCase{0, 0, 131072}));

TEST_F(HttpRequests, BodyAboveTheCapEndsTheTransferWithoutAStatus)
{
    constexpr int64_t kCap = int64_t{1} << 20;
    Http_SetBodyCap(kCap);
    // Four times the cap, so the transfer has to be ended partway. The small request behind it
    // shows that the queue goes on.
    Get("/pattern/" + std::to_string(4 * kCap));
    Get("/hello");
    std::string printed = WaitFor(2);
    ASSERT_EQ(g_Results.size(), 2u);
    EXPECT_EQ(g_Results[0].httpStatus, 0);
    // The cap applies to the allocated block and not just to the bytes received, so the spare 128
    // KiB must not carry it past the limit.
    EXPECT_LE(g_Results[0].capacity, kCap);
    EXPECT_LE(static_cast<int64_t>(g_Results[0].body.size()), kCap);
    EXPECT_NE(printed.find("Http Error: "), std::string::npos);
    EXPECT_EQ(g_Results[1].body, "hello");
}

TEST_F(HttpRequests, StalledServerEndsWithoutStatusAndTheNextRequestRuns)
{
    // The limits are lowered so that the stalled transfer ends well within the 30 s wait below.
    Http_SetTimeLimits(2, 1);
    Get("/stall");
    Get("/hello");
    std::string printed = WaitFor(2, 30.0);
    ASSERT_EQ(g_Results.size(), 2u);
    EXPECT_EQ(g_Results[0].httpStatus, 0);
    EXPECT_EQ(g_Results[0].body, "");
    EXPECT_NE(printed.find("Http Error: "), std::string::npos);
    EXPECT_EQ(g_Results[1].httpStatus, 200);
    EXPECT_EQ(g_Results[1].body, "hello");
}

TEST_F(HttpRequests, ShutdownReleasesTheTransferAndFreesContextsWithoutEvents)
{
    Get("/hello");
    WaitFor(1); // libcurl is initialised now
    Get("/stall");
    Get("/hello");
    // Waits until the server has seen /stall, so that the shutdown meets one transfer in progress
    // and one request still queued.
    ASSERT_TRUE(PumpUntil([this] { return m_server.Requests().size() == 2; }));
    testing::internal::CaptureStdout();
    Http_Shutdown();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "done 1\n");
    // One cleanup belongs to the completed request and two to those dropped. The dropped ones get
    // no completion callback, so results and events stay at one.
    EXPECT_EQ(g_HttpCleanups, 3);
    EXPECT_EQ(g_Results.size(), 1u);
    EXPECT_EQ(s_seen.size(), 1u);
    EXPECT_EQ(g_HttpRequestList, nullptr);

    testing::internal::CaptureStdout();
    // A second shutdown finds nothing to release and prints nothing, so calling it again is
    // harmless. TearDown relies on this.
    Http_Shutdown();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    // A later request initialises libcurl again.
    Get("/hello");
    // The count includes the result from before the shutdown, so 2 means one new completion.
    WaitFor(2);
    ASSERT_EQ(g_Results.size(), 2u);
    EXPECT_EQ(g_Results[1].body, "hello");
}

} // namespace
