// Builtins called as compiled code calls them, without the call path's undefined preset.
#include "support/builtin_calls.h"

#include <gtest/gtest.h>

#include "core/gc.h"
#include "script/builtin_call.h"
#include "script/builtin_table.h"
#include "support/gc_test_roots.h"
#include "support/script_values.h"

int32_t Builtin_Index(const char* name)
{
    int32_t index = -1;
    EXPECT_TRUE(Code_Function_Find(name, &index)) << name;
    return index;
}

static RValue Builtin_Preset()
{
    RValue result;
    result.v64 = 0x7FF8DEADBEEF0000; // NaN, should a builtin set only the kind
    result.flags = 0;
    result.kind = BUILTIN_UNWRITTEN_KIND;
    return result;
}

// Into a result the caller preset, so that what the builtin wrote before raising stays there.
static void Builtin_CallInto(RValue& result, int32_t index, int argc, RValue* args, CInstance* self, CInstance* other)
{
    GCLocalRoot keepResult(&result);
    bool row = index >= 0 && index < g_BuiltinFunctions.count;
    const BuiltinFunctionRecord* record = row ? &g_BuiltinFunctions.rows[index] : nullptr;
    if (!row || (record->handsOnArguments && record->handOn)) {
        // Scripts and unknown indices take the call path whole; a hand-on entry gets the result as it
        // is there, so the preset survives it.
        std::vector<RValue*> pointers;
        for (int i = 0; i < argc; i++)
            pointers.push_back(&args[i]);
        CallBuiltinByIndex(self, other, result, argc, index, pointers.data());
        return;
    }
    // A row that hands its arguments on may write them: it gets shallow copies, as from the call path.
    std::vector<RValue> copies;
    RValue* list = args;
    if (record->handsOnArguments) {
        copies.assign(args, args + argc);
        list = copies.data();
    }
    CurrentBuiltinScope scope(record);
    record->function(result, self, other, argc, list);
}

RValue Builtin_CallIndex(int32_t index, int argc, RValue* args, CInstance* self, CInstance* other)
{
    RValue result = Builtin_Preset();
    Builtin_CallInto(result, index, argc, args, self, other);
    return result;
}

namespace {
// Releases the call's arguments on every exit, as their stack slots in play would be.
struct HeldArguments {
    std::vector<RValue>& values;
    GCValueRoots roots;
    explicit HeldArguments(std::vector<RValue>& v) : values(v), roots(v) {}
    ~HeldArguments()
    {
        for (RValue& value : values)
            RValue_Release(&value);
    }
    HeldArguments(const HeldArguments&) = delete;
    HeldArguments& operator=(const HeldArguments&) = delete;
};
} // namespace

RValue Builtin_CallWith(CInstance* self, CInstance* other, const char* name, std::vector<RValue> args)
{
    HeldArguments held(args);
    return Builtin_CallIndex(Builtin_Index(name), int(args.size()), args.data(), self, other);
}

RValue Builtin_Call(const char* name, std::vector<RValue> args, CInstance* self)
{
    return Builtin_CallWith(self, self, name, std::move(args));
}

std::string Builtin_TryIndex(RValue* out, int32_t index, int argc, RValue* args, CInstance* self, CInstance* other)
{
    RValue result = Builtin_Preset();
    std::string raised = Raised([&] { Builtin_CallInto(result, index, argc, args, self, other); });
    if (out)
        *out = result;
    else
        RValue_Release(&result);
    return raised;
}

std::string Builtin_Try(RValue* out, const char* name, std::vector<RValue> args, CInstance* self)
{
    HeldArguments held(args);
    return Builtin_TryIndex(out, Builtin_Index(name), int(args.size()), args.data(), self, self);
}

RValue Builtin_CallKeeping(const char* name, std::vector<RValue> args, CInstance* self)
{
    GCValueRoots held(args);
    return Builtin_CallIndex(Builtin_Index(name), int(args.size()), args.data(), self, self);
}

std::string Builtin_TryFunction(RValue* out, BuiltinFunction function, int argc, RValue* args)
{
    RValue result = Builtin_Preset();
    std::string raised = Raised([&] {
        GCLocalRoot keepResult(&result);
        function(result, nullptr, nullptr, argc, args);
    });
    if (out)
        *out = result;
    else
        RValue_Release(&result);
    return raised;
}

RValue Builtin_CallFunctionWith(CInstance* self, CInstance* other, BuiltinFunction function, std::vector<RValue> args)
{
    HeldArguments held(args);
    RValue result = Builtin_Preset();
    GCLocalRoot keepResult(&result);
    function(result, self, other, int(args.size()), args.data());
    return result;
}

RValue Builtin_CallFunctionKeeping(BuiltinFunction function, std::vector<RValue> args, CInstance* self, CInstance* other)
{
    GCValueRoots held(args);
    RValue result = Builtin_Preset();
    GCLocalRoot keepResult(&result);
    function(result, self, other, int(args.size()), args.data());
    return result;
}

RValue Builtin_CallFunction(BuiltinFunction function, std::vector<RValue> args, CInstance* self)
{
    return Builtin_CallFunctionWith(self, self, function, std::move(args));
}
