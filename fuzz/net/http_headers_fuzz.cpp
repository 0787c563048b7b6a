// Fuzz target over response headers: the bytes arrive through the header callback in pieces split where
// the input says, are parsed into the context's header map, and must give the same map as the bytes
// arriving whole.
//
// Input: byte 0 gives the number of split points n (0-7), the next n bytes their places; the rest are
// the header bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "data/async_post.h"
#include "data/ds_map.h"
#include "data/ds_native.h"
#include "net/http_request.h"
#include "net/net_setup.h"

namespace {

HTTP_REQ_CONTEXT_LINUX* Received(const uint8_t* bytes, size_t size, const std::vector<size_t>& splits)
{
    auto* context = new HTTP_REQ_CONTEXT_LINUX("http://127.0.0.1/", nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                                               nullptr);
    size_t from = 0;
    for (size_t at : splits) {
        Http_HeaderCallback(reinterpret_cast<char*>(const_cast<uint8_t*>(bytes + from)), 1, at - from, context);
        from = at;
    }
    Http_HeaderCallback(reinterpret_cast<char*>(const_cast<uint8_t*>(bytes + from)), 1, size - from, context);
    context->ParseResponseHeaders(context->responseHeaders);
    return context;
}

bool SameValue(const RValue& a, const RValue& b)
{
    if (RValue_Kind(&a) != VALUE_STRING || RValue_Kind(&b) != VALUE_STRING)
        return false;
    return std::strcmp(a.str->text, b.str->text) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    size_t count = data[0] % 8;
    if (size < 1 + count)
        return 0;
    const uint8_t* bytes = data + 1 + count;
    size_t length = size - 1 - count;
    std::vector<size_t> splits;
    for (size_t i = 0; i < count; i++)
        splits.push_back(length == 0 ? 0 : data[1 + i] * length / 255);
    std::sort(splits.begin(), splits.end());

    HTTP_REQ_CONTEXT_LINUX* split = Received(bytes, length, splits);
    HTTP_REQ_CONTEXT_LINUX* whole = Received(bytes, length, {});
    CDS_Map* a = DsMap_Get(split->headersMap);
    CDS_Map* b = DsMap_Get(whole->headersMap);
    if (!a || !b || a->Size() != b->Size())
        abort();
    for (DsMapEntry* entry = a->FindFirst(); entry; entry = a->WalkNext(entry)) {
        DsMapEntry* other = b->Find(&entry->key);
        if (!other || !SameValue(entry->value, other->value))
            abort();
    }
    AsyncQueue_FreeAll();
    return 0;
}
