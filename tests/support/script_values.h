// Value makers and runtime-error capture shared by the tests of values, operators and errors.
#pragma once
#include <cstring>
#include <string>

#include "core/rvalue.h"
#include "script/runtime_error.h"

inline RValue V_Real(double x)
{
    RValue v;
    v.real = x;
    v.flags = 0;
    v.kind = VALUE_REAL;
    return v;
}

inline RValue V_Bool(bool b)
{
    RValue v = V_Real(b ? 1.0 : 0.0);
    v.kind = VALUE_BOOL;
    return v;
}

inline RValue V_Int32(int32_t n)
{
    RValue v;
    v.v64 = 0;
    v.v32 = n;
    v.flags = 0;
    v.kind = VALUE_INT32;
    return v;
}

inline RValue V_Int64(int64_t n)
{
    RValue v;
    v.v64 = n;
    v.flags = 0;
    v.kind = VALUE_INT64;
    return v;
}

inline RValue V_Kind(uint32_t kind)
{
    RValue v;
    v.v64 = 0;
    v.flags = 0;
    v.kind = kind;
    return v;
}

inline RValue V_Ptr(void* p)
{
    RValue v = V_Kind(VALUE_PTR);
    v.ptr = p;
    return v;
}

// A counted string value; release it.
inline RValue V_String(const char* text)
{
    RValue v;
    v.flags = 0;
    RValue_InitString(&v, text);
    return v;
}

inline std::string V_Text(const RValue& v)
{
    return v.str && v.str->text ? v.str->text : "";
}

// The message of a thrown runtime error; the value is released.
std::string Raised_Message(const ZyQSLException& e);

// Runs f; the message of the runtime error it raised, or "<none>".
template <typename F>
std::string Raised(F f)
{
    try {
        f();
    } catch (const ZyQSLException& e) {
        return Raised_Message(e);
    }
    return "<none>";
}

// Switches error catching on for a scope and clears the flag first.
struct CatchingScope {
    bool saved = g_ErrorCatching;
    CatchingScope()
    {
        g_ErrorCatching = true;
        g_ErrorFlag = false;
    }
    ~CatchingScope()
    {
        g_ErrorCatching = saved;
        g_ErrorFlag = false;
    }
};
