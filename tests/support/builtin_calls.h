// Builtins called from tests by name or row, into a result preset to a value no builtin gives.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/builtin_record.h"
#include "core/rvalue.h"

class CInstance;

// The preset result's kind. Values have kinds 0 to 14 and unset (0xFFFFFF), and containers mark only the
// bits above the low 24: this kind is none of them, so no builtin can write it, and being no kind with
// anything to release, nothing releases, copies or marks through it. A builtin that never writes its
// result hands it back with this kind, where a preset of undefined, -1 or 0 would pass for a written one.
constexpr uint32_t BUILTIN_UNWRITTEN_KIND = 0xABCDEF;

// Whether the builtin left its result as the call preset it.
inline bool Builtin_Unwritten(const RValue& result)
{
    return RValue_Kind(&result) == BUILTIN_UNWRITTEN_KIND;
}

// Whether a script would see undefined: the builtin wrote undefined, or wrote nothing, leaving the
// undefined that compiled code's call path presets.
inline bool Builtin_GivesUndefined(const RValue& result)
{
    return RValue_Kind(&result) == VALUE_UNDEFINED || Builtin_Unwritten(result);
}

// The result as compiled code's call path hands it on: an unwritten one is that path's undefined. For a
// case that passes a builtin's result on to other code.
inline RValue Builtin_AsCalled(RValue result)
{
    if (Builtin_Unwritten(result)) {
        result.v64 = 0;
        result.flags = 0;
        result.kind = VALUE_UNDEFINED;
    }
    return result;
}

// The row of that name; a failed expectation and -1 when none is registered.
int32_t Builtin_Index(const char* name);

// The row at index with argc values the caller keeps, self and other as given. The call is compiled
// code's (current row set, hand-on entries taking the pointers) except that the result is not cleared
// first. A raised error passes through. The caller releases the result.
RValue Builtin_CallIndex(int32_t index, int argc, RValue* args, CInstance* self = nullptr,
                         CInstance* other = nullptr);

// The builtin of that name with self as self and other. The arguments are the call's: held as roots
// through it and released after it, also when it raises. The caller releases the result.
RValue Builtin_Call(const char* name, std::vector<RValue> args = {}, CInstance* self = nullptr);
RValue Builtin_CallWith(CInstance* self, CInstance* other, const char* name, std::vector<RValue> args = {});
// The same, giving the raised runtime error's message or "<none>"; the result, as far as the builtin
// wrote it before raising, goes to *out (the caller releases it) or is released.
std::string Builtin_Try(RValue* out, const char* name, std::vector<RValue> args = {}, CInstance* self = nullptr);
std::string Builtin_TryIndex(RValue* out, int32_t index, int argc, RValue* args, CInstance* self = nullptr,
                             CInstance* other = nullptr);
// The same with arguments the caller keeps and releases.
RValue Builtin_CallKeeping(const char* name, std::vector<RValue> args = {}, CInstance* self = nullptr);
// A builtin's function itself, registered or not, with self as self and other; the arguments as above.
RValue Builtin_CallFunction(BuiltinFunction function, std::vector<RValue> args = {}, CInstance* self = nullptr);
RValue Builtin_CallFunctionWith(CInstance* self, CInstance* other, BuiltinFunction function, std::vector<RValue> args = {});
// With arguments the caller keeps and releases, self and other as given.
RValue Builtin_CallFunctionKeeping(BuiltinFunction function, std::vector<RValue> args, CInstance* self, CInstance* other);
// The same as Builtin_Try; the arguments stay the caller's.
std::string Builtin_TryFunction(RValue* out, BuiltinFunction function, int argc, RValue* args);
