// The HTTP request builtins against the loopback server: the URL check, the result maps of event 62
// (text, file and buffer replies), request bodies and header text, and the target buffer's hold.
#include "net/http_builtins.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "support/scratch_home.h"
#include "support/async_fixture.h"
#include "core/text.h"
#include "data/buffer.h"
#include "data/buffer_builtins.h"
#include "data/ds_map.h"
#include "data/ds_native.h"
#include "net/http_request.h"
#include "net/net_setup.h"
#include "support/builtin_calls.h"
#include "support/loopback_http_server.h"
#include "support/script_values.h"
#include "support/temp_dir.h"

namespace {

using HttpBuiltin = void (*)(RValue&, CInstance*, CInstance*, int, RValue*);
using OrderedEntries = std::vector<std::pair<std::string, std::string>>;

// The entries of a map, values as text.
OrderedEntries OrderedMap(int32_t handle)
{
    OrderedEntries entries;
    // The lock is held for the whole walk, so the map cannot change between FindFirst and the last
    // WalkNext. A handle without a map gives an empty list.
    DsMutexGuard lock;
    CDS_Map* map = DsMap_Get(handle);
    if (!map)
        return entries;
    for (DsMapEntry* entry = map->FindFirst(); entry; entry = map->WalkNext(entry)) {
        char* key = RValue_ToNewText(&entry->key);
        char* value = RValue_ToNewText(&entry->value);
        entries.emplace_back(key, value);
        // emplace_back has copied both texts into strings by now. RValue_ToNewText hands over new
        // blocks, which go back through MemoryManager.
        MemoryManager::Free(key);
        MemoryManager::Free(value);
    }
    return entries;
}

// The map is hashed, so its keys are compared as a set.
std::vector<std::string> Keys(const OrderedEntries& entries)
{
    std::vector<std::string> keys;
    for (const auto& e : entries)
        keys.push_back(e.first);
    std::sort(keys.begin(), keys.end());
    return keys;
}

// Lets a test list the expected keys in any order and still compare them with the sorted result of
// Keys.
std::vector<std::string> Sorted(std::vector<std::string> keys)
{
    std::sort(keys.begin(), keys.end());
    return keys;
}

std::string Value(const OrderedEntries& entries, const std::string& key)
{
    for (const auto& e : entries)
        if (e.first == key)
            return e.second;
    // A marker instead of an empty text keeps an absent key apart from a key whose value is empty,
    // which several replies here have.
    return "<missing>";
}

// Fixture that issues requests through the builtins and keeps a copy of every result map. The
// s_during hook runs while an event is being delivered, when g_AsyncLoadMap names the current map,
// and the tests compare the copies afterwards. The hook captures nothing, so the copies live in
// static vectors, which outlast a test and are cleared in SetUp.
class HttpBuiltins : public AsyncFixture {
protected:
    void SetUp() override
    {
        AsyncFixture::SetUp();
        ASSERT_GT(m_server.Port(), 0);
        ASSERT_NO_FATAL_FAILURE(m_home.Open(m_dir.File("home"), "httpgame"));
        s_maps.clear();
        s_headers.clear();
        s_during = [] {
            OrderedEntries entries = OrderedMap(g_AsyncLoadMap);
            s_maps.push_back(entries);
            // The value of response_headers is the handle of a second map, read here as text and
            // turned back into a number. An event without that key still adds an empty entry, so
            // s_headers[i] belongs to s_maps[i].
            std::string headers = Value(entries, "response_headers");
            s_headers.push_back(headers == "<missing>" ? OrderedEntries{} : OrderedMap(std::stoi(headers)));
        };
        Http_SetTimeLimits(10, 10);
    }
    void TearDown() override
    {
        // Http_Shutdown can print a line when it releases a transfer, and the capture keeps that
        // out of the test output.
        testing::internal::CaptureStdout();
        Http_Shutdown();
        testing::internal::GetCapturedStdout();
        Http_SetTimeLimits(30, 60);
        g_HttpInUse = false;
        // Comes after Http_Shutdown because an unfinished request may still hold a buffer as its
        // target.
        Buffer_FreeAll();
        m_home.Close();
        AsyncFixture::TearDown();
    }

