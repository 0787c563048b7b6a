// A finished cloud request goes through the request pass to the cloud event: the download split at the
// creator's offset into description and data, by the request's status.
#include "support/async_fixture.h"

#include <cstring>

#include "net/cloud_callback.h"
#include "data/http_req_context.h"

namespace {

using CloudCallback = AsyncFixture;

// A finished request holding the download, as a cloud service layer would leave it.
HTTP_REQ_CONTEXT* Finished(const char* download, int32_t status, CloudRequestRecord* record)
{
    int32_t length = int32_t(std::strlen(download));
    auto* context = new HTTP_REQ_CONTEXT(nullptr, length > 0 ? length : 1, Cloud_AsyncCallback, nullptr, record, true);
    std::memcpy(context->data, download, size_t(length));
    context->dataSize = length;
    context->httpStatus = status;
    context->status = HTTP_REQ_COMPLETE;
    return context;
}

TEST_F(CloudCallback, TheDownloadSplitsAtTheOffsetByStatus)
{
    struct Case {
        const char* name;
        const char* download;
        int32_t offset, status;
        MapEntries expected; // without "id"
    };
    const Case cases[] = {
        {"saved", "slot onepayload", 8, 0,
            {{"status", "0"}, {"description", "slot one"}, {"resultString", "payload"}, {"errorString", "0"}}},
        {"failed", "whywrong", 3, -2,
            {{"status", "-2"}, {"description", "0"}, {"resultString", "0"}, {"errorString", "wrong"}}},
        {"other status: neither text", "abcdef", 2, 5,
            {{"status", "5"}, {"description", "ab"}, {"resultString", "0"}, {"errorString", "0"}}},
        {"offset past the download", "abc", 99, 0,
            {{"status", "0"}, {"description", "abc"}, {"resultString", ""}, {"errorString", "0"}}},
        {"negative offset", "abc", -4, 0,
            {{"status", "0"}, {"description", ""}, {"resultString", "abc"}, {"errorString", "0"}}},
    };
    for (const Case& c : cases) {
        s_seen.clear();
        CloudRequestRecord record{c.offset};
        HTTP_REQ_CONTEXT* context = Finished(c.download, c.status, &record);
        int32_t id = context->id;
        Async_ProcessRequests();
        ASSERT_EQ(s_seen.size(), 1u) << c.name;
        EXPECT_EQ(s_seen[0].number, int32_t(ASYNC_EVENT_CLOUD)) << c.name;
        MapEntries expected = c.expected;
        expected["id"] = std::to_string(id);
        EXPECT_EQ(s_seen[0].entries, expected) << c.name;
    }
}

} // namespace
