// Value makers and error capture shared by the data-structure tests.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>

#include "core/rvalue.h"
#include "script/runtime_error.h"

namespace dstest {

inline RValue Num(double x)
{
    RValue v{};
    v.real = x;
    v.kind = VALUE_REAL;
    return v;
}

inline RValue Bool(double x)
{
    RValue v{};
    v.real = x;
    v.kind = VALUE_BOOL;
    return v;
}

inline RValue I32(int32_t x)
{
    RValue v{};
    v.v32 = x;
    v.kind = VALUE_INT32;
    return v;
}

inline RValue I64(int64_t x)
{
    RValue v{};
    v.v64 = x;
    v.kind = VALUE_INT64;
    return v;
}

inline RValue Kind(uint32_t kind, void* ptr = nullptr, uint32_t flags = 0)
{
    RValue v{};
    v.ptr = ptr;
    v.flags = flags;
    v.kind = kind;
    return v;
}

inline RValue Undef()
{
    return Kind(VALUE_UNDEFINED);
}

// A string value holding its own record; the caller releases it.
inline RValue Str(const char* text)
{
    RValue v{};
    RValue_InitString(&v, text);
    return v;
}

inline std::string Text(const RValue& v)
{
    if (RValue_Kind(&v) != VALUE_STRING || !v.str || !v.str->text)
        return "<not text>";
    return v.str->text;
}

// Runs f and returns the message of the script error it raised, or "" when none was raised.
template <typename F>
std::string RaisedMessage(F f)
{
    try {
        f();
    } catch (ZyQSLException& e) {
        std::string message = Text(e.value);
        RValue_Release(&e.value);
        return message;
    }
    return "";
}

} // namespace dstest
