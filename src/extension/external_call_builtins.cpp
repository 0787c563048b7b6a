// The external-call builtins: define a native function by hand, call it by its native index, free its library.
#include "extension/external_call_builtins.h"

#include "core/run_state.h"
#include "core/rvalue.h"
#include "extension/extension_native.h"
#include "extension/extension_setup.h"
#include "script/builtin_table.h"
#include "script/runtime_error.h"

// Library, name, call type, result type, count, then one type per argument (1 text, 0 real).
constexpr int EXTERNAL_DEFINE_FIXED_ARGUMENTS = 5;
// Only this value marks a text: a result type of 0 or 2 is taken as real.
constexpr int32_t EXTERNAL_TYPE_STRING = 1;

// Releases what the result held before writing over it, so a text it owned is not lost with the
// pointer.
static void External_SetReal(RValue& result, double value)
{
    RValue_Release(&result);
    result.real = value;
    result.flags = 0;
    result.kind = VALUE_REAL;
}

// The text is borrowed from the value and must not be freed here; anything but a text gives null.
static const char* External_Text(const RValue* value)
{
    return RValue_Kind(value) == VALUE_STRING && value->str ? value->str->text : nullptr;
}

void F_ExternalDefine(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // Set first so that each early return below leaves -1 as the answer.
    External_SetReal(result, -1);
    // A short call gives -1 without reading args[4]. Otherwise the count must match the types that
    // follow: 7 arguments need a count of 2.
    int32_t count = argc >= EXTERNAL_DEFINE_FIXED_ARGUMENTS ? RValue_ToInt32(&args[4]) : -1;
    if (argc < EXTERNAL_DEFINE_FIXED_ARGUMENTS || count < 0 || argc - EXTERNAL_DEFINE_FIXED_ARGUMENTS != count) {
        RaiseError("Wrong number of arguments to external_define()");
        return;
    }
    // Must come before the loop, which writes one isString slot per argument into an array of this
    // size.
    if (count > NATIVE_MAX_ARGUMENTS) {
        RaiseError("DLL functions can have at most 16 arguments");
        return;
    }
    int32_t isString[NATIVE_MAX_ARGUMENTS] = {};
    bool anyString = false;
    for (int32_t i = 0; i < count; i++) {
        int32_t type = RValue_ToInt32(&args[EXTERNAL_DEFINE_FIXED_ARGUMENTS + i]);
        isString[i] = type == EXTERNAL_TYPE_STRING;
        // Any nonzero type counts towards the limit below, even one that leaves isString at 0.
        anyString = anyString || type != 0;
    }
    if (count > NATIVE_MAX_MIXED_ARGUMENTS && anyString) {
        RaiseError("DLL functions with more than 4 arguments cannot have string arguments");
        return;
    }
    bool resultIsString = RValue_ToInt32(&args[3]) == EXTERNAL_TYPE_STRING;
    int32_t index = Extension_DefineNative(External_Text(&args[0]), External_Text(&args[1]),
                                           RValue_ToInt32(&args[2]), count, isString, resultIsString);
    if (index < 0) {
        RaiseError("Error defining an external function.");
        return;
    }
    External_SetReal(result, index);
}

void F_ExternalCall(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // A call without arguments takes the same path as the -1 that a failed external_define
    // answers.
    int32_t index = argc > 0 ? RValue_ToInt32(&args[0]) : -1;
    if (index < 0) {
        External_SetReal(result, -1);
        return;
    }
    // No function takes more than 16 arguments: a longer call calls nothing.
    if (argc - 1 > NATIVE_MAX_ARGUMENTS) {
        External_SetReal(result, 0);
        return;
    }
    // The call fills a local that starts as the real 0; the old result is released only
    // afterwards. The result then takes over the local's contents, so the local is not released.
    RValue value{{0}, 0, VALUE_REAL};
    Extension_CallNative(index, argc - 1, args + 1, &value);
    RValue_Release(&result);
    result = value;
}

void F_ExternalFree(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc < 1)
        return;
    Extension_FreeLibraryNamed(External_Text(&args[0]));
}

void External_RegisterFunctions()
{
    if (g_SteamMode)
        return;
    // The first two are registered with -1 and check argc themselves, since their argument count
    // depends on the native function.
    Code_Function_Add("external_define", F_ExternalDefine, -1, true);
    Code_Function_Add("external_call", F_ExternalCall, -1, true);
    Code_Function_Add("external_free", F_ExternalFree, 1, true);
}
