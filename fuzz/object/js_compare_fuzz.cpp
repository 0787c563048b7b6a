// Fuzz target over text comparison: two byte strings (split at the first 0xFF 0xFE pair, or in
// half) compared both ways by JS_RelationalCompare, which must stay within their bytes and be
// asymmetric, and walked by JS_Utf8_Next, which must step to exactly their end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/rvalue.h"
#include "core/string_record.h"
#include "object/js_compare.h"
#include "object/js_utf8.h"
#include "script/runtime_error.h"

namespace {

// A string value holding exactly these bytes, in a block of its own so reads past them are caught.
RValue Text(const uint8_t* data, size_t size)
{
    RefString* record = RefString_CreateInline(size);
    std::memcpy(record->text, data, size);
    RValue v;
    v.str = record;
    v.flags = 0;
    v.kind = VALUE_STRING;
    return v;
}

void Walk(const uint8_t* data, size_t size)
{
    size_t at = 0;
    while (at < size) {
        size_t before = at;
        uint32_t code = JS_Utf8_Next(reinterpret_cast<const char*>(data), size, &at);
        if (at <= before || at > size || code > 0x1FFFFF)
            std::abort();
    }
}

bool Less(const RValue& a, const RValue& b)
{
    RValue result = {{0}, 0, VALUE_UNDEFINED};
    if (JS_RelationalCompare(&result, &a, &b, true) != 0 || RValue_Kind(&result) != VALUE_REAL)
        std::abort();
    return result.real == 1.0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A code point 0 met before a difference is a runtime error; here it only sets the flag.
    g_ErrorCatching = true;
    size_t split = size / 2;
    size_t rest = split;
    for (size_t i = 0; i + 1 < size; i++) {
        if (data[i] == 0xFF && data[i + 1] == 0xFE) {
            split = i;
            rest = i + 2;
            break;
        }
    }
    Walk(data, split);
    Walk(data + rest, size - rest);
    RValue a = Text(data, split);
    RValue b = Text(data + rest, size - rest);
    bool ab = Less(a, b);
    bool ba = Less(b, a);
    if (Less(a, a) || (ab && ba && !g_ErrorFlag))
        std::abort();
    if (JS_StrictEquals(&a, &b) != (split == size - rest && std::memcmp(data, data + rest, split) == 0))
        std::abort();
    RValue_Release(&a);
    RValue_Release(&b);
    g_ErrorFlag = false;
    return 0;
}
