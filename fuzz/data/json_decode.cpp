// Feeds each input to json_decode and json_parse, encodes what they made (json_encode of the map,
// json_stringify of the value) and destroys it, so every reader and writer path sees hostile text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/gc.h"
#include "core/rvalue.h"
#include "data/ds_builtins.h"
#include "data/json_builtins.h"
#include "script/code_variable.h"
#include "script/runtime_error.h"

namespace {

RValue Undefined()
{
    RValue v{};
    v.kind = VALUE_UNDEFINED;
    return v;
}

void DecodeAndEncode(RValue* text)
{
    RValue map = Undefined();
    F_JsonDecode(map, nullptr, nullptr, 1, text);
    if (RValue_Kind(&map) == VALUE_REAL && map.real >= 0) {
        RValue encoded = Undefined();
        F_JsonEncode(encoded, nullptr, nullptr, 1, &map);
        RValue_Release(&encoded);
        RValue none = Undefined();
        F_DsMapDestroy(none, nullptr, nullptr, 1, &map);
    }
}

void ParseAndStringify(RValue* text)
{
    RValue value = Undefined();
    g_ErrorFlag = false;
    F_JsonParse(value, nullptr, nullptr, 1, text);
    if (!g_ErrorFlag) {
        RValue encoded = Undefined();
        F_JsonStringify(encoded, nullptr, nullptr, 1, &value);
        RValue_Release(&encoded);
    }
    RValue_Release(&value);
}

} // namespace

// Parse errors are recorded, not thrown. The dead are freed on this thread.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    GC_SetFreeMode(false);
    g_ErrorCatching = true;
    Code_Variable_Init(0, 0, 0);
    if (!std::freopen("/dev/null", "w", stdout))
        return 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 16384)
        return 0;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    RValue text{};
    RValue_InitString(&text, bytes.c_str());
    DecodeAndEncode(&text);
    ParseAndStringify(&text);
    RValue_Release(&text);
    GC_CollectAll();
    // Member names of the structs just freed go too, so the name table stays small over a long run.
    Code_Variable_Free();
    Code_Variable_Init(0, 0, 0);
    return 0;
}
