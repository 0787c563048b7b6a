// Fuzz target over the script-object number reading: any text through F_JS_ToNumber with and
// without the wide flag, and every finite result must read back unchanged from its own text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/rvalue.h"
#include "core/text.h"
#include "object/js_convert.h"

namespace {

double NumberOf(const RValue& v)
{
    return RValue_Kind(&v) == VALUE_INT64 ? double(v.v64) : v.real;
}

void CheckRoundTrip(double x)
{
    if (!(x - x == 0)) // NaN and the infinities have no digits to read back
        return;
    RValue number;
    number.real = x;
    number.flags = 0;
    number.kind = VALUE_REAL;
    RValue text = {{0}, 0, VALUE_UNDEFINED};
    if (F_JS_ToString(&text, &number) != 0 || RValue_Kind(&text) != VALUE_STRING)
        std::abort();
    RValue back = {{0}, 0, VALUE_UNDEFINED};
    if (F_JS_ToNumber(&back, &text, 0) != 0 || NumberOf(back) != x)
        std::abort();
    RValue_Release(&text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string bytes(reinterpret_cast<const char*>(data), size); // the text ends at its first NUL
    RValue text;
    text.flags = 0;
    RValue_InitString(&text, bytes.c_str());
    for (int wide = 0; wide < 2; wide++) {
        RValue out = {{0}, 0, VALUE_UNSET};
        if (F_JS_ToNumber(&out, &text, wide) != 0)
            std::abort();
        uint32_t kind = RValue_Kind(&out);
        if (kind != VALUE_REAL && kind != VALUE_INT64)
            std::abort();
        if (kind == VALUE_REAL && out.real != out.real) {
            uint64_t bits;
            std::memcpy(&bits, &out.real, sizeof bits);
            if (bits != JS_NOT_A_NUMBER_BITS)
                std::abort();
        }
        CheckRoundTrip(NumberOf(out));
    }
    RValue_Release(&text);
    return 0;
}