    double Call(HttpBuiltin f, std::vector<RValue> args)
    {
        // Every builtin called through here answers with a number, the request id or -1, so the
        // result owns no text that would need a release.
        RValue result = Builtin_CallFunction(f, std::move(args));
        EXPECT_EQ(RValue_Kind(&result), VALUE_REAL);
        return result.real;
    }
    RValue Url(const std::string& path) { return V_String(m_server.Url(path).c_str()); }
    void WaitForEvents(size_t count)
    {
        testing::internal::CaptureStdout();
        // Passes run until the hook has stored count maps or 30 s are over. The count covers the
        // whole test, not just the events since the last wait.
        bool done = PumpUntil([count] { return s_maps.size() >= count; }, 30.0);
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(done) << "only " << s_maps.size() << " of " << count << " events";
    }

    static inline std::vector<OrderedEntries> s_maps;
    static inline std::vector<OrderedEntries> s_headers;
    LoopbackHttpServer m_server;
    TempDir m_dir;
    ScratchHome m_home;
};

TEST_F(HttpBuiltins, UrlsOtherThanHttpStartNothing)
{
    const std::vector<std::pair<const char*, std::vector<RValue>>> cases = {
        {"ftp", {V_String("ftp://x")}},
        {"capitals", {V_String("HTTP://x")}},
        {"no text", {V_Real(3)}},
        {"empty", {}},
    };
    for (const auto& [what, args] : cases)
        EXPECT_EQ(Call(F_HttpGet, args), -1) << what;
    EXPECT_EQ(Call(F_HttpPostString, {V_String("HTTPS://x"), V_String("b")}), -1);
    EXPECT_EQ(Call(F_HttpGetFile, {V_String("file:///etc/passwd"), V_String("f.txt")}), -1);
    // -1 in the third place means that there is no header map.
    EXPECT_EQ(Call(F_HttpRequest, {V_String("gopher://x"), V_String("GET"), V_Real(-1), V_String("")}), -1);
    EXPECT_EQ(g_HttpRequestList, nullptr);
    // The flag is set even though each call was refused, so it records that a builtin was called
    // and not that a request exists.
    EXPECT_TRUE(g_HttpInUse);
    EXPECT_TRUE(m_server.Requests().empty());
}

TEST_F(HttpBuiltins, GetGivesTheTextMap)
{
    // The length 5 is passed on purpose: a string built from the literal alone would end at the
    // zero byte and the server would send just "ab".
    m_server.SetReply("/nul", 200, std::string("ab\0cd", 5));
    m_server.SetReply("/empty", 200, "");
    int32_t first = static_cast<int32_t>(Call(F_HttpGet, {Url("/nul")}));
    // Ids are handed out one by one in call order, so the four requests get first to first + 3.
    EXPECT_EQ(Call(F_HttpGet, {Url("/empty")}), first + 1);
    EXPECT_EQ(Call(F_HttpGet, {Url("/xtest")}), first + 2);
    std::string refused = "http://127.0.0.1:" + std::to_string(LoopbackHttp_UnusedPort()) + "/";
    EXPECT_EQ(Call(F_HttpGet, {V_String(refused.c_str())}), first + 3);
    WaitForEvents(4);
    // A failed assertion inside WaitForEvents leaves that helper alone, so the count is checked
    // again before the maps are indexed.
    ASSERT_EQ(s_maps.size(), 4u);
    const std::vector<std::string> order = {"id", "url", "result", "http_status", "response_headers", "status"};
    // The refused connection and the empty reply carry the same six keys as a good reply, so a
    // script can read each key without testing for it.
    for (const OrderedEntries& map : s_maps)
        EXPECT_EQ(Keys(map), Sorted(order));
    EXPECT_EQ(Value(s_maps[0], "id"), std::to_string(first));
    EXPECT_EQ(Value(s_maps[0], "url"), m_server.Url("/nul"));
    // The five bytes become text that ends at the first zero byte, hence "ab", and status is still
    // 0.
    EXPECT_EQ(Value(s_maps[0], "result"), "ab");
    EXPECT_EQ(Value(s_maps[0], "http_status"), "200");
    EXPECT_EQ(Value(s_maps[0], "status"), "0");
    EXPECT_EQ(Value(s_maps[1], "result"), "");
    // An empty reply counts as a failure in status although http_status is 200. The refused
    // connection below differs from it by an http_status of 0.
    EXPECT_EQ(Value(s_maps[1], "status"), "-1");
    EXPECT_EQ(Value(s_maps[2], "result"), "x");
    EXPECT_EQ(Value(s_headers[2], "X-Test"), "1");
    EXPECT_EQ(Value(s_maps[3], "http_status"), "0");
    EXPECT_EQ(Value(s_maps[3], "status"), "-1");
    for (const SeenEvent& seen : s_seen)
        EXPECT_EQ(seen.number, 62);
}

TEST_F(HttpBuiltins, PostStringSendsItsBody)
{
    Call(F_HttpPostString, {Url("/echo"), V_String("name=value")});
    WaitForEvents(1);
    std::vector<LoopbackRequest> log = m_server.Requests();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].method, "POST");
    EXPECT_EQ(log[0].body, "name=value");
    EXPECT_EQ(Value(s_maps[0], "result"), "name=value");
}

TEST_F(HttpBuiltins, GetFileWritesIntoTheSaveArea)
{
    // Nothing in the test creates downloads/deep, so the request has to make the missing folders
    // itself.
    Call(F_HttpGetFile, {Url("/hello"), V_String("downloads/deep/hello.txt")});
    // A directory where the file should go cannot be written.
    ASSERT_TRUE(Directory_Create(&SaveArea_PathOf("blocked")[0]));
    Call(F_HttpGetFile, {Url("/hello"), V_String("blocked")});
    WaitForEvents(2);
    std::string path = SaveArea_PathOf("downloads/deep/hello.txt");
    EXPECT_EQ(Value(s_maps[0], "result"), path);
    EXPECT_EQ(Value(s_maps[0], "status"), "0");
    EXPECT_EQ(ReadWholeFile(path), "hello");
    // The server's answer was good, but status reports the failed write. The result is the full
    // path in both cases, so it does not show whether the file exists.
    EXPECT_EQ(Value(s_maps[1], "status"), "-1");
    EXPECT_EQ(Value(s_maps[1], "result"), SaveArea_PathOf("blocked"));
}

TEST_F(HttpBuiltins, GetFileWithANameTheSaveAreaRefusesStartsNothing)
{
    // The name is checked before anything is queued: the answer is -1, as for a refused URL, and
    // the server sees no request.
    EXPECT_EQ(Call(F_HttpGetFile, {Url("/hello"), V_String("../../outside.txt")}), -1);
    EXPECT_EQ(g_HttpRequestList, nullptr);
    EXPECT_TRUE(m_server.Requests().empty());
}

// Builds a header map from pairs and returns its handle. Strings and numbers are added by their
// kind, so Content-Length goes in as the number 10. The strings in the entries are released once
// the map has been filled.
int32_t HeaderMap(const std::vector<std::pair<std::string, RValue>>& entries)
{
    int32_t map = DsMap_Create();
    for (const auto& [key, value] : entries) {
        if (RValue_Kind(&value) == VALUE_STRING)
            DsMap_TryAddString(map, key.c_str(), V_Text(value).c_str());
        else
            DsMap_TryAddReal(map, key.c_str(), value.real);
    }
    for (const auto& entry : entries) {
        // The entries are const, so each value is released through a copy of it.
        RValue copy = entry.second;
        RValue_Release(&copy);
    }
    return map;
}

TEST_F(HttpBuiltins, RequestHeadersAndBodies)
{
    int32_t map = HeaderMap({{"A", V_String("1")},
                             {"Content-Length", V_Real(10)},
                             {"Injected\r\nX-Evil", V_String("y")},
                             {"B", V_String("x\nX-Evil: 2")}});
    // The buffer has room for 16 bytes but just 4 are written, and the body must be those 4.
    int32_t body = Buffer_New(16, BUFFER_GROW, 1);
    Buffer_Get(body)->WriteArray(BUFFER_U8, "wxyz", 4);
    Call(F_HttpRequest, {Url("/echo"), V_String("PUT"), V_Real(map), V_Real(body)});
    Call(F_HttpRequest, {Url("/echo"), V_String("POST"), V_Real(map), V_String("0123456789")});
    WaitForEvents(2);
    std::vector<LoopbackRequest> log = m_server.Requests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].method, "PUT");
    EXPECT_EQ(log[0].Header("A"), "1");
    // The map asks for 10 while the body has 4 bytes. The length of the body wins, otherwise the
    // server would wait for 6 bytes that never come.
    EXPECT_EQ(log[0].Header("Content-Length"), "4");
    EXPECT_EQ(log[0].body, "wxyz");
    EXPECT_EQ(log[1].Header("Content-Length"), "10");
    EXPECT_EQ(log[1].body, "0123456789");
    // A line break in a key or value would start a new header line. Such an entry is dropped as a
    // whole, so not even its first half arrives as a header.
    for (const LoopbackRequest& request : log) {
        EXPECT_FALSE(request.HasHeader("X-Evil"));
        EXPECT_FALSE(request.HasHeader("B"));
        EXPECT_FALSE(request.HasHeader("Injected"));
    }
    EXPECT_EQ(Value(s_maps[0], "result"), "wxyz");
}

TEST_F(HttpBuiltins, HeadGivesItsStatusAndHeadersOnAKeepAliveServer)
{
    m_server.KeepAlive(0);
    Call(F_HttpRequest, {Url("/xtest"), V_String("HEAD"), V_Real(-1), V_String("")});
    Call(F_HttpGet, {Url("/hello")});
    WaitForEvents(2);
    // The HEAD request must end with its headers. If it waited for a body, the GET queued behind
    // it would not run and the second event would be missing.
    EXPECT_EQ(Value(s_maps[0], "http_status"), "200");
    EXPECT_EQ(Value(s_maps[0], "result"), "");
    EXPECT_EQ(Value(s_headers[0], "X-Test"), "1");
    // No body arrives for a HEAD, so the map says so as for any empty reply.
    EXPECT_EQ(Value(s_maps[0], "status"), "-1");
    EXPECT_EQ(Value(s_maps[1], "result"), "hello");
    EXPECT_EQ(Value(s_maps[1], "status"), "0");
    EXPECT_EQ(m_server.Requests()[0].method, "HEAD");
}

TEST_F(HttpBuiltins, AnEmptyBufferReceivesTheReplyAndIsHeldUntilThen)
{
    int32_t target = Buffer_New(2, BUFFER_GROW, 1);
    IBuffer* buffer = Buffer_Get(target);
    buffer->WriteArray(BUFFER_U8, "#", 1);
    // A used size of 0 makes the buffer the target of the reply instead of the request body, while
    // the position of 1 decides where the reply starts.
    buffer->m_usedSize = 0; // empty, with the position after one byte
    Call(F_HttpRequest, {Url("/hello"), V_String("GET"), V_Real(-1), V_Real(target)});
    RValue index = V_Real(target), ignored{};
    // Until the event has been delivered the request counts as a user of the buffer, and deleting
    // it raises an error instead of freeing memory that the reply will be written to.
    EXPECT_EQ(Raised([&] { F_BufferDelete(ignored, nullptr, nullptr, 1, &index); }),
              "Cannot delete buffer, it's in use by 1 others");
    WaitForEvents(1);
    const std::vector<std::string> order = {"id", "url", "result", "http_status", "response_headers",
                                            "contentLength", "sizeDownloaded", "status"};
    // A reply into a buffer has two keys more than a text reply: contentLength and sizeDownloaded.
    EXPECT_EQ(Keys(s_maps[0]), Sorted(order));
    // The reply starts at position 1, so its end is 1 + 5 = 6, while the two size keys count just
    // the 5 bytes received.
    EXPECT_EQ(Value(s_maps[0], "result"), "6");
    EXPECT_EQ(Value(s_maps[0], "contentLength"), "5");
    EXPECT_EQ(Value(s_maps[0], "sizeDownloaded"), "5");
    EXPECT_EQ(Value(s_maps[0], "status"), "0");
    // m_data is read again after the reply, since growing from 2 bytes may have moved the block.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer->m_data) + 1, 5), "hello");
    EXPECT_EQ(buffer->m_position, 6);
    EXPECT_TRUE(m_server.Requests()[0].body.empty());
    EXPECT_EQ(buffer->m_asyncUserCount, 0);
    // The hold is gone, so the deletion works. The buffer pointer is dead from here on, and the
    // last check goes through the handle.
    EXPECT_EQ(Raised([&] { F_BufferDelete(ignored, nullptr, nullptr, 1, &index); }), "<none>");
    EXPECT_EQ(Buffer_Get(target), nullptr);
}

TEST_F(HttpBuiltins, CrossOriginSettingIsEmpty)
{
    RValue result = Builtin_CallFunction(F_HttpGetRequestCrossorigin);
    EXPECT_EQ(RValue_Kind(&result), VALUE_STRING);
    EXPECT_EQ(V_Text(result), "");
    RValue_Release(&result);
}

} // namespace
